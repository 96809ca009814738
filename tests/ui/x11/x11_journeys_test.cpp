// The assembled application under a private X server, driven by real pointer and keyboard events
// (XTest): what a person at a display meets, which events sent straight to widgets never show.
// Each step ends in what the project or the window holds, and a screenshot of the whole screen
// under screens/x11/.

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QTableWidget>
#include <QTableView>
#include <QFontMetrics>
#include <QDialog>
#include <QFileDialog>
#include <QMenuBar>
#include <QImage>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QCheckBox>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleHints>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/duckdb/command_log_journal.h"
#include "core/exports/visualization_png_job.h"
#include "core/importers/odbc/odbc_peers.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/flow_geometry.h"
#include "core/flow_canvas/flow_model.h"
#include "core/flow_canvas/task_palette.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "core/tour/ftx_controller.h"
#include "core/sql_executor/sql_run_result.h"
#include "core/sql_utils/flow_task_table_names.h"
#include "core/sql_utils/sql_quoting.h"
#include "support/fake_crontab.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/xvfb_session.h"
#include "ui/fit/fit_checks.h"
#include "ui/alteryx_import/alteryx_import_command.h"
#include "ui/alteryx_import/alteryx_import_name_dialog.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/dialogs/project_creation_dialog.h"
#include "ui/editors/sort_fields_panel.h"
#include "ui/canvas/task_ribbon.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/assembly/application_assembly.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/runs/command_log_command_cell.h"
#include "ui/runs/command_log_hover_overlay.h"
#include "ui/runs/command_log_panel.h"
#include "ui/runs/command_log_table_model.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/scheduler/scheduler_page.h"
#include "ui/visualization/bar_list_view.h"
#include "ui/visualization/create_visualization_dialog.h"
#include "ui/visualization/visualization_png_exporter.h"
#include "ui/scheduler/scheduler_task_table.h"
#include "ui/shell/blank_workspace_view.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/start_screen.h"
#include "ui/shell/start_screen_parts.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_tile_list.h"
#include "ui/shell/setup_guide_panel.h"
#include "ui/shell/theme.h"
#include "ui/tour/ftx_step_media_slot.h"
#include "ui/tour/ftx_step_panel.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {
namespace {

// On a loaded two-core machine a step that takes a second alone can take many times that, so
// every wait on the window allows a minute; the conditions end the waits as soon as they hold.
constexpr int kPatienceMs = 60000;

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kPatienceMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, kPatienceMs)

// An Extract Data filter that keeps a statement busy for many minutes unless it is interrupted.
constexpr const char* kLongFilter = "amount > (SELECT sum(a.range * b.range) FROM range(2000000) a, range(1000000) b)";

// Counts the mouse releases and double clicks the application's windows take. The X server sends
// a fake event only once its delay is over, and until then the buttons read as up already: a click
// is known to have arrived once its release is counted, a double click once its double click and
// one release are (what the double click opens may block the window the last release is for).
class ClickCounter : public QObject {
public:
    int seen = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) && watched->isWindowType()) ++seen;
        return false;
    }
};

// A project with a small ledger and two scripts, open in the assembled window on the X server.
class X11Journey : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fernhollow::testing::XvfbServer::running()) GTEST_SKIP() << "Xvfb could not start";
        ASSERT_TRUE(input.ok()) << "the X server offers no XTest";
        qApp->installEventFilter(&clicks);
        path = (dir / "Field work.qxj").string();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.execute("CREATE TABLE Ledger AS SELECT range AS id, 'V' || (range % 4) AS vendor_name, "
                   "CAST(range * 10.5 AS DOUBLE) AS amount, 'Q' || (range % 3 + 1) AS quarter FROM range(40)");
        // Enough tables that the table list scrolls.
        for (const char* other : {"Invoices", "Payments", "Refunds", "Staff", "Vendors", "Write_offs"})
            db.execute(std::string("CREATE TABLE ") + other + " AS SELECT 1 AS n");
        // Six numeric fields: a list of fields long enough that a list cut short shows.
        db.execute("CREATE TABLE Measures AS SELECT range AS id, range * 1.5 AS net, range * 0.25 AS tax, range % 7 AS qty, "
                   "range * 100 AS cents, CAST(range AS DECIMAL(10, 2)) AS rate, 'M' || range AS label FROM range(1, 60)");
        addScript("100", "Big amounts", "CREATE OR REPLACE TABLE Big AS SELECT * FROM Ledger WHERE amount > 30;");
        // A statement that runs for minutes unless it is interrupted, then two that must not run after a Stop.
        addScript("101", "Long check",
                  "CREATE OR REPLACE TABLE Slow AS SELECT sum(a.range * b.range) AS s FROM range(200000) a, range(200000) b;\n"
                  "CREATE OR REPLACE TABLE After1 AS SELECT 1 AS x;\n"
                  "CREATE OR REPLACE TABLE After2 AS SELECT 2 AS x;");
        db.closeProject();
        startApp();
    }
    void TearDown() override {
        qApp->removeEventFilter(&clicks);
        app.reset();
        db.closeProject();
    }
    void addScript(const std::string& id, const std::string& name, const std::string& body) {
        db.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, engine, body, created_at, updated_at, is_favorite) "
                   "VALUES ('" + id + "', '" + name + "', 'duckdb', '" + body + "', now(), now(), false)");
    }
    void startApp() {
        app = std::make_unique<ApplicationAssembly>(
            ApplicationAssembly::Inputs{db, path, "/bin/false", crontab});
        app->window().setGeometry(0, 0, 1280, 820);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window(), kPatienceMs));
        app->window().activateWindow();
        QTRY_VERIFY(app->window().isActiveWindow());
        QTRY_VERIFY(row(SidebarItemKind::table, "Ledger") >= 0);
        shot(QStringLiteral("00_project_open"));
        ASSERT_NO_FATAL_FAILURE(skipWelcome());
    }
    // The first start of a process offers the guided tour (once: the answer is kept); the user
    // says Skip. The offer comes after the page is drawn, which on a loaded machine can be long
    // after the window is up: the stored answer says whether it is still to come.
    void skipWelcome() {
        const AppSettings* settings = FtxController::instance().settings();
        ASSERT_NE(settings, nullptr);
        if (settings->ftxCompleted || settings->ftxSkippedPermanently) return;
        const auto skipped = [settings] { return settings->ftxSkippedPermanently && QApplication::activeModalWidget() == nullptr; };
        // The dialog can still be placed again once it has sized itself to its text, after the
        // pointer found the button where it first showed: then the click falls beside it, and a
        // person clicks again.
        for (int attempt = 0; attempt < 5 && !skipped(); ++attempt) {
            auto* skip = waitFor<QAbstractButton>(QStringLiteral("ftxWelcomeSkip"));
            ASSERT_NE(skip, nullptr) << "the tour's welcome never opened";
            ASSERT_TRUE(click(skip));
            (void)fernhollow::testing::waitForEvent(skipped, 5000);
        }
        QTRY_VERIFY(skipped());
    }

    SidebarTileList* list(SidebarItemKind kind) const { return app->sidebar().view()->list(kind); }
    // The window at `size` with nothing open, its sidebar scrolled to the Command Log tile.
    void showLogTileAt(QSize size) {
        app->window().resize(size);
        QTRY_COMPARE(app->window().size(), size.expandedTo(app->window().minimumSize()));
        app->window().pageState().setViewMode(UiViewMode::Blank);
        auto* logs = list(SidebarItemKind::log);
        QTRY_VERIFY(row(SidebarItemKind::log, "Command Log") >= 0 && logs->isVisible());
        ASSERT_TRUE(scrolledIntoView(logs));
    }
    int row(SidebarItemKind kind, const std::string& name) const {
        const auto& items = list(kind)->tileModel()->items();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }
    // The tile's middle on the screen, once its list shows it whole.
    QPoint tileOnScreen(SidebarItemKind kind, const std::string& name) const {
        auto* tiles = list(kind);
        (void)fernhollow::testing::waitForEvent(
            [&] {
                const int at = row(kind, name);
                return at >= 0 && tiles->isVisible() && tiles->viewport()->rect().contains(tiles->tileRect(at));
            },
            kPatienceMs);
        return tiles->viewport()->mapToGlobal(tiles->tileRect(row(kind, name)).center());
    }
    QPoint canvasOnScreen(QPoint at) const { return app->workspace().canvas()->viewport()->mapToGlobal(at); }
    static QPoint centre(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

    template <class Widget>
    static Widget* waitFor(const QString& objectName, int timeout = kPatienceMs) {
        Widget* found = nullptr;
        (void)fernhollow::testing::waitForEvent(
            [&] {
                // A window can hold hidden namesakes (the start screen's setup guide beside the page's).
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (!top->isVisible()) continue;
                    for (Widget* candidate : top->findChildren<Widget*>(objectName)) {
                        if (candidate->isVisible()) {
                            found = candidate;
                            return true;
                        }
                    }
                }
                found = nullptr;
                return false;
            },
            timeout);
        return found;
    }
    // Clicks the widget in its middle, as a person would: once it shows, takes input and is under
    // the pointer.
    [[nodiscard]] bool click(QWidget* widget) { return widget && clickAt(widget, std::nullopt); }
    // Clicks at `global` on `over`. The press goes to whatever the X server has under the pointer
    // when it takes the press: a window not yet mapped, or one a dialog blocks, misses it. So the
    // pointer goes there first and the click follows once the window has seen it arrive.
    [[nodiscard]] bool clickAt(QWidget* over, std::optional<QPoint> global) {
        return pointAt(over, global) && clickHere();
    }
    // A click where the pointer rests, done once the window has taken it.
    [[nodiscard]] bool clickHere() {
        const int before = clicks.seen;
        input.press(1, 10);
        input.release(1, 30);
        return released(before + 1);
    }
    [[nodiscard]] bool doubleClickAt(QWidget* over, QPoint global) {
        if (!pointAt(over, global)) return false;
        const int before = clicks.seen;
        input.press(1, 10);
        input.release(1, 30);
        input.press(1, 60);
        input.release(1, 30);
        return released(before + 2);
    }
    // The window has taken the whole click: what the test looks at next is what the click did,
    // not the state before it or between its press and its release. A release that closes a popup
    // can reach no window of the application; then the buttons being up is all there is to see.
    [[nodiscard]] bool released(int countAfter) {
        (void)fernhollow::testing::waitForEvent([&] { return clicks.seen >= countAfter; }, 5000);
        const bool up = fernhollow::testing::waitForEvent(
            [] { return QGuiApplication::mouseButtons() == Qt::NoButton; },
            kPatienceMs);
        if (!up) ADD_FAILURE() << "the window never took the release of the click";
        return up;
    }
    // A drag from `from` on `source` to `to`: the travel starts once the window has taken the
    // press, so the drag does not begin before its press is known.
    [[nodiscard]] bool dragTo(QWidget* source, QPoint from, QPoint to) {
        if (!pointAt(source, from)) return false;
        input.press(1, 20);
        if (!fernhollow::testing::waitForEvent([] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; }, kPatienceMs)) {
            ADD_FAILURE() << "the press that starts the drag never arrived";
            return false;
        }
        input.travelAndRelease(from, to);
        return true;
    }
    // Brings the pointer to `global` on `over` (none: its middle, once it shows).
    [[nodiscard]] bool pointAt(QWidget* target, std::optional<QPoint> at) {
        // The window may replace the widget meanwhile; then the click has nothing to land on.
        const QPointer<QWidget> over(target);
        const QString what = QString::fromLatin1(target->metaObject()->className()) + QLatin1Char(' ') + target->objectName();
        const auto ready = [over] {
            if (!over) return false;
            const QWindow* window = over->window()->windowHandle();
            return over->isVisible() && over->isEnabled() && window && window->isExposed();
        };
        if (!fernhollow::testing::waitForEvent(ready, kPatienceMs)) {
            ADD_FAILURE() << what.toStdString() << (over ? " never showed, enabled, on an exposed window" : " went away");
            return false;
        }
        QPoint global = at.value_or(centre(over));
        input.moveTo(global);
        // Where the pointer already rests and no crossing was seen, a small move makes one, as a
        // hand on a mouse never keeps still. A widget that moved meanwhile (an editor growing to
        // its content) is followed to its middle.
        for (int waited = 0; !fernhollow::testing::waitForEvent([over] { return !over || over->underMouse(); }, 1000); waited += 1000) {
            if (waited >= kPatienceMs) {
                ADD_FAILURE() << "the pointer never reached " << what.toStdString() << " (a dialog in the way?)";
                return false;
            }
            if (over && !at) global = centre(over);
            input.moveTo(global + QPoint(1, 1));
            input.moveTo(global);
        }
        if (!over) ADD_FAILURE() << what.toStdString() << " went away before the click";
        return !over.isNull();
    }

    // The whole X screen, as a person sees it.
    void shot(const QString& name) {
        QCoreApplication::processEvents();
        const QString folder = QStringLiteral(FERNHOLLOW_BINARY_DIR "/screens/x11");
        QDir().mkpath(folder);
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QStringLiteral("/") + name + QStringLiteral(".png"));
    }

    // The screen's pixels in `global`, as a person sees them.
    static QImage screenAt(QRect global) {
        QCoreApplication::processEvents();
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The mean difference of two pictures of one size, per colour channel (0..255).
    static double meanDifference(const QImage& a, const QImage& b) {
        const QImage x = a.convertToFormat(QImage::Format_RGB32);
        const QImage y = b.convertToFormat(QImage::Format_RGB32).scaled(x.size());
        double total = 0;
        for (int row = 0; row < x.height(); ++row) {
            for (int column = 0; column < x.width(); ++column) {
                const QRgb p = x.pixel(column, row);
                const QRgb q = y.pixel(column, row);
                total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            }
        }
        return total / (3.0 * std::max(1, x.width() * x.height()));
    }
    // A dialog shows on the screen as it draws itself, nothing of the window under it showing
    // through, and its edge stands out from whatever it lies over.
    static void expectDialogStandsOut(QWidget* dialog) {
        const QRect onScreen(dialog->mapToGlobal(QPoint(0, 0)), dialog->size());
        const QImage seen = screenAt(onScreen);
        EXPECT_LT(meanDifference(seen, dialog->grab().toImage()), 3.0) << dialog->objectName().toStdString();
        const QColor edge = Theme::instance().color(ColorRole::outline);
        const QColor card = Theme::instance().color(ColorRole::card);
        const auto near = [](QRgb pixel, const QColor& colour) {
            return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
                       std::abs(qBlue(pixel) - colour.blue()) <= 12;
        };
        for (const QPoint at : {QPoint(0, seen.height() / 2), QPoint(seen.width() / 2, 0),
                                QPoint(seen.width() - 1, seen.height() / 2), QPoint(seen.width() / 2, seen.height() - 1)}) {
            EXPECT_TRUE(near(seen.pixel(at), edge)) << dialog->objectName().toStdString() << " edge at " << at.x() << "," << at.y();
        }
        EXPECT_TRUE(near(seen.pixel(4, seen.height() / 2), card)) << dialog->objectName().toStdString();
    }

    // The widget lies whole inside the window and the message bar on view, if any, is not over it.
    bool freeOfTheBar(const QWidget* widget) const {
        if (!widget) return false;
        const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        const QRect window(app->window().mapToGlobal(QPoint(0, 0)), app->window().size());
        const MessageBar* bar = MessageBar::current(&app->window());
        const bool covered = bar && bar->isVisible() && QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()).intersects(area);
        return window.contains(area) && !covered;
    }

    QPoint tileOnCanvas(const std::string& taskId) const {
        const AnalyticsTask* task = app->flow().task(taskId);
        const QPoint at = app->workspace().canvas()->mapFromScene(QPointF(task->position.x + 78, task->position.y + 60));
        return canvasOnScreen(at);
    }
    // A click on the task's tile; the editor it opens.
    QWidget* openEditor(const std::string& taskId) {
        if (!clickAt(app->workspace().canvas()->viewport(), tileOnCanvas(taskId))) return nullptr;
        auto* save = waitFor<QPushButton>(QStringLiteral("saveButton"));
        return save ? save->window() : nullptr;
    }
    // An Extract Data task after the ledger's Open Table, its editor opened with a click and its
    // filter field focused with another; the editor, or null.
    QWidget* extractEditorWithFilterFocused(std::string& extract) {
        const std::string open = flowWithLedger();
        // The ledger's fields are read before a person could connect and click.
        if (!fernhollow::testing::waitForEvent([this, &open] { return !app->flow().task(open)->outputFieldList.empty(); }, kPatienceMs))
            return nullptr;
        extract = app->flow().addTask(*TaskPalette::find("Extract Data"), Point{420, 160});
        if (!app->flow().connectTasks(open, extract)) return nullptr;
        QWidget* editor = openEditor(extract);
        auto* text = editor ? waitFor<QPlainTextEdit>(QStringLiteral("formulaText")) : nullptr;
        if (!text || !click(text)) return nullptr;
        return fernhollow::testing::waitForEvent([text] { return text->hasFocus(); }, kPatienceMs) ? editor : nullptr;
    }
    // A flow holding an Open Table of the ledger, and the id of its task.
    std::string flowWithLedger() {
        createFlow(QStringLiteral("Review"));
        return app->flow().addTableTask("Ledger", Point{120, 160});
    }

    // The ledger's rows as the fixture writes them, computed here.
    struct LedgerRow {
        int64_t id;
        std::string vendor;
        double amount;
        std::string quarter;
    };
    static std::vector<LedgerRow> fixtureLedger() {
        std::vector<LedgerRow> rows;
        for (int64_t id = 0; id < 40; ++id)
            rows.push_back({id, std::string("V").append(std::to_string(id % 4)), id * 10.5,
                            std::string("Q").append(std::to_string(id % 3 + 1))});
        return rows;
    }
    static std::vector<DbValue> values(const LedgerRow& row) { return {row.id, row.vendor, row.amount, row.quarter}; }

    // What `sql` reads on the window's database worker, the connection the window runs on.
    DbRows read(const std::string& sql) {
        struct Answer {
            bool given = false;
            DbRows rows;
            std::optional<std::string> error;
        };
        auto answer = std::make_shared<Answer>();
        app->window().databaseWorker().post<DbRows>(
            [sql](DuckDbManager& manager) { return manager.query(sql); }, &app->window(),
            [answer](DbRows rows) {
                answer->rows = std::move(rows);
                answer->given = true;
            },
            [answer](const DatabaseError& error) {
                answer->error = error.message;
                answer->given = true;
            });
        if (!fernhollow::testing::waitForEvent([answer] { return answer->given; }, kPatienceMs)) ADD_FAILURE() << "no answer to " << sql;
        if (answer->error) ADD_FAILURE() << sql << ": " << *answer->error;
        return answer->rows;
    }
    bool tableExists(const std::string& name) {
        const DbRows found = read("SELECT count(*) FROM duckdb_tables() WHERE schema_name = 'main' AND table_name = '" + name + "'");
        return !found.empty() && dbValueInteger(found.front().value(0)) == 1;
    }
    // The table a task's run writes in the open flow.
    std::string tableOf(const std::string& taskId) const {
        return flowTaskTableName(app->flow().task(taskId)->outputTableName, app->window().pageState().currentFlowId());
    }
    // Every value of the table in the order `orderBy` gives, against `expected`; numbers compare as
    // numbers, the rest as text. `columns` are the table's column names, in order.
    void expectTable(const std::string& table, const std::string& orderBy, const std::vector<std::string>& columns,
                     const std::vector<std::vector<DbValue>>& expected) {
        SCOPED_TRACE(table);
        const DbRows rows = read("SELECT * FROM \"" + table + "\" ORDER BY " + orderBy);
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), columns.size()) << "row " << r;
            for (size_t c = 0; c < columns.size(); ++c) {
                EXPECT_EQ(rows[r].columnName(c), columns[c]);
                const DbValue& seen = rows[r].value(c);
                const DbValue& wanted = expected[r][c];
                const auto number = [](const DbValue& v) -> std::optional<double> {
                    if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
                    if (const auto* d = std::get_if<double>(&v)) return *d;
                    if (const auto* x = std::get_if<DbDecimal>(&v)) return std::stod(x->text);
                    if (const auto* b = std::get_if<DbBigInteger>(&v)) return std::stod(b->digits);
                    return std::nullopt;
                };
                if (number(wanted)) {
                    ASSERT_TRUE(number(seen)) << "row " << r << " " << columns[c] << ": " << dbValueText(seen);
                    EXPECT_NEAR(*number(seen), *number(wanted), 1e-9) << "row " << r << " " << columns[c];
                } else {
                    EXPECT_EQ(dbValueText(seen), dbValueText(wanted)) << "row " << r << " " << columns[c];
                }
            }
        }
    }

    // The toolbar's Run clicked; true once the run has ended (the spy's count reaches `runs`).
    [[nodiscard]] bool runFlowFromTheToolbar(QSignalSpy& finished, int runs) {
        return clickToolbarPill("runFlow") && fernhollow::testing::waitForEvent([&] { return finished.count() >= runs; }, kPatienceMs);
    }
    // A click where the toolbar shows the pill, once it takes clicks. The toolbar is built again
    // whenever the flow or the run flags change, so the pill under the pointer may be a new one by
    // the time the click lands, in the same place.
    [[nodiscard]] bool clickToolbarPill(const char* key) {
        const QString name = QStringLiteral("pill_") + QLatin1String(key);
        if (!fernhollow::testing::waitForEvent([&] {
                auto* pill = app->window().findChild<QAbstractButton*>(name);
                return pill && pill->isVisible() && pill->isEnabled();
            }, kPatienceMs)) {
            ADD_FAILURE() << name.toStdString() << " never took clicks";
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kPatienceMs) {
            const QPointer<QAbstractButton> found(app->window().findChild<QAbstractButton*>(name));
            if (!found || !found->isVisible()) {
                QTest::qWait(20);
                continue;
            }
            const QPoint at = centre(found);
            input.moveTo(at + QPoint(1, 1));
            input.moveTo(at);
            // The press goes once this pill has seen the pointer arrive; a pill replaced meanwhile
            // is looked up again.
            if (!fernhollow::testing::waitForEvent([&] { return !found || found->underMouse(); }, 1000) || !found) continue;
            return clickHere();
        }
        ADD_FAILURE() << "the pointer never reached " << name.toStdString();
        return false;
    }

    // The ribbon's tile of the kind, paged into view with the ribbon's arrows, dragged onto the
    // canvas at `at` (viewport point); true once the flow holds the new task.
    [[nodiscard]] bool dragFromRibbon(const char* type, QPoint at) {
        auto* ribbon = app->window().findChild<TaskRibbon*>(QStringLiteral("taskRibbon"));
        auto* tile = ribbon ? ribbon->findChild<QWidget*>(QStringLiteral("ribbonTile_") + QLatin1String(type)) : nullptr;
        if (!tile) {
            ADD_FAILURE() << "no ribbon tile for " << type;
            return false;
        }
        const auto inView = [ribbon, tile] {
            return ribbon->viewport()->rect().contains(QRect(tile->mapTo(ribbon->viewport(), QPoint(0, 0)), tile->size()));
        };
        for (int page = 0; !inView() && page < 12; ++page) {
            const bool onward = tile->mapTo(ribbon->viewport(), QPoint(0, 0)).x() > 0;
            if (!click(onward ? ribbon->forwardButton() : ribbon->backButton())) return false;
        }
        if (!inView()) {
            ADD_FAILURE() << "the ribbon never showed " << type;
            return false;
        }
        const size_t before = app->flow().tasks().size();
        if (!dragTo(tile, centre(tile), canvasOnScreen(at))) return false;
        return fernhollow::testing::waitForEvent([&] { return app->flow().tasks().size() == before + 1; }, kPatienceMs);
    }
    // A press on the source's output point, a person's travel and the release over the target's
    // tile; true once the flow holds the connector.
    [[nodiscard]] bool connectWithMouse(const std::string& sourceId, const std::string& targetId) {
        const Point out = flow_geometry::outputPointCentre(app->flow().task(sourceId)->position);
        const QPoint from = canvasOnScreen(app->workspace().canvas()->mapFromScene(QPointF(out.x, out.y)));
        if (!dragTo(app->workspace().canvas()->viewport(), from, tileOnCanvas(targetId))) return false;
        return fernhollow::testing::waitForEvent([&] { return app->flow().hasConnector({sourceId, targetId}); }, kPatienceMs);
    }
    // The wheel over the scroll areas that hold `widget` until it shows whole in each of them.
    [[nodiscard]] bool scrolledIntoView(QWidget* widget) {
        for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(up);
            if (!area) continue;
            QWidget* port = area->viewport();
            const auto button = [port, widget] { return fernhollow::testing::wheelButtonTowards(port, widget); };
            for (int turn = 0; button() != 0; ++turn) {
                if (turn >= 40) {
                    ADD_FAILURE() << "the wheel never brought " << widget->objectName().toStdString() << " into view";
                    return false;
                }
                if (!pointAt(port, centre(port))) return false;
                const int step = button();
                input.press(step, 10);
                input.release(step, 10);
                // The scroll lands before the next turn looks again.
                const QPoint before = widget->mapTo(port, QPoint(0, 0));
                (void)fernhollow::testing::waitForEvent([&] { return widget->mapTo(port, QPoint(0, 0)) != before; }, 2000);
            }
        }
        return true;
    }
    // The add button of the available field `field` in `list`, clicked.
    [[nodiscard]] bool addAvailableField(QListWidget* list, const QString& field) {
        if (!list) return false;
        for (int i = 0; i < list->count(); ++i) {
            QWidget* cell = list->itemWidget(list->item(i));
            auto* add = cell ? cell->findChild<QToolButton*>(QStringLiteral("addField")) : nullptr;
            if (add && list->item(i)->text().startsWith(field + QStringLiteral(" ("))) return scrolledIntoView(add) && click(add);
        }
        ADD_FAILURE() << field.toStdString() << " is not offered in " << list->objectName().toStdString();
        return false;
    }
    // Opens the drop-down with a click, checks that every row it can show shows whole (not cut to a
    // part of a row behind a scroll arrow), and chooses `row` with a click.
    void openListAndChoose(QComboBox* combo, int row, const QString& name) {
        ASSERT_TRUE(click(combo));
        QTRY_VERIFY(combo->view()->isVisible() && QApplication::activePopupWidget() != nullptr);
        QTRY_COMPARE(ui::testing::wholeRowsShowing(combo), std::min(combo->count(), combo->maxVisibleItems()));
        shot(name);
        QAbstractItemView* rows = combo->view();
        const QModelIndex index = combo->model()->index(row, combo->modelColumn());
        ASSERT_TRUE(clickAt(rows->viewport(), rows->viewport()->mapToGlobal(rows->visualRect(index).center())));
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    }
    // A new chart from the sidebar's Visualizations "+", over the ledger, as a bar chart: its
    // editor once the bar chart's settings show.
    void openBarChartOfTheLedger(CreateVisualizationDialog*& editor, const QString& sourceShot) {
        auto* add = app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Visualizations"));
        ASSERT_TRUE(add && scrolledIntoView(add) && click(add));
        auto* source = waitFor<QComboBox>(QStringLiteral("sourceTableSelector"));
        ASSERT_NE(source, nullptr);
        QTRY_VERIFY(source->findText(QStringLiteral("Ledger")) >= 0);
        ASSERT_NO_FATAL_FAILURE(openListAndChoose(source, source->findText(QStringLiteral("Ledger")), sourceShot));
        QTRY_VERIFY(source->isEnabled() && source->currentText() == QStringLiteral("Ledger"));
        QTRY_VERIFY(waitFor<QWidget>(QStringLiteral("fieldsLoading"), 0) == nullptr);
        editor = waitFor<CreateVisualizationDialog>(QString());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(click(editor->findChild<QWidget*>(QStringLiteral("chartTypeTile_bar"))));
        QTRY_VERIFY([&] {
            auto* title = waitFor<QLabel>(QStringLiteral("settingsPanelTitle"), 0);
            return title && title->text() == QLatin1String("Bar Chart");
        }());
    }
    // The editor's Save or Cancel clicked; true once it has closed.
    [[nodiscard]] bool closeEditorWith(QWidget* editor, const char* button) {
        const QPointer<QWidget> open(editor);
        if (!click(editor->findChild<QPushButton*>(QLatin1String(button)))) return false;
        return fernhollow::testing::waitForEvent([&] { return !open || !open->isVisible(); }, kPatienceMs);
    }

    // The File menu clicked open on the menu bar, then its entry of `command` clicked where the menu
    // shows it, as a person reaches it; `whileOpen` runs while the menu is open. False when a step
    // did not take.
    [[nodiscard]] bool clickFileMenuEntry(ShellCommand command, const std::function<void()>& whileOpen = {}) {
        auto* bar = app->window().findChild<QMenuBar*>(QStringLiteral("menuBar"));
        if (!bar) return false;
        QPointer<QMenu> file;
        for (auto* menu : bar->findChildren<QMenu*>(QStringLiteral("menu_file"))) {
            if (bar->actions().contains(menu->menuAction())) file = menu;
        }
        if (!file || !clickAt(bar, bar->mapToGlobal(bar->actionGeometry(file->menuAction()).center()))) return false;
        if (!fernhollow::testing::waitForEvent([file] { return file && file->isVisible(); }, kPatienceMs)) return false;
        QAction* entry = app->window().actions().action(command);
        if (!file->actions().contains(entry)) {
            ADD_FAILURE() << "the File menu has no entry " << entry->text().toStdString();
            return false;
        }
        shot(QStringLiteral("alteryx_menu_open"));
        if (whileOpen) whileOpen();
        if (!file || !file->isVisible()) {
            ADD_FAILURE() << "the open File menu was replaced under the pointer";
            return false;
        }
        return clickAt(file, file->mapToGlobal(file->actionGeometry(entry).center()));
    }
    // The file typed into the application's file chooser, then Return.
    void pickInChooser(QFileDialog* chooser, const std::string& file) {
        auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTRY_VERIFY(name->hasFocus());
        input.type(QString::fromStdString(file));
        QTRY_COMPARE(name->text(), QString::fromStdString(file));
        input.key("Return");
    }
    // A workflow of a Text Input (`fields`, `rows` as the tool writes them), a Sort by `sortField`
    // and an Output Data writing `file` beside the workflow.
    static std::string sortAndWriteWorkflow(const std::string& fields, const std::string& rows,
                                            const std::string& sortField, const std::string& file) {
        return R"(<?xml version="1.0"?><AlteryxDocument><Nodes><Node ToolID="1"><GuiSettings )"
               R"(Plugin="AlteryxBasePluginsGui.TextInput.TextInput"><Position x="60" y="100"/></GuiSettings>)"
               "<Properties><Configuration><Fields>" + fields + "</Fields><Data>" + rows +
               R"(</Data></Configuration></Properties></Node><Node ToolID="2"><GuiSettings )"
               R"(Plugin="AlteryxBasePluginsGui.Sort.Sort"><Position x="200" y="100"/></GuiSettings><Properties>)"
               "<Configuration><SortInfo><Field " + sortField +
               R"(/></SortInfo></Configuration></Properties></Node><Node ToolID="3"><GuiSettings )"
               R"(Plugin="AlteryxBasePluginsGui.DbFileOutput.DbFileOutput"><Position x="340" y="100"/></GuiSettings>)"
               "<Properties><Configuration><File>" + file +
               R"(</File></Configuration></Properties></Node></Nodes><Connections><Connection><Origin ToolID="1" )"
               R"(Connection="Output"/><Destination ToolID="2" Connection="Input"/></Connection><Connection><Origin )"
               R"(ToolID="2" Connection="Output"/><Destination ToolID="3" Connection="Input"/></Connection>)"
               "</Connections></AlteryxDocument>";
    }
    // The names of the project's stored flows, in order, as the window's worker reads them.
    std::vector<std::string> storedFlowNames() {
        std::vector<std::string> names;
        for (const auto& r : read("SELECT name FROM qxj_meta.flows ORDER BY name")) names.push_back(dbValueText(r.value(0)));
        return names;
    }

    // The flow "Review": the ledger's Open Table, a chain of Extract Data tasks with these filters,
    // and a Sort by id, descending; the tasks' ids in that order (none when a step failed).
    std::vector<std::string> reviewChain(const std::vector<std::string>& filters) {
        FlowModel& flow = app->flow();
        std::vector<std::string> chain{flowWithLedger()};
        if (!fernhollow::testing::waitForEvent([&] { return !flow.task(chain[0])->outputFieldList.empty(); }, kPatienceMs)) return {};
        for (size_t i = 0; i <= filters.size(); ++i) {
            const bool sort = i == filters.size();
            const std::string id = flow.addTask(*TaskPalette::find(sort ? "Sort Data" : "Extract Data"),
                                                Point{330.0 + 230 * static_cast<double>(i), 160});
            if (!flow.connectTasks(chain.back(), id)) return {};
            flow.editTask(id, [&](AnalyticsTask& task) {
                if (sort) task.inputData = "id DESC";
                else task.filter = filters[i];
            });
            chain.push_back(id);
        }
        return chain;
    }

    // A new visual flow through the sidebar's "+" and its name dialog, typed.
    void createFlow(const QString& name) {
        auto* add = app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_VisualFlows"));
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(click(add));
        auto* edit = waitFor<QLineEdit>(QStringLiteral("flowNameEdit"));
        ASSERT_NE(edit, nullptr) << "the click on the flow \"+\" opened nothing";
        QTRY_VERIFY(edit->hasFocus());
        input.type(name);
        QTRY_COMPARE(edit->text(), name);
        ASSERT_TRUE(click(edit->window()->findChild<QPushButton*>(QStringLiteral("createButton"))));
        QTRY_VERIFY(app->workspace().canvas()->isVisible() && row(SidebarItemKind::flow, name.toStdString()) >= 0);
    }

    // The project closed from the menu and opened again from the start page's recent list, and
    // the flow "Review" opened from the sidebar.
    void reopen() {
        app->window().actions().action(ShellCommand::closeProject)->trigger();
        StartScreen* start = app->window().startScreen();
        QTRY_VERIFY(start->isVisible());
        QTRY_VERIFY(!start->isLoadingRecents() && !start->recents().empty());
        WelcomeRecentProjectRow* recent = nullptr;
        for (auto* candidate : start->findChildren<WelcomeRecentProjectRow*>()) {
            if (candidate->isVisible() && DuckDbManager::samePath(candidate->entry().path, path)) recent = candidate;
        }
        ASSERT_NE(recent, nullptr);
        ASSERT_TRUE(click(recent));
        QTRY_VERIFY(app->window().mainPage()->isVisible() && row(SidebarItemKind::flow, "Review") >= 0);
        QSignalSpy loaded(&app->page().files(), &FlowFileController::flowLoaded);
        ASSERT_TRUE(doubleClickAt(list(SidebarItemKind::flow)->viewport(), tileOnScreen(SidebarItemKind::flow, "Review")));
        QTRY_VERIFY(loaded.count() >= 1);
    }

    fernhollow::testing::TempDir dir;
    std::string path;
    DuckDbManager& db = DuckDbManager::instance();
    fernhollow::testing::XInput input;
    ClickCounter clicks;
    std::shared_ptr<fernhollow::testing::FakeCrontab> crontab = std::make_shared<fernhollow::testing::FakeCrontab>();
    std::unique_ptr<ApplicationAssembly> app;
};

