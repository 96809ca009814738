/*
 * Checks the sidebar's anchored popup, first as a pure calculation and then in a real window. The
 * box test feeds anchors and sizes to anchoredPopupCardBox and compares the rectangles. The other
 * tests share a fixture whose open() fills a popup with buttons, shows it over an 800 x 600 window
 * and records the popup, its answer and how often the answer came. They send mouse and key events
 * through QTest and read those fields back. Keys go to QApplication::focusWidget(), so the window
 * has to be active before a popup opens.
 */
#include <memory>
#include <optional>

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "support/gtest_qtry.h"
#include "support/ui_screenshots.h"
#include "ui/sidebar/anchored_popup.h"

namespace fernhollow::ui {
namespace {

using testing::saveScreenshot;

const QString kAnchoredPopupSuite = QStringLiteral("sidebar");

// One row of the placement table: the anchor and sizes that go in and the box that must come out.
// `what` is printed when the row fails, so it names the rule at stake.
struct BoxCase {
    const char* what;
    QPoint anchor;
    QSize overlay;
    QSize preferred;
    QRect box;
};

TEST(AnchoredPopupBox, KeepsTheCardInsideTheOverlay) {
    // Some rows worked out: from x 700 a width of 248 would end at 948, so the card moves to 800 -
    // 8 - 248 = 544. From y 500 it would end at 730, past 592, so it opens upwards at 500 - 230 =
    // 270. In a height of 300, y 150 gives 150 - 230 = -80, which becomes 8; y 297 gives 67, still
    // ending past 292, so it becomes 292 - 230 = 62.
    const BoxCase cases[] = {
        {"opens at the anchor", {100, 120}, {800, 600}, {248, 230}, {100, 120, 248, 230}},
        {"right edge: ends 8 before it", {700, 100}, {800, 600}, {248, 230}, {544, 100, 248, 230}},
        {"bottom edge: opens above the anchor", {100, 500}, {800, 600}, {248, 230}, {100, 270, 248, 230}},
        {"bottom right corner", {790, 590}, {800, 600}, {288, 200}, {504, 390, 288, 200}},
        {"too little room above: 8 from the top", {100, 150}, {800, 300}, {248, 230}, {100, 8, 248, 230}},
        {"anchor in the last 8 px: pushed up to fit", {100, 297}, {800, 300}, {248, 230}, {100, 62, 248, 230}},
        {"left and top of the overlay: 8 from the edges", {-40, -20}, {800, 600}, {248, 230}, {8, 8, 248, 230}},
        {"bigger than the overlay: overlay less 16", {300, 300}, {400, 300}, {900, 900}, {8, 8, 384, 284}},
        {"smaller than the minimum: 180 x 80", {50, 60}, {800, 600}, {100, 20}, {50, 60, 180, 80}},
        {"window narrower than the minimum keeps the minimum", {10, 10}, {150, 600}, {248, 230}, {8, 10, 180, 230}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(anchoredPopupCardBox(c.anchor, c.overlay, c.preferred), c.box) << c.what;
}

// A window with a button that must not see presses meant for the popup's layer.
class PopupWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("popupTestWindow"));
        window->resize(800, 600);
        auto* layout = new QVBoxLayout(window.get());
        under = new QPushButton(QStringLiteral("Under the layer"));
        layout->addWidget(under, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Without an active window QApplication::focusWidget() is null and the key events would
        // have no target. A failed ASSERT in SetUp keeps the test body from running.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // A card of `entries` entries; choosing entry i closes it with i, "Cancel" with nothing.
    AnchoredPopup* open(QPoint local, int entries = 3, QSize preferred = QSize(248, 230)) {
        // The handlers hold their own copy of `close` because they run long after this builder has
        // returned.
        std::function<QWidget*(AnchoredPopupClose<int>)> build = [entries](AnchoredPopupClose<int> close) {
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            column->addWidget(new QLabel(QStringLiteral("Pick one")));
            for (int i = 0; i < entries; ++i) {
                auto* entry = anchoredPopupEntry(QStringLiteral("Entry %1").arg(i), i == 1);
                QObject::connect(entry, &QPushButton::clicked, entry, [close, i] { close(i); });
                column->addWidget(entry);
            }
            auto* cancel = anchoredPopupEntry(QStringLiteral("Cancel"));
            QObject::connect(cancel, &QPushButton::clicked, cancel, [close] { close(std::nullopt); });
            column->addWidget(cancel);
            return content;
        };
        // Cleared before showing, so `answers` counts this opening alone: 1 means answered once, 0
        // still undecided.
        answers = 0;
        answer.reset();
        // The tests name the anchor in window coordinates, but the popup takes it in screen
        // coordinates.
        popup = showAnchoredPopup<int>(window.get(), window->mapToGlobal(local), build, preferred.width(),
                                       preferred.height(), [this](std::optional<int> value) {
                                           ++answers;
                                           answer = value;
                                       });
        return popup;
    }

    // Searches the whole tree under the popup, which must still exist. The text must match
    // exactly, so "Entry 1" does not find "Entry 10"; without a match the result is null.
    QPushButton* entry(const QString& text) {
        for (auto* button : popup->findChildren<QPushButton*>())
            if (button->text() == text) return button;
        return nullptr;
    }

    std::unique_ptr<QWidget> window;
    QPushButton* under = nullptr;
    // Turns null by itself when the popup is destroyed, which lets the tests tell a popup that is
    // gone from one that is merely hidden.
    QPointer<AnchoredPopup> popup;
    int answers = 0;
    std::optional<int> answer;
};

TEST_F(PopupWindow, OpensAtTheAnchorAndReturnsTheChoice) {
    open(QPoint(120, 90));
    ASSERT_TRUE(popup && popup->isVisible());
    // The popup covers the whole window, so a point has the same coordinates in both. The card
    // checks in these tests rely on that.
    EXPECT_EQ(popup->geometry(), window->rect());
    const QRect card = popup->card()->geometry();
    EXPECT_EQ(card.topLeft(), QPoint(120, 90));
    EXPECT_EQ(card.width(), 248);
    // Shorter than the preferred 230 when the entries need less.
    EXPECT_LT(card.height(), 230);
    EXPECT_GT(card.height(), 80);
    EXPECT_TRUE(popup->isAncestorOf(QApplication::focusWidget()));
    EXPECT_FALSE(saveScreenshot(window.get(), kAnchoredPopupSuite, QStringLiteral("anchored_popup")).isEmpty());
    QTest::mouseClick(entry(QStringLiteral("Entry 1")), Qt::LeftButton);
    // The answer must be there as soon as the click returns; the popup's destruction may come
    // later, so it is polled for.
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answer, std::optional<int>(1));
    QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), 2000);
}

