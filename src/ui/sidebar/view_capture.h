#pragma once

#include <QColor>
#include <QImage>

#include "core/utils/fernhollow_exception.h"

class QWidget;

namespace fernhollow::ui {

// The view to capture never became ready: "Export surface was not ready to capture: <reason>".
class ViewCaptureError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// Renders `boundary` (shown, or laid out off screen) into an image at pixel ratio 2.0 on
// `background`, for the PNG exports. It first lets the event loop run (no user input) for 100 ms
// so the view can be laid out and painted, then makes up to 12 attempts, waiting 32 ms after a
// view that is gone or has no size and 50 ms after a failed rendering. Throws ViewCaptureError
// after the last attempt. Call it on the UI thread.
QImage captureRepaintBoundaryToImage(QWidget* boundary, const QColor& background = Qt::transparent);

}  // namespace fernhollow::ui
