// The side screens of the assembled application at 1280x800, in the light and the dark theme: the
// scheduler page with a failed run, the chart editor closed with changes, the project export, the
// setup guide and the command log after a switch of theme.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/scheduler/crontab_lines.h"
#include "core/scheduler/scheduled_run_history.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "support/fake_crontab.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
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

template <class T>
T* shownChild(QWidget* root, const QString& name) {
    for (T* child : root->findChildren<T*>(name))
        if (child->isVisible()) return child;
    return nullptr;
}

using fernhollow::testing::mostDistinctPixel;

template <class T>
T* shownTopLevel(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == name)
            if (auto* widget = qobject_cast<T*>(top)) return widget;
    return nullptr;
}

class SideScreensJourney : public ::testing::TestWithParam<ThemeKind> {
protected:
    void SetUp() override {
        Theme::instance().apply(GetParam());
        // The scheduler's run history lives in the test's own state folder.
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString((dir.path() / "state").string()));
        path = (dir.path() / "Audit 2024.qxj").string();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.execute("CREATE TABLE Ledger AS SELECT range AS id, 'V' || (range % 3) AS vendor, "
                   "CAST(range * 10.5 AS DOUBLE) AS amount FROM range(9)");
        db.runLoggedCommand("Manual SQL", "CREATE TABLE Vendors AS SELECT DISTINCT vendor FROM Ledger");
        db.writeDeferredLogRows();
        db.closeProject();
        app = std::make_unique<ApplicationAssembly>(ApplicationAssembly::Inputs{db, path, "/bin/false", crontab});
        app->window().resize(1280, 800);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        QTRY_VERIFY(!app->sidebar().contents().tables.empty());
        Theme::instance().apply(GetParam());  // after the start, which applies the stored setting
    }
    void TearDown() override {
        app.reset();
        db.closeProject();
        Theme::instance().apply(ThemeKind::light);
        qunsetenv("XDG_STATE_HOME");
    }
    QString shot(QWidget* widget, const QString& name) const {
        QApplication::processEvents();
        return testing::saveScreenshot(widget, kSideSuite,
                                       name + (GetParam() == ThemeKind::dark ? QStringLiteral("_dark") : QString()));
    }
    void command(ShellCommand which) {
        const auto handler = app->window().actions().handler(which);
        ASSERT_TRUE(handler);
        handler();
    }

    testing::TempDir dir;
    std::string path;
    DuckDbManager db;
    std::shared_ptr<testing::FakeCrontab> crontab = std::make_shared<testing::FakeCrontab>();
    std::unique_ptr<ApplicationAssembly> app;
};

