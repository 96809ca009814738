/*
 * Places two panes and a draggable divider by hand, without a QLayout. The clamped fraction is the
 * one value that the geometry follows from: place() recomputes all three rectangles after a change
 * of the fraction and after a resize, so the proportion survives resizing the window. The divider
 * only paints itself; the split pane watches its mouse events through an event filter and turns
 * them into new fractions.
 */
#include "ui/visualization/visualization_split_pane.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

#include "core/models/app_settings.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {

// The divider's small centred grip.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("paneDivider"));
        setCursor(Qt::SplitHCursor);
        setToolTip(QStringLiteral("Drag to resize"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::instance().color(ColorRole::outline));
        // In the 6-pixel divider the grip starts at 3 - 1.5 = 1.5; the corner radius of half its
        // width rounds the ends fully.
        const QRectF grip(width() / 2.0 - 1.5, height() / 2.0 - 16, 3, 32);
        painter.drawRoundedRect(grip, 1.5, 1.5);
    }
};

}  // namespace

VisualizationSplitPane::VisualizationSplitPane(QWidget* left, QWidget* right, double fraction, QWidget* parent)
    : QWidget(parent),
      left_(left),
      right_(right),
      divider_(new Divider(this)),
      fraction_(AppSettings::clampVisualizationEditorSettingsFraction(fraction)) {
    // Reparenting gives the split pane ownership of both widgets.
    left_->setParent(this);
    right_->setParent(this);
    divider_->installEventFilter(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void VisualizationSplitPane::setFraction(double fraction) {
    fraction_ = AppSettings::clampVisualizationEditorSettingsFraction(fraction);
    place();
}

int VisualizationSplitPane::availableWidth() const { return std::max(0, width() - kDividerWidth); }

void VisualizationSplitPane::place() {
    const int available = availableWidth();
    // Only the left width is rounded and the right pane takes the rest, so no pixel is lost. At
    // width 1006 and fraction 0.35, the left pane gets 350, the divider sits at 350, and the right
    // pane starts at 356 with 650.
    const int leftWidth = static_cast<int>(std::lround(fraction_ * available));
    left_->setGeometry(0, 0, leftWidth, height());
    divider_->setGeometry(leftWidth, 0, kDividerWidth, height());
    right_->setGeometry(leftWidth + kDividerWidth, 0, available - leftWidth, height());
}

void VisualizationSplitPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool VisualizationSplitPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched != divider_) return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() != Qt::LeftButton) break;
            dragging_ = true;
            // Global coordinates, because the divider moves along with the drag and positions
            // relative to it would shift too.
            dragStartX_ = mouse->globalPosition().x();
            dragStartWidth_ = left_->width();
            return true;
        case QEvent::MouseMove:
            // Without width to share, the division below would be by zero.
            if (!dragging_ || availableWidth() <= 0) break;
            // Measured from the start of the drag, so rounding doesn't add up over many moves.
            // With 1000 available and a start width of 400, moving 50 right gives 0.45; moving 900
            // right gives 1.3, which is clamped.
            setFraction((dragStartWidth_ + mouse->globalPosition().x() - dragStartX_) / availableWidth());
            emit dragged(fraction_);
            return true;
        case QEvent::MouseButtonRelease:
            if (!dragging_) break;
            dragging_ = false;
            emit dragEnded();
            return true;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace fernhollow::ui