TEST_F(X11Journey, ATableAndAScriptDraggedFromTheSidebarArePlacedOnTheCanvas) {
    ASSERT_NO_FATAL_FAILURE(createFlow(QStringLiteral("Drags")));
    shot("drag_01_new_flow");
    FlowModel& flow = app->flow();

    ASSERT_TRUE(dragTo(list(SidebarItemKind::table)->viewport(), tileOnScreen(SidebarItemKind::table, "Ledger"),
                       canvasOnScreen(QPoint(260, 180))));
    QTRY_VERIFY(flow.tasks().size() == 1u);
    EXPECT_EQ(flow.tasks().front().type, "Open Table");
    EXPECT_EQ(flow.tasks().front().inputData, "Ledger");
    shot("drag_02_table_dropped");

    ASSERT_TRUE(dragTo(list(SidebarItemKind::script)->viewport(), tileOnScreen(SidebarItemKind::script, "Big amounts"),
                       canvasOnScreen(QPoint(560, 180))));

    QTRY_VERIFY(flow.tasks().size() == 2u);
    EXPECT_EQ(flow.tasks().back().type, "Do SCRIPT");
    shot("drag_03_script_dropped");
}


TEST_F(X11Journey, TheToolbarStopInterruptsARunningScriptAndItsLaterStatementsDoNotRun) {
    auto* scripts = list(SidebarItemKind::script);
    ASSERT_GE(row(SidebarItemKind::script, "Long check"), 0);
    // A double click opens the script.
    ASSERT_TRUE(doubleClickAt(scripts->viewport(), tileOnScreen(SidebarItemKind::script, "Long check")));
    auto* text = waitFor<QPlainTextEdit>(QStringLiteral("sqlText"));
    ASSERT_NE(text, nullptr);
    QTRY_VERIFY(text->toPlainText().startsWith(QStringLiteral("CREATE OR REPLACE TABLE Slow")));

    ASSERT_TRUE(click(waitFor<QPushButton>(QStringLiteral("scriptSaveRunButton"))));
    QTRY_VERIFY(app->window().pageState().isScriptRunning());
    QAbstractButton* stop = nullptr;
    QTRY_VERIFY((stop = app->window().findChild<QAbstractButton*>(QStringLiteral("pill_stopRun"))) != nullptr &&
                stop->isVisible() && stop->isEnabled());
    shot("stop_01_script_running");
    ASSERT_TRUE(click(stop));
    const bool ended = fernhollow::testing::waitForEvent([&] { return !app->window().pageState().isScriptRunning(); }, kPatienceMs);
    shot("stop_02_script_stopped");
    ASSERT_TRUE(ended) << "the run did not end after the Stop";
    QTRY_VERIFY(row(SidebarItemKind::table, "Ledger") >= 0);
    EXPECT_LT(row(SidebarItemKind::table, "Slow"), 0);
    EXPECT_LT(row(SidebarItemKind::table, "After1"), 0);
    EXPECT_LT(row(SidebarItemKind::table, "After2"), 0);
}

TEST_F(X11Journey, ADropDownOpensToItsRowsEveryTime) {
    const std::string open = flowWithLedger();
    ASSERT_FALSE(open.empty());
    // The editor draws itself again when the table's fields arrive; they come before a person clicks.
    QTRY_VERIFY(!app->flow().task(open)->outputFieldList.empty());
    const QPointer<QWidget> editor = openEditor(open);
    ASSERT_NE(editor, nullptr);
    const QPointer<QComboBox> tables = editor->findChild<QComboBox*>(QStringLiteral("tableChoice"));
    ASSERT_NE(tables, nullptr);
    QTRY_VERIFY(tables->count() >= 7);
    for (int opening = 1; opening <= 3; ++opening) {
        ASSERT_TRUE(click(tables));
        QTRY_VERIFY(!tables || (tables->view()->isVisible() && QApplication::activePopupWidget() != nullptr));
        ASSERT_TRUE(tables) << "the editor closed";
        QTRY_VERIFY(ui::testing::wholeRowsShowing(tables) >= 5);
        shot(QStringLiteral("dropdown_%1_open").arg(opening));
        // The table chosen again closes the list. (An Escape would be as good, but a starved
        // server can deliver it to the editor once the list has closed, and close the editor.)
        QAbstractItemView* rows = tables->view();
        ASSERT_TRUE(clickAt(rows->viewport(), rows->viewport()->mapToGlobal(rows->visualRect(rows->currentIndex()).center())));
        QTRY_VERIFY(!tables || (!tables->view()->isVisible() && QApplication::activePopupWidget() == nullptr));
        ASSERT_TRUE(editor && editor->isVisible() && tables) << "the editor closed with the list";
        EXPECT_EQ(tables->currentText(), QStringLiteral("Ledger"));
    }
}

TEST_F(X11Journey, TheFormulaListOpensOnNamesNotOnFinishedWordsAndClosesOnAClickElsewhere) {
    std::string extract;
    QWidget* editor = extractEditorWithFilterFocused(extract);
    ASSERT_NE(editor, nullptr);
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("formulaText"));
    auto* panel = editor->window()->findChild<QWidget*>(QStringLiteral("suggestionPanel"));
    ASSERT_NE(panel, nullptr);
    // The automatic output is named as the table the run writes, which stays with the stored flow.
    const auto flowId = app->window().pageState().currentFlowId();
    ASSERT_TRUE(flowId);
    const QString table = QString::fromStdString(flowTaskTableName(app->flow().task(extract)->name, flowId));
    QStringList notes;
    for (auto* label : editor->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Output is named"))) notes << label->text();
    }
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.front().contains(QStringLiteral("\"") + table + QStringLiteral("\""))) << notes.front().toStdString();
    EXPECT_FALSE(notes.front().contains(QStringLiteral("cleared at session end")));

    // A field's first letters offer it.
    input.type(QStringLiteral("vendor_na"));
    QTRY_COMPARE(text->toPlainText(), QStringLiteral("vendor_na"));
    QTRY_VERIFY(panel->isVisible());
    shot("formula_01_field_offered");
    // A finished test for nothing offers nothing.
    input.type(QStringLiteral("me IS NULL"));
    QTRY_COMPARE(text->toPlainText(), QStringLiteral("vendor_name IS NULL"));
    QTRY_VERIFY(!panel->isVisible());
    shot("formula_02_is_null");

    // Open again, then a click on the editor's background (which takes no focus) closes it.
    input.type(QStringLiteral(" OR amou"));
    QTRY_COMPARE(text->toPlainText(), QStringLiteral("vendor_name IS NULL OR amou"));
    QTRY_VERIFY(panel->isVisible());
    auto* title = editor->findChild<QWidget*>(QStringLiteral("editorTitle"));
    ASSERT_TRUE(title ? click(title) : clickAt(editor, editor->mapToGlobal(QPoint(editor->width() / 2, 12))));
    QTRY_VERIFY(!panel->isVisible());
    shot("formula_03_closed_by_click");
}

