#include "ui/shell/message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "ui/shell/colour_contrast.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

MessageBar::MessageBar(QWidget* window) : QFrame(window) {
    setObjectName(QStringLiteral("messageBar"));
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("messageBarText"));
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("messageBarClose"));
    close_->setText(QStringLiteral("\u00d7"));
    close_->setToolTip(QStringLiteral("Dismiss"));
    close_->setAccessibleName(QStringLiteral("Dismiss"));
    close_->setAutoRaise(true);
    close_->setCursor(Qt::PointingHandCursor);
    row->addWidget(close_);
    connect(close_, &QToolButton::clicked, this, &QWidget::hide);
    window->installEventFilter(this);
}

MessageBar* MessageBar::current(QWidget* window) {
    return window ? window->findChild<MessageBar*>(QStringLiteral("messageBar"), Qt::FindDirectChildrenOnly) : nullptr;
}

MessageBar* MessageBar::show(QWidget* window, const QString& text, Kind kind, int durationMs) {
    if (!window) return nullptr;
    window = window->window();
    auto* bar = current(window);
    if (!bar) bar = new MessageBar(window);
    bar->kind_ = kind;
    const auto& theme = Theme::instance();
    QColor background;
    switch (kind) {
        case Kind::success: background = theme.color(ColorRole::success); break;
        case Kind::error: background = theme.color(ColorRole::error); break;
        case Kind::warning: background = theme.color(ColorRole::warning); break;
        case Kind::info: background = theme.color(ColorRole::inverseSurface); break;
    }
    const QColor foreground = inkFor(background);
    bar->setStyleSheet(QStringLiteral("#messageBar { background: %1; border-radius: 8px; } #messageBarText { color: %2; } "
                                      "#messageBarClose { color: %2; border: none; font-size: 16px; padding: 0 4px; }")
                           .arg(Theme::css(background), Theme::css(foreground)));
    bar->label_->setText(text);
    bar->place();
    bar->QFrame::show();
    bar->raise();
    auto* timer = bar->findChild<QTimer*>(QStringLiteral("messageBarTimer"));
    if (!timer) {
        timer = new QTimer(bar);
        timer->setObjectName(QStringLiteral("messageBarTimer"));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, bar, &QWidget::hide);
    }
    timer->start(durationMs);
    return bar;
}

QString MessageBar::text() const { return label_->text(); }

namespace {

// Cards whose buttons a person is about to press (the guided tour's step card and walkthrough):
// a message goes above them, or below when there is no room above, never over them.
constexpr const char* kKeepClearOfBar[] = {"ftxStepPanel", "walkthroughCard"};
constexpr int kBarGap = 8;

}  // namespace

void MessageBar::place() {
    auto* window = parentWidget();
    const int width = qMin(640, window->width() - 48);
    setFixedWidth(width);
    adjustSize();
    QRect spot((window->width() - width) / 2, window->height() - height() - 64, width, height());
    for (const char* name : kKeepClearOfBar) {
        for (QWidget* card : window->findChildren<QWidget*>(QLatin1String(name))) {
            card->installEventFilter(this);  // follows the card's moves from now on
            if (!card->isVisible()) continue;
            const QRect area(card->mapTo(window, QPoint(0, 0)), card->size());
            if (!spot.intersects(area)) continue;
            if (area.top() - kBarGap - spot.height() >= kBarGap) spot.moveBottom(area.top() - kBarGap);
            else spot.moveTop(area.bottom() + kBarGap);
        }
    }
    move(spot.topLeft());
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if ((watched == parentWidget() && type == QEvent::Resize) ||
        (watched != parentWidget() && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show))) {
        if (isVisible()) place();
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace fernhollow::ui
