/*
 * Captures a widget by retrying until it has a size and an image buffer can be allocated for it.
 * Between attempts a nested event loop runs, so other application code can execute, and may delete
 * the view, while the caller is still waiting here. Each failed attempt overwrites the stored
 * reason, so the exception carries the one from the last attempt.
 */
#include "ui/sidebar/view_capture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace fernhollow::ui {
namespace {

constexpr int kAttempts = 12;
constexpr int kFirstWaitMs = 100;
constexpr int kNotReadyWaitMs = 32;
constexpr int kRenderFailedWaitMs = 50;
constexpr qreal kPixelRatio = 2.0;

// Lets posted layouts and paints happen for `ms`; the user's input waits until the capture is done.
void runEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

QImage captureRepaintBoundaryToImage(QWidget* boundary, const QColor& background) {
    // Turns null if the view is destroyed while an event loop runs, so it is tested again in every
    // attempt.
    const QPointer<QWidget> view(boundary);
    QString lastError;
    runEventLoopFor(kFirstWaitMs);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int wait = kNotReadyWaitMs;
        if (!view) {
            lastError = QStringLiteral("RepaintBoundary not attached");
        } else {
            view->ensurePolished();
            if (QLayout* layout = view->layout()) layout->activate();
            const QSize size = view->size();
            if (size.width() <= 0 || size.height() <= 0) {
                lastError = QStringLiteral("RepaintBoundary has zero size");
            } else {
                QImage image(size * kPixelRatio, QImage::Format_ARGB32_Premultiplied);
                if (!image.isNull()) {
                    // A 300 x 200 view gets a 600 x 400 pixel image; with the ratio set before
                    // rendering, the view still paints in its own logical coordinates.
                    image.setDevicePixelRatio(kPixelRatio);
                    image.fill(background);
                    view->render(&image);
                    return image;
                }
                lastError = QStringLiteral("Could not allocate a %1 x %2 pixel image")
                                .arg(size.width() * kPixelRatio)
                                .arg(size.height() * kPixelRatio);
                wait = kRenderFailedWaitMs;
            }
        }
        if (attempt + 1 < kAttempts) runEventLoopFor(wait);
    }
    throw ViewCaptureError("Export surface was not ready to capture" +
                           (lastError.isEmpty() ? std::string(".") : ": " + lastError.toStdString()));
}

}  // namespace fernhollow::ui
