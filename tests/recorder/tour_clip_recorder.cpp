// tour_clip_recorder <project.qxj> <clip folder>: walks the guided tour on the assembled
// application on a private X server, doing each step's own action with real pointer and keyboard input
// (XTest), and records one clip per step into the folder (FTX_AddNewTable.mp4, ...). The screen
// is grabbed by the recorder itself while the step runs, so a clip holds exactly its step. The
// tour's own overlay (the dim and the step card) is kept off the screen: the clip plays inside
// that card, and shows the application as the user works in it. scripts/record_tour_clips.sh
// runs it; no test does.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/duckdb/duckdb_manager.h"
#include "core/flow_canvas/flow_geometry.h"
#include "core/flow_canvas/flow_model.h"
#include "core/project_items/sidebar_items.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "core/tour/ftx_controller.h"
#include "core/tour/ftx_step_content.h"
#include "support/fake_crontab.h"
#include "support/wait_for_event.h"
#include "support/xvfb_session.h"
#include "ui/assembly/application_assembly.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/canvas/task_ribbon.h"
#include "ui/importers/csv_import_screen.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/shell/application_fonts.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_tile_list.h"

namespace fernhollow::ui {
namespace {

// The window is placed at the screen's origin in this size, and the same rectangle is what gets
// grabbed.
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 800;
// Half the window in both directions, 1280x800 to 640x400. The scaling ignores the aspect ratio,
// so the two pairs have to keep the same proportions or the picture is stretched.
constexpr int kClipWidth = 640;
constexpr int kClipHeight = 400;
constexpr int kFramesPerSecond = 8;

// The screen, with the pointer drawn on it (X leaves it out of a grab), written frame by frame to
// an encoder at a steady rate: a frame that comes late is repeated, so the clip keeps real time.
class ClipWriter {
public:
    // Raw video carries no header, so the size, pixel format and rate named here must agree with
    // the bytes grab() returns. Recording is driven by a timer on this thread: frames are taken
    // while the event loop runs, which is why the recorder waits with event-processing calls and
    // never with a plain sleep.
    explicit ClipWriter(const QString& file) {
        encoder_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        encoder_.start(QStringLiteral("ffmpeg"),
                       {"-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                        QStringLiteral("%1x%2").arg(kClipWidth).arg(kClipHeight), "-r", QString::number(kFramesPerSecond),
                        "-i", "-", "-c:v", "libx264", "-preset", "veryslow", "-crf", "32", "-pix_fmt", "yuv420p", "-an",
                        "-movflags", "+faststart", file});
        encoder_.waitForStarted();
        // Started once the encoder is up, so that its start-up time does not count as time to be
        // filled with frames.
        clock_.start();
        // Twice per frame period, 1000 / 8 / 2 = 62 ms, so a due frame is picked up soon after its
        // moment; the ticks between find nothing due.
        timer_.setInterval(1000 / kFramesPerSecond / 2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        tick();
        timer_.start();
    }
    // The last tick fills the clip up to this moment. Closing the write channel tells ffmpeg that
    // the input has ended, and the wait lets it finish the file; destroying a QProcess that still
    // runs kills it, which would leave the clip incomplete.
    ~ClipWriter() {
        timer_.stop();
        tick();
        encoder_.closeWriteChannel();
        encoder_.waitForFinished(120000);
    }
    ClipWriter(const ClipWriter&) = delete;
    ClipWriter& operator=(const ClipWriter&) = delete;

private:
    void tick() {
        // How many frames should exist by now, the first included. At 0 ms that is 1, at 1000 ms
        // it is 8000 / 1000 + 1 = 9. If 6 have been written by then, the same picture goes out
        // three times.
        const qint64 due = clock_.elapsed() * kFramesPerSecond / 1000 + 1;
        if (written_ >= due) return;
        const QByteArray frame = grab();
        for (; written_ < due; ++written_) encoder_.write(frame);
        // Moves data on to ffmpeg now instead of leaving it buffered until the event loop next
        // runs.
        encoder_.waitForBytesWritten(2000);
    }
    static QByteArray grab() {
        QScreen* screen = QGuiApplication::primaryScreen();
        // Window id 0 is the whole screen, so dialogs and popup menus over the main window are in
        // the picture as well.
        QImage shot = screen->grabWindow(0, 0, 0, kWindowWidth, kWindowHeight).toImage().convertToFormat(QImage::Format_RGB888);
        QPainter painter(&shot);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF tip = QCursor::pos() - screen->geometry().topLeft();
        QPainterPath arrow;
        arrow.moveTo(tip);
        // Offsets from the pointer's tip in full-size pixels; the arrow is shrunk together with
        // the shot. Black with a white edge stands out on both light and dark ground.
        for (const QPointF& corner : {QPointF(0, 17), QPointF(4.5, 13), QPointF(8, 20.5), QPointF(10.5, 19.5), QPointF(7, 12),
                                      QPointF(12.5, 12)})
            arrow.lineTo(tip + corner);
        arrow.closeSubpath();
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(Qt::black);
        painter.drawPath(arrow);
        painter.end();
        const QImage scaled = shot.scaled(kClipWidth, kClipHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QByteArray bytes;
        bytes.reserve(kClipWidth * kClipHeight * 3);
        // Copied row by row because a QImage may pad the end of its lines, and padding would shift
        // the rows that follow in the raw stream. One row is 640 * 3 = 1920 bytes.
        for (int y = 0; y < scaled.height(); ++y)
            bytes.append(reinterpret_cast<const char*>(scaled.constScanLine(y)), kClipWidth * 3);
        return bytes;
    }

    QProcess encoder_;
    QElapsedTimer clock_;
    QTimer timer_;
    // Frames handed to the encoder so far, repeats included; compared with the clock to find how
    // many are due.
    qint64 written_ = 0;
};

// Drives the pointer and keyboard, waits for the application to react and wraps each tour step in
// a clip. The helpers build on one another, from gliding and clicking up to dragging tiles and
// opening editors. A step whose action gives up for want of a widget is reported and skipped, and
// the walk goes on.
class TourRecorder {
public:
    TourRecorder(ApplicationAssembly& app, QString folder)
        : app_(app), tour_(FtxController::instance()), folder_(std::move(folder)) {
        // Registered after the overlay's own listener, so it runs after the overlay has shown its parts.
        listener_ = tour_.addListener([this] { hideTourOverlay(); });
    }
    // The listener captures this recorder, and the controller it is registered with is a shared
    // instance, so it must be removed here.
    ~TourRecorder() { tour_.removeListener(listener_); }

    bool run();

private:
    // Keeps the event loop running while it waits, so the application repaints and the clip's
    // timer goes on ticking.
    void pause(int ms) { QTest::qWait(ms); }
    void hideTourOverlay() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QWidget* part : top->findChildren<QWidget*>()) {
                // The panel is recognised by its class name as text, namespace included, so
                // renaming that class would leave the card on screen without any compile error.
                if (part->isVisible() && (part->objectName() == QLatin1String("ftxDimLayer") ||
                                          part->inherits("fernhollow::ui::FtxFloatingPanel")))
                    part->hide();
            }
        }
    }