TEST_F(X11Journey, RunStatesSurviveClosingAndReopeningTheProject) {
    FlowModel& flow = app->flow();
    // The filter typed in the editor and saved there.
    std::string extract;
    QWidget* editor = extractEditorWithFilterFocused(extract);
    ASSERT_NE(editor, nullptr);
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("formulaText"));
    input.type(QStringLiteral("amount > 30"));
    QTRY_COMPARE(text->toPlainText(), QStringLiteral("amount > 30"));
    ASSERT_TRUE(click(editor->findChild<QPushButton*>(QStringLiteral("saveButton"))));
    QTRY_COMPARE(flow.task(extract)->filter, std::string("amount > 30"));
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    // Beside it, the kinds whose output is a table of the task's name, a pivot, and a file.
    const std::string open = flow.tasks().front().id;
    const std::string export_ = (dir / "ledger_export").string();
    const auto added = [&](const char* type, const std::string& after, double y, const std::string& settings) {
        const std::string id = flow.addTask(*TaskPalette::find(type), Point{720, y});
        EXPECT_TRUE(flow.connectTasks(after, id)) << type;
        flow.editTask(id, [&](AnalyticsTask& task) { task.inputData = settings; });
        return id;
    };
    const std::string statistics = added("Statistics", extract, 60, "amount");
    const std::string crosstab = added("Crosstab", open, 260, "vendor_name|quarter|amount");
    const std::string exported = added("Export to Delimited", open, 460, export_);

    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    QAbstractButton* run = nullptr;
    QTRY_VERIFY((run = app->window().findChild<QAbstractButton*>(QStringLiteral("pill_runFlow"))) != nullptr && run->isEnabled());
    ASSERT_TRUE(click(run));
    QTRY_VERIFY(finished.count() == 1);
    for (const AnalyticsTask& task : flow.tasks()) {
        QTRY_COMPARE(flow.task(task.id)->status, TaskStatus::completed);
    }
    EXPECT_TRUE(std::filesystem::exists(export_ + ".csv"));
    shot("reopen_00_run");
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY(app->window().pageState().isSaved());
    shot("reopen_01_run_and_saved");

    ASSERT_NO_FATAL_FAILURE(reopen());
    ASSERT_EQ(app->flow().tasks().size(), 5u);
    // The statistics' table held its variables for the session alone: it is not done now.
    for (const AnalyticsTask& task : app->flow().tasks()) {
        EXPECT_EQ(task.status, task.id == statistics ? TaskStatus::notProcessed : TaskStatus::completed) << task.name;
        EXPECT_EQ(task.outputNotKept, task.id == statistics) << task.name;
        EXPECT_FALSE(task.staleRun) << task.name;
    }
    EXPECT_EQ(app->flow().task(crosstab)->outputRecordCount, 4);
    shot("reopen_02_states_kept");

    // The filter changed and saved, not run: the extract and the statistics below it are stale,
    // the others stand.
    app->flow().editTask(extract, [](AnalyticsTask& task) { task.filter = "amount > 100"; });
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY(app->window().pageState().isSaved());
    ASSERT_NO_FATAL_FAILURE(reopen());
    for (const AnalyticsTask& task : app->flow().tasks()) {
        const bool changed = task.id == extract || task.id == statistics;
        EXPECT_EQ(task.status, changed ? TaskStatus::notProcessed : TaskStatus::completed) << task.name;
        EXPECT_EQ(task.staleRun, changed) << task.name;
        EXPECT_FALSE(task.outputNotKept) << task.name;
    }
    EXPECT_FALSE(app->flow().task(exported)->staleRun);
    shot("reopen_03_changed_filter_stale");
}

