/*
 * Lays a half-transparent backdrop with a centred card over a window and closes it on whichever
 * comes first: the OK button, a mouse press or the timer. All of them end in dismiss(), where
 * shown_ lets only the first call hide the widget, run the callback and schedule deletion. An
 * event filter on the window keeps the backdrop at the window's size, and the same filter on the
 * card catches presses there.
 */
#include "ui/shell/splash_screen.h"

#include <iostream>

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/build_info.h"
#include "core/utils/console_log.h"
#include "ui/shell/start_screen_parts.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

SplashScreen::SplashScreen(QWidget* window, std::function<void()> onDismissed, int timeoutMs)
    : QWidget(window), onDismissed_(std::move(onDismissed)) {
    setObjectName(QStringLiteral("splashScreen"));
    logTrace("SplashScreen: created");
    auto* outer = new QVBoxLayout(this);
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("splashCard"));
    card->setFixedSize(400, 620);
    card->setStyleSheet(QStringLiteral("#splashCard { background: white; border-radius: 16px; } QLabel { color: #212121; }"));
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 110));
    card->setGraphicsEffect(shadow);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(32, 48, 32, 48);
    column->setSpacing(18);
    column->addStretch(1);
    auto* icon = new QLabel(card);
    icon->setPixmap(brandMark(160, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* name = new QLabel(QStringLiteral("Fernhollow"), card);
    name->setFont(Theme::font(TextStyle::headlineMedium));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    auto* version = new QLabel(QStringLiteral("Version ") + QString::fromStdString(applicationVersion()), card);
    version->setAlignment(Qt::AlignCenter);
    column->addWidget(version);
    column->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), card);
    ok->setObjectName(QStringLiteral("splashOk"));
    ok->setStyleSheet(QStringLiteral("QPushButton { background: #43A047; color: white; font-weight: bold; border-radius: 16px; "
                                     "padding: 8px 32px; }"));
    column->addWidget(ok, 0, Qt::AlignCenter);
    outer->addWidget(card, 0, Qt::AlignCenter);
    connect(ok, &QPushButton::clicked, this, &SplashScreen::dismiss);
    // The timer's context is the window, so it can fire after the splash is gone; the guarded
    // pointer is null by then and the call is skipped.
    QPointer<SplashScreen> self(this);
    QTimer::singleShot(timeoutMs, window, [self] {
        logTrace("SplashScreen: timeout");
        if (self) self->dismiss();
    });
    // No layout manages the splash inside the window, so its size is set by hand here and again in
    // eventFilter() when the window is resized.
    setGeometry(window->rect());
    window->installEventFilter(this);
    card->installEventFilter(this);
    raise();
    show();
}

void SplashScreen::dismiss() {
    logTrace(logText("SplashScreen: dismiss (shown: ", (shown_ ? "true" : "false"), ")"));
    // Repeated calls are normal: a press on the card is seen by the filter and can then propagate
    // to mousePressEvent(), and the timer may fire before the deferred deletion.
    if (!shown_) return;
    shown_ = false;
    hide();
    logTrace("SplashScreen: calling onDismissed");
    if (onDismissed_) onDismissed_();
    logTrace("SplashScreen: onDismissed done");
    // Deferred because this can run inside a signal of the OK button or an event of this widget,
    // which must still exist when the call returns.
    deleteLater();
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 128));
}

void SplashScreen::mousePressEvent(QMouseEvent*) {
    logTrace("SplashScreen: backdrop clicked");
    dismiss();
}

bool SplashScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The filter is installed on two objects, so anything other than the parent window is the
    // card.
    if (watched != parentWidget() && event->type() == QEvent::MouseButtonPress) dismiss();
    return QWidget::eventFilter(watched, event);
}

}  // namespace fernhollow::ui
