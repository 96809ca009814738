// The name dialog and the review panel driven as a user would: typing, Enter, Cancel; the pie,
// the legend, the tabs, ticking rows off and back on, and clicking rows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "support/gtest_qtry.h"

#include "review_rows.h"
#include "support/ui_screenshots.h"
#include "ui/alteryx_import/alteryx_import_name_dialog.h"
#include "ui/alteryx_import/alteryx_import_pie_chart.h"
#include "ui/alteryx_import/alteryx_import_review_panel.h"
#include "ui/visualization/drawing/pie_chart_view.h"

namespace fernhollow {
namespace {

using O = AlteryxImportOutcome;
using ui::AlteryxImportNameDialog;
using ui::AlteryxImportReviewPanel;

// Exercises the import's name dialog and review panel as live widgets, sending them synthetic
// mouse and key events and reading back the texts, counts and callbacks. The dialog test collects
// the answer through a callback. The panel tests mostly share a fixture that owns a shown panel
// and records what its two callbacks report. Child widgets are found by object name and tiles by
// their dynamic properties, so renaming either breaks these tests. A ticked row leaves after a
// delay, so the tests poll with time limits before they count.
const QString kAlteryxImportWidgetsSuite = QStringLiteral("alteryx_import");

// The review part is dropped when its count is zero, while the Comments part stays even at 0.
TEST(AlteryxImportNameDialogTest, SummaryLineNamesWhatWasPlacedAndWhatToReview) {
    EXPECT_EQ(AlteryxImportNameDialog::summaryLine(7, 2, 3),
              QStringLiteral("7 QXJ task(s) · 2 Comment(s) · 3 item(s) to review after import"));
    EXPECT_EQ(AlteryxImportNameDialog::summaryLine(1, 0, 0), QStringLiteral("1 QXJ task(s) · 0 Comment(s)"));
}

// A result of nullopt means cancelled, and a name means confirmed. Text that is blank after
// trimming falls back to the proposed name: three spaces and an empty field both give "Vendor
// checks", while "  Q1 Close  " gives "Q1 Close".
TEST(AlteryxImportNameDialogTest, ConfirmingGivesTheTrimmedNameOrTheDefaultAndCancelGivesNothing) {
    struct Case {
        QString typed;
        bool pressEnter;
        bool cancel;
        std::optional<QString> result;
    };
    const Case cases[] = {
        {QStringLiteral("  Q1 Close  "), false, false, QStringLiteral("Q1 Close")},
        {QStringLiteral("Payables"), true, false, QStringLiteral("Payables")},
        {QStringLiteral("   "), false, false, QStringLiteral("Vendor checks")},
        {QString(), true, false, QStringLiteral("Vendor checks")},
        {QStringLiteral("Anything"), false, true, std::nullopt},
    };
    for (const auto& c : cases) {
        // The outer optional tells whether the callback ran at all, the inner one whether a name
        // was given. With a single optional, a Cancel could not be told from a dialog that never
        // answered.
        std::optional<std::optional<QString>> answer;
        // The callback writes into this iteration's local variable, so the dialog has to answer
        // before the iteration ends.
        AlteryxImportNameDialog* dialog = ui::showAlteryxImportNameDialog(
            nullptr, QStringLiteral("Vendor checks"), 7, 2, 3, [&answer](std::optional<QString> name) { answer = name; });
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Import Alteryx flow"));
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(dialog->field()->text(), QStringLiteral("Vendor checks"));
        // One case is enough for the summary text and the picture, so they are tied to a single
        // row of the table.
        if (c.typed == QStringLiteral("Payables")) {
            EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("summaryLine"))->text(),
                      QStringLiteral("7 QXJ task(s) · 2 Comment(s) · 3 item(s) to review after import"));
            testing::saveScreenshot(dialog, kAlteryxImportWidgetsSuite, QStringLiteral("name_dialog"));
        }
        // The proposed name is removed by keys first. Otherwise the empty case would confirm the
        // untouched proposal and prove nothing about the fallback.
        dialog->field()->selectAll();
        QTest::keyClick(dialog->field(), Qt::Key_Backspace);
        if (!c.typed.isEmpty()) QTest::keyClicks(dialog->field(), c.typed);
        if (c.cancel) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        } else if (c.pressEnter) {
            QTest::keyClick(dialog->field(), Qt::Key_Return);
        } else {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("importButton")), Qt::LeftButton);
        }
        // There is no wait here: the answer must arrive during the click or key press itself. The
        // check is fatal because the next line dereferences the optional.
        ASSERT_TRUE(answer.has_value()) << c.typed.toStdString();
        EXPECT_EQ(*answer, c.result) << c.typed.toStdString();
    }
}

