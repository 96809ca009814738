// The dialogs that a click outside closes, opened on the assembled window and clicked at a point
// of the window beside them, as the user would; a click on the dialog itself keeps it open.

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/task_palette.h"
#include "core/models/app_settings.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "core/tour/ftx_controller.h"
#include "support/fake_crontab.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "ui/app_settings/update_check_ui.h"
#include "ui/dialogs/outside_click_closer.h"
#include "ui/page/flow_page.h"
#include "ui/page/flow_page_controller.h"
#include "ui/assembly/application_assembly.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/theme.h"
#include "ui/tour/ftx_dialogs.h"

namespace fernhollow::ui {
namespace {

// Polls the top-level widgets until a visible one has this object name. A timeout is not reported
// here: the result of the wait is dropped and the caller gets null, so callers have to check it
// before use.
QDialog* shownDialog(const QString& objectName) {
    QDialog* found = nullptr;
    (void)fernhollow::testing::waitForEvent([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == objectName) found = qobject_cast<QDialog*>(top);
        return found != nullptr;
    });
    return found;
}

// A press and release at a point of the window, delivered to the window on top there.
void clickAt(QDialog* dialog, QPoint global) {
    // The click goes to the native window and not to a chosen child, so Qt picks the widget under
    // the point itself. The dialog must have been shown before, since it has no window handle
    // until then.
    QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, dialog->mapFromGlobal(global));
}

// Runs the whole application on a new project file and catches the links it would open, so that a
// test can tell that closing a dialog opened nothing.
class OutsideClickTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = (dir / "Outside.qxj").string();
        auto& db = DuckDbManager::instance();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.closeProject();
        // No tour offer over the dialogs under test.
        AppSettings settings;
        settings.ftxSkippedPermanently = true;
        // Saved before the application is built, so that the setting is already stored when
        // start() runs.
        ASSERT_TRUE(settings.save());
        app = std::make_unique<ApplicationAssembly>(ApplicationAssembly::Inputs{
            db, path, "/bin/false", std::make_shared<testing::FakeCrontab>()});
        app->window().resize(1200, 780);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        QTRY_COMPARE(app->window().pageState().mode(), AppMode::Fernhollow);
        QTRY_VERIFY(app->window().pageState().projectDbPath().has_value());
        // The opener is shared by the whole process and this one captures the fixture, so TearDown
        // has to replace it before the fixture is gone.
        externalUrlOpener() = [this](const QUrl& url) { opened.push_back(url.toString().toStdString()); };
    }
    // A test that stops at a failed assertion leaves its dialog open, so visible dialogs are
    // rejected first. Then the opener lets go of the fixture, the window is destroyed, and the
    // project is closed last.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
        externalUrlOpener() = [](const QUrl&) {};
        app.reset();
        DuckDbManager::instance().closeProject(true);
    }
    // A failed assertion here leaves only this helper, not the test that called it; the test then
    // stops when the dialog it waits for does not appear.
    void trigger(ShellCommand command) {
        QAction* action = app->window().actions().action(command);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }

    testing::TempDir dir;
    std::unique_ptr<ApplicationAssembly> app;
    std::vector<std::string> opened;
};

