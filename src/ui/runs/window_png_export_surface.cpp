/*
 * Lets a worker thread have a picture drawn on the UI thread and wait for the outcome. Both save
 * methods wrap their work in a closure for drawOnUiThread(), which queues it and sleeps on the
 * shared state until the drawing is done or close() is called. PngExportSurfaceOffer installs such
 * a surface as the export provider and takes it away again.
 */
#include "ui/runs/window_png_export_surface.h"

#include <memory>

#include <QObject>
#include <QThread>

#include "core/table_viewer/benford_results.h"
#include "core/exports/visualization_png_job.h"
#include "ui/viewer/benford_results_viewer.h"
#include "ui/visualization/visualization_png_exporter.h"

namespace fernhollow::ui {

WindowPngExportSurface::WindowPngExportSurface(QObject* context) : context_(context) {}

void WindowPngExportSurface::close() {
    {
        // The flag changes under the mutex so that a waiter cannot test it, miss the notification
        // and then sleep on.
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
    }
    state_->changed.notify_all();
}

std::optional<std::string> WindowPngExportSurface::saveBenfordPng(const BenfordResults& results,
                                                                  const std::string& path) {
    // Results and path are captured by value, since the queued drawing can still be pending after
    // a closed surface has let the caller return.
    return drawOnUiThread([results, path] { return BenfordResultsViewer::savePngToPath(results, path); });
}

std::optional<std::string> WindowPngExportSurface::saveVisualizationPng(const VisualizationPngJob& job,
                                                                        const std::string& path) {
    return drawOnUiThread([job, path] { return VisualizationPngExporter::saveToPath(job, path); });
}

std::optional<std::string> WindowPngExportSurface::drawOnUiThread(Drawing drawing) {
    QPointer<QObject> context = context_;
    if (!context) return std::nullopt;
    // On the UI thread itself waiting would deadlock: the queued call could not run while its own
    // event loop was blocked.
    if (QThread::currentThread() == context->thread()) return drawing();

    struct Outcome {
        bool done = false;
        std::optional<std::string> failure;
    };
    // Shared with the queued lambda, so a drawing that ends after the waiter has left still has
    // somewhere to write.
    auto outcome = std::make_shared<Outcome>();
    const bool posted = QMetaObject::invokeMethod(
        context.data(),
        [state = state_, outcome, drawing = std::move(drawing)] {
            {
                std::lock_guard lock(state->mutex);
                if (state->closed) return;  // nobody waits for this picture any more
            }
            // Drawn without the lock, so that close() can take it and release the waiter in the
            // meantime.
            auto failure = drawing();
            {
                std::lock_guard lock(state->mutex);
                outcome->failure = std::move(failure);
                outcome->done = true;
            }
            state->changed.notify_all();
        },
        Qt::QueuedConnection);
    if (!posted) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    // The predicate is tested before sleeping, so a drawing that finished before this line is not
    // missed.
    state_->changed.wait(lock, [&] { return outcome->done || state_->closed; });
    return outcome->done ? outcome->failure : std::nullopt;
}

PngExportSurfaceOffer::PngExportSurfaceOffer(QObject* context)
    : surface_(std::make_shared<WindowPngExportSurface>(context)), previous_(exportToPngUiContextProvider()) {
    // The provider holds a weak pointer and so does not extend the surface's life; once the offer
    // is gone it returns null.
    std::weak_ptr<WindowPngExportSurface> surface = surface_;
    setExportToPngUiContextProvider([surface]() -> std::shared_ptr<PngExportSurface> { return surface.lock(); });
}

PngExportSurfaceOffer::~PngExportSurfaceOffer() {
    // Closing comes first to free a waiting worker. Nested offers must end in reverse order, or an
    // older provider would be put back over a newer one.
    surface_->close();
    setExportToPngUiContextProvider(std::move(previous_));
}

}  // namespace fernhollow::ui
