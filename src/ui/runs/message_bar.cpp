/*
 * Shows a short message at the bottom of a window in one label that is reused. Showing a message
 * finds or creates the label, restyles and places it, then restarts the timer that hides it; an
 * event filter on the window places it again on resize.
 */
#include "ui/runs/message_bar.h"

#include <QEvent>
#include <QTimer>

#include "ui/shell/theme.h"

namespace fernhollow::ui {

MessageBar::MessageBar(QWidget* window) : QLabel(window), timer_(new QTimer(this)) {
    setObjectName("messageBar");
    setWordWrap(true);
    setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFont(Theme::font(TextStyle::bodyMedium));
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
}

// A dialog's bar is the dialog's own child, so searching direct children keeps it from being taken
// for the parent window's bar.
MessageBar* MessageBar::of(QWidget* anyWidget) {
    if (!anyWidget) return nullptr;
    return anyWidget->window()->findChild<MessageBar*>("messageBar", Qt::FindDirectChildrenOnly);
}

MessageBar* MessageBar::show(QWidget* anyWidget, UserMessageKind kind, const QString& text, int durationMs) {
    if (!anyWidget) return nullptr;
    QWidget* window = anyWidget->window();
    MessageBar* bar = of(window);
    if (!bar) bar = new MessageBar(window);
    bar->kind_ = kind;
    const ColorRole role = kind == UserMessageKind::success ? ColorRole::success
                           : kind == UserMessageKind::warning ? ColorRole::warning
                                                              : ColorRole::error;
    bar->setStyleSheet(QString("QLabel#messageBar { background: %1; color: white; border-radius: 6px; padding: 10px 16px; }")
                           .arg(Theme::css(Theme::instance().color(role))));
    bar->setText(text);
    bar->place();
    // Qualified because the static show hides the inherited one.
    bar->QWidget::show();
    bar->raise();
    bar->timer_->start(durationMs > 0 ? durationMs : (kind == UserMessageKind::error ? 5000 : 3000));
    return bar;
}

void MessageBar::place() {
    QWidget* window = parentWidget();
    // Half the window, but at least 360, and leaving 32 free: a window 1000 wide gives 500, one of
    // 600 gives 360, one of 300 gives 268. In a window narrower than 152 the floor of 120 wins.
    const int width = std::min(window->width() - 32, std::max(360, window->width() / 2));
    setFixedWidth(std::max(width, 120));
    adjustSize();
    move((window->width() - this->width()) / 2, window->height() - height() - 24);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QLabel::eventFilter(watched, event);
}

}  // namespace fernhollow::ui