    // The pointer travels to the point as a hand moves it, so the clip shows where the click lands.
    void glideTo(QPoint global, int steps = 14) {
        const QPoint from = QCursor::pos();
        for (int i = 1; i <= steps; ++i) {
            // Multiplied before it is divided, so the last step lands exactly on the target. A way
            // of 140 pixels in 14 steps moves 10 at a time; at 25 ms each the travel takes about
            // 350 ms, close to three frames of the clip.
            input_.moveTo(from + (global - from) * i / steps);
            QTest::qWait(25);
        }
        (void)fernhollow::testing::waitForEvent([&] { return QCursor::pos() == global; }, 1000);
        pause(120);
    }
    static QPoint centre(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }
    // mouseButtons() changes when Qt handles the release, so this waits until the application has
    // seen it and not merely until it was sent. After three seconds it gives up quietly.
    void waitButtonsUp() {
        (void)fernhollow::testing::waitForEvent([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }, 3000);
    }
    // Buttons have the X numbers: 1 is left, 3 is right, and 4 to 7 are the wheel.
    void clickAt(QPoint global, int button = 1) {
        glideTo(global);
        input_.press(button, 10);
        input_.release(button, 60);
        pause(150);
        waitButtonsUp();
        pause(350);
    }
    // Null is accepted, so the result of waitFor() or findChild() can be passed straight in.
    void click(QWidget* widget) {
        if (widget) clickAt(centre(widget));
    }
    void doubleClickAt(QPoint global) {
        glideTo(global);
        // Both clicks are sent without a pause() between them. Two calls of clickAt() would lie
        // 150 + 350 ms of pauses and a whole glide apart, too long for Qt's usual 400 ms, and
        // would count as two single clicks.
        input_.press(1, 10);
        input_.release(1, 40);
        input_.press(1, 80);
        input_.release(1, 40);
        pause(250);
        waitButtonsUp();
        pause(400);
    }
    // The travel and the release are queued with the server's own delays: the window sits in its
    // drag loop meanwhile and takes them from there.
    void dragTo(QPoint from, QPoint to) {
        glideTo(from);
        // The application has to know the button is down before the pointer travels; otherwise the
        // movement is mere hovering and no drag begins.
        input_.press(1, 20);
        (void)fernhollow::testing::waitForEvent([] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; }, 3000);
        pause(150);
        input_.travelAndRelease(from, to, 30, 35);
        pause(1500);
        waitButtonsUp();
        pause(400);
    }
    // Goes to whichever widget has the keyboard focus, so the caller first clicks the field or
    // waits for it to be focused. One character every 60 ms makes the typing visible in the clip.
    void type(const QString& text) {
        for (const QChar c : text) {
            input_.type(QString(c));
            QTest::qWait(60);
        }
        pause(300);
    }
    // The wheel turned over each scroll area that holds `widget` until it shows whole there.
    void scrollIntoView(QWidget* widget) {
        // Works from the innermost scroll area outwards, since a widget shown whole in an inner
        // area can still be cut off by an outer one.
        for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(up);
            if (!area) continue;
            QWidget* port = area->viewport();
            const auto button = [port, widget] { return fernhollow::testing::wheelButtonTowards(port, widget); };
            if (button() == 0) continue;
            // Wheel input goes to what lies under the pointer, so the pointer must be over this
            // area before it is turned.
            glideTo(centre(port));
            // The direction is asked for again on each turn, and 0 means there is nothing left to
            // do. The limit of 40 ends the loop where the area cannot bring the widget into view.
            for (int turn = 0; turn < 40 && button() != 0; ++turn) {
                const int wheel = button();
                input_.press(wheel, 10);
                input_.release(wheel, 10);
                pause(150);
            }
            pause(300);
        }
    }
    template <class Widget>
    Widget* waitFor(const QString& objectName, int timeout = 8000) {
        Widget* found = nullptr;
        (void)fernhollow::testing::waitForEvent(
            [&] {
                // Looks through dialogs and other visible windows too. findChildren() does not
                // return the window it starts from, so a dialog is found as a child of the window
                // that owns it. Null is returned once the time is up.
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (!top->isVisible()) continue;
                    for (auto* candidate : top->findChildren<Widget*>(objectName)) {
                        if (candidate->isVisible()) found = candidate;
                    }
                    if (found) return true;
                }
                return false;
            },
            timeout);
        return found;
    }
    // The entry of the popup menu showing, chosen with the pointer.
    void chooseFromMenu(const QString& text) {
        QMenu* menu = nullptr;
        (void)fernhollow::testing::waitForEvent([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 3000);
        if (!menu) return;
        // Leaves the open menu in view for some frames before the pointer moves to the entry.
        pause(400);
        for (QAction* action : menu->actions()) {
            // The texts have to be equal, not merely similar, so an entry that is reworded must be
            // changed in the step as well.
            if (action->text() == text) {
                clickAt(menu->mapToGlobal(menu->actionGeometry(action).center()));
                return;
            }
        }
    }
    SidebarTileList* list(SidebarItemKind kind) const { return app_.sidebar().view()->list(kind); }
    // The position in the sidebar's list, or -1 while the name is not listed.
    int row(SidebarItemKind kind, const std::string& name) const {
        const auto& items = list(kind)->tileModel()->items();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }
    QPoint tileOnScreen(SidebarItemKind kind, const std::string& name) {
        (void)fernhollow::testing::waitForEvent([&] { return row(kind, name) >= 0; }, 5000);
        auto* tiles = list(kind);
        // The place is worked out after the wait, when the tile should be there. If the name is
        // still missing, the -1 from row() becomes 0 and the first tile's place is used.
        return tiles->viewport()->mapToGlobal(tiles->tileRect(std::max(0, row(kind, name))).center());
    }
    // The walk drags in one task of each type, so the type is enough to find it again. Without
    // such a task the id is empty.
    std::string taskOfType(const std::string& type) const {
        for (const auto& task : app_.flow().tasks()) {
            if (task.type == type) return task.id;
        }
        return {};
    }
    // Scene to viewport to screen, with the canvas as it is now. Scrolling or zooming changes the
    // result, so it is worked out just before each use.
    QPoint onCanvas(QPointF scene) const {
        FlowCanvasView* canvas = app_.workspace().canvas();
        return canvas->viewport()->mapToGlobal(canvas->mapFromScene(scene));
    }
    QPoint tileOnCanvas(const std::string& taskId) const {
        const AnalyticsTask* task = app_.flow().task(taskId);
        // The task's position is moved inwards so that the pointer meets the tile itself. An
        // unknown id gives the point (0, 0).
        return task ? onCanvas(QPointF(task->position.x + 78, task->position.y + 60)) : QPoint();
    }
    // The ribbon's tile of the kind, paged into view with its arrows, dragged onto the canvas.
    std::string dragFromRibbon(const char* type, QPointF scene) {
        auto* ribbon = app_.window().findChild<TaskRibbon*>(QStringLiteral("taskRibbon"));
        auto* tile = ribbon ? ribbon->findChild<QWidget*>(QStringLiteral("ribbonTile_") + QLatin1String(type)) : nullptr;
        if (!tile) return {};
        const auto inView = [ribbon, tile] {
            // The tile has to be inside the viewport as a whole, since the drag starts from its
            // centre with a real pointer.
            return ribbon->viewport()->rect().contains(QRect(tile->mapTo(ribbon->viewport(), QPoint(0, 0)), tile->size()));
        };
        for (int page = 0; !inView() && page < 12; ++page) {
            // A tile out of view with its left edge right of 0 is further on; otherwise it is
            // behind. At x = 900 in a viewport 800 wide the ribbon goes forward, at x = -50 it
            // goes back.
            const bool onward = tile->mapTo(ribbon->viewport(), QPoint(0, 0)).x() > 0;
            click(onward ? ribbon->forwardButton() : ribbon->backButton());
        }
        // Counted before the drop: success is one more task than this, and the new one is then
        // last in the list. Any other outcome gives an empty id.
        const size_t before = app_.flow().tasks().size();
        dragTo(centre(tile), onCanvas(scene));
        (void)fernhollow::testing::waitForEvent([&] { return app_.flow().tasks().size() == before + 1; }, 5000);
        return app_.flow().tasks().size() == before + 1 ? app_.flow().tasks().back().id : std::string();
    }
    // From the source's output point to the target's tile.
    void connect(const std::string& source, const std::string& target) {
        const AnalyticsTask* task = app_.flow().task(source);
        if (!task || !app_.flow().task(target)) return;
        // The start comes from the same geometry as the model's tiles, not from a guess on screen,
        // so the drag begins on the output point. The target needs no such precision: the drop is
        // made on its tile.
        const Point out = flow_geometry::outputPointCentre(task->position);
        dragTo(onCanvas(QPointF(out.x, out.y)), tileOnCanvas(target));
        (void)fernhollow::testing::waitForEvent([&] { return app_.flow().hasConnector({source, target}); }, 3000);
    }
    // The task's editor, opened with a double-click on its tile; its window, or null.
    QWidget* openEditor(const std::string& taskId) {
        doubleClickAt(tileOnCanvas(taskId));
        // The editor is recognised by its visible save button, and the window of that button is
        // what the caller gets.
        auto* save = waitFor<QPushButton>(QStringLiteral("saveButton"));
        if (save) pause(600);
        return save ? save->window() : nullptr;
    }
    void saveEditor(QWidget* window) {
        // Saving may destroy the window. The guarded pointer turns null then, so the wait below
        // does not touch a deleted widget. A null window, as openEditor() can return, ends the
        // call here.
        const QPointer<QWidget> editor(window);
        if (!editor) return;
        pause(600);
        click(editor->findChild<QPushButton*>(QStringLiteral("saveButton")));
        (void)fernhollow::testing::waitForEvent([&] { return !editor || !editor->isVisible(); }, 3000);
    }
    void runFlow() {
        int finished = 0;
        // Connected before the click, so that even a very short run cannot finish unnoticed.
        auto link = QObject::connect(&app_.runs(), &FlowRunController::runFinished, [&finished] { ++finished; });
        click(waitFor<QAbstractButton>(QStringLiteral("pill_runFlow")));
        (void)fernhollow::testing::waitForEvent([&] { return finished > 0; }, 30000);
        // The slot writes to a local variable, so the connection must not outlive this call.
        QObject::disconnect(link);
    }

    // One clip: a moment of the screen as the step finds it, the step's action, and its result
    // held for a moment. Then the tour moves on (Next), off the record.
    void step(FtxStepId id, const std::function<void()>& action) {
        const auto& asset = FtxStepContent::of(id).videoAsset;
        // The file part of the step's video asset names the clip; a step without an asset uses its
        // own name instead.
        const QString name = QString::fromStdString(std::filesystem::path(asset.value_or(FtxStepIdX::name(id))).filename().string());
        hideTourOverlay();
        pause(300);
        {
            // Recording lasts as long as this object. The closing brace stops it and waits for the
            // file to be finished, so the change to the next step is not in the clip.
            ClipWriter clip(folder_ + QLatin1Char('/') + name);
            pause(700);
            action();
            // The tour may notice the action a little later than it was done. This wait is
            // recorded as well, so a step that does not succeed makes a clip some eight seconds
            // longer.
            const bool done = fernhollow::testing::waitForEvent([&] { return tour_.stepSucceeded(); }, 8000);
            if (!done) std::fprintf(stderr, "tour_clip_recorder: %s did not complete its step\n", qPrintable(name));
            hideTourOverlay();
            pause(1500);
        }
        std::printf("recorded %s\n", qPrintable(name));
        std::fflush(stdout);
        // Asked again instead of using done, because the step can still succeed during the closing
        // pause. Either branch moves the tour on, so the next clip starts on its own step.
        if (tour_.stepSucceeded()) {
            tour_.acknowledgeSuccessAndContinue();
        } else {
            tour_.skipCurrentStep();
        }
        hideTourOverlay();
        pause(300);
    }

    ApplicationAssembly& app_;
    FtxController& tour_;
    QString folder_;
    int listener_ = 0;
    // Needs the X server that main() starts before any recorder is made.
    fernhollow::testing::XInput input_;
    // Name of the imported table, set in the first step; the later steps find its sidebar tile by
    // it.
    std::string sample_;
};