// The chart editor's drop-downs open to all their rows, each time, in the column, area and scatter
// settings: the list is never cut to a part of a row behind a scroll arrow.
TEST_F(X11Journey, TheChartEditorsDropDownsOpenToAllTheirRows) {
    app->window().resize(1280, 800);
    QTRY_COMPARE(app->window().size(), QSize(1280, 800));
    auto* add = app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Visualizations"));
    ASSERT_TRUE(click(add));
    auto* source = waitFor<QComboBox>(QStringLiteral("sourceTableSelector"));
    ASSERT_NE(source, nullptr);
    QWidget* editor = source->window();
    QTRY_VERIFY(source->findText(QStringLiteral("Ledger")) >= 0);
    ASSERT_NO_FATAL_FAILURE(openListAndChoose(source, source->findText(QStringLiteral("Ledger")), QStringLiteral("chart_01_source")));
    // The change of table reads the fields on the worker and builds the settings again when they
    // arrive; the selector takes input again once that is over. A drop-down found before then is
    // replaced under the pointer.
    QTRY_VERIFY(source->isEnabled() && source->currentText() == QStringLiteral("Ledger"));
    QTRY_VERIFY(waitFor<QWidget>(QStringLiteral("fieldsLoading"), 0) == nullptr);
    struct Case {
        const char* tile;
        const char* title;
        const char* dropdown;
        const char* shot;
    };
    const Case cases[] = {{"chartTypeTile_column", "Column Chart", "categoryDropdown", "chart_02_column_category"},
                          {"chartTypeTile_area", "Area Chart", "seriesDropdown", "chart_03_area_series"},
                          {"chartTypeTile_scatter", "Scatter Diagram", "xAxisDropdown", "chart_04_scatter_x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropdown);
        auto* tile = editor->findChild<QWidget*>(QLatin1String(c.tile));
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(click(tile));
        // The settings of the chart shown before hold a namesake of the drop-down until the click
        // has built the new type's panel.
        QTRY_VERIFY([&] {
            auto* title = waitFor<QLabel>(QStringLiteral("settingsPanelTitle"), 0);
            return title && title->text() == QLatin1String(c.title);
        }());
        QComboBox* combo = nullptr;
        QTRY_VERIFY((combo = waitFor<QComboBox>(QLatin1String(c.dropdown))) != nullptr && combo->count() > 1);
        // Twice: the second opening is where a list used to come up short.
        for (int opening = 0; opening < 2; ++opening) {
            combo = waitFor<QComboBox>(QLatin1String(c.dropdown));
            ASSERT_NE(combo, nullptr);
            // Lower in the settings than the window shows at first: scrolled to, as a person does.
            for (QWidget* up = combo->parentWidget(); up; up = up->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(combo);
            }
            QTRY_VERIFY(freeOfTheBar(combo));
            ASSERT_NO_FATAL_FAILURE(openListAndChoose(combo, combo->count() - 1, QLatin1String(c.shot)));
        }
    }
    // The setup guide leaves the preview and its note whole.
    auto* preview = waitFor<QWidget>(QStringLiteral("previewPane"));
    ASSERT_NE(preview, nullptr);
    if (auto* guide = waitFor<QWidget>(QStringLiteral("setupGuide"), 0)) {
        const QRect pane(preview->mapToGlobal(QPoint(0, 0)), preview->size());
        QTRY_VERIFY(!pane.intersects(QRect(guide->mapToGlobal(QPoint(0, 0)), guide->size())));
    }
    shot(QStringLiteral("chart_05_preview_beside_setup_guide"));
}

// The tour's first step on the screen: its clip shows in the panel (not the page through a hole in
// it), and the panel and the setup guide leave each other's controls free.
TEST_F(X11Journey, TheTourClipShowsOnTheScreenAndThePanelLeavesTheSetupGuideFree) {
    FtxStepMediaSlot::setAssetRoot(QStringLiteral(FERNHOLLOW_TEST_DATA_DIR "/../.."));
    FtxController& tour = FtxController::instance();
    struct Ended {
        FtxController& tour;
        ~Ended() {
            tour.completeWalkthrough();
            FtxStepMediaSlot::setAssetRoot(QString());
        }
    } ended{tour};
    tour.startWalkthrough();
    while (tour.currentStep() != FtxStepId::importData) tour.skipCurrentStep();
    auto* panel = waitFor<FtxStepPanel>(QStringLiteral("ftxStepPanel"));
    ASSERT_NE(panel, nullptr);
    FtxStepMediaSlot* media = panel->mediaSlot();
    QTRY_VERIFY(media->framesDrawn() > 2 && media->displaySize().has_value());
    const QSize box = media->displaySize()->toSize();
    const QRect local(QPoint((media->width() - box.width()) / 2, 0), box);
    const QRect clip(media->mapToGlobal(local.topLeft()), box);
    // What shows, what the slot draws at that moment, and the page under the panel.
    const QImage seen = screenAt(clip);
    const QImage drawn = media->grab(local).toImage();
    shot(QStringLiteral("tour_01_clip_playing"));
    panel->hide();
    const QImage under = screenAt(clip);
    panel->show();
    panel->refresh();  // shown again, the step's clip starts over
    EXPECT_LT(meanDifference(seen, drawn), meanDifference(seen, under));

    auto* guide = waitFor<SetupGuidePanel>(QStringLiteral("setupGuide"));
    ASSERT_NE(guide, nullptr);
    const auto onScreen = [](const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };
    QTRY_VERIFY(panel->isVisible() && !onScreen(panel).intersects(onScreen(guide)));
    // The guide opened from its pill, or minimized into it, stays clear of the panel.
    auto* pill = guide->findChild<QWidget*>(QStringLiteral("setupGuidePill"));
    auto* minimize = guide->findChild<QWidget*>(QStringLiteral("setupGuideMinimize"));
    ASSERT_TRUE(click(guide->isCollapsed() ? pill : minimize));
    QTRY_VERIFY(!onScreen(panel).intersects(onScreen(guide)));
    ASSERT_TRUE(click(guide->isCollapsed() ? pill : minimize));
    QTRY_VERIFY(!onScreen(panel).intersects(onScreen(guide)));
    // The picture once the clip plays again and the project's message has gone.
    const int frames = media->framesDrawn();
    QTRY_VERIFY(media->framesDrawn() > frames && waitFor<QWidget>(QStringLiteral("messageBar"), 0) == nullptr);
    shot(QStringLiteral("tour_02_panel_beside_setup_guide"));
}

// Dialogs over a canvas full of tasks: the New Flow name, the Add Table chooser (as in both modes)
// and a card over the dimmed window (About) show whole and opaque, with an edge of their own.
TEST_F(X11Journey, DialogsOverABusyCanvasShowOpaqueWithTheirEdge) {
    const std::string open = flowWithLedger();
    ASSERT_FALSE(open.empty());
    // The other tables beside it, and two tasks below the ledger: a canvas full of tiles.
    const char* tables[] = {"Invoices", "Payments", "Refunds", "Staff", "Vendors", "Write_offs"};
    for (int i = 0; i < 6; ++i)
        ASSERT_FALSE(app->flow().addTableTask(tables[i], Point{300.0 + 170 * (i % 3), 60.0 + 170 * (i / 3)}).empty());
    const std::string extract = app->flow().addTask(*TaskPalette::find("Extract Data"), Point{120, 340});
    const std::string sort = app->flow().addTask(*TaskPalette::find("Sort Data"), Point{300, 400});
    ASSERT_TRUE(app->flow().connectTasks(open, extract) && app->flow().connectTasks(extract, sort));
    // Saved once the tables' fields have arrived (they change the flow), so that a new flow is
    // not held up by the question about unsaved changes.
    QTRY_VERIFY(std::all_of(app->flow().tasks().begin(), app->flow().tasks().end(),
                            [](const AnalyticsTask& task) { return !task.outputFieldList.empty(); }));
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY(app->window().pageState().isSaved());

    auto* addFlow = app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_VisualFlows"));
    ASSERT_TRUE(click(addFlow));
    auto* name = waitFor<QLineEdit>(QStringLiteral("flowNameEdit"));
    ASSERT_NE(name, nullptr);
    QWidget* newFlow = name->window();
    QTRY_VERIFY(newFlow->windowHandle() && newFlow->windowHandle()->isExposed());
    expectDialogStandsOut(newFlow);
    shot(QStringLiteral("dialog_01_new_flow_over_canvas"));
    ASSERT_TRUE(click(newFlow->findChild<QPushButton*>(QStringLiteral("cancelButton"))));
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

    auto* addTable = app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Tables"));
    ASSERT_TRUE(click(addTable));
    auto* chooser = waitFor<QDialog>(QStringLiteral("addTableDialog"));
    ASSERT_NE(chooser, nullptr);
    QTRY_VERIFY(chooser->windowHandle() && chooser->windowHandle()->isExposed());
    expectDialogStandsOut(chooser);
    // Its sections share one grid: the first, second and third choice of each stand in one column.
    const std::vector<std::vector<const char*>> columns{
        {"excel", "print_report", "import_qxj", "rest_api"},
        {"google_sheets", "pdf_report", "import_acl", "odbc"},
        {"csv", "import_arbutus"}};
    for (const auto& column : columns) {
        const auto left = [chooser](const char* key) {
            auto* tile = chooser->findChild<QToolButton*>(QStringLiteral("addTableChoice_") + QLatin1String(key));
            return tile ? tile->mapTo(chooser, QPoint(0, 0)).x() : -1;
        };
        for (const char* key : column) EXPECT_EQ(left(key), left(column.front())) << key;
    }
    shot(QStringLiteral("dialog_02_add_table_over_canvas"));
    chooser->reject();
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

    app->window().actions().action(ShellCommand::about)->trigger();
    auto* about = waitFor<QDialog>(QStringLiteral("aboutDialog"));
    ASSERT_NE(about, nullptr);
    QTRY_VERIFY(about->windowHandle() && about->windowHandle()->isExposed());
    // The card and the dimmed window around it are what the dialog draws, where no compositor
    // blends a translucent window.
    const QImage seen = screenAt(QRect(about->mapToGlobal(QPoint(0, 0)), about->size()));
    EXPECT_LT(meanDifference(seen, about->grab().toImage()), 3.0);
    // Above the card: the window itself under the scrim, not black and not the bare window.
    const QRect strip(0, 0, app->window().width(), 40);
    QImage dimmed = app->window().grab(strip).toImage().convertToFormat(QImage::Format_RGB32);
    const QColor scrim = Theme::instance().color(ColorRole::scrim);
    for (int row = 0; row < dimmed.height(); ++row) {
        for (int column = 0; column < dimmed.width(); ++column) {
            const QRgb p = dimmed.pixel(column, row);
            const auto mix = [](int under, int over) { return qRound(under * 0.65 + over * 0.35); };
            dimmed.setPixel(column, row, qRgb(mix(qRed(p), scrim.red()), mix(qGreen(p), scrim.green()), mix(qBlue(p), scrim.blue())));
        }
    }
    EXPECT_LT(meanDifference(screenAt(QRect(app->window().mapToGlobal(QPoint(0, 0)), strip.size())), dimmed), 6.0);
    shot(QStringLiteral("dialog_03_about_card_over_canvas"));
    about->reject();
}

// Open Table, Extract Data and Summarize dragged from the ribbon, joined with the mouse and set up in
// their editors with clicks and typing, run from the toolbar; then the ledger gains rows and the
// flow runs again. Each time every value of both result tables is the one worked out here.
TEST_F(X11Journey, ARibbonFlowSetUpInItsEditorsRunsAndRunsAgainOnMoreRows) {
    ASSERT_NO_FATAL_FAILURE(createFlow(QStringLiteral("Ribbon")));
    FlowModel& flow = app->flow();
    ASSERT_TRUE(dragFromRibbon("Open Table", QPoint(120, 200)));
    ASSERT_TRUE(dragFromRibbon("Extract Data", QPoint(390, 200)));
    ASSERT_TRUE(dragFromRibbon("Summarize", QPoint(660, 200)));
    const std::string open = flow.tasks()[0].id, extract = flow.tasks()[1].id, summarize = flow.tasks()[2].id;
    ASSERT_EQ(flow.task(open)->type, "Open Table");
    ASSERT_EQ(flow.task(extract)->type, "Extract Data");
    ASSERT_EQ(flow.task(summarize)->type, "Summarize");
    shot("ribbon_01_placed");

    // The ledger chosen in the Open Table editor's list.
    QWidget* editor = openEditor(open);
    ASSERT_NE(editor, nullptr);
    QComboBox* tables = nullptr;
    QTRY_VERIFY((tables = editor->findChild<QComboBox*>(QStringLiteral("tableChoice"))) != nullptr && tables->isVisible() &&
                tables->findText(QStringLiteral("Ledger")) >= 0);
    ASSERT_NO_FATAL_FAILURE(openListAndChoose(tables, tables->findText(QStringLiteral("Ledger")), "ribbon_02_open_table_list"));
    QTRY_VERIFY(editor->findChild<QWidget*>(QStringLiteral("tableFields"))->isVisible());
    shot("ribbon_03_open_table_chosen");
    ASSERT_TRUE(closeEditorWith(editor, "saveButton"));
    QTRY_COMPARE(flow.task(open)->inputData, std::string("Ledger"));
    QTRY_VERIFY(!flow.task(open)->outputFieldList.empty());

    ASSERT_TRUE(connectWithMouse(open, extract));
    ASSERT_TRUE(connectWithMouse(extract, summarize));
    shot("ribbon_04_connected");

    editor = openEditor(extract);
    ASSERT_NE(editor, nullptr);
    auto* filter = editor->findChild<QPlainTextEdit*>(QStringLiteral("formulaText"));
    ASSERT_TRUE(click(filter));
    QTRY_VERIFY(filter->hasFocus());
    input.type(QStringLiteral("amount > 100"));
    QTRY_COMPARE(filter->toPlainText(), QStringLiteral("amount > 100"));
    ASSERT_TRUE(closeEditorWith(editor, "saveButton"));
    QTRY_COMPARE(flow.task(extract)->filter, std::string("amount > 100"));

    editor = openEditor(summarize);
    ASSERT_NE(editor, nullptr);
    // The field is listed, and every list's rows are laid out again (their cells cover their rows).
    const auto chosen = [editor](const char* list, const QString& field) {
        auto* chosenList = editor->findChild<QListWidget*>(QLatin1String(list));
        if (!chosenList || chosenList->findItems(field + QStringLiteral(" ("), Qt::MatchStartsWith).isEmpty()) return false;
        for (auto* any : editor->findChildren<QListWidget*>()) {
            for (int i = 0; i < any->count(); ++i) {
                QWidget* cell = any->itemWidget(any->item(i));
                if (cell && cell->geometry() != any->visualItemRect(any->item(i))) return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(addAvailableField(editor->findChild<QListWidget*>(QStringLiteral("groupAvailable")), QStringLiteral("vendor_name")));
    QTRY_VERIFY(chosen("groupChosen", QStringLiteral("vendor_name")));
    ASSERT_TRUE(addAvailableField(editor->findChild<QListWidget*>(QStringLiteral("subtotalAvailable")), QStringLiteral("amount")));
    QTRY_VERIFY(chosen("subtotalChosen", QStringLiteral("amount")));
    shot("ribbon_05_summarize_editor");
    ASSERT_TRUE(closeEditorWith(editor, "saveButton"));
    QTRY_VERIFY(flow.task(summarize)->inputData.find("vendor_name") != std::string::npos);

    // What the flow must write, worked out from the ledger's rows.
    std::vector<LedgerRow> ledger = fixtureLedger();
    const auto expectResults = [&] {
        std::vector<std::vector<DbValue>> extracted;
        std::map<std::string, std::pair<double, int64_t>> byVendor;
        for (const LedgerRow& row : ledger) {
            if (row.amount <= 100) continue;
            extracted.push_back(values(row));
            byVendor[row.vendor].first += row.amount;
            ++byVendor[row.vendor].second;
        }
        std::vector<std::vector<DbValue>> summed;
        for (const auto& [vendor, total] : byVendor) summed.push_back({vendor, total.first, total.second});
        expectTable(tableOf(extract), "id", {"id", "vendor_name", "amount", "quarter"}, extracted);
        expectTable(tableOf(summarize), "vendor_name", {"vendor_name", "amount", "COUNT"}, summed);
    };
    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    ASSERT_TRUE(runFlowFromTheToolbar(finished, 1));
    EXPECT_EQ(finished.at(0).at(1).toInt(), static_cast<int>(RunOutcome::success)) << finished.at(0).at(0).toString().toStdString();
    for (const std::string& id : {open, extract, summarize}) QTRY_COMPARE(flow.task(id)->status, TaskStatus::completed);
    ASSERT_NO_FATAL_FAILURE(expectResults());
    shot("ribbon_06_run");

    // More rows, one of a vendor the ledger did not have and one the filter leaves out; run again.
    const std::vector<LedgerRow> added{{40, "V1", 1000.25, "Q2"}, {41, "V9", 99.5, "Q1"}, {42, "V9", 250.75, "Q3"}};
    std::string insert = "INSERT INTO Ledger VALUES ";
    for (const LedgerRow& row : added) {
        insert += (row.id == added.front().id ? "(" : ", (") + std::to_string(row.id) + ", '" + row.vendor + "', " +
                  std::to_string(row.amount) + ", '" + row.quarter + "')";
        ledger.push_back(row);
    }
    (void)read(insert);
    ASSERT_TRUE(runFlowFromTheToolbar(finished, 2));
    EXPECT_EQ(finished.at(1).at(1).toInt(), static_cast<int>(RunOutcome::success)) << finished.at(1).at(0).toString().toStdString();
    for (const std::string& id : {open, extract, summarize}) QTRY_COMPARE(flow.task(id)->status, TaskStatus::completed);
    ASSERT_NO_FATAL_FAILURE(expectResults());
    shot("ribbon_07_run_again");
}

// The toolbar's Stop, clicked while a flow's long statement runs: the run ends stopped at once, the
// task it cut off and the one after it made no table and show as not run, the command log keeps no
// statement pending, and a second run of the flow completes.
TEST_F(X11Journey, TheToolbarStopEndsAFlowRunAtItsLongStatementAndASecondRunCompletes) {
    FlowModel& flow = app->flow();
    const std::vector<std::string> chain = reviewChain({kLongFilter});
    ASSERT_EQ(chain.size(), 3u);
    const std::string open = chain[0], slow = chain[1], sort = chain[2];

    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    ASSERT_TRUE(clickToolbarPill("runFlow"));
    const bool running = fernhollow::testing::waitForEvent([&] { return flow.task(slow)->status == TaskStatus::inProgress; }, kPatienceMs);
    ASSERT_TRUE(running) << "the run ended " << finished.count() << " time(s): "
                         << (finished.isEmpty() ? std::string() : finished.at(0).at(0).toString().toStdString());
    shot("flow_stop_01_running");
    ASSERT_TRUE(clickToolbarPill("stopRun"));
    // The statement alone would run for many minutes.
    const bool ended = fernhollow::testing::waitForEvent([&] { return finished.count() == 1; }, kPatienceMs);
    shot("flow_stop_02_stopped");
    ASSERT_TRUE(ended) << "the run did not end after the Stop";
    EXPECT_EQ(finished.at(0).at(1).toInt(), static_cast<int>(RunOutcome::stopped)) << finished.at(0).at(0).toString().toStdString();
    EXPECT_EQ(flow.task(open)->status, TaskStatus::completed);
    EXPECT_EQ(flow.task(slow)->status, TaskStatus::notProcessed);
    EXPECT_EQ(flow.task(sort)->status, TaskStatus::notProcessed);
    EXPECT_FALSE(tableExists(tableOf(slow)));
    EXPECT_FALSE(tableExists(tableOf(sort)));
    // The cut-off statement is logged as ended, not left pending or taken for a success.
    const DbRows logged = read("SELECT status FROM qxj_meta.command_log WHERE command_text LIKE '%range(2000000)%'");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(dbValueText(logged.front().value(0)), "error");
    const DbRows pending = read("SELECT count(*) FROM qxj_meta.command_log WHERE status = 'pending'");
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(dbValueInteger(pending.front().value(0)), std::optional<int64_t>(0));

    // A quick filter, and the whole flow runs to its end.
    flow.editTask(slow, [](AnalyticsTask& task) { task.filter = "amount > 100"; });
    ASSERT_TRUE(runFlowFromTheToolbar(finished, 2));
    EXPECT_EQ(finished.at(1).at(1).toInt(), static_cast<int>(RunOutcome::success)) << finished.at(1).at(0).toString().toStdString();
    for (const std::string& id : {open, slow, sort}) QTRY_COMPARE(flow.task(id)->status, TaskStatus::completed);
    std::vector<std::vector<DbValue>> sorted;
    for (const LedgerRow& row : fixtureLedger()) {
        if (row.amount > 100) sorted.insert(sorted.begin(), values(row));
    }
    // Read back in the table's own order: the Sort's.
    expectTable(tableOf(sort), "rowid", {"id", "vendor_name", "amount", "quarter"}, sorted);
    shot("flow_stop_03_second_run");
}

// The application binary killed (kill -9) in the middle of a flow's run, then the window started
// again on the project: it says that the last session was cut off, greets a project that has
// tables, shows each task as the file holds it, and the file's tables are whole.
TEST_F(X11Journey, AFlowRunKilledMidwayShowsWhatTheFileHoldsAfterAStartAgain) {
    FlowModel& flow = app->flow();
    const std::vector<std::string> chain = reviewChain({"amount > 100", kLongFilter});
    ASSERT_EQ(chain.size(), 4u);
    const std::string open = chain[0], extract = chain[1], slow = chain[2], sort = chain[3];
    const std::string slowName = flow.task(slow)->name;
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY(app->window().pageState().isSaved());
    // The window goes and lets go of the file.
    app.reset();
    db.closeProject();

    QProcess child;
    child.start(QStringLiteral(FERNHOLLOW_BINARY_DIR "/src/app/fernhollow"),
                {QString::fromStdString(path), QStringLiteral("--batch"), QStringLiteral("--run-flow"), QStringLiteral("Review"),
                 QStringLiteral("--exit-on-complete")});
    ASSERT_TRUE(child.waitForStarted(kPatienceMs));
    // Killed once the long statement is under way: its journal entry is written, its outcome not.
    const std::string journal = CommandLogJournal::pathFor(path);
    const auto underWay = [&] {
        if (!std::filesystem::exists(journal)) return false;
        for (const CommandLogJournalEntry& entry : CommandLogJournal::read(journal)) {
            if (entry.stepId == slowName && !entry.outcome) return true;
        }
        return false;
    };
    const bool killedMidway = fernhollow::testing::waitForEvent(underWay, kPatienceMs);
    child.kill();  // SIGKILL
    ASSERT_TRUE(child.waitForFinished(kPatienceMs));
    ASSERT_TRUE(killedMidway) << "the long statement never started; the run said: " << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    ASSERT_NO_FATAL_FAILURE(startApp());
    QTRY_VERIFY(MessageBar::current(&app->window()) &&
                MessageBar::current(&app->window())->text().contains(QStringLiteral("ended before 1 statement(s) finished")));
    // The start page greets a project that has tables: it offers no first table to load.
    const auto startPage = [this]() -> QString {
        for (auto* view : app->window().findChildren<BlankWorkspaceView*>())
            if (view->isVisible()) return view->contentName();
        return QString();
    };
    QTRY_COMPARE(startPage(), QStringLiteral("gettingStarted"));
    shot("killed_01_started_again");

    QSignalSpy loaded(&app->page().files(), &FlowFileController::flowLoaded);
    ASSERT_TRUE(doubleClickAt(list(SidebarItemKind::flow)->viewport(), tileOnScreen(SidebarItemKind::flow, "Review")));
    QTRY_VERIFY(loaded.count() >= 1);
    FlowModel& reopened = app->flow();
    ASSERT_EQ(reopened.tasks().size(), 4u);
    // The tables the run committed before the kill stand; the statement cut off made none, nor the task after it.
    std::vector<std::vector<DbValue>> ledger, extracted;
    for (const LedgerRow& row : fixtureLedger()) {
        ledger.push_back(values(row));
        if (row.amount > 100) extracted.push_back(values(row));
    }
    QTRY_COMPARE(reopened.task(extract)->status, TaskStatus::completed);
    EXPECT_EQ(reopened.task(open)->status, TaskStatus::completed);
    EXPECT_EQ(reopened.task(extract)->outputRecordCount, std::optional<long long>(static_cast<long long>(extracted.size())));
    for (const std::string& id : {slow, sort}) {
        EXPECT_EQ(reopened.task(id)->status, TaskStatus::notProcessed) << reopened.task(id)->name;
        EXPECT_FALSE(reopened.task(id)->staleRun) << reopened.task(id)->name;
        EXPECT_FALSE(tableExists(tableOf(id))) << reopened.task(id)->name;
    }
    expectTable("Ledger", "id", {"id", "vendor_name", "amount", "quarter"}, ledger);
    expectTable(tableOf(extract), "id", {"id", "vendor_name", "amount", "quarter"}, extracted);
    shot("killed_02_flow_as_the_file_holds_it");
}

// The Statistics field, the Join's right key and the field of an ad-hoc Benford Analysis on a viewed
// table: each drop-down opened twice with clicks shows every row it can whole, each time.
TEST_F(X11Journey, TheStatisticsJoinAndAdhocBenfordFieldListsOpenWholeTwice) {
    FlowModel& flow = app->flow();
    ASSERT_NO_FATAL_FAILURE(createFlow(QStringLiteral("Lists")));
    const std::string ledger = flow.addTableTask("Ledger", Point{120, 120});
    const std::string measures = flow.addTableTask("Measures", Point{120, 380});
    QTRY_VERIFY(!flow.task(ledger)->outputFieldList.empty() && !flow.task(measures)->outputFieldList.empty());
    const std::string statistics = flow.addTask(*TaskPalette::find("Statistics"), Point{420, 380});
    const std::string join = flow.addTask(*TaskPalette::find("Join Table"), Point{420, 120});
    ASSERT_TRUE(flow.connectTasks(measures, statistics) && flow.connectTasks(ledger, join) && flow.connectTasks(measures, join));

    // Opens the drop-down named `name` in the window on show twice, choosing another row each time.
    const auto openTwice = [this](const char* name) {
        for (int opening = 1; opening <= 2; ++opening) {
            QComboBox* combo = nullptr;
            QTRY_VERIFY((combo = waitFor<QComboBox>(QLatin1String(name))) != nullptr && combo->count() >= 6);
            ASSERT_TRUE(scrolledIntoView(combo));
            const int row = opening == 1 ? combo->count() - 1 : 1;
            ASSERT_NO_FATAL_FAILURE(openListAndChoose(combo, row, QStringLiteral("lists_%1_%2").arg(QLatin1String(name)).arg(opening)));
        }
    };
    QWidget* editor = openEditor(statistics);
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(openTwice("statisticsField"));
    ASSERT_TRUE(closeEditorWith(editor, "cancelButton"));

    editor = openEditor(join);
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(openTwice("rightField"));
    ASSERT_TRUE(closeEditorWith(editor, "cancelButton"));

    // The ad-hoc Benford Analysis from the tiles over the viewed table.
    ASSERT_TRUE(doubleClickAt(list(SidebarItemKind::table)->viewport(), tileOnScreen(SidebarItemKind::table, "Measures")));
    // Leaving the flow asks about its changes first.
    auto* discard = waitFor<QPushButton>(QStringLiteral("discardButton"));
    ASSERT_TRUE(discard && discard->window()->objectName() == QStringLiteral("unsavedChangesDialog"));
    ASSERT_TRUE(click(discard));
    auto* benford = waitFor<QWidget>(QStringLiteral("viewTablesTile_Benford Analysis"));
    ASSERT_NE(benford, nullptr);
    ASSERT_TRUE(scrolledIntoView(benford) && click(benford));
    auto* dialog = waitFor<QDialog>(QStringLiteral("adhocTaskDialog"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(openTwice("benfordField"));
    ASSERT_TRUE(closeEditorWith(dialog, "adhocCancel"));
}

// A sort entry is moved by pressing its handle and letting go above another row, as a person
// drags it; a field already sorted on is not offered again; the stored flow keeps the new order.
TEST_F(X11Journey, ASortEntryIsMovedByItsHandleAndAFieldIsSortedOnOnce) {
    const std::string open = flowWithLedger();
    QTRY_VERIFY(!app->flow().task(open)->outputFieldList.empty());
    const std::string sort = app->flow().addTask(*TaskPalette::find("Sort Data"), Point{420, 160});
    ASSERT_TRUE(app->flow().connectTasks(open, sort));
    app->flow().editTask(sort, [](AnalyticsTask& task) { task.inputData = "id ASC,vendor_name DESC,amount ASC"; });
    QWidget* editor = openEditor(sort);
    ASSERT_NE(editor, nullptr);
    const auto handles = [editor] {
        QList<QWidget*> shown;
        for (auto* handle : editor->findChildren<QWidget*>(QStringLiteral("sortEntryHandle")))
            if (handle->isVisible()) shown << handle;
        std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
        return shown;
    };
    QTRY_COMPARE(handles().size(), 3);
    // "amount" is sorted on already: no add button for it, one for quarter.
    for (auto* row : editor->findChildren<QWidget*>(QStringLiteral("sortAvailableField"))) {
        const QString name = row->findChild<QLabel*>(QStringLiteral("sortAvailableName"))->text();
        EXPECT_EQ(row->findChild<QToolButton*>(QStringLiteral("addAscending"))->isVisible(), name == QStringLiteral("quarter"))
            << name.toStdString();
    }
    QWidget* amount = handles().at(2);
    QWidget* first = handles().at(0);
    const QPoint above = first->mapToGlobal(QPoint(first->width() / 2, 1));
    ASSERT_TRUE(dragTo(amount, centre(amount), above));
    QTRY_COMPARE(handles().size(), 3);
    auto* panel = editor->findChild<SortFieldsPanel*>();
    ASSERT_NE(panel, nullptr);
    QTRY_COMPARE(panel->config(), std::string("amount ASC,id ASC,vendor_name DESC"));
    shot("sort_01_entry_moved_by_its_handle");
    // And down again: id below vendor_name.
    QWidget* id = handles().at(1);
    QWidget* last = handles().at(2);
    ASSERT_TRUE(dragTo(id, centre(id), last->mapToGlobal(QPoint(last->width() / 2, last->height()))));
    QTRY_COMPARE(panel->config(), std::string("amount ASC,vendor_name DESC,id ASC"));
    ASSERT_TRUE(closeEditorWith(editor, "saveButton"));
    EXPECT_EQ(app->flow().task(sort)->inputData, "amount ASC,vendor_name DESC,id ASC");
    QSignalSpy saved(&app->page().files(), &FlowFileController::flowSaved);
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY(saved.count() >= 1);
    const DbRows stored = read("SELECT flow_json FROM qxj_meta.flows WHERE name = 'Review'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NE(dbValueText(stored.front().value(0)).find("amount ASC,vendor_name DESC,id ASC"), std::string::npos);
}

// The Sort editor's direction boxes show each of their items whole beside its arrow, whether the
// entry's field has a short name or a long one that leaves the row little room.
TEST_F(X11Journey, TheSortDirectionBoxesShowTheirItemsWhole) {
    app.reset();
    db.closeProject();
    db.openProject(path);
    db.execute("CREATE TABLE Invoice_lines AS SELECT 1 AS id, 'x' AS supplier_invoice_reference_of_the_original_document_line_as_received_from_the_vendor_portal");
    db.closeProject();
    ASSERT_NO_FATAL_FAILURE(startApp());
    app->window().resize(1280, 800);
    ASSERT_NO_FATAL_FAILURE(createFlow(QStringLiteral("Sorted")));
    const std::string open = app->flow().addTableTask("Invoice_lines", Point{120, 160});
    QTRY_VERIFY(!app->flow().task(open)->outputFieldList.empty());
    const std::string sort = app->flow().addTask(*TaskPalette::find("Sort Data"), Point{420, 160});
    ASSERT_TRUE(app->flow().connectTasks(open, sort));
    app->flow().editTask(sort, [](AnalyticsTask& task) {
        task.inputData = "id ASC,supplier_invoice_reference_of_the_original_document_line_as_received_from_the_vendor_portal DESC";
    });
    QWidget* editor = openEditor(sort);
    ASSERT_NE(editor, nullptr);
    QList<QComboBox*> boxes;
    QTRY_COMPARE((boxes = editor->findChildren<QComboBox*>(QStringLiteral("sortDirection"))).size(), 2);
    shot(QStringLiteral("sort_direction_boxes"));
    auto* scroll = editor->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QRect shown(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
    for (auto* name : editor->findChildren<QLabel*>(QStringLiteral("sortEntryField"))) {
        // A name the row cannot hold is cut at its end and whole in the tooltip.
        const QString whole = name->toolTip().isEmpty() ? name->text() : name->toolTip();
        EXPECT_TRUE(whole == QLatin1String("id") ||
                    whole == QLatin1String("supplier_invoice_reference_of_the_original_document_line_as_received_from_the_vendor_portal"))
            << whole.toStdString();
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width()) << name->text().toStdString();
    }
    for (QComboBox* box : boxes) {
        ASSERT_TRUE(box->isVisible());
        // The box and the bin beside it lie in the editor's view, not beyond its right edge.
        EXPECT_TRUE(shown.contains(QRect(box->mapToGlobal(QPoint(0, 0)), box->size())));
        for (auto* bin : box->parentWidget()->findChildren<QToolButton*>(QStringLiteral("removeSortEntry")))
            EXPECT_TRUE(shown.contains(QRect(bin->mapToGlobal(QPoint(0, 0)), bin->size())));
        for (int item = 0; item < box->count(); ++item) {
            SCOPED_TRACE(box->itemText(item).toStdString());
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.editable = false;
            option.frame = box->hasFrame();
            option.currentText = box->itemText(item);
            option.currentIcon = box->itemIcon(item);
            option.iconSize = box->iconSize();
            const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            // The arrow, the gap the style leaves after it, and the letter.
            const int needed = box->iconSize().width() + 4 + box->fontMetrics().horizontalAdvance(box->itemText(item));
            EXPECT_GE(field.width(), needed) << "box " << box->width() << " wide";
        }
    }
    ASSERT_TRUE(closeEditorWith(editor, "cancelButton"));
}

// Ctrl+Z right after "Delete Task" is confirmed with a click takes the delete back without a click
// on the canvas first, and the task comes back with its run: its table is still in the project.
TEST_F(X11Journey, CtrlZRightAfterADeleteBringsTheTaskBackWithItsRun) {
    const std::string open = flowWithLedger();
    QTRY_VERIFY(!app->flow().task(open)->outputFieldList.empty());
    const std::string extract = app->flow().addTask(*TaskPalette::find("Extract Data"), Point{420, 160});
    ASSERT_TRUE(app->flow().connectTasks(open, extract));
    app->flow().editTask(extract, [](AnalyticsTask& task) { task.filter = "amount > 100"; });
    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    ASSERT_TRUE(runFlowFromTheToolbar(finished, 1));
    QTRY_COMPARE(app->flow().task(extract)->status, TaskStatus::completed);
    const std::string table = tableOf(extract);

    ASSERT_TRUE(pointAt(app->workspace().canvas()->viewport(), tileOnCanvas(extract)));
    input.press(3, 10);
    input.release(3, 30);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr && menu->isVisible());
    QAction* remove = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text().contains(QStringLiteral("Delete"))) remove = action;
    }
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(clickAt(menu, menu->mapToGlobal(menu->actionGeometry(remove).center())));
    auto* confirm = waitFor<QPushButton>(QStringLiteral("confirmButton"));
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(click(confirm));
    QTRY_VERIFY(app->flow().task(extract) == nullptr);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QTRY_VERIFY(app->window().isActiveWindow());
    shot("delete_01_deleted");
    input.keyWithControl("z");
    QTRY_VERIFY(app->flow().task(extract) != nullptr);
    EXPECT_EQ(app->flow().task(extract)->status, TaskStatus::completed);
    EXPECT_TRUE(tableExists(table));
    shot("delete_02_undone_with_its_run");
}

// A CSV import saved as the wizard saves it, run from the toolbar on a file that gained a column,
// keeps that column with the flow saved by Ctrl+S: after the project is closed and opened again,
// the file losing a field where that column now stands stops the run on the field gone, where it
// said before that the field was renamed to it.
TEST_F(X11Journey, AColumnARunReadPastStaysWithTheSavedFlowAndIsNoFieldRenamedAfterReopening) {
    createFlow(QStringLiteral("Review"));
    const std::string csv = (dir / "ledger.csv").string();
    fernhollow::testing::writeFile(csv, "id,category,currency,amount\n1,rent,EUR,20\n");
    const std::string import = app->flow().addTask(*TaskPalette::find("Import Data"), Point{120, 160});
    app->flow().editTask(import, [&](AnalyticsTask& task) {
        task.inputData = "CSV|" + csv + "|,";
        task.outputTableName = "ledger_csv";
        std::vector<AclField> fields = {AclField("id", "Character", 1, 255), AclField("category", "Character", 2, 255),
                                        AclField("amount", "Character", 3, 255)};
        for (AclField& field : fields) field.sourceWidth = 3;  // the header the wizard saw had three columns
        task.setOutputFields(fields);
    });
    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    ASSERT_TRUE(runFlowFromTheToolbar(finished, 1));
    QTRY_COMPARE(app->flow().task(import)->status, TaskStatus::completed);
    EXPECT_NE(finished.last().first().toString().toStdString().find("not imported: \"currency\"."), std::string::npos);
    QTRY_VERIFY(!app->window().pageState().isSaved());
    // The keyboard on the canvas: a click on its empty part.
    ASSERT_TRUE(clickAt(app->workspace().canvas()->viewport(), canvasOnScreen(QPoint(700, 500))));
    QTRY_VERIFY(app->workspace().canvas()->hasFocus());
    input.keyWithControl("s");
    QTRY_VERIFY(app->window().pageState().isSaved());

    ASSERT_NO_FATAL_FAILURE(reopen());
    ASSERT_NE(app->flow().task(import), nullptr);
    EXPECT_EQ(app->flow().task(import)->columnsReadPast, std::vector<std::string>{"currency"});
    fernhollow::testing::writeFile(csv, "id,currency,amount\n2,EUR,30\n");
    QSignalSpy again(&app->runs(), &FlowRunController::runFinished);
    ASSERT_TRUE(runFlowFromTheToolbar(again, 1));
    const std::string message = again.last().first().toString().toStdString();
    EXPECT_NE(message.find("The columns of " + csv + " no longer match the import settings: missing \"category\"; "
                           "new \"currency\"."),
              std::string::npos)
        << message;
    QTRY_COMPARE(app->flow().task(import)->status, TaskStatus::failed);
    // The table of the first run stays, listed again once the sidebar has reloaded.
    QTRY_VERIFY(row(SidebarItemKind::table, "ledger_csv") >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(list(SidebarItemKind::table)->isVisible(), kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        auto* run = app->window().findChild<QAbstractButton*>(QStringLiteral("pill_runFlow"));
        return run && run->isVisible() && run->isEnabled();
    }(), kPatienceMs);
    shot("read_past_01_stop_after_reopening");
}

// A connection released on empty canvas next to a tile, with a kind picked from the list, places
// the new tile beside the others, not over one; the connectors are drawn under the tiles, so none
// strikes through a tile's label.
TEST_F(X11Journey, AQuickAddedTaskLiesOnNoOtherTileAndConnectorsShowUnderTiles) {
    const std::string open = flowWithLedger();
    QTRY_VERIFY(!app->flow().task(open)->outputFieldList.empty());
    const std::string sort = app->flow().addTask(*TaskPalette::find("Sort Data"), Point{460, 160});
    ASSERT_TRUE(app->flow().connectTasks(open, sort));
    // Released just left of the Sort's card, where the new tile's footprint would cover it.
    const Point out = flow_geometry::outputPointCentre(app->flow().task(open)->position);
    const QPoint from = canvasOnScreen(app->workspace().canvas()->mapFromScene(QPointF(out.x, out.y)));
    const QPoint release = canvasOnScreen(app->workspace().canvas()->mapFromScene(QPointF(440, 360)));
    ASSERT_TRUE(dragTo(app->workspace().canvas()->viewport(), from, release));
    auto* search = waitFor<QLineEdit>(QStringLiteral("pickerSearch"));
    ASSERT_NE(search, nullptr);
    QTRY_VERIFY(search->hasFocus());
    input.type(QStringLiteral("extract"));
    QTRY_COMPARE(search->text(), QStringLiteral("extract"));
    input.key("Return");
    QTRY_COMPARE(app->flow().tasks().size(), 3u);
    const AnalyticsTask& added = app->flow().tasks().back();
    EXPECT_EQ(added.type, "Extract Data");
    EXPECT_TRUE(app->flow().hasConnector({open, added.id}));
    EXPECT_EQ(flow_geometry::tasksInRect(app->flow().tasks(), flow_geometry::tileRect(added.position)),
              (std::vector<std::string>{added.id}));
    // Its editor opened by itself; closed unchanged.
    if (auto* cancel = waitFor<QPushButton>(QStringLiteral("cancelButton"), 5000)) {
        ASSERT_TRUE(closeEditorWith(cancel->window(), "cancelButton"));
    }
    std::optional<double> lowestTile;
    for (QGraphicsItem* item : app->workspace().canvas()->scene()->items()) {
        if (item->type() == QGraphicsItem::UserType + 1)
            lowestTile = std::min(lowestTile.value_or(item->zValue()), item->zValue());
    }
    ASSERT_TRUE(lowestTile);
    for (QGraphicsItem* item : app->workspace().canvas()->scene()->items()) {
        if (item->type() == QGraphicsItem::UserType + 2) {
            EXPECT_LT(item->zValue(), *lowestTile) << "a connector over the tiles";
        }
    }
    shot("quick_add_01_beside_the_sort");
}

// A second Extract editor opens with the keyboard in its filter, as the first did; Escape in its
// suggestion list closes the list only, and the typed filter is saved.
TEST_F(X11Journey, EveryExtractEditorOpensInItsFilterAndEscapeOnlyClosesTheList) {
    const std::string open = flowWithLedger();
    QTRY_VERIFY(!app->flow().task(open)->outputFieldList.empty());
    const std::string first = app->flow().addTask(*TaskPalette::find("Extract Data"), Point{420, 60});
    const std::string second = app->flow().addTask(*TaskPalette::find("Extract Data"), Point{420, 300});
    ASSERT_TRUE(app->flow().connectTasks(open, first));
    ASSERT_TRUE(app->flow().connectTasks(open, second));
    for (const std::string& task : {first, second}) {
        SCOPED_TRACE(task);
        QWidget* editor = openEditor(task);
        ASSERT_NE(editor, nullptr);
        auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("formulaText"));
        ASSERT_NE(text, nullptr);
        QTRY_VERIFY(text->hasFocus());
        input.type(QStringLiteral("amou"));
        QTRY_COMPARE(text->toPlainText(), QStringLiteral("amou"));
        auto* panel = editor->window()->findChild<QWidget*>(QStringLiteral("suggestionPanel"));
        QTRY_VERIFY(panel && panel->isVisible());
        input.key("Escape");
        QTRY_VERIFY(!panel->isVisible());
        EXPECT_TRUE(editor->isVisible());
        input.type(QStringLiteral("nt > 100"));
        QTRY_COMPARE(text->toPlainText(), QStringLiteral("amount > 100"));
        shot(QStringLiteral("extract_focus_") + QString::fromStdString(task == first ? "first" : "second"));
        ASSERT_TRUE(closeEditorWith(editor, "saveButton"));
        EXPECT_EQ(app->flow().task(task)->filter, "amount > 100");
    }
}

// The ODBC wizard from the sidebar with the pointer and the keyboard, over a SQLite file: the
// driver, its data source and the test; the first table ticked, a second one ticked; every column
// of the second skipped from its drop-down; the import, where that table fails alone; and the
// wizard closed, after which the sidebar lists the table that came in and says so.
TEST_F(X11Journey, TheOdbcWizardWalkedWithThePointerImportsAndTheSidebarShowsIt) {
    using fernhollow::testing::OdbcRegistry;
    OdbcRegistry::shared();
    static fernhollow::testing::SqlitePeer source;  // the data source names it for the process
    static const bool registered = [] {
        source.run("CREATE TABLE bank_lines (id INTEGER, amount NUMERIC(10,2), memo TEXT);"
                   "INSERT INTO bank_lines VALUES (1, 10.25, 'Rent'), (2, -3.5, NULL), (3, 99.99, 'Zoë');"
                   "CREATE TABLE box_notes (x INTEGER); INSERT INTO box_notes VALUES (1);");
        OdbcRegistry::shared().addDataSource("Pointer Ledger", "Driver=FH SQLite3\nDatabase=" + source.path());
        return true;
    }();
    ASSERT_TRUE(registered);

    ASSERT_TRUE(click(app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Tables"))));
    ASSERT_TRUE(click(waitFor<QToolButton>(QStringLiteral("addTableChoice_odbc"))));
    auto* drivers = waitFor<QListWidget>(QStringLiteral("odbcDriverList"));
    ASSERT_NE(drivers, nullptr);
    QTRY_VERIFY(drivers->findItems(QStringLiteral("FH SQLite3"), Qt::MatchExactly).size() == 1);
    QWidget* wizard = drivers->window();
    const auto button = [wizard](const char* name) { return wizard->findChild<QPushButton*>(QLatin1String(name)); };
    QListWidgetItem* sqlite = drivers->findItems(QStringLiteral("FH SQLite3"), Qt::MatchExactly).front();
    ASSERT_TRUE(clickAt(drivers->viewport(), drivers->viewport()->mapToGlobal(drivers->visualItemRect(sqlite).center())));
    QTRY_COMPARE(wizard->findChild<QLabel*>(QStringLiteral("odbcDriverVersion"))->text(), QStringLiteral("Driver version: 03.00"));
    shot(QStringLiteral("odbc_01_driver"));
    ASSERT_TRUE(click(button("odbcNext")));

    auto* dsn = waitFor<QComboBox>(QStringLiteral("odbcDsnCombo"));
    ASSERT_NE(dsn, nullptr);
    EXPECT_EQ(dsn->currentText(), QStringLiteral("Pointer Ledger"));
    ASSERT_TRUE(click(button("odbcTest")));
    auto* chip = wizard->findChild<QLabel*>(QStringLiteral("odbcTestResult"));
    QTRY_VERIFY(chip->text().startsWith(QStringLiteral("\u2714 Connected")));
    shot(QStringLiteral("odbc_02_connection"));
    ASSERT_TRUE(click(button("odbcNext")));

    auto* tables = waitFor<QListWidget>(QStringLiteral("odbcTableList"));
    ASSERT_NE(tables, nullptr);
    const auto entry = [tables](const char* name) -> QListWidgetItem* {
        const auto items = tables->findItems(QString::fromLatin1(name) + QStringLiteral("\n"), Qt::MatchStartsWith);
        return items.size() == 1 ? items.front() : nullptr;
    };
    QTRY_VERIFY(entry("bank_lines") && entry("box_notes") && entry("bank_lines")->checkState() == Qt::Checked);
    EXPECT_TRUE(entry("bank_lines")->text().endsWith(QStringLiteral("Import as: bank_lines")));
    // A click on the list, then the keyboard: down to the second entry, and Space ticks it.
    ASSERT_TRUE(click(tables));
    QTRY_VERIFY(tables->hasFocus());
    input.key("Home");
    QTRY_VERIFY(tables->currentItem() == entry("bank_lines"));
    input.key("Down");
    QTRY_VERIFY(tables->currentItem() == entry("box_notes"));
    input.key("space");
    QTRY_COMPARE(entry("box_notes")->checkState(), Qt::Checked);
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcTablesCount"))->text(), QStringLiteral("2 table(s) selected"));
    shot(QStringLiteral("odbc_03_tables"));
    ASSERT_TRUE(click(button("odbcNext")));

    // The second card's one column skipped from its drop-down.
    QWidget* card = nullptr;
    QTRY_VERIFY((card = waitFor<QWidget>(QStringLiteral("odbcMappingCard_1"))) != nullptr);
    auto* grid = card->findChild<QTableWidget*>(QStringLiteral("odbcMappingGrid"));
    QTRY_VERIFY(grid && grid->isVisible() && grid->rowCount() == 1);
    auto* type = qobject_cast<QComboBox*>(grid->cellWidget(0, 3));
    ASSERT_NE(type, nullptr);
    ASSERT_TRUE(scrolledIntoView(type));
    ASSERT_NO_FATAL_FAILURE(openListAndChoose(type, type->findData(QStringLiteral("skipped")), QStringLiteral("odbc_04_type_list")));
    QTRY_COMPARE(card->findChild<QLabel*>(QStringLiteral("odbcMappedCount"))->text(),
                 QStringLiteral("0 of 1 columns mapped \u00b7 import as box_notes"));
    shot(QStringLiteral("odbc_04_mapping"));
    ASSERT_TRUE(click(button("odbcNext")));

    // The batch size's arrows, drawn at its right end, take the clicks there: up, then down.
    auto* batch = waitFor<QSpinBox>(QStringLiteral("odbcBatchSize"));
    ASSERT_NE(batch, nullptr);
    const int batchRows = batch->value();
    for (const auto& [row, expected] : {std::pair{0.25, batchRows + 1}, std::pair{0.75, batchRows}}) {
        ASSERT_TRUE(clickAt(batch, batch->mapToGlobal(QPoint(batch->width() - 9, int(batch->height() * row)))));
        QTRY_COMPARE(batch->value(), expected);
    }

    ASSERT_TRUE(click(waitFor<QPushButton>(QStringLiteral("odbcImport"))));
    QWidget* failed = nullptr;
    QTRY_VERIFY((failed = wizard->findChild<QWidget*>(QStringLiteral("odbcProgressBlock_1"))) != nullptr &&
                failed->findChild<QPushButton*>(QStringLiteral("odbcProgressRetry"))->isVisible() &&
                button("odbcClose")->isEnabled());
    EXPECT_EQ(failed->findChild<QLabel*>(QStringLiteral("odbcProgressError"))->text(),
              QStringLiteral("No columns to import for table \"box_notes\" (all set to Ignore)."));
    shot(QStringLiteral("odbc_05_import"));

    // Back to the mapping, the column brought back, and the import again: the table that came in
    // shows as done, not run again nor refused as already in the project, and the other comes in.
    ASSERT_TRUE(click(button("odbcBack")));
    QTRY_VERIFY((card = waitFor<QWidget>(QStringLiteral("odbcMappingCard_1"))) != nullptr);
    grid = card->findChild<QTableWidget*>(QStringLiteral("odbcMappingGrid"));
    QTRY_VERIFY(grid && grid->isVisible() && grid->rowCount() == 1);
    type = qobject_cast<QComboBox*>(grid->cellWidget(0, 3));
    ASSERT_NE(type, nullptr);
    shot(QStringLiteral("odbc_06_back_on_the_mapping"));
    // The wheel over the page could land on another drop-down: the drop-down is opened where it
    // shows, and its first row that is not Skip chosen.
    QTRY_VERIFY(!type->visibleRegion().isEmpty());
    ASSERT_TRUE(clickAt(type, type->mapToGlobal(type->visibleRegion().boundingRect().center())));
    QTRY_VERIFY(type->view()->isVisible() && QApplication::activePopupWidget() != nullptr);
    {
        const int skipped = type->findData(QStringLiteral("skipped"));
        QAbstractItemView* rows = type->view();
        const QModelIndex index = type->model()->index(skipped == 0 ? 1 : 0, type->modelColumn());
        ASSERT_TRUE(clickAt(rows->viewport(), rows->viewport()->mapToGlobal(rows->visualRect(index).center())));
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    }
    QTRY_VERIFY(card->findChild<QLabel*>(QStringLiteral("odbcMappedCount"))->text().startsWith(QStringLiteral("1 of 1")));
    ASSERT_TRUE(click(button("odbcNext")));
    ASSERT_TRUE(click(waitFor<QPushButton>(QStringLiteral("odbcImport"))));
    QTRY_VERIFY(button("odbcClose")->isEnabled() && tableExists("box_notes"));
    for (const char* block : {"odbcProgressBlock_0", "odbcProgressBlock_1"}) {
        SCOPED_TRACE(block);
        auto* shown = wizard->findChild<QWidget*>(QLatin1String(block));
        if (!shown) continue;  // the run's summary stands in its place
        auto* error = shown->findChild<QLabel*>(QStringLiteral("odbcProgressError"));
        EXPECT_TRUE(!error || !error->isVisible()) << error->text().toStdString();
    }
    shot(QStringLiteral("odbc_08_import_again"));
    ASSERT_TRUE(click(button("odbcClose")));
    QTRY_VERIFY(row(SidebarItemKind::table, "bank_lines") >= 0 && row(SidebarItemKind::table, "box_notes") >= 0);
    QTRY_VERIFY(MessageBar::current(&app->window()) != nullptr);
    EXPECT_EQ(MessageBar::current(&app->window())->text(),
              QStringLiteral("Tables imported: \"bank_lines\" (3 rows), \"box_notes\" (1 rows)"));
    shot(QStringLiteral("odbc_06_sidebar"));

    std::string imported;
    app->window().databaseWorker().post<std::string>(
        [](DuckDbManager& manager) {
            std::string text;
            for (const auto& r : manager.query("SELECT id, amount, coalesce(memo, 'NULL') FROM bank_lines ORDER BY id")) {
                text += dbValueText(r.value(0)) + "|" + dbValueText(r.value(1)) + "|" + dbValueText(r.value(2)) + "\n";
            }
            return text;
        },
        &app->window(), [&](std::string text) { imported = std::move(text); });
    QTRY_VERIFY(!imported.empty());
    EXPECT_EQ(imported, source.read("SELECT id, printf('%.2f', amount), memo FROM bank_lines ORDER BY id"));
}

// File > "Import from Alteryx project" with a converted flow open, run and not changed, reached as a
// person reaches it (the File menu clicked open, then its entry): no question about the open flow,
// the chooser and the name dialog follow, and no second flow of its name is made.
TEST_F(X11Journey, AnImportOverAConvertedFlowRunAndNotChangedReachesItsChooser) {
    const std::string workflow = (dir / "Vendor list.yxmd").string();
    std::ofstream(workflow, std::ios::binary)
        << sortAndWriteWorkflow(R"(<Field name="Vendor"/>)", "<r><c>Acme</c></r>", R"(field="Vendor" order="Ascending")",
                                "vendors.csv");
    auto* command = app->window().mainPage()->findChild<AlteryxImportCommand*>();
    ASSERT_NE(command, nullptr);
    QSignalSpy finished(command, &AlteryxImportCommand::importFinished);
    const auto importThroughTheMenu = [&](const std::function<void()>& whileOpen) -> QFileDialog* {
        if (!clickFileMenuEntry(ShellCommand::importAlteryx, whileOpen)) return nullptr;
        return waitFor<QFileDialog>(QStringLiteral("alteryxWorkflowChooser"), 15000);
    };
    const auto pick = [&](QFileDialog* chooser) { pickInChooser(chooser, workflow); };

    QFileDialog* chooser = importThroughTheMenu({});
    ASSERT_NE(chooser, nullptr) << "the menu entry opened no chooser";
    ASSERT_NO_FATAL_FAILURE(pick(chooser));
    auto* named = waitFor<AlteryxImportNameDialog>(QStringLiteral("alteryxImportNameDialog"));
    ASSERT_NE(named, nullptr);
    QTRY_VERIFY(named->field()->hasFocus());
    input.key("Return");
    QTRY_VERIFY(finished.count() == 1);
    QTRY_VERIFY(app->window().pageState().isSaved());
    // The import's message leaves its review panel whole.
    auto* reviewPanel = waitFor<QWidget>(QStringLiteral("alteryxImportReviewPanel"));
    ASSERT_NE(reviewPanel, nullptr);
    QTRY_VERIFY(freeOfTheBar(reviewPanel));
    shot(QStringLiteral("alteryx_01_imported"));

    // Opened again from the sidebar, as a stored converted flow is.
    QSignalSpy loaded(&app->page().files(), &FlowFileController::flowLoaded);
    ASSERT_TRUE(doubleClickAt(list(SidebarItemKind::flow)->viewport(), tileOnScreen(SidebarItemKind::flow, "Vendor list")));
    QTRY_VERIFY(loaded.count() >= 1);
    QTest::qWait(300);
    shot(QStringLiteral("alteryx_01b_opened"));
    EXPECT_TRUE(app->window().pageState().isSaved());

    QSignalSpy ran(&app->runs(), &FlowRunController::runFinished);
    QAbstractButton* run = nullptr;
    QTRY_VERIFY((run = app->window().findChild<QAbstractButton*>(QStringLiteral("pill_runFlow"))) != nullptr && run->isEnabled());
    ASSERT_TRUE(click(run));
    // The imported flow writes a file: its first run asks first.
    auto* review = waitFor<QDialog>(QStringLiteral("flowReviewDialog"));
    ASSERT_NE(review, nullptr);
    shot(QStringLiteral("alteryx_02a_review"));
    ASSERT_TRUE(click(review->findChild<QPushButton*>(QStringLiteral("allowButton"))));
    QTRY_VERIFY(ran.count() == 1);
    shot(QStringLiteral("alteryx_02_run"));

    // While the menu is open the run's state changes (as when a run's statuses come in): the menu
    // under the pointer stays as it is, and the click lands on the entry it was aimed at.
    chooser = importThroughTheMenu([&] {
        MainPageState& state = app->window().pageState();
        state.setHasIncompleteRunnableTasks(!state.hasIncompleteRunnableTasks());
        QTest::qWait(100);
    });
    shot(QStringLiteral("alteryx_03_second_import"));
    EXPECT_EQ(waitFor<QDialog>(QStringLiteral("flowNameDialog"), 500), nullptr) << "a name question for the open flow";
    EXPECT_EQ(waitFor<QDialog>(QStringLiteral("unsavedChangesDialog"), 500), nullptr) << "a save question, nothing edited";
    ASSERT_NE(chooser, nullptr) << "the second import opened no chooser";
    ASSERT_NO_FATAL_FAILURE(pick(chooser));
    QTRY_VERIFY((named = waitFor<AlteryxImportNameDialog>(QStringLiteral("alteryxImportNameDialog"))) != nullptr);
    std::vector<std::string> names;
    app->window().databaseWorker().post<std::vector<std::string>>(
        [](DuckDbManager& manager) {
            std::vector<std::string> flows;
            for (const auto& r : manager.query("SELECT name FROM qxj_meta.flows ORDER BY name")) flows.push_back(dbValueText(r.value(0)));
            return flows;
        },
        &app->window(), [&](std::vector<std::string> flows) { names = std::move(flows); });
    QTRY_VERIFY(!names.empty());
    EXPECT_EQ(names, std::vector<std::string>{"Vendor list"});
    named->reject();
    QTRY_VERIFY(finished.count() == 2);
}

// The application started without a project, on its start screen.
class X11FreshStart : public X11Journey {
protected:
    void SetUp() override {
        if (!fernhollow::testing::XvfbServer::running()) GTEST_SKIP() << "Xvfb could not start";
        ASSERT_TRUE(input.ok()) << "the X server offers no XTest";
        qApp->installEventFilter(&clicks);
        app = std::make_unique<ApplicationAssembly>(ApplicationAssembly::Inputs{db, std::nullopt, "/bin/false", crontab});
        app->window().setGeometry(0, 0, 1280, 820);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window(), kPatienceMs));
        app->window().activateWindow();
        QTRY_VERIFY(app->window().isActiveWindow());
        QTRY_VERIFY(app->window().startScreen()->isVisible());
    }
    // The start screen's New Project: the name typed, the folder given, Create clicked; then the
    // new project's page, the tour's offer skipped.
    void createProject(const QString& name) {
        ASSERT_TRUE(click(waitFor<QWidget>(QStringLiteral("tileNewProject"))));
        auto* edit = waitFor<QLineEdit>(QStringLiteral("projectNameEdit"));
        ASSERT_NE(edit, nullptr) << "New Project opened no dialog";
        auto* dialog = qobject_cast<ProjectCreationDialog*>(edit->window());
        ASSERT_NE(dialog, nullptr);
        if (!edit->hasFocus()) {
            ASSERT_TRUE(click(edit));
        }
        QTRY_VERIFY(edit->hasFocus());
        input.type(name);
        QTRY_COMPARE(edit->text(), name);
        dialog->setFolderChooser([folder = QString::fromStdString(dir.path().string())] { return folder; });
        ASSERT_TRUE(click(dialog->findChild<QPushButton*>(QStringLiteral("browseButton"))));
        ASSERT_TRUE(click(dialog->findChild<QPushButton*>(QStringLiteral("createButton"))));
        path = (dir / (name.toStdString() + ".qxj")).string();
        QTRY_VERIFY(app->window().pageState().projectDbPath() == path && app->window().mainPage()->isVisible());
        ASSERT_NO_FATAL_FAILURE(skipWelcome());
    }
};

// From a fresh start: a new project, File > "Import from Alteryx project" with a workflow, the
// imported flow run and left as it is, then the same command again, each clicked as a person
// clicks. The command opens its file chooser, never a name question for the open flow; once the
// flow was edited the one "Unsaved Changes" question comes, and Save stores it under its own
// name. At no step does the project hold two flows of one name.
TEST_F(X11FreshStart, ImportingOverAnImportedFlowOpensTheChooserAndKeepsOneFlowOfItsName) {
    ASSERT_NO_FATAL_FAILURE(createProject(QStringLiteral("Splines")));
    shot(QStringLiteral("fresh_01_new_project"));
    const std::string workflow = (dir / "CubicSpline.yxmd").string();
    std::ofstream(workflow, std::ios::binary)
        << sortAndWriteWorkflow(R"(<Field name="x"/><Field name="y"/>)",
                                "<r><c>0</c><c>1</c></r><r><c>1</c><c>3</c></r><r><c>2</c><c>2</c></r>",
                                R"(field="x" order="Descending")", "spline_points.csv");
    auto* command = app->window().mainPage()->findChild<AlteryxImportCommand*>();
    ASSERT_NE(command, nullptr);
    QSignalSpy finished(command, &AlteryxImportCommand::importFinished);
    // The command clicked in the File menu; its chooser, or null (and a failure naming the dialog
    // that came instead).
    const auto importFromTheMenu = [&](const char* step) -> QFileDialog* {
        if (!clickFileMenuEntry(ShellCommand::importAlteryx)) return nullptr;
        QFileDialog* chooser = nullptr;
        QDialog* other = nullptr;
        (void)fernhollow::testing::waitForEvent(
            [&] {
                chooser = waitFor<QFileDialog>(QStringLiteral("alteryxWorkflowChooser"), 0);
                for (const char* name : {"flowNameDialog", "unsavedChangesDialog", "flowNameTakenDialog"})
                    if (!other) other = waitFor<QDialog>(QLatin1String(name), 0);
                return chooser || other;
            },
            kPatienceMs);
        shot(QLatin1String(step));
        if (other) {
            ADD_FAILURE() << step << ": \"" << other->windowTitle().toStdString() << "\" came instead of the file chooser";
            other->reject();
        }
        return chooser;
    };
    const auto nameAndImport = [&] {
        auto* named = waitFor<AlteryxImportNameDialog>(QStringLiteral("alteryxImportNameDialog"));
        ASSERT_NE(named, nullptr) << "no name dialog after the pick";
        QTRY_VERIFY(named->field()->hasFocus());
        input.key("Return");
    };

    QFileDialog* chooser = importFromTheMenu("fresh_02_first_chooser");
    ASSERT_NE(chooser, nullptr);
    ASSERT_NO_FATAL_FAILURE(pickInChooser(chooser, workflow));
    ASSERT_NO_FATAL_FAILURE(nameAndImport());
    QTRY_VERIFY(finished.count() == 1);
    QTRY_VERIFY(app->window().pageState().isSaved() && app->window().pageState().currentFlowName() == "CubicSpline");
    ASSERT_NE(waitFor<QWidget>(QStringLiteral("alteryxImportReviewPanel")), nullptr);
    shot(QStringLiteral("fresh_03_imported"));

    QSignalSpy ran(&app->runs(), &FlowRunController::runFinished);
    ASSERT_TRUE(clickToolbarPill("runFlow"));
    auto* review = waitFor<QDialog>(QStringLiteral("flowReviewDialog"));
    ASSERT_NE(review, nullptr) << "the imported flow writes a file: its first run asks first";
    ASSERT_TRUE(click(review->findChild<QPushButton*>(QStringLiteral("allowButton"))));
    QTRY_VERIFY(ran.count() == 1);
    shot(QStringLiteral("fresh_04_run"));
    EXPECT_TRUE(app->window().pageState().isSaved());

    // Run and not changed: no question about the flow, the chooser, and the same name replaces the
    // flow in its own row.
    chooser = importFromTheMenu("fresh_05_second_chooser");
    ASSERT_NE(chooser, nullptr);
    ASSERT_NO_FATAL_FAILURE(pickInChooser(chooser, workflow));
    ASSERT_NO_FATAL_FAILURE(nameAndImport());
    auto* replace = waitFor<QPushButton>(QStringLiteral("alteryxReplaceExistingYes"));
    ASSERT_NE(replace, nullptr);
    shot(QStringLiteral("fresh_06_replace"));
    ASSERT_TRUE(click(replace));
    QTRY_VERIFY(finished.count() == 2);
    EXPECT_EQ(storedFlowNames(), std::vector<std::string>{"CubicSpline"});

    // Edited with the mouse: one question, Save keeps the flow under its own name, the chooser was
    // first, and Cancel in the name dialog leaves the project with its one flow.
    const std::string moved = app->flow().tasks().front().id;
    const AnalyticsTask before = *app->flow().task(moved);
    const QPoint from = tileOnCanvas(moved);
    ASSERT_TRUE(dragTo(app->workspace().canvas()->viewport(), from, from + QPoint(30, 160)));
    QTRY_VERIFY(!app->window().pageState().isSaved());
    const Point placed = app->flow().task(moved)->position;
    EXPECT_NE(placed.y, before.position.y);
    chooser = importFromTheMenu("fresh_07_edited_chooser");
    ASSERT_NE(chooser, nullptr);
    ASSERT_NO_FATAL_FAILURE(pickInChooser(chooser, workflow));
    auto* unsaved = waitFor<QDialog>(QStringLiteral("unsavedChangesDialog"));
    ASSERT_NE(unsaved, nullptr) << "the edited flow was not asked about";
    shot(QStringLiteral("fresh_08_unsaved_question"));
    ASSERT_TRUE(click(unsaved->findChild<QPushButton*>(QStringLiteral("saveButton"))));
    auto* named = waitFor<AlteryxImportNameDialog>(QStringLiteral("alteryxImportNameDialog"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(waitFor<QDialog>(QStringLiteral("flowNameDialog"), 0), nullptr);
    ASSERT_TRUE(click(named->findChild<QPushButton*>(QStringLiteral("cancelButton"))));
    QTRY_VERIFY(finished.count() == 3);
    EXPECT_TRUE(app->window().pageState().isSaved());
    EXPECT_EQ(storedFlowNames(), std::vector<std::string>{"CubicSpline"});
    const DbRows stored = read("SELECT flow_json FROM qxj_meta.flows");
    ASSERT_EQ(stored.size(), 1u);
    bool found = false;
    const std::string storedText = dbValueText(stored.front().value(0));
    const nlohmann::json document = nlohmann::json::parse(storedText);
    for (const auto& task : document["tasks"]) {
        if (task.value("id", std::string()) != moved) continue;
        found = true;
        EXPECT_DOUBLE_EQ(task["position"]["y"].get<double>(), placed.y) << "the save did not store the moved task";
    }
    EXPECT_TRUE(found) << moved << " is not in the stored flow " << storedText;
    shot(QStringLiteral("fresh_09_saved"));
}

// Ctrl+S, which the File menu shows beside Save Flow and beside Save Script, saves what is on view
// when the keyboard is on the canvas or in the script's text.
TEST_F(X11Journey, CtrlSSavesTheFlowOnTheCanvasAndTheScriptInItsEditor) {
    struct Case {
        const char* name;
        bool script;
    };
    for (const Case& c : {Case{"canvas", false}, Case{"script", true}}) {
        SCOPED_TRACE(c.name);
        if (c.script) {
            ASSERT_TRUE(doubleClickAt(list(SidebarItemKind::script)->viewport(), tileOnScreen(SidebarItemKind::script, "Big amounts")));
            auto* text = waitFor<QPlainTextEdit>(QStringLiteral("sqlText"));
            ASSERT_NE(text, nullptr);
            QTRY_VERIFY(text->toPlainText().startsWith(QStringLiteral("CREATE OR REPLACE TABLE Big")));
            ASSERT_TRUE(click(text));
            QTRY_VERIFY(text->hasFocus());
            input.key("End");
            input.type(QStringLiteral(" -- kept"));
            QTRY_VERIFY(text->toPlainText().endsWith(QStringLiteral(" -- kept")));
            input.keyWithControl("s");
            QTRY_VERIFY(!read("SELECT 1 FROM qxj_meta.sql_scripts WHERE script_id = '100' AND body LIKE '%-- kept'").empty());
            // The saved message leaves the editor's buttons and the setup guide free to click, at
            // the window's usual size and at its smallest (shown there for as long as it is looked at).
            const MessageBar* bar = MessageBar::current(&app->window());
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(bar->text().contains(QStringLiteral("saved successfully"))) << bar->text().toStdString();
            const QString saved = bar->text();
            for (const QSize size : {QSize(1280, 800), QSize(1024, 640)}) {
                SCOPED_TRACE(size.width());
                app->window().resize(size);
                QTRY_COMPARE(app->window().size(), size.expandedTo(app->window().minimumSize()));
                QTest::qWait(100);  // the page has laid itself out anew
                MessageBar::show(&app->window(), saved, MessageBar::Kind::success, kPatienceMs);
                ASSERT_TRUE(bar->isVisible());
                QStringList clear{QStringLiteral("scriptSaveButton"), QStringLiteral("scriptSaveAsButton"),
                                  QStringLiteral("scriptSaveRunButton"), QStringLiteral("projectSidebar")};
                if (auto* guide = waitFor<QWidget>(QStringLiteral("setupGuide"), 0)) {
                    clear << QStringLiteral("setupGuide");
                    // Nor does the guide lie over the script's text.
                    EXPECT_FALSE(QRect(guide->mapToGlobal(QPoint(0, 0)), guide->size())
                                     .intersects(QRect(text->mapToGlobal(QPoint(0, 0)), text->size())));
                }
                for (const QString& name : clear) EXPECT_TRUE(freeOfTheBar(waitFor<QWidget>(name))) << name.toStdString();
                shot(QStringLiteral("ctrl_s_script_%1").arg(size.width()));
            }
            MessageBar::current(&app->window())->hide();
            app->window().resize(1280, 820);
        } else {
            const std::string open = flowWithLedger();
            QTRY_VERIFY(!app->flow().task(open)->outputFieldList.empty());
            QTRY_VERIFY(!app->window().pageState().isSaved());
            // The keyboard on the canvas: a click on its empty part.
            ASSERT_TRUE(clickAt(app->workspace().canvas()->viewport(), canvasOnScreen(QPoint(700, 500))));
            QTRY_VERIFY(app->workspace().canvas()->hasFocus());
            input.keyWithControl("s");
            QTRY_VERIFY(app->window().pageState().isSaved());
            const DbRows stored = read("SELECT flow_json FROM qxj_meta.flows WHERE name = 'Review'");
            ASSERT_EQ(stored.size(), 1u);
            EXPECT_NE(dbValueText(stored.front().value(0)).find("Ledger"), std::string::npos);
        }
        shot(QStringLiteral("ctrl_s_") + QLatin1String(c.name));
    }
}

// With nine tables, four flows and two scripts the sidebar scrolls down to its Command Log, at the
// window's full size and at its smallest. A single click on it does nothing, as on every tile; a
// double click opens the log.
TEST_F(X11Journey, TheCommandLogTileShowsInAFullSidebarAndADoubleClickOpensTheLog) {
    app.reset();
    db.closeProject();
    db.openProject(path);
    db.execute("CREATE TABLE Zeta AS SELECT 1 AS n");
    for (const char* name : {"North", "South", "East", "West"})
        db.execute(std::string("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f_") + name + "', '" + name +
                   "', '{\"tasks\":[],\"connectors\":[]}')");
    db.closeProject();
    ASSERT_NO_FATAL_FAILURE(startApp());
    QTRY_VERIFY(row(SidebarItemKind::flow, "West") >= 0 && row(SidebarItemKind::table, "Zeta") >= 0);
    for (const QSize size : {QSize(1280, 800), QSize(1024, 640)}) {
        SCOPED_TRACE(size.width());
        ASSERT_NO_FATAL_FAILURE(showLogTileAt(size));
        auto* logs = list(SidebarItemKind::log);
        const QPoint at = tileOnScreen(SidebarItemKind::log, "Command Log");
        const QRect window(app->window().mapToGlobal(QPoint(0, 0)), app->window().size());
        EXPECT_TRUE(window.contains(at)) << at.x() << "," << at.y();
        shot(QStringLiteral("command_log_01_sidebar_%1").arg(size.width()));
        ASSERT_TRUE(clickAt(logs->viewport(), at));
        QCoreApplication::processEvents();
        EXPECT_EQ(app->window().pageState().viewMode(), UiViewMode::Blank);
        // Past the double-click interval, so the double click below is not paired with this click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        EXPECT_EQ(app->window().pageState().viewMode(), UiViewMode::Blank);
        ASSERT_TRUE(doubleClickAt(logs->viewport(), at));
        QTRY_COMPARE(app->window().pageState().viewMode(), UiViewMode::ViewLog);
        shot(QStringLiteral("command_log_02_open_%1").arg(size.width()));
    }
}

// Multi-line commands in the log read by their own lines, at the window's full size and at its
// smallest: each shown line starts where one of the command's lines starts and is whole or cut at
// its end with an ellipsis, a command with more lines than the cell holds says so, the row holds
// its three lines, and the pointer on a cell that shows less than the whole gets the whole command.
TEST_F(X11Journey, TheCommandLogShowsMultiLineCommandsByWholeLines) {
    struct Case {
        const char* what;
        std::string command;
        bool partial;  // the cell shows less than the whole command
    };
    const std::string wide = "       concat(vendor_name, ' / ', quarter, ' / ', printf('%.2f', amount), ' / ', id, "
                             "', row num') AS label";
    const Case cases[] = {
        {"one short line", "SELECT 42 AS answer", false},
        {"a wide second line", "SELECT vendor_name,\n" + wide + "\nFROM Ledger", true},
        {"five lines", "CREATE TABLE Big AS\nSELECT id,\n       amount\nFROM Ledger\nWHERE amount > 30", true},
        {"three short lines", "SELECT id\nFROM Ledger\nWHERE id < 3", false},
    };
    app.reset();
    db.closeProject();
    db.openProject(path);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string id = std::to_string(i + 1);
        db.execute("INSERT INTO qxj_meta.command_log (log_id, ts_utc, command_text, source, status, duration_ms) VALUES (" +
                   id + ", TIMESTAMP '2026-03-01 09:00:00' + INTERVAL (" + id + ") MINUTE, " +
                   duckDbSqlStringLiteral(cases[i].command) + ", 'manual_entry', 'success', 12)");
    }
    db.closeProject();
    ASSERT_NO_FATAL_FAILURE(startApp());
    for (const QSize size : {QSize(1280, 800), QSize(1024, 640)}) {
        SCOPED_TRACE(size.width());
        ASSERT_NO_FATAL_FAILURE(showLogTileAt(size));
        auto* logs = list(SidebarItemKind::log);
        ASSERT_TRUE(doubleClickAt(logs->viewport(), tileOnScreen(SidebarItemKind::log, "Command Log")));
        CommandLogPanel* panel = nullptr;
        QTRY_VERIFY((panel = waitFor<CommandLogPanel>(QString())) != nullptr &&
                    panel->model()->rowCount() == static_cast<int>(std::size(cases)));
        QTableView* table = panel->table();
        const int column = CommandLogTableModel::command;
        const int cellWidth = table->columnWidth(column);
        shot(QStringLiteral("command_log_lines_%1").arg(size.width()));
        // The column's title and the hint above the table read whole.
        EXPECT_LE(table->horizontalHeader()->sectionSizeHint(column), cellWidth);
        auto* hint = waitFor<QLabel>(QStringLiteral("commandLogHint"));
        ASSERT_NE(hint, nullptr);
        EXPECT_LE(hint->fontMetrics().boundingRect(QRect(0, 0, hint->contentsRect().width(), 1000), Qt::TextWordWrap, hint->text()).height(),
                  hint->contentsRect().height());
        for (int r = 0; r < static_cast<int>(std::size(cases)); ++r) {
            const Case& c = cases[r];
            SCOPED_TRACE(c.what);
            const QModelIndex index = panel->model()->index(r, column);
            ASSERT_EQ(panel->commandText(r).toStdString(), c.command);
            const QFontMetrics metrics(index.data(Qt::FontRole).value<QFont>());
            if (c.command.find(wide) != std::string::npos) {
                ASSERT_GT(metrics.horizontalAdvance(QString::fromStdString(wide)), cellWidth);
            }
            const QStringList own = QString::fromStdString(c.command).split(QLatin1Char('\n'));
            const CommandCellLines shown = panel->commandCell()->shownLines(index, cellWidth);
            ASSERT_EQ(shown.lines.size(), std::min<qsizetype>(own.size(), 3));
            EXPECT_EQ(shown.cut, c.partial);
            for (int i = 0; i < shown.lines.size(); ++i) {
                QString line = shown.lines[i];
                EXPECT_LE(metrics.horizontalAdvance(line), cellWidth) << line.toStdString();
                const bool moreFollow = own.size() > 3 && i == 2;
                if (line == own[i]) {
                    EXPECT_FALSE(moreFollow) << "a third line with more after it says so";
                    continue;
                }
                // Cut only at its end, with the ellipsis: what is left is the start of its own line.
                ASSERT_TRUE(line.endsWith(QChar(0x2026))) << line.toStdString();
                line.chop(1);
                if (line.endsWith(QLatin1Char(' ')) && moreFollow) line.chop(1);
                EXPECT_TRUE(own[i].startsWith(line)) << line.toStdString() << " | " << own[i].toStdString();
            }
            // Three lines fit the row, so none is cut through its height.
            EXPECT_GE(table->rowHeight(r), 3 * metrics.lineSpacing());
            // The pointer on the cell: the whole command over it exactly when the cell shows less.
            const QRect cell = table->visualRect(index);
            ASSERT_TRUE(table->viewport()->rect().contains(cell.center()));
            // Straight there: once a panel has shown under the pointer, Qt's own note of what lies
            // under it can lag, while the moves still reach the table.
            const QPoint onCell = table->viewport()->mapToGlobal(cell.center());
            ASSERT_EQ(QApplication::widgetAt(onCell), table->viewport());
            input.moveTo(onCell);
            CommandLogHoverOverlay* hover = panel->hoverOverlay();
            if (c.partial) {
                QTRY_VERIFY(hover->isShown());
                EXPECT_EQ(hover->textView()->toPlainText().toStdString(), c.command);
                shot(QStringLiteral("command_log_lines_%1_hover_%2").arg(size.width()).arg(r));
            } else {
                QTest::qWait(CommandLogHoverOverlay::kHideDelayMs * 3);
                EXPECT_FALSE(hover->isShown());
            }
            // Off to the time in one jump, as a quick hand goes, never crossing the panel it left:
            // the panel goes all the same, and the next cell starts with none.
            const QPoint away = table->viewport()->mapToGlobal(
                table->visualRect(panel->model()->index(r, CommandLogTableModel::time)).center());
            input.moveTo(away);
            QTRY_VERIFY(!hover->isShown());
        }
    }
}

// A bar chart shows its amounts only once "Show values" is ticked (off by default): ticked with a
// click, each bar's amount is drawn beside it in the preview, and the PNG saved from the editor is
// the picture with the amounts, not the one without them.
TEST_F(X11Journey, ABarChartDrawsItsAmountsOnceShowValuesIsTicked) {
    CreateVisualizationDialog* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(openBarChartOfTheLedger(editor, QStringLiteral("bar_values_00_source")));
    for (const auto& [dropdown, field] : {std::pair{"categoryDropdown", "vendor_name"}, std::pair{"valueDropdown", "amount"}}) {
        QComboBox* combo = nullptr;
        QTRY_VERIFY((combo = waitFor<QComboBox>(QLatin1String(dropdown))) != nullptr && combo->findData(QLatin1String(field)) >= 0);
        if (combo->currentData().toString() != QLatin1String(field)) {
            ASSERT_NO_FATAL_FAILURE(openListAndChoose(combo, combo->findData(QLatin1String(field)),
                                                      QStringLiteral("bar_values_01_") + QLatin1String(dropdown)));
        }
    }
    const auto bars = [] {
        BarListView* shown = waitFor<BarListView>(QStringLiteral("barList"), 0);
        return shown && shown->content()->width() > 0 && shown->rowLayout(0).bar.width() > 0 ? shown : nullptr;
    };
    QTRY_VERIFY(bars() != nullptr);
    // Off by default: no amounts.
    auto* showValues = waitFor<QCheckBox>(QStringLiteral("showValue"));
    ASSERT_NE(showValues, nullptr);
    EXPECT_FALSE(showValues->isChecked());
    EXPECT_TRUE(bars()->rowLayout(0).valueText.isEmpty());
    // On its box, as a person clicks it (the widget reaches further right than its box and words).
    ASSERT_TRUE(scrolledIntoView(showValues));
    QStyleOptionButton box;
    box.initFrom(showValues);
    const QRect indicator = showValues->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box, showValues);
    ASSERT_TRUE(clickAt(showValues, showValues->mapToGlobal(indicator.center())));
    QTRY_VERIFY(bars() && !bars()->rowLayout(0).valueText.isEmpty() && editor->state().configForPng().showValue);
    shot(QStringLiteral("bar_values_02_ticked"));
    // Each amount, as the ledger's rows add up (vendor Vk: ids k, k+4, ..., k+36 at 10.5 each), is
    // ink beside its bar, where its box lies. Read from the list's own drawing: the setup guide's
    // card may lie over the window's corner.
    BarListView* list = bars();
    const QImage drawn = list->content()->grab().toImage();
    const double scale = drawn.devicePixelRatio();
    const int count = static_cast<int>(editor->state().previewRows().size());
    ASSERT_EQ(count, 4);  // V0 .. V3
    const QColor ink = Theme::instance().color(ColorRole::onSurface);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const BarListView::RowLayout row = list->rowLayout(i);
        const ChartResultRow& shown = editor->state().previewRows()[static_cast<size_t>(i)];
        ASSERT_EQ(shown.category.size(), 2u);
        const int vendor = shown.category[1] - '0';
        EXPECT_DOUBLE_EQ(QString(row.valueText).remove(QLatin1Char(',')).toDouble(), 10.5 * (10 * vendor + 180))
            << row.valueText.toStdString();
        EXPECT_GE(row.value.left(), row.track.right());
        const QRect box = row.value.toAlignedRect().intersected(list->content()->rect());
        int dark = 0;
        for (int y = static_cast<int>(box.top() * scale); y < static_cast<int>(box.bottom() * scale); ++y)
            for (int x = static_cast<int>(box.left() * scale); x < static_cast<int>(box.right() * scale); ++x)
                if (std::abs(qGray(drawn.pixel(x, y)) - qGray(ink.rgb())) < 60) ++dark;
        EXPECT_GT(dark, 10) << row.valueText.toStdString();
    }

    // Saved as PNG through the editor's button and the file dialog.
    const std::string file = (dir / "vendor amounts.png").string();
    // The message that the project was loaded lies over the editor's buttons until it goes.
    QTRY_VERIFY(MessageBar::current(&app->window()) == nullptr || !MessageBar::current(&app->window())->isVisible());
    ASSERT_TRUE(click(editor->findChild<QPushButton*>(QStringLiteral("visualizationSavePng"))));
    auto* chooser = waitFor<QFileDialog>(QStringLiteral("saveVisualizationPngDialog"));
    ASSERT_NE(chooser, nullptr);
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    QTRY_VERIFY(name->hasFocus());
    input.keyWithControl("a");
    input.type(QString::fromStdString(file));
    QTRY_COMPARE(name->text(), QString::fromStdString(file));
    input.key("Return");
    QTRY_VERIFY(std::filesystem::exists(file) && !QImage(QString::fromStdString(file)).isNull());
    const QImage saved(QString::fromStdString(file));
    saved.save(QStringLiteral(FERNHOLLOW_BINARY_DIR "/screens/x11/bar_values_03_saved_png.png"));
    // The same chart drawn with and without its amounts: the saved one is the first. The footer's
    // time of creation differs, so the pictures are compared above it.
    VisualizationPngJob job{editor->state().configForPng()};
    job.rows = editor->state().previewRows();
    job.includeFooter = true;
    job.sourceTable = "Ledger";
    const QImage withValues = VisualizationPngExporter::renderImage(job, QDateTime::currentDateTime());
    job.config.showValue = false;
    const QImage withoutValues = VisualizationPngExporter::renderImage(job, QDateTime::currentDateTime());
    ASSERT_EQ(saved.size(), withValues.size());
    const QRect chart(0, 0, saved.width(), saved.height() * VisualizationPngExporter::kHeight / VisualizationPngExporter::kHeightWithFooter);
    EXPECT_LT(meanDifference(saved.copy(chart), withValues.copy(chart)), 0.05);
    EXPECT_GT(meanDifference(saved.copy(chart), withoutValues.copy(chart)), 0.2);
}

// The scheduler opened from the Tools menu at the window's full size and at its smallest: its
// page stays within the window, and its table (wider than the page) is scrolled sideways by its
// bar to the Result column, every cell's whole text in its tooltip.
TEST_F(X11Journey, TheSchedulerPageStaysInTheWindowAndScrollsSidewaysToItsResults) {
    {
        QxjSchedulerService service(*crontab);
        const std::pair<const char*, std::optional<int>> tasks[] = {{"Nightly vendor ledger reconciliation", std::nullopt},
                                                                    {"Half-hourly payments watch", 30}};
        for (const auto& [name, every] : tasks) {
            service.createOrUpdateTask({.taskName = name,
                                        .executable = "/opt/fernhollow/bin/fernhollow",
                                        .projectPath = path,
                                        .itemType = QxjScheduleItemType::script,
                                        .itemName = "Big amounts",
                                        .startDate = {2030, 3, 2},
                                        .daysOfWeek = {},
                                        .dayOfMonth = std::nullopt,
                                        .repeatEveryMinutes = every,
                                        .repeatEveryHours = std::nullopt,
                                        .repetitionDurationHours = every ? std::optional<int>(4) : std::nullopt});
        }
    }
    for (const QSize size : {QSize(1280, 800), QSize(1024, 640)}) {
        SCOPED_TRACE(size.width());
        app->window().resize(size);
        QTRY_COMPARE(app->window().size(), size.expandedTo(app->window().minimumSize()));
        auto* bar = app->window().findChild<QMenuBar*>(QStringLiteral("menuBar"));
        ASSERT_NE(bar, nullptr);
        QPointer<QMenu> tools;
        for (auto* menu : bar->findChildren<QMenu*>(QStringLiteral("menu_tools")))
            if (bar->actions().contains(menu->menuAction())) tools = menu;
        ASSERT_FALSE(tools.isNull());
        ASSERT_TRUE(clickAt(bar, bar->mapToGlobal(bar->actionGeometry(tools->menuAction()).center())));
        QTRY_VERIFY(tools && tools->isVisible());
        QAction* entry = app->window().actions().action(ShellCommand::scheduler);
        ASSERT_TRUE(tools->actions().contains(entry));
        ASSERT_TRUE(clickAt(tools, tools->mapToGlobal(tools->actionGeometry(entry).center())));
        const QPointer<SchedulerPage> page = waitFor<SchedulerPage>(QStringLiteral("schedulerPage"));
        ASSERT_FALSE(page.isNull());
        QTableView* table = page->table();
        QTRY_VERIFY(table->isVisible() && table->model()->rowCount() == 2);
        const QRect window(app->window().mapToGlobal(QPoint(0, 0)), app->window().size());
        EXPECT_TRUE(window.contains(QRect(page->mapToGlobal(QPoint(0, 0)), page->size())));
        // The table is wider than its page and scrolls sideways to the Result column; every cell
        // carries its whole text as a tooltip, and the run times read whole on their two lines.
        int width = 0;
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            width += table->columnWidth(column);
            for (int r = 0; r < table->model()->rowCount(); ++r) {
                const QModelIndex index = table->model()->index(r, column);
                EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), index.data(Qt::DisplayRole).toString()) << r << "," << column;
            }
        }
        EXPECT_GE(width, 1260);
        QScrollBar* sideways = table->horizontalScrollBar();
        QTRY_VERIFY(sideways->maximum() > 0 && sideways->isVisible());
        const QRect barOnScreen(sideways->mapToGlobal(QPoint(0, 0)), sideways->size());
        EXPECT_TRUE(window.contains(barOnScreen));
        // A drag of the bar's handle to its right end, as a person scrolls.
        QStyleOptionSlider handle;
        handle.initFrom(sideways);
        handle.orientation = Qt::Horizontal;
        handle.minimum = sideways->minimum();
        handle.maximum = sideways->maximum();
        handle.sliderPosition = handle.sliderValue = sideways->value();
        handle.pageStep = sideways->pageStep();
        const QRect knob = sideways->style()->subControlRect(QStyle::CC_ScrollBar, &handle, QStyle::SC_ScrollBarSlider, sideways);
        QTest::mousePress(sideways, Qt::LeftButton, {}, knob.center());
        QTest::mouseMove(sideways, QPoint(sideways->width() - 2, knob.center().y()));
        QTest::mouseRelease(sideways, Qt::LeftButton, {}, QPoint(sideways->width() - 2, knob.center().y()));
        QTRY_COMPARE(sideways->value(), sideways->maximum());
        const int result = 8;
        const QRect resultColumn(table->columnViewportPosition(result), 0, table->columnWidth(result), 1);
        EXPECT_GE(resultColumn.left(), 0);
        EXPECT_LE(resultColumn.right(), table->viewport()->width());
        struct ShownCell : TwoLineCellDelegate {
            using TwoLineCellDelegate::TwoLineCellDelegate;
            QString shown(const QModelIndex& index, const QRect& rect, const QWidget* view) const {
                QStyleOptionViewItem option;
                option.rect = rect;
                option.widget = view;
                option.font = view->font();
                initStyleOption(&option, index);
                return option.text.replace(QChar::LineSeparator, QLatin1Char(' '));
            }
        };
        const ShownCell cells;
        for (const int column : {6, 7}) {
            for (int r = 0; r < table->model()->rowCount(); ++r) {
                const QModelIndex index = table->model()->index(r, column);
                const QRect rect(0, 0, table->columnWidth(column), table->rowHeight(r));
                EXPECT_EQ(cells.shown(index, rect, table), index.data().toString()) << r << "," << column;
            }
        }
        shot(QStringLiteral("scheduler_table_%1").arg(size.width()));
        auto* close = page->findChild<QPushButton*>(QStringLiteral("closeButton"));
        ASSERT_NE(close, nullptr);
        ASSERT_TRUE(click(close));
        QTRY_VERIFY(!page || !page->isVisible());
    }
}

