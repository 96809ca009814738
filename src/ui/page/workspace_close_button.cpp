/*
 * Puts a round button over a view and keeps it at the top right corner without a layout. The
 * constructor styles the button, hooks it to theme changes and installs it as an event filter on
 * the view; each resize of the view then leads through eventFilter to place, which works out the
 * position anew.
 */
#include "ui/page/workspace_close_button.h"

#include <QEvent>

#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

constexpr int kSize = 32;
constexpr int kMargin = 8;

}  // namespace

WorkspaceCloseButton::WorkspaceCloseButton(QWidget* view, std::function<void()> pressed) : QToolButton(view) {
    setObjectName(QStringLiteral("workspaceCloseButton"));
    setToolTip(QStringLiteral("Close"));
    setAccessibleName(QStringLiteral("Close"));
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    setFixedSize(kSize, kSize);
    setIconSize(QSize(20, 20));
    // Colours are baked into the icon and the style sheet, so both are built again on each theme
    // change. The radius is half the size, 16 of 32, which makes the button a circle.
    const auto restyle = [this] {
        const Theme& theme = Theme::instance();
        setIcon(IconFont::icon(QStringLiteral("close"), theme.color(ColorRole::icon), 20));
        setStyleSheet(QStringLiteral("QToolButton#workspaceCloseButton { background: %1; border: 1px solid %2;"
                                     " border-radius: %3px; }"
                                     "QToolButton#workspaceCloseButton:hover { background: %4; }")
                          .arg(Theme::css(theme.color(ColorRole::surface)),
                               Theme::css(theme.color(ColorRole::outlineVariant)), QString::number(kSize / 2),
                               Theme::css(theme.color(ColorRole::surfaceVariant))));
    };
    restyle();
    connect(&Theme::instance(), &Theme::changed, this, restyle);
    connect(this, &QToolButton::clicked, this, [pressed] {
        // An empty function is allowed; the click then does nothing.
        if (pressed) pressed();
    });
    view->installEventFilter(this);
    place();
    // Lifts the button above the children the view already has, which could otherwise cover it.
    raise();
}

bool WorkspaceCloseButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    // The resize is only watched, not consumed, so the view still handles it itself.
    return QToolButton::eventFilter(watched, event);
}

void WorkspaceCloseButton::place() {
    // A view 800 wide gives x = 800 - 32 - 8 = 760 and y = 8.
    if (QWidget* view = parentWidget()) move(view->width() - kSize - kMargin, kMargin);
}

}  // namespace fernhollow::ui
