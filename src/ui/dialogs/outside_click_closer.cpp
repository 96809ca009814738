#include "ui/dialogs/outside_click_closer.h"

#include <algorithm>

#include <QDialog>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {
constexpr int kCardEdgeGap = 8;  // the card keeps this far from the window's edges
}

OutsideClickCloser* OutsideClickCloser::install(QDialog* dialog, QSize cardSize) {
    return new OutsideClickCloser(dialog, cardSize);
}

OutsideClickCloser::OutsideClickCloser(QDialog* dialog, QSize cardSize) : QObject(dialog), dialog_(dialog) {
    setObjectName(QStringLiteral("outsideClickCloser"));
    window_ = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    dialog->installEventFilter(this);
    // With no window under it there is no outside to click: it stays as it was built.
    if (!window_) return;
    QLayout* layout = dialog->layout();
    margins_ = layout ? layout->contentsMargins() : QMargins();
    // The card is the dialog as it would have stood alone.
    const bool fixedWidth = dialog->minimumWidth() > 0 && dialog->minimumWidth() == dialog->maximumWidth();
    int width = fixedWidth ? dialog->minimumWidth() : dialog->sizeHint().width();
    if (layout) width = std::max(width, layout->totalMinimumSize().width());
    int height = dialog->sizeHint().height();
    if (layout && layout->hasHeightForWidth()) height = std::max(height, layout->totalHeightForWidth(width));
    cardSize_ = cardSize.isValid() ? cardSize : QSize(width, height);
    dialog->setMinimumSize(0, 0);
    dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const bool visible = dialog->isVisible();
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The card is drawn here, over a picture of the window dimmed: a translucent window shows
    // black, or what the screen held, where no compositor blends it.
    dialog->setStyleSheet(QStringLiteral("QDialog#%1 { background: transparent; border: none; }").arg(dialog->objectName()) +
                          dialog->styleSheet());
    if (visible) dialog->show();
    window_->installEventFilter(this);
}

void OutsideClickCloser::cover() {
    if (!window_) {
        card_ = dialog_->rect();
        return;
    }
    const QRect area(window_->mapToGlobal(QPoint(0, 0)), window_->size());
    under_ = window_->grab();
    const QSize size(std::min(cardSize_.width(), std::max(0, area.width() - 2 * kCardEdgeGap)),
                     std::min(cardSize_.height(), std::max(0, area.height() - 2 * kCardEdgeGap)));
    card_ = QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
    if (QLayout* layout = dialog_->layout()) {
        layout->setContentsMargins(card_.left() + margins_.left(), card_.top() + margins_.top(),
                                   area.width() - card_.right() - 1 + margins_.right(),
                                   area.height() - card_.bottom() - 1 + margins_.bottom());
    }
    // Fixed, so that the layout's minimum from the margins before does not hold the old size.
    dialog_->setFixedSize(area.size());
    dialog_->move(area.topLeft());
}

bool OutsideClickCloser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && dialog_->isVisible()) cover();
        return false;
    }
    switch (event->type()) {
        case QEvent::Show:
            cover();
            break;
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            if (enabled_ && window_ && !card_.contains(press->position().toPoint())) {
                dialog_->reject();
                return true;
            }
            break;
        }
        case QEvent::Paint: {
            if (!window_) break;
            QPainter painter(dialog_);
            painter.setRenderHint(QPainter::Antialiasing);
            const auto& theme = Theme::instance();
            painter.drawPixmap(QPoint(0, 0), under_);
            QColor scrim = theme.color(ColorRole::scrim);
            scrim.setAlphaF(0.35);
            painter.fillRect(dialog_->rect(), scrim);
            QPainterPath path;
            path.addRoundedRect(QRectF(card_), 12, 12);
            painter.fillPath(path, theme.color(ColorRole::card));
            break;
        }
        default:
            break;
    }
    return false;
}

}  // namespace fernhollow::ui