// Ctrl+Q asks the same question, Save & Exit among its answers, whether or not something is unsaved:
// on a flow just opened and once a task is added to it. Escape leaves the question and the window
// stays.
TEST_F(X11Journey, ExitAsksTheSameQuestionWhetherOrNotSomethingIsUnsaved) {
    app.reset();
    db.closeProject();
    db.openProject(path);
    db.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f_kept', 'Kept', '{\"tasks\":[],\"connectors\":[]}')");
    db.closeProject();
    ASSERT_NO_FATAL_FAILURE(startApp());
    QSignalSpy loaded(&app->page().files(), &FlowFileController::flowLoaded);
    ASSERT_TRUE(doubleClickAt(list(SidebarItemKind::flow)->viewport(), tileOnScreen(SidebarItemKind::flow, "Kept")));
    QTRY_VERIFY(loaded.count() >= 1);
    struct Case {
        const char* name;
        bool edit;
    };
    for (const Case& c : {Case{"opened", false}, Case{"edited", true}}) {
        SCOPED_TRACE(c.name);
        if (c.edit) (void)app->flow().addTableTask("Ledger", Point{120, 160});
        QTRY_COMPARE(app->window().pageState().isSaved(), !c.edit);
        ASSERT_TRUE(clickAt(app->workspace().canvas()->viewport(), canvasOnScreen(QPoint(700, 500))));
        input.keyWithControl("q");
        auto* exit = waitFor<QPushButton>(QStringLiteral("exitButton"));
        ASSERT_NE(exit, nullptr);
        QWidget* question = exit->window();
        auto* save = question->findChild<QPushButton*>(QStringLiteral("saveExitButton"));
        ASSERT_NE(save, nullptr);
        EXPECT_TRUE(save->isVisible());
        EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
                  QStringLiteral("Do you want to save your changes before exiting?"));
        shot(QStringLiteral("exit_question_") + QLatin1String(c.name));
        input.key("Escape");
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        EXPECT_TRUE(app->window().isVisible());
    }
}