// Holds one shown panel over the seven sample rows, with lookups that search the widget tree
// afresh on each call, since the tiles change as rows are ticked and filters are set.
class ReviewPanelTest : public ::testing::Test {
protected:
    // The panel is really shown because the tests ask for isVisible(), which is false for children
    // of a hidden window. The exposure check is an EXPECT, as GoogleTest's fatal assertions cannot
    // be used in a constructor.
    ReviewPanelTest() {
        panel = std::make_unique<AlteryxImportReviewPanel>(
            testing::reviewRowsOfEveryOutcome(), [this](const AlteryxImportMappingRow& row) { located.push_back(row.toolId); },
            [this] { ++closed; });
        panel->resize(420, 600);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    QWidget* listBody() { return panel->findChild<QScrollArea*>(QStringLiteral("reviewList"))->widget(); }
    // A ticked row's tile can remain a child of the list while it is on its way out. Such tiles
    // carry the "leaving" property and are skipped, so the result is the rows that stay. A tile
    // without the property reads as false and is kept.
    std::vector<QWidget*> tiles() {
        std::vector<QWidget*> found;
        for (auto* tile : listBody()->findChildren<QWidget*>(QStringLiteral("reviewTile"))) {
            if (!tile->property("leaving").toBool()) found.push_back(tile);
        }
        return found;
    }
    // Gives null when no staying tile has this id, which one test uses as the sign that a row has
    // gone.
    QWidget* tileOf(const std::string& toolId) {
        for (QWidget* tile : tiles()) {
            if (tile->property("toolId").toString().toStdString() == toolId) return tile;
        }
        return nullptr;
    }
    // Null has two meanings here: no such tile, or a tile without a check box. A test that expects
    // null must make sure by other means that the tile is there.
    QCheckBox* checkOf(const std::string& toolId) {
        QWidget* tile = tileOf(toolId);
        return tile ? tile->findChild<QCheckBox*>(QStringLiteral("rowCheck")) : nullptr;
    }
    QString tabText(int index) { return panel->tabs()->tabText(index); }
    // The object name ends in the outcome's numeric enum value, so the panel has to build its
    // legend names the same way.
    QPushButton* legend(O outcome) {
        return panel->findChild<QPushButton*>(QStringLiteral("legend_") + QString::number(static_cast<int>(outcome)));
    }
    // An absent label gives an empty string, so a comparison with the expected words fails cleanly
    // instead of crashing.
    QString emptyText() {
        auto* label = listBody()->findChild<QLabel*>(QStringLiteral("emptyListText"));
        return label ? label->text() : QString();
    }

    std::unique_ptr<AlteryxImportReviewPanel> panel;
    // Tool ids in the order in which their tiles asked to be located.
    std::vector<std::string> located;
    // Number of times the close callback ran, whichever button caused it.
    int closed = 0;
};

TEST_F(ReviewPanelTest, ShowsThePieLegendAndTheOpenRows) {
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("pieDash"))->isVisible(), false);
    const auto& sections = panel->pie()->view()->data().sections;
    // The loop below indexes four entries, so a wrong size has to stop the test here. The titles
    // are row counts: 2 + 2 + 1 + 2 makes the seven rows.
    ASSERT_EQ(sections.size(), 4u);
    const std::pair<QString, QRgb> expected[] = {
        {"2", 0x2E7D32}, {"2", 0xEF6C00}, {"1", 0x78909C}, {"2", 0xC62828}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sections[i].title, expected[i].first);
        // QColor::rgb() carries the alpha in its top byte; the mask leaves the six hex digits to
        // compare.
        EXPECT_EQ(sections[i].color.rgb() & 0xFFFFFF, expected[i].second);
        EXPECT_EQ(sections[i].titleColor, QColor(Qt::white));
    }
    EXPECT_EQ(legend(O::needsAttention)->text(), QStringLiteral("Manual: 2"));
    EXPECT_EQ(legend(O::mappedDirect)->text(), QStringLiteral("Direct: 2"));
    // Seven rows less the two directly mapped ones leave five open.
    EXPECT_EQ(tabText(0), QStringLiteral("Open (5)"));
    EXPECT_EQ(tabText(1), QStringLiteral("Closed (0)"));
    EXPECT_EQ(tiles().size(), 5u);
    EXPECT_FALSE(panel->findChild<QLabel*>(QStringLiteral("filterText"))->isVisible());
    // A row that was not placed says so, and still asks the page.
    QWidget* orphan = tileOf("7");
    ASSERT_NE(orphan, nullptr);
    bool saysNotOnCanvas = false;
    for (auto* label : orphan->findChildren<QLabel*>()) saysNotOnCanvas |= label->text() == "Not on canvas — nothing to strobe";
    EXPECT_TRUE(saysNotOnCanvas);
    // The point is relative to the tile: half its width, 10 pixels down. Without a point QTest
    // would click the centre.
    QTest::mouseClick(orphan, Qt::LeftButton, {}, QPoint(orphan->width() / 2, 10));
    QTest::mouseClick(tileOf("4"), Qt::LeftButton, {}, QPoint(tileOf("4")->width() / 2, 10));
    EXPECT_EQ(located, (std::vector<std::string>{"7", "4"}));
    testing::saveScreenshot(panel.get(), kAlteryxImportWidgetsSuite, QStringLiteral("review_panel_open"));

    // The callback here only counts, so the panel is still standing for the second button. Taking
    // the panel down is its owner's work, not the panel's.
    QTest::mouseClick(panel->findChild<QToolButton*>(QStringLiteral("closeReviewButton")), Qt::LeftButton);
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(panel->findChild<QToolButton*>(QStringLiteral("closeReviewButton"))->toolTip(),
              QStringLiteral("Close review (cannot reopen)"));
    // The panel says before anything closes it that the review does not come back: Done, the
    // flow's Close or another flow.
    auto* forGood = panel->findChild<QLabel*>(QStringLiteral("doneClosesForGood"));
    ASSERT_NE(forGood, nullptr);
    EXPECT_TRUE(forGood->isVisible());
    EXPECT_EQ(forGood->text(), QStringLiteral("Done, closing this flow or opening another one closes the review for "
                                              "good: it cannot be reopened."));
    EXPECT_EQ(panel->findChild<QPushButton*>(QStringLiteral("doneButton"))->toolTip(),
              QStringLiteral("Close review (cannot reopen)"));
}

