/*
 * Builds a close button with two modes, chosen by a flag that starts off. As constructed it is a
 * plain auto-raised icon button; after floatAtTopRight it has a fixed size and a badge style, and
 * positions itself by watching its parent's resize events. Both modes pick up new colours when the
 * theme changes.
 */
#include "ui/sidebar/workspace_view_close_button.h"

#include <QEvent>

#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

constexpr int kCloseBadge = 32;
constexpr int kMargin = 8;

}  // namespace

WorkspaceViewCloseButton::WorkspaceViewCloseButton(std::function<void()> pressed, QWidget* parent)
    : QToolButton(parent) {
    setObjectName(QStringLiteral("workspaceCloseButton"));
    setToolTip(QStringLiteral("Close"));
    setAccessibleName(QStringLiteral("Close"));
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    setIconSize(QSize(20, 20));
    restyle();
    connect(&Theme::instance(), &Theme::changed, this, &WorkspaceViewCloseButton::restyle);
    connect(this, &QToolButton::clicked, this, [pressed = std::move(pressed)] {
        if (pressed) pressed();
    });
}

void WorkspaceViewCloseButton::floatAtTopRight() {
    floating_ = true;
    setFixedSize(kCloseBadge, kCloseBadge);
    // Needed again once the flag is set, because the constructor's call returned before the badge
    // style sheet.
    restyle();
    if (QWidget* view = parentWidget()) view->installEventFilter(this);
    place();
    raise();
}

void WorkspaceViewCloseButton::restyle() {
    const Theme& theme = Theme::instance();
    setIcon(IconFont::icon(QStringLiteral("close"), theme.color(ColorRole::icon), 20));
    if (!floating_) return;
    setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: %3px; }"
                                 "QToolButton:hover { background: %4; }")
                      .arg(Theme::css(theme.color(ColorRole::surface)),
                           Theme::css(theme.color(ColorRole::outlineVariant)), QString::number(kCloseBadge / 2),
                           Theme::css(theme.color(ColorRole::surfaceVariant))));
}

bool WorkspaceViewCloseButton::eventFilter(QObject* watched, QEvent* event) {
    // The parent's width() is already the new one when its resize event arrives; the event is
    // passed on, not consumed.
    if (floating_ && watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QToolButton::eventFilter(watched, event);
}

void WorkspaceViewCloseButton::place() {
    // In a view 800 wide the button lands at x = 800 - 32 - 8 = 760, y = 8.
    if (QWidget* view = parentWidget()) move(view->width() - kCloseBadge - kMargin, kMargin);
}

}  // namespace fernhollow::ui