// Each file wizard from the sidebar's Add Table, over the window at its smallest, opens within the
// window and leaves by its Close.
TEST_F(X11Journey, EachFileWizardOpensWithinASmallWindowAndItsCloseLeaves) {
    app->window().resize(1024, 640);
    QTRY_COMPARE(app->window().size(), QSize(1024, 640).expandedTo(app->window().minimumSize()));
    for (const char* key : {"csv", "excel", "parquet", "json"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(click(app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Tables"))));
        ASSERT_TRUE(click(waitFor<QToolButton>(QStringLiteral("addTableChoice_") + QLatin1String(key))));
        auto* close = waitFor<QPushButton>(QLatin1String(key) + QStringLiteral("Close"));
        ASSERT_NE(close, nullptr);
        QWidget* wizard = close->window();
        const QRect main(app->window().mapToGlobal(QPoint(0, 0)), app->window().size());
        QTRY_VERIFY(main.contains(QRect(wizard->mapToGlobal(QPoint(0, 0)), wizard->size())));
        shot(QStringLiteral("wizard_small_window_") + QLatin1String(key));
        const QPointer<QWidget> open(wizard);
        ASSERT_TRUE(click(close));
        QTRY_VERIFY(!open || !open->isVisible());
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }
}

// An Extract editor opened with a double click on its tile, as with a single click, takes the
// typing in its filter.
TEST_F(X11Journey, AnExtractEditorOpenedByADoubleClickTakesTyping) {
    // At 1280x800 the editor opens under the pointer, and the double click's second click lands
    // on the editor's empty part.
    app->window().resize(1280, 800);
    QTRY_COMPARE(app->window().size(), QSize(1280, 800));
    const std::string open = flowWithLedger();
    QTRY_VERIFY(!app->flow().task(open)->outputFieldList.empty());
    const std::string extract = app->flow().addTask(*TaskPalette::find("Extract Data"), Point{420, 160});
    ASSERT_TRUE(app->flow().connectTasks(open, extract));
    ASSERT_TRUE(doubleClickAt(app->workspace().canvas()->viewport(), tileOnCanvas(extract)));
    auto* text = waitFor<QPlainTextEdit>(QStringLiteral("formulaText"));
    ASSERT_NE(text, nullptr);
    QTRY_VERIFY(text->hasFocus());
    input.type(QStringLiteral("id > 3"));
    QTRY_COMPARE(text->toPlainText(), QStringLiteral("id > 3"));
    shot(QStringLiteral("extract_double_click_typed"));
    ASSERT_TRUE(closeEditorWith(text->window(), "saveButton"));
    EXPECT_EQ(app->flow().task(extract)->filter, "id > 3");
    // Only one editor was opened by the two clicks.
    EXPECT_EQ(waitFor<QPlainTextEdit>(QStringLiteral("formulaText"), 500), nullptr);
}

// Picking a table in the Open Table editor, of a task that had one and of a new one, keeps the
// editor's size and its Save where it was: the next click on Save saves, and does not land in the
// field list that came in meanwhile.
TEST_F(X11Journey, TheOpenTableEditorKeepsItsSaveInPlaceWhenATableIsPicked) {
    struct Case {
        const char* name;
        bool fresh;
        const char* picked;
    };
    createFlow(QStringLiteral("Review"));
    for (const Case& c : {Case{"new", true, "Ledger"}, Case{"ledger", false, "Measures"}}) {
        SCOPED_TRACE(c.name);
        const std::string open = c.fresh ? app->flow().addTask(*TaskPalette::find("Open Table"), Point{120, 360})
                                         : app->flow().addTableTask("Ledger", Point{120, 160});
        if (!c.fresh) QTRY_VERIFY(!app->flow().task(open)->outputFieldList.empty());
        // A new task's editor may open by itself.
        QPointer<QWidget> editor;
        if (auto* save = waitFor<QPushButton>(QStringLiteral("saveButton"), c.fresh ? 3000 : 0)) editor = save->window();
        else editor = openEditor(open);
        ASSERT_NE(editor, nullptr);
        auto* tables = editor->findChild<QComboBox*>(QStringLiteral("tableChoice"));
        auto* save = editor->findChild<QPushButton*>(QStringLiteral("saveButton"));
        ASSERT_TRUE(tables && save);
        QTRY_VERIFY(tables->count() >= 7);
        QTest::qWait(300);  // the editor has drawn what it shows at first
        const QRect before(save->mapToGlobal(QPoint(0, 0)), save->size());
        const QSize size = editor->size();
        shot(QStringLiteral("open_table_01_") + QLatin1String(c.name));
        ASSERT_NO_FATAL_FAILURE(openListAndChoose(tables, tables->findText(QLatin1String(c.picked)),
                                                  QStringLiteral("open_table_02_list_") + QLatin1String(c.name)));
        QTRY_COMPARE(tables->currentText(), QLatin1String(c.picked));
        QTest::qWait(300);  // the fields of the table are shown
        shot(QStringLiteral("open_table_03_picked_") + QLatin1String(c.name));
        EXPECT_EQ(editor->size(), size);
        EXPECT_EQ(QRect(save->mapToGlobal(QPoint(0, 0)), save->size()), before);
        ASSERT_TRUE(clickAt(save, before.center()));
        QTRY_VERIFY(!editor || !editor->isVisible());
        EXPECT_EQ(app->flow().task(open)->inputData, c.picked);
    }
}

// A flow whose task fails says which task, in the database's own words, and what to do: one
// dialog, with no statement of the generated script and no wrappers of the run's layers.
TEST_F(X11Journey, AFailedFlowSaysWhichTaskFailedInTheDatabasesWords) {
    const std::string open = flowWithLedger();
    QTRY_VERIFY(!app->flow().task(open)->outputFieldList.empty());
    const std::string extract = app->flow().addTask(*TaskPalette::find("Extract Data"), Point{420, 160});
    ASSERT_TRUE(app->flow().connectTasks(open, extract));
    app->flow().editTask(extract, [](AnalyticsTask& task) { task.filter = "amount > 'abc'"; });
    const std::string name = app->flow().task(extract)->name;
    QSignalSpy finished(&app->runs(), &FlowRunController::runFinished);
    ASSERT_TRUE(runFlowFromTheToolbar(finished, 1));
    auto* heading = waitFor<QLabel>(QStringLiteral("scriptFailedHeading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text().toStdString(), "Task \"" + name + "\" (Extract Data) failed");
    const QString text = heading->window()->findChild<QLabel*>(QStringLiteral("scriptFailedError"))->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Conversion Error: Could not convert string 'abc' to DOUBLE"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Open the task, correct what the error names, and run the flow again."))) << text.toStdString();
    for (const char* never : {"statement index", "global statement", "Exception:", "DuckDB error", "Statement 1:", "Call stack"})
        EXPECT_FALSE(text.contains(QLatin1String(never))) << never;
    int dialogs = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) dialogs += top->isVisible() && qobject_cast<QDialog*>(top) ? 1 : 0;
    EXPECT_EQ(dialogs, 1);
    // Its OK shows its word alone: the platform's icon for it is missing on many machines.
    auto* ok = heading->window()->findChild<QPushButton*>(QStringLiteral("scriptFailedDialogOk"));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->icon().isNull());
    shot(QStringLiteral("flow_failed_dialog"));
    input.key("Return");
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QTRY_VERIFY(MessageBar::current(&app->window()) && MessageBar::current(&app->window())->isVisible());
    const QString bar = MessageBar::current(&app->window())->text();
    EXPECT_FALSE(bar.contains(QStringLiteral("Exception:")) || bar.contains(QStringLiteral("DuckDB error"))) << bar.toStdString();
    shot(QStringLiteral("flow_failed_bar"));
}

