// The side screens of the assembled application at 1280x800, in the light and the dark theme: the
// scheduler page with a failed run, the chart editor closed with changes, the project export, the
// setup guide and the command log after a switch of theme.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QRegion>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/flow_model.h"
#include "core/flow_canvas/task_palette.h"
#include "core/models/app_settings.h"
#include "core/tour/ftx_controller.h"
#include "core/scheduler/crontab_lines.h"
#include "core/scheduler/scheduled_run_history.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "benford_results_seed.h"
#include "support/fake_crontab.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "support/visible_top_level.h"
#include "ui/app_settings/settings_page.h"
#include "ui/app_settings/update_check_ui.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/editors/task_editor_opener.h"
#include "ui/formula/duckdb_variables_dialogs.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/start_screen.h"
#include "ui/tour/ftx_step_panel.h"
#include "ui/viewer/adhoc_task_dialog.h"
#include "ui/viewer/benford_results_viewer.h"
#include "ui/viewer/table_data_view.h"
#include "ui/viewer/view_tables_adhoc_runner.h"
#include "ui/viewer/view_tables_task_toolbar.h"
#include "ui/worker/database_worker.h"
#include "ui/page/page_dialogs.h"
#include "ui/scheduler/scheduler_page.h"
#include "ui/assembly/application_assembly.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "support/pixel_contrast.h"
#include "ui/shell/colour_contrast.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/visualization/create_visualization_dialog.h"
#include "ui/visualization/visualization_workspace_view.h"

namespace fernhollow::ui {
namespace {

const QString kSideSuite = QStringLiteral("side_screens");

// Finds the first descendant of that type and name that is visible; the root itself is not
// considered. Hidden widgets of the same name are passed over, which matters where controls are
// laid out anew. A null QString matches whatever the name, and the tour card is looked up that
// way. The result is null when nothing matches.
template <class T>
T* shownChild(QWidget* root, const QString& name) {
    for (T* child : root->findChildren<T*>(name))
        if (child->isVisible()) return child;
    return nullptr;
}

using fernhollow::testing::mostDistinctPixel;

// Looks through the application's top-level windows for a visible one with exactly this name. One
// of another type is skipped and the search goes on. It does not wait, so callers poll it.
template <class T>
T* shownTopLevel(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == name)
            if (auto* widget = qobject_cast<T*>(top)) return widget;
    return nullptr;
}

// What a user reads on a widget: its words, or its picture (an icon button's, a label's).
enum class ShownMark { none, words, picture };

// Icons are at most this tall; a larger picture is a chart or a drawing of its own.
constexpr int kIconSizeMax = 64;

// Words win over a picture: a button with both text and icon is judged as words. Widgets that are
// neither labels nor buttons give none, so expectReadable does not measure the contents of line
// edits, combo boxes or tables.
ShownMark shownMarkOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (!label->text().trimmed().isEmpty()) return ShownMark::words;
        // A chart's colour key shows the chart's own colour, as the chart does.
        if (label->objectName() == QLatin1String("legendSwatch")) return ShownMark::none;
        // The label's height is measured, not the picture's own: a label 64 pixels tall still
        // counts as an icon, one of 65 does not.
        return label->pixmap().isNull() || label->height() > kIconSizeMax ? ShownMark::none : ShownMark::picture;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (!button->text().trimmed().isEmpty()) return ShownMark::words;
        return button->icon().isNull() ? ShownMark::none : ShownMark::picture;
    }
    return ShownMark::none;
}

// Walks up from the widget's parent and stops before the screen, so a scroll area that is the
// screen itself, or lies outside it, does not count. expectReadable uses the answer to excuse
// widgets that scrolling can bring into view.
bool scrollsInside(QWidget* widget, QWidget* screen) {
    for (QWidget* up = widget->parentWidget(); up && up != screen; up = up->parentWidget())
        if (qobject_cast<QAbstractScrollArea*>(up)) return true;
    return false;
}

// Every word and icon the screen shows stands out from what it is drawn on, as read off the
// window, and lies inside the widget that holds it where no scrolling brings it into view.
void expectReadable(QWidget* screen) {
    // The picture is taken of the window and cut to the screen's area, so a background painted by
    // a widget behind the screen is included. Positions below are then in the screen's own
    // coordinates.
    QWidget* window = screen->window();
    const QPoint origin = screen->mapTo(window, QPoint(0, 0));
    const QImage image = window->grab(QRect(origin, screen->size())).toImage();
    // What a message bar covers for its few seconds is read once it has gone.
    QRect covered;
    // The bar need not be an ancestor or a descendant of the screen, so its corner is mapped
    // through global coordinates. With no bar showing, the rectangle stays null and intersects
    // nothing.
    if (MessageBar* bar = MessageBar::current(window); bar && bar->isVisible())
        covered = QRect(screen->mapFromGlobal(bar->mapToGlobal(QPoint(0, 0))), bar->size());
    for (QWidget* widget : screen->findChildren<QWidget*>()) {
        const ShownMark mark = shownMarkOf(widget);
        // findChildren also returns the contents of dialogs parented to the screen. Those have a
        // window of their own and are not in the picture, so they are left out, as are hidden and
        // disabled widgets.
        if (mark == ShownMark::none || widget->window() != window || !widget->isVisible() || !widget->isEnabled()) continue;
        const auto* label = qobject_cast<QLabel*>(widget);
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        // The text in a failure message is cut to 60 characters. One of the two casts has
        // succeeded here, because shownMarkOf gives none for anything that is neither a label nor
        // a button.
        const std::string what = std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString() +
                                 " \"" + (label ? label->text() : button->text()).left(60).toStdString() + "\"";
        if (!scrollsInside(widget, screen)) {
            // A widget's geometry is in its parent's coordinates, so it can be held directly
            // against the parent's rectangle. One pixel over the edge is enough to fail.
            EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry())) << what << " is cut by its holder";
        }
        // Words half scrolled out of view are read once scrolled in.
        const QRegion region = widget->visibleRegion();
        // Height decides for words: a label 20 pixels tall with 12 showing is skipped. A picture
        // is still measured by whatever part of it shows.
        if (region.isEmpty() || (mark == ShownMark::words && region.boundingRect().height() < widget->height())) continue;
        const QRect seen = region.boundingRect().translated(widget->mapTo(screen, QPoint(0, 0))) & image.rect();
        // Widgets under the message bar are skipped, but the bar's own words and buttons, being
        // its direct children, are measured although they lie in the same area.
        const bool onBar = covered.intersects(seen) && qobject_cast<MessageBar*>(widget->parentWidget()) == nullptr;
        if (seen.isEmpty() || onBar) continue;
        // The commonest colour in the widget's area is taken as its background and the pixel most
        // unlike it as the mark. The soft edges of letters therefore do not lower the ratio, and
        // no colour of the theme needs to be known here.
        const QColor ground = testing::commonestPixel(image, seen);
        const double ratio = contrastRatio(mostDistinctPixel(image, ground, seen), ground);
        EXPECT_GE(ratio, kLegibleContrast) << what << " on " << ground.name().toStdString();
    }
}

