/*
 * Exercises captureRepaintBoundaryToImage on real widgets kept off the screen: the size and colour
 * of a good capture, a view sized only after the call starts, and the error text when no capture
 * is possible.
 */
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/gtest_qtry.h"
#include "ui/sidebar/view_capture.h"

namespace fernhollow::ui {
namespace {

// Turns the outcome into text, so an unexpected success compares as "captured" against the
// expected message; other exception types pass through.
std::string captureFailure(QWidget* view) {
    try {
        captureRepaintBoundaryToImage(view);
    } catch (const ViewCaptureError& error) {
        return error.what();
    }
    return "captured";
}

TEST(ViewCapture, RendersTheViewAtPixelRatioTwo) {
    QWidget view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(120, 40);
    view.setAutoFillBackground(true);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, QColor(10, 120, 200));
    view.setPalette(palette);
    const QImage image = captureRepaintBoundaryToImage(&view, Qt::white);
    EXPECT_EQ(image.size(), QSize(240, 80));
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 2.0);
    // Image coordinates are device pixels: (200, 70) is (100, 35) in the view, and lies outside an
    // unscaled 120x40 picture.
    EXPECT_EQ(image.pixelColor(200, 70), QColor(10, 120, 200));
}

TEST(ViewCapture, WaitsForAViewThatIsLaidOutLate) {
    // Zero-sized when the capture starts; sized by a posted change before the attempts run out.
    QWidget view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(0, 0);
    // Fires only if the capture call processes events while it waits.
    QTimer::singleShot(150, &view, [&view] { view.resize(64, 32); });
    const QImage image = captureRepaintBoundaryToImage(&view, Qt::white);
    EXPECT_EQ(image.size(), QSize(128, 64));
}

TEST(ViewCapture, AViewNeverReadyFailsWithTheLastReason) {
    EXPECT_EQ(captureFailure(nullptr), "Export surface was not ready to capture: RepaintBoundary not attached");
    QWidget empty;
    empty.setAttribute(Qt::WA_DontShowOnScreen);
    // One zero dimension is enough, despite the height of 30.
    empty.resize(0, 30);
    EXPECT_EQ(captureFailure(&empty), "Export surface was not ready to capture: RepaintBoundary has zero size");
    // A view deleted while the capture waits is no longer attached.
    auto* doomed = new QWidget;
    doomed->setAttribute(Qt::WA_DontShowOnScreen);
    doomed->resize(0, 0);
    // The view starts zero-sized and is gone after 50 ms, so the reported reason must be the later
    // one.
    QTimer::singleShot(50, qApp, [doomed] { delete doomed; });
    EXPECT_EQ(captureFailure(doomed), "Export surface was not ready to capture: RepaintBoundary not attached");
}

}  // namespace
}  // namespace fernhollow::ui
