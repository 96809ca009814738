#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <QPointer>

#include "core/exports/png_export_surface.h"

class QObject;

namespace fernhollow::ui {

// The window's drawing surface for a flow run's PNG exports. The run asks from the database
// worker; the picture is drawn on the UI thread while the worker waits. Closing the surface (the
// run ended, the window is going) releases a waiting worker without a file.
class WindowPngExportSurface : public PngExportSurface {
public:
    // `context` lives on the UI thread; the drawing runs in its event loop.
    explicit WindowPngExportSurface(QObject* context);
    void close();
    std::optional<std::string> saveBenfordPng(const BenfordResults& results, const std::string& path) override;
    std::optional<std::string> saveVisualizationPng(const VisualizationPngJob& job, const std::string& path) override;

private:
    using Drawing = std::function<std::optional<std::string>()>;
    // Runs the drawing on the UI thread and waits for it; none without a file when the window or
    // the run went away first.
    std::optional<std::string> drawOnUiThread(Drawing drawing);

    // Shared with drawings still queued on the UI thread, which may outlive the surface.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool closed = false;
    };
    QPointer<QObject> context_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Offers a window surface to EXPORT TO PNG for as long as it lives (a run started from the window):
// made when the run starts; on destruction a waiting picture is released without a file and the
// provider that was there before is back.
class PngExportSurfaceOffer {
public:
    explicit PngExportSurfaceOffer(QObject* context);
    ~PngExportSurfaceOffer();
    PngExportSurfaceOffer(const PngExportSurfaceOffer&) = delete;
    PngExportSurfaceOffer& operator=(const PngExportSurfaceOffer&) = delete;

private:
    std::shared_ptr<WindowPngExportSurface> surface_;
    PngExportSurfaceProvider previous_;
};

}  // namespace fernhollow::ui
