/*
 * Keeps the dimming, the highlight hole and the step panel in line with the tour controller's
 * state. A notice from the controller runs refresh(), which either takes the tour's visuals down
 * or shows the dim layer, makes the panel if there is none and starts the follow timer. Between
 * notices the timer and the page's resize events bring the hole to the target's current place. The
 * controller must outlive the overlay, whose destructor removes the listener from it.
 */
#include "ui/tour/ftx_overlay.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "core/tour/ftx_controller.h"
#include "ui/tour/ftx_dialogs.h"
#include "ui/tour/ftx_step_panel.h"
#include "ui/tour/ftx_targets.h"

namespace fernhollow::ui {
namespace {

const QColor kAmber(0xFF, 0xCA, 0x28);
constexpr int kHoleMargin = 6;
constexpr int kHoleRadius = 8;
// Targets move without telling anyone (lists load, views switch): read their place this often.
constexpr int kFollowMs = 200;

}  // namespace

FtxDimLayer::FtxDimLayer(QWidget* page) : QWidget(page) {
    setObjectName(QStringLiteral("ftxDimLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void FtxDimLayer::setHighlight(const std::optional<QRect>& rect) {
    // The follow timer comes here five times a second, so an unmoved target must not cost a
    // repaint.
    if (rect == highlight_) return;
    highlight_ = rect;
    update();
}

void FtxDimLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // With the odd-even rule the area inside both the page rectangle and the hole counts twice and
    // stays unfilled.
    shape.setFillRule(Qt::OddEvenFill);
    shape.addRect(rect());
    QPainterPath hole;
    if (highlight_) {
        hole.addRoundedRect(QRectF(highlight_->adjusted(-kHoleMargin, -kHoleMargin, kHoleMargin, kHoleMargin)),
                            kHoleRadius, kHoleRadius);
        shape.addPath(hole);
    }
    painter.fillPath(shape, QColor(0, 0, 0, static_cast<int>(0.45 * 255)));
    if (highlight_) painter.strokePath(hole, QPen(kAmber, 3));
}

FtxOverlay::FtxOverlay(FtxController& tour, QWidget* page)
    : QObject(page), tour_(tour), page_(page), dim_(new FtxDimLayer(page)), follow_(new QTimer(this)) {
    dim_->hide();
    follow_->setInterval(kFollowMs);
    connect(follow_, &QTimer::timeout, this, &FtxOverlay::refreshHighlight);
    page_->installEventFilter(this);
    listenerId_ = tour_.addListener([this] { refresh(); });
    refresh();
}

FtxOverlay::~FtxOverlay() { tour_.removeListener(listenerId_); }

FtxStepPanel* FtxOverlay::panel() const { return panel_; }

void FtxOverlay::refresh() {
    if (!tour_.active()) {
        follow_->stop();
        dim_->hide();
        // Made afresh at the next start, centred again.
        if (panel_) panel_->deleteLater();
        // Cleared at once, as deletion waits for the event loop: a click on the panel's own Cancel
        // button can lead here, and a new start must not reuse the dying panel.
        panel_ = nullptr;
        return;
    }
    dim_->setGeometry(page_->rect());
    dim_->show();
    dim_->raise();
    if (!panel_) {
        panel_ = new FtxStepPanel(tour_, page_);
        panel_->show();
    }
    panel_->refresh();
    refreshHighlight();
    follow_->start();
    // The dialog opens from the event loop, after the current notice has returned. The state may
    // change until then, so the conditions are checked again, and two queued calls still open one
    // dialog.
    if (tour_.currentStep() == FtxStepId::complete && !completion_) {
        QTimer::singleShot(0, this, [this] {
            if (completion_ || !page_->isVisible() || !tour_.active() || tour_.currentStep() != FtxStepId::complete) {
                return;
            }
            completion_ = showFtxCompletionDialog(tour_, page_);
        });
    }
}

void FtxOverlay::refreshHighlight() {
    std::optional<QRect> hole;
    const auto target = tour_.stepContent().highlightTarget;
    if (!tour_.stepSucceeded() && target) hole = FtxTargets::boundsIn(page_, *target);
    dim_->setHighlight(hole);
}

bool FtxOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_ && event->type() == QEvent::Resize && tour_.active()) {
        dim_->setGeometry(page_->rect());
        refreshHighlight();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace fernhollow::ui