// The steps build on each other: the imported table is viewed, filtered, sorted and dragged into
// the flow, and the flow's tasks are then connected, run and exported. Their order therefore
// cannot be changed freely. False means that the walk could not begin; a step that fails along the
// way does not change the result.
bool TourRecorder::run() {
    if (!input_.ok()) {
        std::fprintf(stderr, "tour_clip_recorder: the X server offers no XTest\n");
        return false;
    }
    // The offer at the first opening of a project, or Help > Build your first analysis.
    auto* start = waitFor<QPushButton>(QStringLiteral("ftxWelcomeStart"));
    // The offer is waited for first, and when none appears the same button is reached through the
    // menu's command.
    if (!start) {
        app_.window().actions().action(ShellCommand::buildFirstAnalysis)->trigger();
        start = waitFor<QPushButton>(QStringLiteral("ftxWelcomeStart"));
    }
    if (!start) {
        std::fprintf(stderr, "tour_clip_recorder: the tour was not offered\n");
        return false;
    }
    click(start);
    (void)fernhollow::testing::waitForEvent([&] { return tour_.active(); }, 3000);
    hideTourOverlay();
    // The setup guide is put away: the clips show the step, not the guide beside it.
    if (auto* close = waitFor<QAbstractButton>(QStringLiteral("setupGuideClose"), 3000)) click(close);
    glideTo(centre(&app_.window()));

    FlowModel& flow = app_.flow();
    step(FtxStepId::importData, [&] {
        click(waitFor<QAbstractButton>(QStringLiteral("sidebarAdd_Tables")));
        // The null name matches any object name, so the wizard is found by its type alone.
        auto* wizard = waitFor<CsvImportScreen>(QString());
        if (!wizard) return;
        (void)fernhollow::testing::waitForEvent([&] { return !wizard->isLoading() && wizard->primaryButton()->isEnabled(); }, 8000);
        hideTourOverlay();
        pause(1500);
        click(wizard->primaryButton());
        (void)fernhollow::testing::waitForEvent([&] { return app_.window().pageState().viewedTableName().has_value(); }, 8000);
        // The application decides the table's name, so it is read back from the page that opened
        // instead of being assumed from the file.
        if (auto table = app_.window().pageState().viewedTableName()) sample_ = *table;
    });
    // The import showed the table; the step shows it as the user will, from the sidebar.
    step(FtxStepId::viewTable, [&] { doubleClickAt(tileOnScreen(SidebarItemKind::table, sample_)); });
    step(FtxStepId::tableQuickFilter, [&] {
        auto* filter = waitFor<QPlainTextEdit>(QStringLiteral("filterEdit"));
        if (!filter) return;
        click(filter);
        type(QStringLiteral("Salary > 80000"));
        input_.key("Return");
    });
    step(FtxStepId::tableQuickSort, [&] {
        QTableView* table = nullptr;
        for (auto* view : app_.window().findChildren<QTableView*>()) {
            if (view->isVisible()) table = view;
        }
        if (!table) return;
        QHeaderView* header = table->horizontalHeader();
        int salary = -1;
        for (int i = 0; i < header->count(); ++i) {
            // Compared by its start, because the header's text may hold more than the column's
            // name.
            if (table->model()->headerData(i, Qt::Horizontal).toString().startsWith(QStringLiteral("Salary"))) salary = i;
        }
        if (salary < 0) return;
        // The wide table is scrolled to Salary with the wheel, as a person would.
        glideTo(centre(table->viewport()));
        // Turned until the right edge of the Salary column fits. In a viewport 900 wide, a column
        // 120 wide at x = 1000 ends at 1120 and needs scrolling; at x = 700 it ends at 820 and the
        // loop stops. X button 7 is the wheel to the right.
        for (int turn = 0; turn < 40 && header->sectionViewportPosition(salary) + header->sectionSize(salary) >
                                            header->viewport()->width();
             ++turn) {
            input_.press(7, 10);
            input_.release(7, 10);
            pause(120);
        }
        pause(400);
        // Taken after the scrolling, which moves the column's place in the header.
        const QPoint at(header->sectionViewportPosition(salary) + header->sectionSize(salary) / 2, header->height() / 2);
        clickAt(header->viewport()->mapToGlobal(at), 3);
        chooseFromMenu(QStringLiteral("Quicksort descending"));
    });
    step(FtxStepId::createFlow, [&] {
        click(waitFor<QAbstractButton>(QStringLiteral("sidebarAdd_VisualFlows")));
        auto* name = waitFor<QLineEdit>(QStringLiteral("flowNameEdit"));
        if (!name) return;
        (void)fernhollow::testing::waitForEvent([&] { return name->hasFocus(); }, 3000);
        // The last step but two looks the flow up in the sidebar by this very name.
        type(QStringLiteral("Employee Analysis"));
        click(name->window()->findChild<QPushButton*>(QStringLiteral("createButton")));
    });
    step(FtxStepId::addTableToFlow, [&] {
        dragTo(tileOnScreen(SidebarItemKind::table, sample_), onCanvas(QPointF(200, 200)));
        (void)fernhollow::testing::waitForEvent([&] { return !taskOfType("Open Table").empty(); }, 5000);
    });
    // The tasks are dropped in one row, at x = 200, 460 and 720, so that no tile covers another
    // and the connectors run from left to right.
    step(FtxStepId::addExtractTask, [&] { dragFromRibbon("Extract Data", QPointF(460, 200)); });
    step(FtxStepId::connectExtractTask, [&] { connect(taskOfType("Open Table"), taskOfType("Extract Data")); });
    step(FtxStepId::configureExtractTask, [&] {
        QWidget* editor = openEditor(taskOfType("Extract Data"));
        auto* filter = editor ? editor->findChild<QPlainTextEdit*>(QStringLiteral("formulaText")) : nullptr;
        if (!filter) return;
        click(filter);
        type(QStringLiteral("Salary > 80000"));
        saveEditor(editor);
    });
    step(FtxStepId::addSort, [&] {
        const std::string sort = dragFromRibbon("Sort Data", QPointF(720, 200));
        connect(taskOfType("Extract Data"), sort);
        QWidget* editor = openEditor(sort);
        if (!editor) return;
        for (auto* field : editor->findChildren<QWidget*>(QStringLiteral("sortAvailableField"))) {
            auto* name = field->findChild<QLabel*>(QStringLiteral("sortAvailableName"));
            auto* descending = field->findChild<QAbstractButton*>(QStringLiteral("addDescending"));
            if (!name || name->text() != QStringLiteral("Salary") || !descending) continue;
            // The list of fields can be longer than the window, and a real pointer can click only
            // what is on screen.
            scrollIntoView(descending);
            click(descending);
        }
        saveEditor(editor);
    });
    step(FtxStepId::flowAutoLayout, [&] { click(waitFor<QAbstractButton>(QStringLiteral("toolButton_autoLayout"))); });
    step(FtxStepId::flowUndoRedo, [&] {
        // Takes back the latest change and then restores it, so the flow is saved and run as it
        // was before this step.
        click(waitFor<QAbstractButton>(QStringLiteral("toolButton_undo")));
        pause(500);
        click(waitFor<QAbstractButton>(QStringLiteral("toolButton_redo")));
    });
    step(FtxStepId::flowSave, [&] { click(waitFor<QAbstractButton>(QStringLiteral("saveButton_saveFlow"))); });
    step(FtxStepId::flowViewSql, [&] {
        click(waitFor<QAbstractButton>(QStringLiteral("toolButton_generateCode")));
        (void)fernhollow::testing::waitForEvent([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        QWidget* code = QApplication::activeModalWidget();
        pause(2500);
        if (!code) return;
        QPushButton* close = nullptr;
        // This button is looked up by its caption. If there is none, click() gets null and does
        // nothing.
        for (auto* button : code->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Close")) close = button;
        }
        click(close);
    });
    step(FtxStepId::runIndividualTask, [&] { runFlow(); });
    step(FtxStepId::viewTaskData, [&] {
        clickAt(tileOnCanvas(taskOfType("Sort Data")), 3);
        chooseFromMenu(QStringLiteral("View Data"));
        // The task's rows open in a dialog over the page; it is closed when they have been seen.
        const QPointer<QDialog> viewer(waitFor<QDialog>(QStringLiteral("tableViewerDialog")));
        if (!viewer) return;
        pause(2500);
        click(viewer->findChild<QWidget*>(QStringLiteral("viewerClose")));
        (void)fernhollow::testing::waitForEvent([&] { return !viewer || !viewer->isVisible(); }, 3000);
    });
    step(FtxStepId::viewLog, [&] {
        // A double-click the list misses (it can come while the viewer before it still settles)
        // is given again, as a person would.
        for (int attempt = 0; attempt < 3 && !tour_.stepSucceeded(); ++attempt) {
            // Looked up anew for each attempt, as the list may have moved in the meantime.
            const QPoint at = tileOnScreen(SidebarItemKind::log, "Command Log");
            doubleClickAt(at);
            (void)fernhollow::testing::waitForEvent([&] { return tour_.stepSucceeded(); }, 2000);
        }
    });
    step(FtxStepId::createScriptFromLog, [&] {
        pause(600);
        // The tick box of the last entry (the sorted result's statement), or all of them when the
        // list cannot be read.
        auto* entries = waitFor<QTableView>(QStringLiteral("commandLogTable"));
        if (entries && entries->model()->rowCount() > 0) {
            const QModelIndex last = entries->model()->index(entries->model()->rowCount() - 1, 0);
            // The tick box is not a widget of its own but is painted by the style inside the cell,
            // so its place has to be asked of the style. The option describes the cell as for
            // painting, and the check indicator flag is what makes the style reserve room for the
            // box.
            QStyleOptionViewItem option;
            option.initFrom(entries->viewport());
            option.rect = entries->visualRect(last);
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            const QRect tick = entries->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, entries);
            clickAt(entries->viewport()->mapToGlobal(tick.center()));
        } else {
            click(waitFor<QCheckBox>(QStringLiteral("commandLogTickAll")));
        }
        click(waitFor<QPushButton>(QStringLiteral("commandLogSave")));
        auto* name = waitFor<QLineEdit>(QStringLiteral("saveScriptName"));
        if (!name) return;
        click(name);
        type(QStringLiteral("Employee checks"));
        click(waitFor<QAbstractButton>(QStringLiteral("saveScriptSave")));
    });
    step(FtxStepId::reopenFlow, [&] { doubleClickAt(tileOnScreen(SidebarItemKind::flow, "Employee Analysis")); });
    step(FtxStepId::exportAddExcel, [&] {
        const std::string sort = taskOfType("Sort Data");
        const AnalyticsTask* last = flow.task(sort);
        // Below the sort task as it stands now, since the automatic layout may have moved it: a
        // task at (720, 200) gives a drop at (798, 400). The fixed point serves when there is no
        // such task.
        const QPointF at = last ? QPointF(last->position.x + 78, last->position.y + 200) : QPointF(700, 400);
        const std::string excel = dragFromRibbon("Export to Excel", at);
        connect(sort, excel);
    });
    step(FtxStepId::exportConfigureExcel, [&] {
        QWidget* editor = openEditor(taskOfType("Export to Excel"));
        auto* name = editor ? editor->findChild<QLineEdit*>(QStringLiteral("excelFileName")) : nullptr;
        if (!name) return;
        click(name);
        // What is typed next replaces the name already in the field instead of being added to it.
        name->selectAll();
        type(QStringLiteral("High earners"));
        click(editor->findChild<QPushButton*>(QStringLiteral("browseFolder")));
        const QPointer<QFileDialog> dialog(waitFor<QFileDialog>(QStringLiteral("selectExportFolder")));
        // This is the line edit inside Qt's own file dialog; a dialog drawn by the platform would
        // have no such child to find.
        auto* path = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (path) {
            pause(500);
            click(path);
            type(QDir::homePath() + QStringLiteral("/Documents"));
            input_.key("Return");
            (void)fernhollow::testing::waitForEvent([&] { return !dialog || !dialog->isVisible(); }, 3000);
        }
        saveEditor(editor);
    });
    step(FtxStepId::exportRunFlow, [&] { runFlow(); });
    // Lists the workbooks in the folder chosen above, whenever they were written. It is a message
    // for whoever runs the recorder and has no effect on the result.
    const QStringList written = QDir(QDir::homePath() + QStringLiteral("/Documents")).entryList({QStringLiteral("*.xlsx")});
    std::printf("exported: %s\n", written.isEmpty() ? "nothing" : qPrintable(written.join(QStringLiteral(", "))));
    return true;
}

}  // namespace
}  // namespace fernhollow::ui

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tour_clip_recorder <project.qxj> <clip folder>\n");
        return 2;
    }
    // A private X server of its own, which the recorder's pointer and keyboard drive.
    if (!fernhollow::testing::XvfbServer::start()) {
        std::fprintf(stderr, "tour_clip_recorder: Xvfb could not start\n");
        return 1;
    }
    // Connects to the display as it is constructed, so the X server must already be running.
    QApplication application(argc, argv);
    // Fonts and theme are set before any window is built, so the clips have them from the first
    // frame.
    fernhollow::ui::installApplicationFonts();
    fernhollow::ui::Theme::instance().apply(fernhollow::ThemeKind::light);
    auto& database = fernhollow::DuckDbManager::instance();
    fernhollow::ui::ApplicationAssembly app(
        {database, std::string(argv[1]), "/bin/false", std::make_shared<fernhollow::testing::FakeCrontab>()});
    // Fills exactly the rectangle that ClipWriter grabs, starting at the screen's top left corner.
    app.window().setGeometry(0, 0, fernhollow::ui::kWindowWidth, fernhollow::ui::kWindowHeight);
    app.start();
    // The clicks are real pointer input and reach nothing until the window is on screen.
    if (!QTest::qWaitForWindowExposed(&app.window())) return 1;
    app.window().activateWindow();
    (void)fernhollow::testing::waitForEvent([&] { return app.window().pageState().projectDbPath().has_value(); }, 10000);
    QTest::qWait(1500);
    // The recorder is a temporary, destroyed at the end of this statement, so its listener is off
    // the tour before the window closes.
    const bool walked = fernhollow::ui::TourRecorder(app, QString::fromLocal8Bit(argv[2])).run();
    app.window().close();
    // 0 also when single steps were skipped, which shows on standard error alone; 1 when the
    // server, the window or the tour did not come up, and 2 for missing arguments.
    return walked ? 0 : 1;
}