TEST_F(PopupWindow, StaysInsideTheWindowNearEveryEdge) {
    // QRect counts its last pixel as inside, so in 800 x 600 the card may reach from 8 to 791
    // across and from 8 to 591 down.
    const QRect inside = window->rect().adjusted(8, 8, -8, -8);
    const QPoint anchors[] = {{0, 0}, {799, 0}, {0, 599}, {799, 599}, {400, 599}, {799, 300}, {-50, 700}};
    for (const QPoint& anchor : anchors) {
        open(anchor, 12);
        ASSERT_TRUE(popup);
        const QRect card = popup->card()->geometry();
        EXPECT_TRUE(inside.contains(card)) << anchor.x() << "," << anchor.y() << " card " << card.x() << ","
                                           << card.y() << " " << card.width() << "x" << card.height();
        if (anchor == QPoint(799, 599)) {
            EXPECT_FALSE(saveScreenshot(window.get(), kAnchoredPopupSuite, QStringLiteral("anchored_popup_bottom_right")).isEmpty());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), 2000);
    }
    // The card follows the window when it shrinks under it.
    open(QPoint(500, 300));
    // The anchor (500, 300) lies outside the new 400 x 300 window, so a card left in its old place
    // would fail the check below.
    window->resize(400, 300);
    QTRY_COMPARE_WITH_TIMEOUT(popup->geometry(), window->rect(), 2000);
    EXPECT_TRUE(window->rect().adjusted(8, 8, -8, -8).contains(popup->card()->geometry()));
}