// The page fits the window: every row's actions are on screen without scrolling sideways, and a
// failed run says why beside its code.
TEST_P(SideScreensJourney, TheSchedulerPageShowsEveryRowsActionsAndWhyARunFailed) {
    const std::string line =
        "0 8 * * * /opt/fernhollow --scheduled-run 00000000000000aa # QXJ_TASK:{\"taskPath\":\"\\\\QXJ\\\\\","
        "\"taskName\":\"Nightly ledger\",\"id\":\"00000000000000aa\",\"description\":\"QXJ_SCHEDULER:v1|"
        "{\\\"projectPath\\\":\\\"" + path + "\\\",\\\"itemType\\\":\\\"flow\\\",\\\"itemName\\\":\\\"Nightly\\\","
        "\\\"scheduleType\\\":\\\"daily\\\",\\\"startAtLocal\\\":\\\"2026-03-02 08:00\\\"}\"}\n";
    crontab->setText(line);
    ScheduledRunHistory history(SchedulerFiles::forUser().historyFile);
    history.recordStart("00000000000000aa", {{2026, 3, 2}, {8, 0}, 0});
    history.recordEnd("00000000000000aa", {{2026, 3, 2}, {8, 0}, 5}, 1, "Flow \"Nightly\" not found in the project.");

    command(ShellCommand::scheduler);
    SchedulerPage* page = nullptr;
    QTRY_VERIFY((page = shownTopLevel<SchedulerPage>(QStringLiteral("schedulerPage"))) != nullptr ||
                (page = app->window().findChild<SchedulerPage*>(QStringLiteral("schedulerPage"))) != nullptr);
    QTRY_VERIFY(!page->state().loading);
    QTRY_VERIFY(page->isVisible());
    ASSERT_EQ(page->table()->model()->rowCount(), 1);

    const QString schedule = page->table()->model()->index(0, 4).data().toString();
    EXPECT_TRUE(schedule.startsWith(QStringLiteral("Daily at "))) << schedule.toStdString();
    const QString result = page->table()->model()->index(0, 8).data(Qt::ToolTipRole).toString();
    EXPECT_EQ(result, QStringLiteral("Code 1\nFlow \"Nightly\" not found in the project."));

    // The row actions are visible inside the table's viewport with the table scrolled fully left.
    page->table()->horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    for (const char* name : {"editSchedule:Nightly ledger", "toggleSchedule:Nightly ledger", "removeSchedule:Nightly ledger"}) {
        auto* button = page->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        const QRect onTable(button->mapTo(page->table(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(page->table()->rect().contains(onTable)) << name;
        EXPECT_TRUE(page->rect().contains(QRect(button->mapTo(page, QPoint(0, 0)), button->size()))) << name;
    }
    EXPECT_FALSE(shot(page, QStringLiteral("scheduler_page_failed_run")).isEmpty());
    // And pressing one of them works while the table is scrolled to its start.
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("toggleSchedule:Nightly ledger")), Qt::LeftButton);
    QTRY_VERIFY(crontab->writes() == 1);
    EXPECT_NE(crontab->text()->find(CrontabLines::kDisabled), std::string::npos);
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
    QSignalSpy opened(charts, &VisualizationWorkspaceView::editorOpened);
    charts->openCreator(std::string("Ledger"));
    QTRY_VERIFY(opened.count() == 1);
    CreateVisualizationDialog* editor = charts->editor();
    QTRY_VERIFY(editor->isSettled() && !editor->state().fields().empty());
    auto* status = app->window().findChild<QLabel*>(QStringLiteral("statusText"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().contains(QStringLiteral("New Visualization"))) << status->text().toStdString();

    QTest::mouseClick(shownChild<QAbstractButton>(editor, QStringLiteral("chartTypeTile_bar")), Qt::LeftButton);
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
    QTRY_VERIFY(editor->isSettled() && editor->state().previewRows().size() == 3);
    auto* title = shownChild<QLineEdit>(editor, QStringLiteral("chartTitleField"));
    ASSERT_NE(title, nullptr);
    title->selectAll();
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("Spend by vendor"));
    QTest::mouseClick(shownChild<QPushButton>(editor, QStringLiteral("visualizationSave")), Qt::LeftButton);
    QTRY_VERIFY(!editor->hasUnsavedChanges());
    QTRY_VERIFY(status->text().contains(QStringLiteral("Spend by vendor")));
    EXPECT_FALSE(status->text().contains(QStringLiteral("New Visualization"))) << status->text().toStdString();

    auto* subtitle = shownChild<QLineEdit>(editor, QStringLiteral("chartSubtitleField"));
    ASSERT_NE(subtitle, nullptr);
    subtitle->setFocus();
    QTest::keyClicks(subtitle, QStringLiteral("FY2024"));
    ASSERT_TRUE(editor->hasUnsavedChanges());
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
    EXPECT_EQ(charts->editor(), editor);
    EXPECT_EQ(subtitle->text(), QStringLiteral("FY2024"));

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
    const ThemeKind other = GetParam() == ThemeKind::dark ? ThemeKind::light : ThemeKind::dark;
    Theme::instance().apply(other);
    QApplication::processEvents();
    const QString suffix = other == ThemeKind::dark ? QStringLiteral("_switched_to_dark") : QStringLiteral("_switched_to_light");
    const auto save = [&](QWidget* widget, const QString& name) {
        return testing::saveScreenshot(widget, kSideSuite, name + suffix);
    };
    auto* card = shownChild<QWidget>(&app->window(), QStringLiteral("setupGuideCard"));
    ASSERT_NE(card, nullptr);
    const QImage cardImage = card->grab().toImage();
    const QColor cardColor = cardImage.pixelColor(4, cardImage.height() / 2);
    for (const char* name : {"setupGuideMinimize", "setupGuideClose"}) {
        auto* button = card->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        const QImage icon = button->grab().toImage();
        EXPECT_GE(contrastRatio(mostDistinctPixel(icon, cardColor), cardColor), 4.5) << name;
    }
    const auto rows = card->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^setupRow_")));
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
    QTRY_VERIFY(table->model()->rowCount() >= 1);
    QApplication::processEvents();
    auto* tickAll = log->findChild<QWidget*>(QStringLiteral("commandLogTickAll"));
    ASSERT_NE(tickAll, nullptr);
    const QImage tickImage = tickAll->grab().toImage();
    const QColor behindTick = tickImage.pixelColor(tickImage.width() - 2, 1);
    // The indicator sits at the check box's left, before its words.
    const QImage indicator = tickImage.copy(0, 0, tickImage.height(), tickImage.height());
    EXPECT_GE(contrastRatio(mostDistinctPixel(indicator, behindTick), behindTick), 3.0);
    const QModelIndex firstTick = table->model()->index(0, 0);
    const QRect cell = table->visualRect(firstTick);
    const QImage rowImage = table->viewport()->grab(cell).toImage();
    const QColor behindRow = rowImage.pixelColor(1, 1);
    EXPECT_GE(contrastRatio(mostDistinctPixel(rowImage, behindRow), behindRow), 3.0);
    EXPECT_FALSE(save(log, QStringLiteral("command_log")).isEmpty());
    log->close();
}

INSTANTIATE_TEST_SUITE_P(Themes, SideScreensJourney, ::testing::Values(ThemeKind::light, ThemeKind::dark),
                         [](const auto& info) { return info.param == ThemeKind::dark ? "dark" : "light"; });

}  // namespace
}  // namespace fernhollow::ui