TEST_F(ReviewPanelTest, PieSlicesAndLegendLinesSetAndClearTheFilter) {
    // A tap on the Manual slice.
    auto* view = panel->pie()->view();
    // Section 1 is the Manual slice, and the centre of its title is a point inside it whatever the
    // pie's size.
    const QPoint manual = view->titleCentre(1).toPoint();
    QTest::mouseMove(view, manual);
    QTest::mouseClick(view, Qt::LeftButton, {}, manual);
    ASSERT_EQ(panel->state().filter(), O::needsAttention);
    auto* filterText = panel->findChild<QLabel*>(QStringLiteral("filterText"));
    EXPECT_TRUE(filterText->isVisible());
    EXPECT_TRUE(filterText->text().contains(QStringLiteral("Needs manual intervention")));
    EXPECT_TRUE(legend(O::needsAttention)->font().bold());
    // The slice of the active filter is drawn larger than the others.
    EXPECT_GT(view->data().sections[1].radius, view->data().sections[0].radius);
    // The tab counts what passes the filter, here rows 3 and 4, not all five open rows.
    EXPECT_EQ(tabText(0), QStringLiteral("Open (2)"));
    EXPECT_EQ(tiles().size(), 2u);
    testing::saveScreenshot(panel.get(), kAlteryxImportWidgetsSuite, QStringLiteral("review_panel_filtered"));
    // The same slice again clears it.
    QTest::mouseClick(view, Qt::LeftButton, {}, manual);
    EXPECT_FALSE(panel->state().filter());

    // The legend's Direct line lists the direct rows with check marks, no boxes.
    QTest::mouseClick(legend(O::mappedDirect), Qt::LeftButton);
    EXPECT_EQ(panel->state().filter(), O::mappedDirect);
    // With this filter the tab counts the direct rows, 1 and 2, though neither belongs to the open
    // rows.
    EXPECT_EQ(tabText(0), QStringLiteral("Open (2)"));
    ASSERT_EQ(tiles().size(), 2u);
    EXPECT_EQ(checkOf("1"), nullptr);
    testing::saveScreenshot(panel.get(), kAlteryxImportWidgetsSuite, QStringLiteral("review_panel_direct"));
    // From the Closed tab a filter brings the Open tab back; Clear filter clears it.
    panel->tabs()->setCurrentIndex(1);
    EXPECT_EQ(emptyText(), QStringLiteral("No closed items yet"));
    QTest::mouseClick(legend(O::ignored), Qt::LeftButton);
    EXPECT_EQ(panel->tabs()->currentIndex(), 0);
    EXPECT_EQ(panel->state().filter(), O::ignored);
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("clearFilterButton")), Qt::LeftButton);
    EXPECT_FALSE(panel->state().filter());
    EXPECT_EQ(tiles().size(), 5u);
}