// A filter that names a variable by its bare name, where the task receives it only under its
// working name, is said at the first Save, with the working name; a second Save keeps it.
TEST_F(X11Journey, ABareVariableNameIsSaidAtSaveWithTheWorkingName) {
    // A Set Variable task before the ledger's Open Table sets vLimit; the Extract after it receives
    // the variable as vLimit.<the Set Variable's name>.
    createFlow(QStringLiteral("Review"));
    FlowModel& flow = app->flow();
    const std::string set = flow.addTask(*TaskPalette::find("Set Variable"), Point{120, 360});
    if (auto* cancel = waitFor<QPushButton>(QStringLiteral("cancelButton"), 3000)) {
        ASSERT_TRUE(closeEditorWith(cancel->window(), "cancelButton"));
    }
    flow.editTask(set, [](AnalyticsTask& task) { task.inputData = "vLimit|100"; });
    const std::string open = flow.addTableTask("Ledger", Point{120, 160});
    QTRY_VERIFY(!flow.task(open)->outputFieldList.empty());
    ASSERT_TRUE(flow.connectTasks(set, open));
    const std::string extract = flow.addTask(*TaskPalette::find("Extract Data"), Point{420, 160});
    ASSERT_TRUE(flow.connectTasks(open, extract));
    const std::string working = "vLimit." + flow.task(set)->name;
    QTRY_VERIFY(std::any_of(flow.task(extract)->scalarVariables.begin(), flow.task(extract)->scalarVariables.end(),
                            [&](const TaskScalarVariable& v) { return v.qualifiedName == working; }));
    const QPointer<QWidget> editor = openEditor(extract);
    ASSERT_NE(editor, nullptr);
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("formulaText"));
    ASSERT_NE(text, nullptr);
    QTRY_VERIFY(text->hasFocus());
    input.type(QStringLiteral("amount > {{vLimit}}"));
    QTRY_COMPARE(text->toPlainText(), QStringLiteral("amount > {{vLimit}}"));
    auto* save = editor->findChild<QPushButton*>(QStringLiteral("saveButton"));
    ASSERT_TRUE(click(save));
    auto* said = editor->findChild<QWidget*>(QStringLiteral("editorMessageBar"));
    QTRY_VERIFY(said && said->isVisible());
    QString words;
    for (QLabel* label : said->findChildren<QLabel*>()) words += label->text();
    if (auto* own = qobject_cast<QLabel*>(said)) words += own->text();
    EXPECT_TRUE(words.contains(QString::fromStdString("{{" + working + "}}"))) << words.toStdString();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(flow.task(extract)->filter.empty());
    shot(QStringLiteral("bare_variable_said"));
    ASSERT_TRUE(closeEditorWith(editor, "saveButton"));
    EXPECT_EQ(flow.task(extract)->filter, "amount > {{vLimit}}");
}