// The window and every screen the tests open over it: the theme, a test folder for the run
// history, and the helpers that reach what a user sees.
class SideScreensBase : public ::testing::TestWithParam<ThemeKind> {
protected:
    // The screen as the user sees it: a dialog of its own drawn over the window where it stands.
    QString shot(QWidget* widget, const QString& name) const {
        // Lets pending layout and paint events run first, so the picture shows the state the test
        // has just brought about.
        QApplication::processEvents();
        QWidget* top = widget->window();
        QImage image = app->window().grab().toImage();
        // A dialog with its own window is missing from the main window's picture and is painted in
        // at the distance between the two corners. With the window at (100, 50) and the dialog at
        // (400, 250) it goes to (300, 200). Whatever reaches beyond the main window is cut off.
        if (top != &app->window()) {
            QPainter painter(&image);
            painter.drawPixmap(top->geometry().topLeft() - app->window().geometry().topLeft(), top->grab());
        }
        // The suffix keeps the dark run from writing over the light run's pictures.
        return testing::saveScreenshot(image, kSideSuite,
                                       name + (GetParam() == ThemeKind::dark ? QStringLiteral("_dark") : QString()));
    }
    // Calls the command's handler directly, without going through a menu. The check comes first
    // because calling an empty handler would throw.
    void command(ShellCommand which) {
        const auto handler = app->window().actions().handler(which);
        ASSERT_TRUE(handler);
        handler();
    }
    // The window or dialog of that name once it shows (a top level, or shown inside the window).
    QWidget* waitShown(const QString& name) const {
        // Each try assigns the result inside the condition, looking among the top-level windows
        // first and inside the main window second. The wait's own answer can be dropped: after a
        // timeout the pointer is still null, and callers have to check for that.
        QWidget* found = nullptr;
        (void)fernhollow::testing::waitForEvent([&] { return (found = shownTopLevel<QWidget>(name)) || (found = shownChild<QWidget>(&app->window(), name)); });
        return found;
    }
    // For a control whose window is not known beforehand, such as the name field of a dialog that
    // is just opening. Every visible top-level window is searched on each try, and the result is
    // null if the control does not show in time.
    template <class T>
    T* waitShownChild(const QString& name) const {
        T* found = nullptr;
        (void)fernhollow::testing::waitForEvent([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && (found = shownChild<T>(top, name))) return true;
            return false;
        });
        return found;
    }
    // Accepts null, so the result of a findChild can be passed straight in. It waits until the
    // widget is visible and enabled, since a click on a disabled control would do nothing. True
    // means that the click was sent, not that it had an effect.
    static bool clickShown(QWidget* widget) {
        if (!widget || !fernhollow::testing::waitForEvent([widget] { return widget->isVisible() && widget->isEnabled(); })) return false;
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        return true;
    }
    // The first opening of a project in a run offers the tour: the user skips it.
    void skipTourOffer() {
        // Pending events run first so that an offer already on its way can appear. None showing is
        // not a failure, because a later test in the same run may not get one.
        QApplication::processEvents();
        if (QWidget* offer = shownTopLevel<QWidget>(QStringLiteral("ftxWelcomeDialog"))) {
            ASSERT_TRUE(clickShown(offer->findChild<QWidget*>(QStringLiteral("ftxWelcomeSkip"))));
            QTRY_VERIFY(!offer->isVisible());
        }
    }

    // Members are destroyed in reverse order, so the application goes first, then the crontab and
    // the database it was given, and the folder with their files last. A new member that the
    // application uses belongs above it.
    testing::TempDir dir;
    DuckDbManager db;
    std::shared_ptr<testing::FakeCrontab> crontab = std::make_shared<testing::FakeCrontab>();
    std::unique_ptr<ApplicationAssembly> app;
};

// A project of a small ledger, open in the window.
class SideScreensJourney : public SideScreensBase {
protected:
    void SetUp() override {
        Theme::instance().apply(GetParam());
        // The scheduler's run history lives in the test's own state folder.
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString((dir.path() / "state").string()));
        path = (dir.path() / "Audit 2024.qxj").string();
        // The project is prepared through the test's own connection and closed again, so that the
        // application opens it from its path as it would any existing project.
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        // Nine rows with ids 0 to 8 and amounts from 0 to 84. The vendors V0, V1 and V2 have three
        // rows each, with sums of 94.5, 126 and 157.5, which is why a chart by vendor has three
        // preview rows.
        db.execute("CREATE TABLE Ledger AS SELECT range AS id, 'V' || (range % 3) AS vendor, "
                   "CAST(range * 10.5 AS DOUBLE) AS amount FROM range(9)");
        // Run as a logged command, not by execute, so that the command log has a row to show. The
        // held log rows are written out before the project closes.
        db.runLoggedCommand("Manual SQL", "CREATE TABLE Vendors AS SELECT DISTINCT vendor FROM Ledger");
        db.writeDeferredLogRows();
        db.closeProject();
        app = std::make_unique<ApplicationAssembly>(ApplicationAssembly::Inputs{db, path, "/bin/false", crontab});
        app->window().resize(1280, 800);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        // The sidebar fills after the window has appeared. Waiting here lets each test start with
        // the project's tables already listed.
        QTRY_VERIFY(!app->sidebar().contents().tables.empty());
        Theme::instance().apply(GetParam());  // after the start, which applies the stored setting
    }
    void TearDown() override {
        // The application is taken down before the project is closed, since it works on the same
        // database. The theme and the environment variable belong to the whole process and are put
        // back so that the next test does not inherit them.
        app.reset();
        db.closeProject();
        Theme::instance().apply(ThemeKind::light);
        qunsetenv("XDG_STATE_HOME");
    }

    std::string path;
};

