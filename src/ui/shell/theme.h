#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

#include "core/shell/theme_palette.h"

class QApplication;

namespace fernhollow::ui {

// The active theme of the window. Screens ask it for colours by role (never colour literals) and
// follow `changed` to repaint. `apply` sets the application palette and the style sheet built
// from the palette table; panels opt into the rounded theme look with the dynamic property
// "panel" ("surface", "surfaceVariant", "background", "card").
class Theme : public QObject {
    Q_OBJECT
public:
    static Theme& instance();

    ThemeKind kind() const { return kind_; }
    bool isDark() const { return ThemePalette::isDark(kind_); }
    bool isCalm() const { return kind_ == ThemeKind::calm; }

    static QColor color(ThemeKind theme, ColorRole role);
    QColor color(ColorRole role) const { return color(kind_, role); }
    QColor disabledColor() const;
    QColor disabledTextColor() const;
    // The style's font (DejaVu Sans) at the text style's pixel size and weight.
    static QFont font(TextStyle style);

    // "#AARRGGBB" for style sheets.
    static QString css(const QColor& color);

    // Switches the application to `theme` and emits `changed` (also when it is the same theme, so
    // a freshly built window can call it once).
    void apply(ThemeKind theme);
    // The theme the setting asks for; "follow the system" is light unless the desktop's own
    // palette is dark.
    void applySetting(const std::string& themeMode);

    QString styleSheet() const;

signals:
    void changed(fernhollow::ThemeKind theme);

private:
    Theme() = default;
    ThemeKind kind_ = ThemeKind::light;
    bool systemIsDark_ = false;
    bool systemChecked_ = false;
    bool indicatorStyleSet_ = false;
};

// The color at the given opacity (0 to 1), whatever opacity it had.
QColor withAlpha(QColor color, double opacity);

}  // namespace fernhollow::ui
