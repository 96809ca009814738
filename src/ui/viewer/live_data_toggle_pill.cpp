/*
 * Draws a two-state button whose text, tooltip and colours all follow one flag. A click does not
 * change the flag by itself: the owner handles the click and reports the new state through setOn.
 */
#include "ui/viewer/live_data_toggle_pill.h"

#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

LiveDataTogglePill::LiveDataTogglePill(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("liveDataToggle"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(30);
    setIconSize(QSize(16, 16));
    restyle();
    // The colours are baked into the icon and the style sheet, so a theme change has to build both
    // again.
    connect(&Theme::instance(), &Theme::changed, this, &LiveDataTogglePill::restyle);
}

void LiveDataTogglePill::setOn(bool on) {
    // Repeating the current state returns early, which spares a new icon and style sheet.
    if (on == on_ && !text().isEmpty()) return;
    on_ = on;
    restyle();
}

void LiveDataTogglePill::restyle() {
    const Theme& theme = Theme::instance();
    const QColor fill = theme.color(on_ ? ColorRole::primary : ColorRole::surfaceVariant);
    const QColor ink = theme.color(on_ ? ColorRole::onPrimary : ColorRole::onSurfaceVariant);
    setText(on_ ? kOnText : kOffText);
    setToolTip(on_ ? kOnTip : kOffTip);
    setIcon(IconFont::icon(QStringLiteral("vertical_split"), ink, 16));
    // The radius of 15 is half the fixed height of 30, which makes the ends full half circles.
    setStyleSheet(QStringLiteral("QPushButton#liveDataToggle { background: %1; color: %2; border: 1px solid %3;"
                                 " border-radius: 15px; padding: 0 12px; font-weight: 600; }")
                      .arg(Theme::css(fill), Theme::css(ink),
                           Theme::css(theme.color(on_ ? ColorRole::primary : ColorRole::outlineVariant))));
}

}  // namespace fernhollow::ui