// The page fits the window: every row's actions are on screen without scrolling sideways, and a
// failed run says why beside its code.
TEST_P(SideScreensJourney, TheSchedulerPageShowsEveryRowsActionsAndWhyARunFailed) {
    // A crontab entry for eight each morning, with the task's details as JSON after the "#". Its
    // description holds a second JSON text, which is why the inner quotes are escaped twice. The
    // path is inserted as it is, so it must contain no quote or backslash. The id is the same in
    // the command, in the JSON and in the history below, which ties the failed run to this row.
    const std::string line =
        "0 8 * * * /opt/fernhollow --scheduled-run 00000000000000aa # QXJ_TASK:{\"taskPath\":\"\\\\QXJ\\\\\","
        "\"taskName\":\"Nightly ledger\",\"id\":\"00000000000000aa\",\"description\":\"QXJ_SCHEDULER:v1|"
        "{\\\"projectPath\\\":\\\"" + path + "\\\",\\\"itemType\\\":\\\"flow\\\",\\\"itemName\\\":\\\"Nightly\\\","
        "\\\"scheduleType\\\":\\\"daily\\\",\\\"startAtLocal\\\":\\\"2026-03-02 08:00\\\"}\"}\n";
    crontab->setText(line);
    // The run is recorded before the page opens, so its first load already finds it. The end
    // carries code 1 and the message, the two parts expected in the result's tooltip.
    ScheduledRunHistory history(SchedulerFiles::forUser().historyFile);
    history.recordStart("00000000000000aa", {{2026, 3, 2}, {8, 0}, 0});
    history.recordEnd("00000000000000aa", {{2026, 3, 2}, {8, 0}, 5}, 1, "Flow \"Nightly\" not found in the project.");

    command(ShellCommand::scheduler);
    SchedulerPage* page = nullptr;
    // The page may be a window of its own or sit inside the main window, so both places are tried
    // until one has it.
    QTRY_VERIFY((page = shownTopLevel<SchedulerPage>(QStringLiteral("schedulerPage"))) != nullptr ||
                (page = app->window().findChild<SchedulerPage*>(QStringLiteral("schedulerPage"))) != nullptr);
    // The rows are there only once loading has finished; counting them earlier could see an empty
    // table.
    QTRY_VERIFY(!page->state().loading);
    QTRY_VERIFY(page->isVisible());
    ASSERT_EQ(page->table()->model()->rowCount(), 1);

    const QString schedule = page->table()->model()->index(0, 4).data().toString();
    EXPECT_TRUE(schedule.startsWith(QStringLiteral("Daily at "))) << schedule.toStdString();
    // A start on the full hour would show ":00:00" if the seconds were written out, so its absence
    // shows that the time is given without them.
    EXPECT_FALSE(schedule.contains(QStringLiteral(":00:00"))) << schedule.toStdString();
    // The list stays clear of any message.
    EXPECT_TRUE(MessageBar::current(page) == nullptr || !MessageBar::current(page)->isVisible());
    // The message is read from the tooltip, where it follows the code on a line of its own, so
    // this check does not depend on the column's width.
    const QString result = page->table()->model()->index(0, 8).data(Qt::ToolTipRole).toString();
    EXPECT_EQ(result, QStringLiteral("Code 1\nFlow \"Nightly\" not found in the project."));

    // The row actions are visible inside the table's viewport with the table scrolled fully left.
    page->table()->horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    for (const char* name : {"editSchedule:Nightly ledger", "toggleSchedule:Nightly ledger", "removeSchedule:Nightly ledger"}) {
        auto* button = page->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        // The buttons are placed inside the table, so their own geometry cannot be compared with
        // it. Each is mapped into the table and then into the page, and has to lie wholly inside
        // both.
        const QRect onTable(button->mapTo(page->table(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(page->table()->rect().contains(onTable)) << name;
        EXPECT_TRUE(page->rect().contains(QRect(button->mapTo(page, QPoint(0, 0)), button->size()))) << name;
    }
    EXPECT_FALSE(shot(page, QStringLiteral("scheduler_page_failed_run")).isEmpty());
    // And pressing one of them works while the table is scrolled to its start.
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("toggleSchedule:Nightly ledger")), Qt::LeftButton);
    QTRY_VERIFY(crontab->writes() == 1);
    EXPECT_NE(crontab->text()->find(CrontabLines::kDisabled), std::string::npos);
    // The toggle makes the page load again; it has to settle before the table is scrolled and
    // pictured, or the new rows could undo the scroll position.
    QTRY_VERIFY(!page->state().loading);
    page->table()->horizontalScrollBar()->setValue(page->table()->horizontalScrollBar()->maximum());
    EXPECT_FALSE(shot(page, QStringLiteral("scheduler_page_scrolled_to_result")).isEmpty());
    page->close();
}

// Closing the chart editor with changes asks, as leaving any other editor does: Cancel keeps the
// editor and its settings, "Don't Save" leaves the saved chart as it was. A save names the chart
// in the status bar.
TEST_P(SideScreensJourney, TheChartEditorAsksBeforeItsChangesAreLostAndTheStatusBarFollowsTheSave) {
    auto* charts = app->window().findChild<VisualizationWorkspaceView*>();
    ASSERT_NE(charts, nullptr);
    // Connected before the editor is asked for, so the signal is counted however soon it comes.
    QSignalSpy opened(charts, &VisualizationWorkspaceView::editorOpened);
    charts->openCreator(std::string("Ledger"));
    QTRY_VERIFY(opened.count() == 1);
    CreateVisualizationDialog* editor = charts->editor();
    // Both conditions are needed: an editor with nothing under way may still be without its
    // fields, and the choices below are looked up among them.
    QTRY_VERIFY(editor->isSettled() && !editor->state().fields().empty());
    auto* status = app->window().findChild<QLabel*>(QStringLiteral("statusText"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().contains(QStringLiteral("New Visualization"))) << status->text().toStdString();

    QTest::mouseClick(shownChild<QAbstractButton>(editor, QStringLiteral("chartTypeTile_bar")), Qt::LeftButton);
    // Picks a field by the data stored with the entry, not by its visible text. Setting the index
    // from code does not emit activated, which Qt keeps for a choice by the user, so the signal is
    // emitted by hand. A field that is not offered gives -1 and fails before anything is set.
    const auto choose = [&](const char* name, const char* field) {
        auto* combo = shownChild<QComboBox>(editor, QString::fromLatin1(name));
        ASSERT_NE(combo, nullptr) << name;
        const int index = combo->findData(QString::fromLatin1(field));
        ASSERT_GE(index, 0) << field;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    };
    choose("categoryDropdown", "vendor");
    choose("valueDropdown", "amount");
    // Three rows, one for each of the vendors V0, V1 and V2.
    QTRY_VERIFY(editor->isSettled() && editor->state().previewRows().size() == 3);
    auto* title = shownChild<QLineEdit>(editor, QStringLiteral("chartTitleField"));
    ASSERT_NE(title, nullptr);
    // A count is titled as one, and the title follows the aggregation back. (A choice lays the
    // settings out anew: each control is looked up again.)
    for (const QString& name : {QStringLiteral("Count"), QStringLiteral("Sum")}) {
        auto* aggregation = shownChild<QComboBox>(editor, QStringLiteral("aggregationDropdown"));
        ASSERT_NE(aggregation, nullptr);
        // Here the entry is found by the text the user reads, unlike the fields, which are found
        // by their data.
        const int index = aggregation->findText(name);
        ASSERT_GE(index, 0);
        aggregation->setCurrentIndex(index);
        emit aggregation->activated(index);
        QTRY_VERIFY(editor->isSettled());
        // The title is checked here for Count alone. After the loop has gone on to Sum, the checks
        // below expect the plain "amount by vendor" with no function named.
        if (name == QStringLiteral("Count")) {
            EXPECT_EQ(shownChild<QLineEdit>(editor, QStringLiteral("chartTitleField"))->text(),
                      QStringLiteral("Count of amount by vendor"));
            EXPECT_FALSE(shot(editor, QStringLiteral("chart_editor_count")).isEmpty());
        }
    }
    // Looked up again because the choices of aggregation may have replaced the field found before
    // the loop.
    title = shownChild<QLineEdit>(editor, QStringLiteral("chartTitleField"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("amount by vendor"));
    QTRY_VERIFY(editor->isSettled() && editor->state().previewRows().size() == 3);
    // With the whole text selected, typing replaces the automatic title; otherwise the new words
    // would be added to it.
    title->selectAll();
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("Spend by vendor"));
    QTest::mouseClick(shownChild<QPushButton>(editor, QStringLiteral("visualizationSave")), Qt::LeftButton);
    // The flag clearing shows that the save has gone through. The status bar is awaited separately
    // because it may follow a little later.
    QTRY_VERIFY(!editor->hasUnsavedChanges());
    QTRY_VERIFY(status->text().contains(QStringLiteral("Spend by vendor")));
    EXPECT_FALSE(status->text().contains(QStringLiteral("New Visualization"))) << status->text().toStdString();

    auto* subtitle = shownChild<QLineEdit>(editor, QStringLiteral("chartSubtitleField"));
    ASSERT_NE(subtitle, nullptr);
    // An edit made after the save: the saved chart now has no subtitle while the editor does,
    // which is the difference that Cancel must keep and "Don't Save" must drop.
    subtitle->setFocus();
    QTest::keyClicks(subtitle, QStringLiteral("FY2024"));
    ASSERT_TRUE(editor->hasUnsavedChanges());
    // Clicks the editor's close button and looks for the question up to 200 times, 10 milliseconds
    // apart, so for about two seconds. The waiting runs the event loop, without which the dialog
    // could not appear. It may be a window of its own or lie inside the main one, and null means
    // that it never came.
    const auto closeAndAsk = [&]() -> UnsavedChangesDialog* {
        QTest::mouseClick(shownChild<QAbstractButton>(editor, QStringLiteral("visualizationEditorClose")), Qt::LeftButton);
        UnsavedChangesDialog* question = nullptr;
        for (int i = 0; i < 200 && !question; ++i) {
            question = shownTopLevel<UnsavedChangesDialog>(QStringLiteral("unsavedChangesDialog"));
            if (!question) question = shownChild<UnsavedChangesDialog>(&app->window(), QStringLiteral("unsavedChangesDialog"));
            if (!question) QTest::qWait(10);
        }
        return question;
    };
    UnsavedChangesDialog* question = closeAndAsk();
    ASSERT_NE(question, nullptr);
    EXPECT_FALSE(shot(&app->window(), QStringLiteral("chart_editor_saved_then_changed")).isEmpty());
    EXPECT_FALSE(shot(question, QStringLiteral("chart_editor_close_question")).isEmpty());
    question->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    QApplication::processEvents();
    EXPECT_EQ(app->window().pageState().viewMode(), UiViewMode::ViewVisualization);
    // The same editor object, with the typed subtitle still in its field, shows that Cancel left
    // everything alone and did not close the editor and open it again.
    EXPECT_EQ(charts->editor(), editor);
    EXPECT_EQ(subtitle->text(), QStringLiteral("FY2024"));

    // Closing a second time has to ask again: the earlier Cancel must not count as an answer.
    question = closeAndAsk();
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton*>(QStringLiteral("discardButton"))->click();
    QTRY_VERIFY(app->window().pageState().viewMode() == UiViewMode::Blank);
}

// Export Project says, before anything is written, that the stored secrets go along encrypted.
TEST_P(SideScreensJourney, ExportProjectSaysTheSecretsGoAlongEncrypted) {
    command(ShellCommand::exportProject);
    QWidget* dialog = nullptr;
    QTRY_VERIFY((dialog = shownTopLevel<QWidget>(QStringLiteral("exportProjectDialog"))) != nullptr);
    // The dialog is closed below without exporting, so the note has to be there as soon as the
    // dialog opens, not as a result of the export.
    auto* note = dialog->findChild<QLabel*>(QStringLiteral("exportSecretsNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Every stored secret is copied too, still encrypted with your key on this machine."));
    EXPECT_FALSE(shot(dialog, QStringLiteral("export_project")).isEmpty());
    dialog->close();
}

// The theme is switched while the window is up, as the settings do: the setup guide's minimize and
// close icons, its rows and the command log's check boxes stand out from what they are drawn on.
TEST_P(SideScreensJourney, TheSetupGuideAndCommandLogCheckBoxesReadInTheThemeSwitchedTo) {
    // The window was built in the theme under test and now changes to the other one, so the two
    // runs cover both directions. What was drawn or coloured when the widgets were made has to
    // follow the change.
    const ThemeKind other = GetParam() == ThemeKind::dark ? ThemeKind::light : ThemeKind::dark;
    Theme::instance().apply(other);
    QApplication::processEvents();
    // Names the theme arrived at. The pictures are saved through the lambda below and not by shot,
    // which would add the suffix of the theme the test started in.
    const QString suffix = other == ThemeKind::dark ? QStringLiteral("_switched_to_dark") : QStringLiteral("_switched_to_light");
    const auto save = [&](QWidget* widget, const QString& name) {
        return testing::saveScreenshot(widget, kSideSuite, name + suffix);
    };
    auto* card = shownChild<QWidget>(&app->window(), QStringLiteral("setupGuideCard"));
    ASSERT_NE(card, nullptr);
    const QImage cardImage = card->grab().toImage();
    // The card's colour is sampled four pixels from its left edge at half its height, which has to
    // stay a spot with nothing drawn on it: each ratio for the card is measured against it.
    const QColor cardColor = cardImage.pixelColor(4, cardImage.height() / 2);
    for (const char* name : {"setupGuideMinimize", "setupGuideClose"}) {
        auto* button = card->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        const QImage icon = button->grab().toImage();
        // Measured against the card, not against the button's own commonest colour, because the
        // card is what the icon is seen on.
        EXPECT_GE(contrastRatio(mostDistinctPixel(icon, cardColor), cardColor), 4.5) << name;
    }
    const auto rows = card->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^setupRow_")));
    // Without this, a change of the rows' names would leave the loop with nothing to check and the
    // test would still pass.
    ASSERT_FALSE(rows.empty());
    for (QPushButton* row : rows) {
        const QImage image = row->grab().toImage();
        EXPECT_GE(contrastRatio(mostDistinctPixel(image, cardColor), cardColor), 4.5) << row->objectName().toStdString();
    }
    EXPECT_FALSE(save(&app->window(), QStringLiteral("setup_guide")).isEmpty());

    command(ShellCommand::viewCommandLog);
    QWidget* log = nullptr;
    QTRY_VERIFY((log = shownTopLevel<QWidget>(QStringLiteral("commandLogDialog"))) != nullptr);
    auto* table = log->findChild<QTableView*>(QStringLiteral("commandLogTable"));
    ASSERT_NE(table, nullptr);
    // The command logged in SetUp provides the row; the tick boxes in the rows can be examined
    // only when there is at least one.
    QTRY_VERIFY(table->model()->rowCount() >= 1);
    QApplication::processEvents();
    auto* tickAll = log->findChild<QWidget*>(QStringLiteral("commandLogTickAll"));
    ASSERT_NE(tickAll, nullptr);
    const QImage tickImage = tickAll->grab().toImage();
    // The background is read close to the top right corner, away from the indicator at the left.
    const QColor behindTick = tickImage.pixelColor(tickImage.width() - 2, 1);
    // The indicator sits at the check box's left, before its words.
    const QImage indicator = tickImage.copy(0, 0, tickImage.height(), tickImage.height());
    EXPECT_GE(contrastRatio(mostDistinctPixel(indicator, behindTick), behindTick), 3.0);
    // A cell is drawn by the table and has no widget to grab, so its rectangle is cut out of the
    // viewport, in whose coordinates visualRect answers. Its corner pixel serves as the
    // background.
    const QModelIndex firstTick = table->model()->index(0, 0);
    const QRect cell = table->visualRect(firstTick);
    const QImage rowImage = table->viewport()->grab(cell).toImage();
    const QColor behindRow = rowImage.pixelColor(1, 1);
    EXPECT_GE(contrastRatio(mostDistinctPixel(rowImage, behindRow), behindRow), 3.0);
    EXPECT_FALSE(save(log, QStringLiteral("command_log")).isEmpty());
    log->close();
}

// The other side screens of an open project, each reached as a user reaches it, read in the theme
// and saved at 1280x800.
TEST_P(SideScreensJourney, EachSideScreenOfAProjectReadsInTheTheme) {
    // An ASSERT inside a helper ends only the helper. The wrapper makes such a failure end the
    // test as well, before a tour offer left open could get in the way.
    ASSERT_NO_FATAL_FAILURE(skipTourOffer());
    // A flow of the ledger into an Excel export; a table of Benford results beside the ledger.
    ASSERT_TRUE(clickShown(app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_VisualFlows"))));
    auto* flowName = waitShownChild<QLineEdit>(QStringLiteral("flowNameEdit"));
    ASSERT_NE(flowName, nullptr);
    QTest::keyClicks(flowName, QStringLiteral("Ledger review"));
    ASSERT_TRUE(clickShown(flowName->window()->findChild<QPushButton*>(QStringLiteral("createButton"))));
    QTRY_VERIFY(app->workspace().canvas()->isVisible());
    FlowModel& flow = app->flow();
    const std::string ledger = flow.addTableTask("Ledger", Point{120, 160});
    const std::string excel = flow.addTask(*TaskPalette::find("Export to Excel"), Point{420, 160});
    ASSERT_TRUE(flow.connectTasks(ledger, excel));
    const std::string workbook = (dir.path() / "Ledger review.xlsx").string();
    // The stored settings are one text divided by "|", beginning with the workbook's path. The
    // execution order screen below must show that path and none of the dividers.
    flow.editTask(excel, [&](AnalyticsTask& task) { task.inputData = workbook + "|||||1|1|none||1|1"; });
    // One row for each digit from 1 to 9, with counts running from 9 down to 1, 45 in all. For
    // digit 1 the actual share is 9 / 45 = 20 percent against an expected log10(2) = 30.1 percent,
    // a difference of about -10.1. It is also the only digit flagged High, so both flags appear in
    // the results.
    ASSERT_TRUE(seedLedgerBenfordResults(
        app->window(), "Ledger_digits",
        "SELECT range AS digit, 10 - range AS actual_count, ((10 - range) / 45.0 * 100)::DOUBLE AS actual_percent, "
        "(log10(1 + 1.0 / range) * 100)::DOUBLE AS expected_percent, ((10 - range) / 45.0 * 100 - log10(1 + 1.0 / range) "
        "* 100)::DOUBLE AS difference_percent, 0.5::DOUBLE AS chi_square_component, CASE WHEN range = 1 THEN 'High' ELSE "
        "'Low' END AS risk_flag FROM range(1, 10)"));

    // One controller serves the whole process, so a tour left running would carry over into the
    // next test. The last check makes sure that it has ended.
    FtxController& tour = FtxController::instance();
    // The name labels both the failure trace and the picture. The function brings the screen up as
    // far as it should be read and returns the widget to examine, or null when it could not be
    // reached.
    struct Screen {
        const char* name;
        std::function<QWidget*()> open;
    };
    // The order matters at the end: the tour card entry starts the tour which the closing dialog
    // entry then finishes.
    const Screen screens[] = {
        {"project_page", [&]() -> QWidget* { return &app->window(); }},
        {"help", [&]() -> QWidget* {
             command(ShellCommand::help);
             QWidget* help = waitShown(QStringLiteral("sqlHelpDialog"));
             if (!help) return nullptr;
             // It says what Close Project does and names every section of the sidebar.
             QString words;
             // The text of every label is joined, so a phrase is found whichever label holds it.
             // The line breaks keep the end of one label from forming a phrase with the start of
             // the next.
             for (QLabel* label : help->findChildren<QLabel*>()) words += label->text() + QLatin1Char('\n');
             EXPECT_TRUE(words.contains(QStringLiteral("first offering to save unsaved changes")));
             EXPECT_FALSE(words.contains(QStringLiteral("once you confirm")));
             EXPECT_TRUE(words.contains(QStringLiteral("Visualizations")));
             return help;
         }},
        {"excel_export_editor", [&]() -> QWidget* { return app->editors().open(excel); }},
        {"confirm_order", [&]() -> QWidget* {
             command(ShellCommand::confirmOrder);
             QWidget* order = waitShown(QStringLiteral("executionOrderDialog"));
             if (!order) return nullptr;
             // The export is shown by the file it writes, not by its stored settings.
             QStringList rows;
             for (QLabel* row : order->findChildren<QLabel*>()) rows << row->text();
             EXPECT_TRUE(rows.contains(QStringLiteral("Export to Excel - ") + QString::fromStdString(workbook)))
                 << rows.join(QStringLiteral(" / ")).toStdString();
             for (const QString& row : rows) EXPECT_FALSE(row.contains(QLatin1Char('|'))) << row.toStdString();
             return order;
         }},
        {"benford_results", [&]() -> QWidget* {
             BenfordResultsViewer::showForTable(app->window(), "Ledger_digits");
             return waitShown(QStringLiteral("benfordResultsDialog"));
         }},
        {"view_tables_statistics", [&]() -> QWidget* {
             // The table is named before the view is switched, so the data view finds Ledger in
             // place when it comes up.
             app->window().pageState().setViewedTableName("Ledger");
             app->window().pageState().setViewMode(UiViewMode::ViewData);
             auto* runner = app->dataView().findChild<ViewTablesAdhocRunner*>();
             if (!runner || !fernhollow::testing::waitForEvent([&] {
                     // The tile is looked up anew on each try, since it may be missing or disabled
                     // until the table has loaded.
                     QWidget* tile = runner->toolbar()->tile("Statistics");
                     return tile && tile->isVisible() && tile->isEnabled();
                 }))
                 return nullptr;
             QSignalSpy opened(runner, &ViewTablesAdhocRunner::dialogOpened);
             runner->openTask("Statistics");
             // The dialog may open during the call or some time after it. The count is looked at
             // first because wait only reacts to a further signal and would run into its timeout
             // if the one wanted had already come.
             auto* dialog = opened.count() > 0 || opened.wait(30000)
                                ? qobject_cast<AdhocTaskDialog*>(opened.first().first().value<QDialog*>())
                                : nullptr;
             auto* field = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("statisticsField")) : nullptr;
             if (!field) return nullptr;
             const int amount = field->findData(QStringLiteral("amount"));
             field->setCurrentIndex(amount);
             // As in the chart editor, a choice made from code does not emit activated, so it is
             // sent by hand to let the dialog take up the field.
             emit field->activated(amount);
             QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
             auto* variables = testing::waitForVisibleTopLevel<DuckDbVariablesDialog>(30000);
             // The run's heading, then the names it looks for under it.
             auto* heading = variables ? variables->findChild<QLabel*>(QStringLiteral("dialogTitle")) : nullptr;
             auto* names = variables ? variables->findChild<QLabel*>(QStringLiteral("featuredVariableNames")) : nullptr;
             if (!heading || !names) return nullptr;
             EXPECT_EQ(heading->text(), QStringLiteral("Variables from this run"));
             EXPECT_LE(heading->geometry().bottom(), names->geometry().top());
             // In the order the run sets them, the first six and a count of the rest.
             EXPECT_EQ(names->text(), QStringLiteral("vRecordCount, vMin, vMax, vAvg, vSum, vMedian \u2026 (+3 more)"));
             if (!variables->table()) return nullptr;
             EXPECT_FALSE(variables->table()->horizontalScrollBar()->isVisible());  // the columns fit
             return variables;
         }},
        {"update_check_without_address", [&]() -> QWidget* {
             // The message is the expected end of this check: the page is returned for reading
             // only once its bar says that no address is set. A missing page or button gives null.
             command(ShellCommand::appSettings);
             auto* page = qobject_cast<SettingsPage*>(waitShown(QStringLiteral("settingsPage")));
             if (!page || !clickShown(page->checkVersionButton())) return nullptr;
             const bool said = fernhollow::testing::waitForEvent([page] {
                 auto* bar = MessageBar::current(page);
                 return bar && bar->isVisible() && bar->text().startsWith(QStringLiteral("No downloads page address is set."));
             });
             return said ? page : nullptr;
         }},
        {"tour_card", [&]() -> QWidget* {
             tour.startWalkthrough();
             FtxStepPanel* panel = nullptr;
             (void)fernhollow::testing::waitForEvent([&] { return (panel = shownChild<FtxStepPanel>(&app->window(), QString())) != nullptr; });
             if (!panel) return nullptr;
             // A message while the card is up stands clear of its buttons.
             MessageBar* bar = MessageBar::show(&app->window(), QStringLiteral("Flow saved"), MessageBar::Kind::success, 5000);
             const QRect barArea(bar->mapTo(&app->window(), QPoint(0, 0)), bar->size());
             for (const char* name : {"ftxNext", "ftxCancel", "ftxBack", "ftxSkip"}) {
                 auto* button = panel->findChild<QPushButton*>(QString::fromLatin1(name));
                 // Which buttons show depends on the step of the tour; one that is missing or
                 // hidden cannot be covered and is passed over.
                 if (!button || !button->isVisible()) continue;
                 const QRect area(button->mapTo(&app->window(), QPoint(0, 0)), button->size());
                 EXPECT_FALSE(barArea.intersects(area)) << name;
             }
             EXPECT_FALSE(shot(panel, QStringLiteral("tour_card_with_message")).isEmpty());
             // Hidden before the card is read, because expectReadable skips whatever a visible
             // message bar covers.
             bar->hide();
             return panel;
         }},
        {"tour_closing_dialog", [&]() -> QWidget* {
             while (tour.active() && tour.currentStep() != FtxStepId::exportRunFlow) tour.skipCurrentStep();
             // The steps before the export are skipped and the finished run is reported by this
             // call, so no flow has to run to reach the end of the tour. The panel is then looked
             // up afresh, since the steps may have replaced it.
             tour.onExportRunCompleted();
             auto* panel = shownChild<FtxStepPanel>(&app->window(), QString());
             if (!panel || !clickShown(panel->findChild<QPushButton*>(QStringLiteral("ftxNext")))) return nullptr;
             return waitShown(QStringLiteral("ftxCompletionDialog"));
         }},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        QWidget* shown = screen.open();
        // A screen that cannot be reached ends the test, as the later entries count on what the
        // earlier ones have done.
        ASSERT_NE(shown, nullptr);
        QApplication::processEvents();
        expectReadable(shown);
        EXPECT_FALSE(shot(shown, QString::fromLatin1(screen.name)).isEmpty());
        // Only dialogs are dismissed, so the main window, which is itself the first screen, stays
        // open. No modal window may remain afterwards, or it would block the clicks that open the
        // next screen.
        if (auto* dialog = qobject_cast<QDialog*>(shown)) dialog->reject();
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }
    EXPECT_FALSE(tour.active());
}

// The start screen with ACL Analytics enabled, its help, and in ACL mode the Add Table chooser and
// the New Flow dialog, at 1280x800 in the light and the dark theme.
class AclSideScreensJourney : public SideScreensBase {
protected:
    void SetUp() override {
        Theme::instance().apply(GetParam());
        projectPath = (dir.path() / "Audit.ACL").string();
        // A small project with one table: its layout gives Amount the first 20 characters of a
        // record, and its format names Sales.FIL as the data.
        testing::writeFile(projectPath, "@ACL1800\n^LAYOUT  Sales  20  D\nAmount  ASCII  1  20  \n"
                                        "^FORMAT   Sales Sales \"\" \"Sales.FIL\" 0 ASCII\n");
        // Forty blanks, twice the 20 characters that Amount takes. The file stands beside the
        // project, which refers to it by name alone.
        testing::writeFile(dir.path() / "Sales.FIL", std::string(40, ' '));
        AppSettings settings = AppSettings::load();
        // Kept before the change, because the settings are stored outside the test's folder and
        // TearDown has to write them back as they were.
        before = settings;
        settings.aclAnalyticsEnabled = true;
        // Saved before the application is built, so that it finds ACL Analytics enabled when it
        // starts.
        ASSERT_TRUE(settings.save());
        // With no project path the application comes up on its start screen.
        app = std::make_unique<ApplicationAssembly>(ApplicationAssembly::Inputs{db, std::nullopt, "/bin/false", crontab});
        // Stands in for the file dialog and answers with the project written above. The path is
        // read through this fixture at the time of the call.
        app->shell().setFileChooser([this](const QString&, const QString&) { return QString::fromStdString(projectPath); });
        app->window().resize(1280, 800);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        Theme::instance().apply(GetParam());
    }
    void TearDown() override {
        // The application has to go here and not later: members of this class are destroyed before
        // those of the base, so its file chooser would otherwise outlive the path it reads.
        app.reset();
        Theme::instance().apply(ThemeKind::light);
        (void)before.save();
    }

    std::string projectPath;
    AppSettings before;
};

TEST_P(AclSideScreensJourney, TheStartScreenItsHelpAndTheAclChoosersReadInTheTheme) {
    StartScreen* start = app->window().startScreen();
    QTRY_VERIFY(start->isVisible());
    auto* openAcl = start->findChild<QAbstractButton*>(QStringLiteral("tileOpenAclProject"));
    // The tile is offered because SetUp enabled ACL Analytics in the stored settings.
    QTRY_VERIFY(openAcl && openAcl->isVisible());
    expectReadable(start);
    EXPECT_FALSE(shot(start, QStringLiteral("acl_start_screen")).isEmpty());

    ASSERT_TRUE(clickShown(start->findChild<QWidget*>(QStringLiteral("footerHelp"))));
    QWidget* help = waitShown(QStringLiteral("welcomeHelpDialog"));
    ASSERT_NE(help, nullptr);
    {
        // The start screen has no Tools menu: the help says where ACL Settings is.
        QString words;
        for (QLabel* label : help->findChildren<QLabel*>()) words += label->text() + QLatin1Char('\n');
        EXPECT_TRUE(words.contains(QStringLiteral("in the main window under Tools \u2192 ACL Settings"))) << words.toStdString();
        EXPECT_FALSE(words.contains(QStringLiteral("enabled in App Settings")));
    }
    expectReadable(help);
    EXPECT_FALSE(shot(help, QStringLiteral("start_screen_help")).isEmpty());
    QTest::mouseClick(help->findChild<QWidget*>(QStringLiteral("helpClose")), Qt::LeftButton);
    // The help has to be gone before the tile behind it is clicked, as an open modal dialog would
    // keep the click from it.
    QTRY_VERIFY(!help->isVisible());

    ASSERT_TRUE(clickShown(openAcl));
    MainPageState& page = app->window().pageState();
    // The mode and the path are awaited together, so a switch of mode without the chosen project
    // does not pass. The sidebar's tables are awaited separately on the next line.
    QTRY_VERIFY(page.mode() == AppMode::ACL_Analytics && page.aclProjectPath() == projectPath);
    QTRY_VERIFY(!app->sidebar().contents().tables.empty());

    ASSERT_TRUE(clickShown(app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Tables"))));
    QWidget* chooser = waitShown(QStringLiteral("addTableDialog"));
    ASSERT_NE(chooser, nullptr);
    expectReadable(chooser);
    EXPECT_FALSE(shot(chooser, QStringLiteral("acl_add_table_chooser")).isEmpty());
    qobject_cast<QDialog*>(chooser)->reject();
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

    // The status bar names the file as it is written.
    auto* status = app->window().findChild<QLabel*>(QStringLiteral("statusText"));
    ASSERT_NE(status, nullptr);
    QTRY_VERIFY(status->text().contains(QStringLiteral("Audit.ACL")));

    ASSERT_TRUE(clickShown(app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_VisualFlows"))));
    auto* name = waitShownChild<QLineEdit>(QStringLiteral("flowNameEdit"));
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, QStringLiteral("Sales review"));
    // The field was found without knowing its dialog; window() leads from it to the whole dialog,
    // which is what gets read and pictured.
    expectReadable(name->window());
    EXPECT_FALSE(shot(name->window(), QStringLiteral("acl_new_flow_dialog")).isEmpty());
    // Created, the flow is listed at once.
    ASSERT_TRUE(clickShown(name->window()->findChild<QPushButton*>(QStringLiteral("createButton"))));
    // The lambda is called again on each try, so the list of flows is read afresh until the new
    // one is in it.
    QTRY_VERIFY([&] {
        for (const auto& flow : app->sidebar().contents().flows)
            if (flow.name == "Sales review") return true;
        return false;
    }());
    EXPECT_FALSE(shot(&app->window(), QStringLiteral("acl_new_flow_listed")).isEmpty());

    // Tools > ACL Settings, and back without saving.
    command(ShellCommand::aclSettings);
    QWidget* settings = waitShown(QStringLiteral("aclSettingsPage"));
    ASSERT_NE(settings, nullptr);
    // Both rectangles are taken in global coordinates, because the page may be a window of its
    // own. It has to lie wholly within the application's window.
    EXPECT_TRUE(QRect(app->window().mapToGlobal(QPoint(0, 0)), app->window().size())
                    .contains(QRect(settings->mapToGlobal(QPoint(0, 0)), settings->size())));
    expectReadable(settings);
    EXPECT_FALSE(shot(settings, QStringLiteral("acl_settings")).isEmpty());
    ASSERT_TRUE(clickShown(settings->findChild<QPushButton*>(QStringLiteral("closeButton"))));
    QTRY_VERIFY(!settings->isVisible());

    // Nothing was edited: Exit asks its one question all the same, Save & Exit among the answers.
    command(ShellCommand::exitApplication);
    QWidget* exitQuestion = waitShown(QStringLiteral("exitApplicationDialog"));
    ASSERT_NE(exitQuestion, nullptr);
    EXPECT_NE(exitQuestion->findChild<QPushButton*>(QStringLiteral("saveExitButton")), nullptr);
    EXPECT_EQ(exitQuestion->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
              QStringLiteral("Do you want to save your changes before exiting?"));
    expectReadable(exitQuestion);
    EXPECT_FALSE(shot(exitQuestion, QStringLiteral("acl_exit_nothing_unsaved")).isEmpty());
    // Cancel leaves the application running, so that TearDown can take it down in the usual way.
    ASSERT_TRUE(clickShown(exitQuestion->findChild<QPushButton*>(QStringLiteral("cancelButton"))));
    QTRY_VERIFY(!exitQuestion->isVisible());
}

// Each test of the fixture runs once per theme, and the lambda turns the theme into the last part
// of the test's name, so a failure reads as light or dark and not as a number.
INSTANTIATE_TEST_SUITE_P(Themes, SideScreensJourney, ::testing::Values(ThemeKind::light, ThemeKind::dark),
                         [](const auto& info) { return info.param == ThemeKind::dark ? "dark" : "light"; });
// The second fixture needs an instantiation of its own; without it GoogleTest would have no
// parameters to run its test with.
INSTANTIATE_TEST_SUITE_P(Themes, AclSideScreensJourney, ::testing::Values(ThemeKind::light, ThemeKind::dark),
                         [](const auto& info) { return info.param == ThemeKind::dark ? "dark" : "light"; });

}  // namespace
}  // namespace fernhollow::ui