TEST_F(PopupWindow, EscapeAPressOutsideAndCancelGiveNothing) {
    int pressedUnder = 0;
    QObject::connect(under, &QPushButton::clicked, [&] { ++pressedUnder; });

    open(QPoint(300, 200));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(answer.has_value());
    QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), 2000);

    // A press on the button under the layer closes the popup and does not press the button.
    open(QPoint(300, 200));
    const QPoint onUnder = under->mapTo(window.get(), under->rect().center());
    // QTest::mouseClick delivers to the widget it is given, whatever lies on top. This check adds
    // what the click cannot show: a real press at this point would land on the popup, not on the
    // button.
    ASSERT_EQ(window->childAt(onUnder), popup.data());
    QTest::mouseClick(popup, Qt::LeftButton, {}, onUnder);
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(pressedUnder, 0);
    QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), 2000);

    // A press on the card's own padding keeps it open; "Cancel" closes it with nothing.
    open(QPoint(300, 200));
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->card()->geometry().topLeft() + QPoint(2, 2));
    EXPECT_EQ(answers, 0);
    ASSERT_TRUE(popup && popup->isVisible());
    QTest::mouseClick(entry(QStringLiteral("Cancel")), Qt::LeftButton);
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(answer.has_value());
    QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), 2000);
}

TEST_F(PopupWindow, TallContentScrollsAndTabStaysInTheCard) {
    open(QPoint(100, 100), 30, QSize(248, 200));
    ASSERT_TRUE(popup);
    // Thirty entries need more than 200 pixels, so the preferred height acts as a cap and
    // scrolling reaches the rest.
    EXPECT_EQ(popup->card()->height(), 200);
    auto* scroll = popup->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(saveScreenshot(window.get(), kAnchoredPopupSuite, QStringLiteral("anchored_popup_scrolling")).isEmpty());
    // 30 entries and "Cancel": Tab goes round them and never reaches the window's button.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(popup->isAncestorOf(QApplication::focusWidget())) << "after " << i + 1 << " tabs";
    }
    // Space on the focused entry chooses it.
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    ASSERT_TRUE(focused);
    // Read before the key press, since choosing closes the popup and may destroy the button. Forty
    // tabs pass the 31 buttons more than once round, and the comparison works for whichever entry
    // they end on, except "Cancel", which gives no value.
    const QString chosen = focused->text();
    QTest::keyClick(focused, Qt::Key_Space);
    EXPECT_EQ(answers, 1);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(QStringLiteral("Entry %1").arg(*answer), chosen);
}

TEST_F(PopupWindow, ArrowsMoveBetweenTheEntriesAndEnterChooses) {
    open(QPoint(100, 100), 3);
    // The steps below count from the first entry, which has the focus on opening: Down, Down, Up
    // goes 0, 1, 2, 1.
    ASSERT_EQ(qobject_cast<QPushButton*>(QApplication::focusWidget()), entry(QStringLiteral("Entry 0")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(qobject_cast<QPushButton*>(QApplication::focusWidget()), entry(QStringLiteral("Entry 1")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answer, std::optional<int>(1));
    // Up from the first entry goes round to "Cancel".
    open(QPoint(100, 100), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    // Key_Enter is the numeric pad's key and Key_Return the main one, so the two halves of this
    // test cover both.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(answer.has_value());
}

}  // namespace
}  // namespace fernhollow::ui