TEST_F(ReviewPanelTest, TickingARowMovesItToClosedAfterItsMomentAndUntickingBringsItBack) {
    QCheckBox* box = checkOf("4");
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    // Being checked is a passing state, so it has to be caught soon after the click, before the
    // row leaves.
    QTRY_VERIFY_WITH_TIMEOUT(panel->state().isChecking("4"), 200);
    // The box is looked up again instead of reusing the first pointer, since the panel may have
    // rebuilt the tile on the tick.
    QCheckBox* ticking = checkOf("4");
    ASSERT_NE(ticking, nullptr);
    EXPECT_TRUE(ticking->isChecked());
    // A disabled box keeps the user from ticking the same row twice while it is on its way.
    EXPECT_FALSE(ticking->isEnabled());
    EXPECT_EQ(tabText(0), QStringLiteral("Open (5)")) << "the count drops only once the row has left";
    QTRY_COMPARE_WITH_TIMEOUT(tabText(1), QStringLiteral("Closed (1)"), 2000);
    EXPECT_EQ(tabText(0), QStringLiteral("Open (4)"));
    // This counts the tiles directly, leaving ones included, so it waits until the old tile is
    // really gone; tiles() would have reported four earlier.
    QTRY_COMPARE_WITH_TIMEOUT(listBody()->findChildren<QWidget*>(QStringLiteral("reviewTile")).size(), qsizetype(4),
                              2000);

    panel->tabs()->setCurrentIndex(1);
    QCheckBox* closedBox = checkOf("4");
    ASSERT_NE(closedBox, nullptr);
    EXPECT_TRUE(closedBox->isChecked());
    testing::saveScreenshot(panel.get(), kAlteryxImportWidgetsSuite, QStringLiteral("review_panel_closed_tab"));
    QTest::mouseClick(closedBox, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tabText(1), QStringLiteral("Closed (0)"), 1000);
    EXPECT_EQ(tabText(0), QStringLiteral("Open (5)"));
    panel->tabs()->setCurrentIndex(0);
    std::vector<std::string> order;
    for (QWidget* tile : tiles()) order.push_back(tile->property("toolId").toString().toStdString());
    // Row 4 returns to its place between 3 and 5 instead of going to the end.
    EXPECT_EQ(order, (std::vector<std::string>{"3", "4", "5", "6", "7"}));
}

