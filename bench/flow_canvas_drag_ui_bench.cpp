// Replays a drag of one tile across a 300-task, 400-connector flow on the offscreen canvas and
// reports frame times in ms. A frame is the model move, the scene's update of what changed and
// the paint of the dirty part of the viewport, as the event loop delivers them. The full repaint
// of the whole viewport per move is reported beside it as the worst case.
//   build/<type>/bench/flow_canvas_drag_ui_bench [frames]
#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "core/flow_canvas/flow_model.h"
#include "core/flow_canvas/task_palette.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/shell/application_fonts.h"
#include "ui/shell/theme.h"

using namespace fernhollow;

namespace {

// Counts the paints of the viewport and the area they covered.
class PaintCounter : public QObject {
public:
    int paints = 0;
    double area = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) area += double(r.width()) * r.height();
        }
        return false;
    }
};

void report(const char* label, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const double mean = std::accumulate(times.begin(), times.end(), 0.0) / times.size();
    std::printf("%-28s mean %6.2f  median %6.2f  p95 %6.2f  max %6.2f ms\n", label, mean, times[times.size() / 2],
                times[times.size() * 95 / 100], times.back());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::installApplicationFonts();
    ui::Theme::instance().apply(ThemeKind::light);
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 240;

    FlowModel model;
    long long clock = 1;
    model.setClock([&] { return clock++; });
    const char* kinds[] = {"Open Table", "Extract Data", "Sort Data", "Summarize", "Duplicates", "Append"};
    std::vector<std::string> ids;
    for (int i = 0; i < 300; ++i) {
        const Point at{18.0 + (i % 20) * 200.0, 34.0 + (i / 20) * 200.0};
        ids.push_back(model.addTask(*TaskPalette::find(i % 20 == 0 ? "Open Table" : kinds[1 + i % 5]), at));
    }
    // 400 connectors: each row a chain, then links down into the tasks below.
    int links = 0;
    for (int i = 0; i < 300 && links < 400; ++i) {
        if (i % 20 != 19 && model.connectTasks(ids[i], ids[i + 1])) ++links;
    }
    for (int offset : {20, 21, 19, 40, 41, 39}) {
        for (int i = 0; i + offset < 300 && links < 400; ++i) {
            if (model.connectTasks(ids[i], ids[i + offset])) ++links;
        }
    }

    ui::FlowCanvasView view(model);
    view.resize(1600, 1000);
    view.show();
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    app.processEvents();
    view.viewport()->repaint();

    // The dragged tile sits in the middle of the view with its connectors.
    const std::string dragged = ids[5 * 20 + 3];
    view.centerOn(QPointF(model.task(dragged)->position.x, model.task(dragged)->position.y));
    app.processEvents();
    auto step = [&](int frame) {
        const double dx = (frame / 30) % 2 == 0 ? 6.0 : -6.0;
        model.moveTasks({dragged}, dx, frame % 2 == 0 ? 3.0 : -3.0);
    };

    std::vector<double> frameTimes, fullTimes;
    const double viewportArea = double(view.viewport()->width()) * view.viewport()->height();
    counter.area = 0;
    model.beginStep("Move tasks");
    for (int frame = 0; frame < frames; ++frame) {
        QElapsedTimer timer;
        timer.start();
        const int before = counter.paints;
        step(frame);
        for (int round = 0; round < 10 && counter.paints == before; ++round) app.processEvents();
        frameTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double dirtyShare = counter.area / (viewportArea * frames);
    for (int frame = 0; frame < frames; ++frame) {
        QElapsedTimer timer;
        timer.start();
        step(frame);
        app.processEvents();
        view.viewport()->repaint();
        fullTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    model.endStep();
    std::printf("flow canvas drag: %zu tasks, %zu connectors, %d frames, viewport %dx%d offscreen\n",
                model.tasks().size(), model.connections().size(), frames, view.viewport()->width(),
                view.viewport()->height());
    report("frame (dirty region)", frameTimes);
    std::printf("%-28s %.1f %% of the viewport per frame\n", "repainted area", 100.0 * dirtyShare);
    report("full viewport repaint", fullTimes);
    return 0;
}