// A flow renamed from its tile's menu: to a free name it says so; to a name another flow has, it is
// refused with what that would mean for batch runs and the scheduler, and keeps its name.
TEST_F(X11Journey, RenamingAFlowToAnotherFlowsNameSaysWhatItMeansForBatchRuns) {
    app.reset();
    db.closeProject();
    db.openProject(path);
    for (const char* name : {"North", "South"})
        db.execute(std::string("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f_") + name + "', '" + name +
                   "', '{\"tasks\":[],\"connectors\":[]}')");
    db.closeProject();
    ASSERT_NO_FATAL_FAILURE(startApp());
    struct Case {
        const char* from;
        const char* to;
        MessageBar::Kind kind;
        const char* said;
    };
    const Case cases[] = {
        {"South", "East", MessageBar::Kind::success, "Flow renamed to \"East\""},
        {"East", "North", MessageBar::Kind::error,
         "Another flow of this project is already named \"North\". Batch runs and the scheduler find a flow by its "
         "name, so two flows cannot share one: choose another name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        QTRY_VERIFY(row(SidebarItemKind::flow, c.from) >= 0);
        ASSERT_TRUE(pointAt(list(SidebarItemKind::flow)->viewport(), tileOnScreen(SidebarItemKind::flow, c.from)));
        input.press(3, 10);
        input.release(3, 30);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr && menu->isVisible());
        QAction* rename = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Rename")) rename = action;
        ASSERT_NE(rename, nullptr);
        ASSERT_TRUE(clickAt(menu, menu->mapToGlobal(menu->actionGeometry(rename).center())));
        auto* field = waitFor<QLineEdit>(QStringLiteral("nameField"));
        ASSERT_NE(field, nullptr);
        QTRY_VERIFY(field->hasFocus());
        input.keyWithControl("a");
        input.type(QLatin1String(c.to));
        QTRY_COMPARE(field->text(), QLatin1String(c.to));
        ASSERT_TRUE(click(field->window()->findChild<QPushButton*>(QStringLiteral("confirmButton"))));
        QTRY_VERIFY(row(SidebarItemKind::flow, c.to) >= 0 && MessageBar::current(&app->window()) &&
                    MessageBar::current(&app->window())->text() == QLatin1String(c.said));
        EXPECT_EQ(MessageBar::current(&app->window())->kind(), c.kind);
        shot(QStringLiteral("flow_rename_") + QLatin1String(c.to));
    }
    EXPECT_EQ(read("SELECT flow_id FROM qxj_meta.flows WHERE name = 'North'").size(), 1u);
    EXPECT_EQ(read("SELECT flow_id FROM qxj_meta.flows WHERE flow_id = 'f_South' AND name = 'East'").size(), 1u);
}

// Save Flow As under a name another flow has asks whether to replace that flow: "Cancel" goes back to
// the name and stores nothing, "Replace" leaves one flow of that name, holding the canvas, which a
// batch run then finds by its name. The open flow's own name saves it in its own row.
TEST_F(X11Journey, SaveFlowAsUnderATakenNameReplacesThatFlowOrGoesBackToTheName) {
    const std::vector<std::string> chain = reviewChain({"amount > 100"});
    ASSERT_EQ(chain.size(), 3u);
    app->window().actions().action(ShellCommand::saveFlow)->trigger();
    QTRY_VERIFY(app->window().pageState().isSaved());
    const std::string firstId = app->window().pageState().currentFlowId().value_or("");
    const auto storedFlows = [&] {
        std::string all;
        for (const DbRow& row : read("SELECT flow_id, name, flow_json FROM qxj_meta.flows ORDER BY flow_id"))
            all += dbValueText(row.value(0)) + "=" + dbValueText(row.value(1)) + ":" + dbValueText(row.value(2)) + "\n";
        return all;
    };

    // File > Save Flow As..., clicked; the name dialog's field.
    const auto saveAsFromTheMenu = [&]() -> QLineEdit* {
        auto* bar = app->window().findChild<QMenuBar*>(QStringLiteral("menuBar"));
        if (!bar) return nullptr;
        QPointer<QMenu> file;
        for (auto* menu : bar->findChildren<QMenu*>(QStringLiteral("menu_file")))
            if (bar->actions().contains(menu->menuAction())) file = menu;
        if (!file || !clickAt(bar, bar->mapToGlobal(bar->actionGeometry(file->menuAction()).center()))) return nullptr;
        if (!fernhollow::testing::waitForEvent([file] { return file && file->isVisible(); }, kPatienceMs)) return nullptr;
        QAction* entry = app->window().actions().action(ShellCommand::saveFlowAs);
        if (!file->actions().contains(entry)) return nullptr;
        if (!clickAt(file, file->mapToGlobal(file->actionGeometry(entry).center()))) return nullptr;
        return waitFor<QLineEdit>(QStringLiteral("nameField"));
    };
    const auto typeName = [&](QLineEdit* field, const QString& name) {
        QTRY_VERIFY(field->hasFocus());
        input.keyWithControl("a");
        input.type(name);
        QTRY_COMPARE(field->text(), name);
        input.key("Return");
    };
    const QString takenText = QStringLiteral(
        "Another flow of this project is already named \"Review\". Batch runs and the scheduler find a flow by its "
        "name and refuse a name two flows share, so a name names one flow. Replace that flow with this one, or "
        "cancel to choose another name.");
    const auto takenQuestion = [&]() -> QDialog* {
        auto* dialog = waitFor<QDialog>(QStringLiteral("flowNameTakenDialog"));
        if (!dialog) return nullptr;
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("confirmText"))->text(), takenText);
        EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"))->text(), QStringLiteral("Replace"));
        EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->text(), QStringLiteral("Cancel"));
        return dialog;
    };
    QSignalSpy saved(&app->page().files(), &FlowFileController::flowSaved);

    // The name the dialog offers is the open flow's own: saved in its own row, nothing asked.
    QLineEdit* field = saveAsFromTheMenu();
    ASSERT_NE(field, nullptr) << "File > Save Flow As... opened no name dialog";
    EXPECT_EQ(field->text(), QStringLiteral("Review"));
    QTRY_VERIFY(field->hasFocus());  // the key goes where the dialog's field is, once it has the keyboard
    input.key("Return");
    QTRY_COMPARE(saved.count(), 1);
    EXPECT_EQ(saved.takeFirst().at(0).toBool(), true);
    EXPECT_EQ(app->window().findChild<QDialog*>(QStringLiteral("flowNameTakenDialog")), nullptr);
    EXPECT_EQ(read("SELECT flow_id FROM qxj_meta.flows").size(), 1u);
    EXPECT_EQ(app->window().pageState().currentFlowId(), std::optional<std::string>(firstId));

    // Another name makes a copy at once; the copy's extract is then changed and saved.
    field = saveAsFromTheMenu();
    ASSERT_NE(field, nullptr);
    typeName(field, QStringLiteral("Review copy"));
    QTRY_COMPARE(app->window().pageState().currentFlowName(), std::optional<std::string>("Review copy"));
    const std::string copyId = app->window().pageState().currentFlowId().value_or("");
    ASSERT_NE(copyId, firstId);
    app->flow().editTask(chain[1], [](AnalyticsTask& task) { task.filter = "amount > 300"; });
    const std::string before = storedFlows();

    // Back to "Review": asked, "Cancel" goes back to the name, and nothing stored changes.
    field = saveAsFromTheMenu();
    ASSERT_NE(field, nullptr);
    typeName(field, QStringLiteral("Review"));
    QDialog* question = takenQuestion();
    ASSERT_NE(question, nullptr) << "a taken name was saved without a word";
    shot(QStringLiteral("save_as_name_taken"));
    ASSERT_TRUE(click(question->findChild<QPushButton*>(QStringLiteral("cancelButton"))));
    field = waitFor<QLineEdit>(QStringLiteral("nameField"));
    ASSERT_NE(field, nullptr) << "\"Cancel\" did not go back to the name";
    EXPECT_EQ(field->text(), QStringLiteral("Review"));
    EXPECT_EQ(storedFlows(), before);
    EXPECT_EQ(app->window().pageState().currentFlowId(), std::optional<std::string>(copyId));

    // "Replace": one "Review", a new row holding the canvas; the copy keeps its own.
    QTRY_VERIFY(field->hasFocus());
    input.key("Return");
    question = takenQuestion();
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(click(question->findChild<QPushButton*>(QStringLiteral("confirmButton"))));
    QTRY_COMPARE(app->window().pageState().currentFlowName(), std::optional<std::string>("Review"));
    const std::string replacedBy = app->window().pageState().currentFlowId().value_or("");
    EXPECT_NE(replacedBy, firstId);
    EXPECT_NE(replacedBy, copyId);
    const DbRows reviews = read("SELECT flow_id, flow_json FROM qxj_meta.flows WHERE name = 'Review'");
    ASSERT_EQ(reviews.size(), 1u);
    EXPECT_EQ(dbValueText(reviews.front().value(0)), replacedBy);
    EXPECT_NE(dbValueText(reviews.front().value(1)).find("amount > 300"), std::string::npos);
    EXPECT_EQ(read("SELECT 1 FROM qxj_meta.flows WHERE flow_id = '" + copyId + "' AND name = 'Review copy'").size(), 1u);
    int reviewTiles = 0;
    QTRY_VERIFY(row(SidebarItemKind::flow, "Review copy") >= 0);
    for (const auto& item : list(SidebarItemKind::flow)->tileModel()->items()) reviewTiles += item.name == "Review";
    EXPECT_EQ(reviewTiles, 1);
    shot(QStringLiteral("save_as_replaced"));
    const std::string sorted = flowTaskTableName(app->flow().task(chain.back())->outputTableName, replacedBy);

    // The window lets go of the file; the batch run finds "Review" by its name and runs it.
    app.reset();
    db.closeProject();
    QProcess child;
    child.start(QStringLiteral(FERNHOLLOW_BINARY_DIR "/src/app/fernhollow"),
                {QString::fromStdString(path), QStringLiteral("--batch"), QStringLiteral("--run-flow"),
                 QStringLiteral("Review"), QStringLiteral("--exit-on-complete")});
    ASSERT_TRUE(child.waitForFinished(kPatienceMs));
    const std::string said = child.readAllStandardOutput().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << said;
    EXPECT_NE(said.find("Flow \"Review\" completed successfully."), std::string::npos) << said;
    db.openProject(path);
    // The Ledger's amounts are 10.5 * id for id 0..39: over 300 from id 29 on.
    EXPECT_EQ(dbValueText(db.query("SELECT count(*) FROM main.\"" + sorted + "\"").front().value(0)), "11");
    db.closeProject();
}


// Counts the wheel turns the application takes over one widget, whoever then handles them.
class WheelCounter : public QObject {
public:
    explicit WheelCounter(const QWidget* over) : over_(over) { qApp->installEventFilter(this); }
    ~WheelCounter() override { qApp->removeEventFilter(this); }
    int seen = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel && watched == over_ && event->spontaneous()) ++seen;
        return false;
    }

private:
    const QWidget* over_;
};

// The wheel turned over a drop-down that does not have the keyboard leaves its choice as it was
// and scrolls the pane that holds it: the chart editor's Value box and App Settings' theme. Once
// the drop-down has the keyboard, the wheel changes it as before.
TEST_F(X11Journey, TheWheelOverADropDownWithoutTheKeyboardScrollsThePaneAndChangesNothing) {
    app->window().resize(1024, 640);
    QTRY_COMPARE(app->window().size(), QSize(1024, 640));
    // One turn of the wheel over `combo` (button 5 down, 4 up), once the window took it.
    const auto turnWheel = [&](QComboBox* combo, int button) {
        WheelCounter wheel(combo);
        if (!pointAt(combo, centre(combo))) return false;
        input.press(button, 10);
        input.release(button, 10);
        const bool taken = fernhollow::testing::waitForEvent([&] { return wheel.seen >= 1; }, kPatienceMs);
        QCoreApplication::processEvents();
        return taken;
    };
    const auto paneOf = [](QWidget* widget) -> QScrollBar* {
        for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up)) return area->verticalScrollBar();
        return nullptr;
    };

    // The chart editor over the ledger: a bar chart of amount.
    CreateVisualizationDialog* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(openBarChartOfTheLedger(editor, QStringLiteral("wheel_00_source")));
    QComboBox* value = nullptr;
    QTRY_VERIFY((value = waitFor<QComboBox>(QStringLiteral("valueDropdown"))) != nullptr &&
                value->findData(QStringLiteral("amount")) >= 0 && value->count() > 1);
    if (value->currentData().toString() != QStringLiteral("amount")) {
        ASSERT_TRUE(scrolledIntoView(value));
        ASSERT_NO_FATAL_FAILURE(openListAndChoose(value, value->findData(QStringLiteral("amount")), QStringLiteral("wheel_01_value")));
        // The choice builds the settings again.
        QTRY_VERIFY((value = waitFor<QComboBox>(QStringLiteral("valueDropdown"))) != nullptr &&
                    value->currentData().toString() == QStringLiteral("amount"));
    }
    const auto measure = [editor] { return editor->state().configForPng().valueField; };
    ASSERT_EQ(measure(), "amount");
    // Towards a row the list has: the wheel would choose it.
    const int towardsAnother = value->currentIndex() + 1 < value->count() ? 5 : 4;
    ASSERT_TRUE(scrolledIntoView(value));
    QScrollBar* settings = paneOf(value);
    ASSERT_NE(settings, nullptr);
    // The pane scrolls the way the wheel turns; the Value box lies where it has room to.
    const int before = settings->value();
    ASSERT_TRUE(towardsAnother == 5 ? before < settings->maximum() : before > settings->minimum())
        << "the settings pane has nowhere to scroll";
    ASSERT_FALSE(value->hasFocus());
    ASSERT_TRUE(turnWheel(value, towardsAnother));
    EXPECT_EQ(measure(), "amount");
    QTRY_VERIFY(settings->value() != before);
    shot(QStringLiteral("wheel_02_chart_pane_scrolled"));
    // With the keyboard in it, the wheel is the drop-down's.
    QTRY_VERIFY((value = waitFor<QComboBox>(QStringLiteral("valueDropdown"))) != nullptr);
    ASSERT_TRUE(scrolledIntoView(value));
    value->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(value->hasFocus());
    ASSERT_TRUE(turnWheel(value, towardsAnother));
    QTRY_VERIFY(measure() != "amount");

    // App Settings: the theme box passed over by the wheel keeps its theme.
    app->window().actions().action(ShellCommand::appSettings)->trigger();
    auto* theme = waitFor<QComboBox>(QStringLiteral("themeModeBox"));
    ASSERT_NE(theme, nullptr);
    const QString chosen = theme->currentText();
    ASSERT_TRUE(turnWheel(theme, theme->currentIndex() + 1 < theme->count() ? 5 : 4));
    EXPECT_EQ(theme->currentText(), chosen);
    EXPECT_FALSE(theme->hasFocus());
    shot(QStringLiteral("wheel_03_settings_theme_kept"));
    auto* page = theme->window();
    input.key("Escape");
    QTRY_VERIFY(!page->isVisible());
}

// Escape in an Extract editor whose filter list is closed: with nothing changed it closes the
// editor at once; with a filter typed it asks first. "Keep editing" goes back to the filter as
// typed, "Discard" closes and stores nothing.
TEST_F(X11Journey, EscapeInAnExtractEditorAsksBeforeDroppingATypedFilter) {
    std::string extract;
    QWidget* editor = extractEditorWithFilterFocused(extract);
    ASSERT_NE(editor, nullptr);
    const QPointer<QWidget> untouched(editor);
    input.key("Escape");
    QTRY_VERIFY(!untouched || !untouched->isVisible());
    EXPECT_EQ(waitFor<QWidget>(QStringLiteral("editorDiscardChanges"), 0), nullptr);

    editor = openEditor(extract);
    ASSERT_NE(editor, nullptr);
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("formulaText"));
    ASSERT_NE(text, nullptr);
    QTRY_VERIFY(text->hasFocus());
    input.type(QStringLiteral("id > 3"));
    QTRY_COMPARE(text->toPlainText(), QStringLiteral("id > 3"));
    auto* panel = editor->findChild<QWidget*>(QStringLiteral("suggestionPanel"));
    QTRY_VERIFY(!panel || !panel->isVisible());
    const QPointer<QWidget> open(editor);
    for (const char* answer : {"editorDiscardChangesNo", "editorDiscardChangesYes"}) {
        SCOPED_TRACE(answer);
        input.key("Escape");
        auto* button = waitFor<QPushButton>(QLatin1String(answer));
        ASSERT_NE(button, nullptr) << "Escape closed the editor without a word";
        ASSERT_TRUE(open && open->isVisible());
        shot(QStringLiteral("extract_escape_asks"));
        ASSERT_TRUE(click(button));
        if (std::string(answer) == "editorDiscardChangesNo") {
            QTRY_VERIFY(waitFor<QWidget>(QStringLiteral("editorDiscardChanges"), 0) == nullptr);
            ASSERT_TRUE(open && open->isVisible());
            EXPECT_EQ(text->toPlainText(), QStringLiteral("id > 3"));
            QTRY_VERIFY(text->hasFocus());
        }
    }
    QTRY_VERIFY(!open || !open->isVisible());
    EXPECT_EQ(app->flow().task(extract)->filter, "");
}

// An editor takes typing in its first field as it opens, without a click in it: Extract Data
// opened by a double click, Define Field by a single click, at the window's two sizes.
TEST_F(X11Journey, AnEditorTakesTypingInItsFirstFieldAsItOpens) {
    const std::string open = flowWithLedger();
    QTRY_VERIFY(!app->flow().task(open)->outputFieldList.empty());
    const std::string extract = app->flow().addTask(*TaskPalette::find("Extract Data"), Point{330, 40});
    const std::string define = app->flow().addTask(*TaskPalette::find("Define Field"), Point{560, 40});
    ASSERT_TRUE(app->flow().connectTasks(open, extract));
    ASSERT_TRUE(app->flow().connectTasks(open, define));
    struct Case {
        QSize size;
        const std::string* task;
        bool doubleClick;
        const char* typed;
    };
    const Case cases[] = {{{1280, 800}, &define, false, "net"},
                          {{1024, 640}, &define, false, "gross"},
                          {{1280, 800}, &extract, true, "id > 3"},
                          {{1024, 640}, &extract, true, "id < 30"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed));
        app->window().resize(c.size);
        QTRY_COMPARE(app->window().size(), c.size);
        QWidget* viewport = app->workspace().canvas()->viewport();
        const QPoint tile = tileOnCanvas(*c.task);
        ASSERT_TRUE(c.doubleClick ? doubleClickAt(viewport, tile) : clickAt(viewport, tile));
        auto* save = waitFor<QPushButton>(QStringLiteral("saveButton"));
        ASSERT_NE(save, nullptr);
        QWidget* editor = save->window();
        QTRY_VERIFY(editor->isActiveWindow());
        input.type(QLatin1String(c.typed));
        const auto typed = [&] {
            if (auto* name = editor->findChild<QLineEdit*>(QStringLiteral("fieldName"))) return name->text();
            auto* filter = editor->findChild<QPlainTextEdit*>(QStringLiteral("formulaText"));
            return filter ? filter->toPlainText() : QString();
        };
        QTRY_COMPARE(typed(), QLatin1String(c.typed));
        shot(QStringLiteral("editor_typed_on_open_%1_%2").arg(QString::fromStdString(*c.task)).arg(c.size.width()));
        ASSERT_TRUE(closeEditorWith(editor, "cancelButton"));
    }
}

}  // namespace
}  // namespace fernhollow::ui