TEST_F(ReviewPanelTest, AFilterWithNothingOpenSaysSo) {
    panel->checkOpen("5");
    // Row 5 is the only ignored one. The filter is set once the row has closed, because until then
    // it still counts as open.
    QTRY_COMPARE_WITH_TIMEOUT(tabText(1), QStringLiteral("Closed (1)"), 2000);
    panel->setFilter(O::ignored);
    EXPECT_EQ(emptyText(), QStringLiteral("No open ignored items"));
    EXPECT_EQ(tabText(0), QStringLiteral("Open (0)"));
    testing::saveScreenshot(panel.get(), kAlteryxImportWidgetsSuite, QStringLiteral("review_panel_nothing_open"));
}

// Ticking off the last open row leaves the words that nothing is left, not an empty list.
TEST_F(ReviewPanelTest, TheLastRowTickedOffLeavesTheWordsThatNothingIsLeft) {
    for (const std::string id : {"3", "4", "5", "6", "7"}) {
        panel->checkOpen(id);
        // tileOf passes over leaving tiles, so the next row may be ticked while the previous tile
        // is still on its way out.
        QTRY_VERIFY_WITH_TIMEOUT(tileOf(id) == nullptr, 3000);
    }
    // The words may come later than the last tile's departure, hence a wait of their own.
    QTRY_COMPARE_WITH_TIMEOUT(emptyText(), QStringLiteral("Nothing left to review"), 3000);
    EXPECT_EQ(tabText(0), QStringLiteral("Open (0)"));
    testing::saveScreenshot(panel.get(), kAlteryxImportWidgetsSuite, QStringLiteral("review_panel_all_closed"));
}

// Built without the fixture, whose panel always has rows. The callbacks are left empty because
// nothing is clicked.
TEST(ReviewPanelEmptyTest, NoRowsShowADashInPlaceOfThePie) {
    AlteryxImportReviewPanel panel({}, {}, {});
    panel.resize(420, 400);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(panel.findChild<QLabel*>(QStringLiteral("pieDash"))->isVisible());
    EXPECT_FALSE(panel.pie()->isVisible());
    EXPECT_EQ(panel.tabs()->tabText(0), QStringLiteral("Open (0)"));
}

// A long unbroken word (a key, a path) wraps inside its tile: the rows keep the panel's width, and
// the note and the locate icon stay in view.
TEST(ReviewPanelLongWordTest, AnUnbrokenWordWrapsInsideItsTile) {
    auto rows = testing::reviewRowsOfEveryOutcome();
    // The first two rows are direct, so index 3 is an open row whose tile is shown. The run of 120
    // letters offers no place to break and is too long for one line of a 420 pixel panel.
    rows[3].note = "Reads C:/Users/auditor/AppData/Local/Temp/" + std::string(120, 'k') + "/ledger_2024.xlsx first.";
    AlteryxImportReviewPanel panel(rows, {}, {});
    panel.resize(420, 600);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto* list = panel.findChild<QScrollArea*>(QStringLiteral("reviewList"));
    ASSERT_NE(list, nullptr);
    // Pending layout work has to run before any geometry is measured.
    QApplication::processEvents();
    EXPECT_LE(list->widget()->width(), list->viewport()->width());
    for (auto* tile : list->widget()->findChildren<QWidget*>(QStringLiteral("reviewTile"))) {
        EXPECT_LE(tile->geometry().right(), list->viewport()->width()) << tile->property("toolId").toString().toStdString();
    }
    testing::saveScreenshot(&panel, kAlteryxImportWidgetsSuite, QStringLiteral("review_panel_long_word"));
}

}  // namespace
}  // namespace fernhollow