TEST_F(OutsideClickTest, EachDialogSoDescribedClosesOnAClickBesideItAndOnlyThen) {
    // Declared outside the loop because the completion dialog works on it and its state is read
    // after the last case.
    FtxController tour;
    bool fieldsUpdated = false;
    // Pairs the object name by which a dialog is found with the action that opens it, so that the
    // loop can put them through the same clicks.
    struct Case {
        const char* objectName;
        std::function<void()> open;
    };
    const std::vector<Case> cases = {
        {"aboutDialog", [&] { trigger(ShellCommand::about); }},
        {"sqlHelpDialog", [&] { trigger(ShellCommand::help); }},
        {"appUpdateAvailableDialog",
         [&] { showAppUpdateAvailableDialog(&app->window(), "99.0.0", "https://downloads.invalid/"); }},
        {"ftxCompletionDialog",
         [&] {
             // The walkthrough has to be running first; otherwise the final check that the tour is
             // no longer active would hold without the dialog having done anything.
             tour.startWalkthrough();
             showFtxCompletionDialog(tour, &app->window());
         }},
        {"duckDbVariablesDialog", [&] { trigger(ShellCommand::displayVariables); }},
        {"fieldFlowUpdateDialog",
         [&] {
             FlowModel& flow = app->flow();
             // The update is asked for on a task with a connected source, so there is a field flow
             // to speak of. The callback only raises a flag, which has to stay false when the
             // dialog is closed by a click outside.
             const std::string source = flow.addTask(*TaskPalette::find("Sort Data"), {100, 100});
             const std::string target = flow.addTask(*TaskPalette::find("Sort Data"), {320, 100});
             flow.connectTasks(source, target);
             app->page().operations().showUpdateFieldFlow(target, [&] { fieldsUpdated = true; });
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.objectName);
        each.open();
        // A QPointer turns null if closing deletes the dialog, so the checks after the clicks can
        // still test it without touching freed memory.
        QPointer<QDialog> dialog = shownDialog(QString::fromLatin1(each.objectName));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        auto* closer = dialog->findChild<OutsideClickCloser*>();
        ASSERT_NE(closer, nullptr);
        // The card's rectangle is relative to the dialog, so its corner is mapped to the screen,
        // as is the window's. Only then can the two be compared and used to aim the clicks.
        const QRect card(dialog->mapToGlobal(closer->card().topLeft()), closer->card().size());
        const QRect window(app->window().mapToGlobal(QPoint(0, 0)), app->window().size());
        // The card stands in the middle of the window with room beside it.
        EXPECT_TRUE(window.contains(card));
        EXPECT_LT(card.width(), window.width());
        if (std::string(each.objectName) == "aboutDialog") {
            EXPECT_FALSE(testing::saveScreenshot(dialog, QStringLiteral("app_settings"), QStringLiteral("about_over_window")).isEmpty());
        }
        // On the card's own margin: still open.
        clickAt(dialog, card.topLeft() + QPoint(6, 6));
        // Staying open gives no event to wait for, so the test allows 50 ms in which a wrong close
        // would show.
        QTest::qWait(50);
        ASSERT_TRUE(dialog && dialog->isVisible());
        // Beside it, on the window's left edge at the card's height.
        clickAt(dialog, QPoint(window.left() + 10, card.center().y()));
        // Hidden and deleted both count as closed, whichever the dialog does.
        QTRY_VERIFY(!dialog || !dialog->isVisible());
    }
    // Closing so is Cancel or Close: nothing opened, no field update, and the tour counts as done.
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(fieldsUpdated);
    EXPECT_FALSE(tour.active());
}

TEST_F(OutsideClickTest, TheCardStaysCentredWhenTheWindowIsResized) {
    trigger(ShellCommand::about);
    QPointer<QDialog> about = shownDialog(QStringLiteral("aboutDialog"));
    ASSERT_NE(about, nullptr);
    auto* closer = about->findChild<OutsideClickCloser*>();
    const QSize card = closer->card().size();
    app->window().resize(1000, 700);
    // The dialog covers the whole window, so it has to follow the new size before the card's place
    // in it can be measured.
    QTRY_COMPARE(about->size(), app->window().size());
    EXPECT_EQ(closer->card().size(), card);
    // Centres are whole pixels and may be rounded differently for odd and even sizes, so a
    // distance of 2 is accepted.
    EXPECT_LE((closer->card().center() - about->rect().center()).manhattanLength(), 2);
    about->reject();
}

// Around the card the dialog draws the window itself, dimmed: it is an opaque window, since a
// translucent one shows black (or what the screen held) where no compositor blends it.
TEST_F(OutsideClickTest, TheDialogDrawsTheWindowDimmedAroundItsCard) {
    trigger(ShellCommand::about);
    QPointer<QDialog> about = shownDialog(QStringLiteral("aboutDialog"));
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->testAttribute(Qt::WA_TranslucentBackground));
    // grab() renders the widget itself and does not read the screen, so the result does not depend
    // on a compositor. Both images get the same format, so their pixels compare channel by
    // channel.
    const QImage drawn = about->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage window = app->window().grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor scrim = Theme::instance().color(ColorRole::scrim);
    // The expected colour is 65 parts window and 35 parts scrim. A channel of 200 under a scrim of
    // 100 gives 130 + 35 = 165.
    const auto mix = [](int under, int over) { return qRound(under * 0.65 + over * 0.35); };
    // The points lie near the edges, away from the card in the middle. For an image of 1200 by 780
    // they are (10, 10), (1190, 390) and (600, 770).
    for (const QPoint at :
         {QPoint(10, 10), QPoint(drawn.width() - 10, drawn.height() / 2), QPoint(drawn.width() / 2, drawn.height() - 10)}) {
        const QRgb under = window.pixel(at);
        const QRgb seen = drawn.pixel(at);
        EXPECT_NEAR(qRed(seen), mix(qRed(under), scrim.red()), 3) << at.x() << "," << at.y();
        EXPECT_NEAR(qGreen(seen), mix(qGreen(under), scrim.green()), 3) << at.x() << "," << at.y();
        EXPECT_NEAR(qBlue(seen), mix(qBlue(under), scrim.blue()), 3) << at.x() << "," << at.y();
    }
    about->reject();
}

}  // namespace
}  // namespace fernhollow::ui
