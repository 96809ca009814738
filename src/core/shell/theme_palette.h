#pragma once

#include <cstdint>
#include <string>

namespace fernhollow {

// The three themes of the window. The setting `themeMode` picks one (see themeChoiceFor).
enum class ThemeKind { light, dark, calm };

// Colour roles of a theme. The first block is the colour scheme; the rest are the component
// colours each theme fixes, and the meaning colours (success, warning) the theme helper gives.
enum class ColorRole {
    primary, onPrimary, primaryContainer, onPrimaryContainer,
    secondary, onSecondary, secondaryContainer, onSecondaryContainer,
    tertiary, onTertiary, tertiaryContainer, onTertiaryContainer,
    error, onError, errorContainer, onErrorContainer,
    surface, onSurface, surfaceVariant, onSurfaceVariant,
    outline, outlineVariant, shadow, scrim,
    inverseSurface, onInverseSurface, inversePrimary,
    background, onBackground,
    appBarBackground, appBarForeground,
    card, inputFill, inputBorder, inputBorderFocused, inputBorderError,
    raisedButtonBackground, raisedButtonText, textButtonText, icon,
    success, warning,
};
inline constexpr int kColorRoleCount = static_cast<int>(ColorRole::warning) + 1;

// Text styles shared by the three themes.
enum class TextStyle {
    headlineLarge, headlineMedium, headlineSmall,
    titleLarge, titleMedium, titleSmall,
    bodyLarge, bodyMedium, bodySmall,
};
struct TextStyleSpec {
    int pixelSize;
    int weight;  // CSS weight: 400 normal, 600 semi-bold, 700 bold
};

// The palettes as data: one table per theme, addressed by role. Colours are 0xAARRGGBB.
class ThemePalette {
public:
    static uint32_t color(ThemeKind theme, ColorRole role);
    static bool isDark(ThemeKind theme) { return theme != ThemeKind::light; }
    static TextStyleSpec textStyle(TextStyle style);
    // `color` with its alpha replaced by round(opacity x 255).
    static uint32_t withOpacity(uint32_t color, double opacity);
    // The disabled colours: on surface at 12 % and at 38 % opacity.
    static uint32_t disabledColor(ThemeKind theme);
    static uint32_t disabledTextColor(ThemeKind theme);
    // "light", "dark", "calm".
    static std::string name(ThemeKind theme);
};

// What the window makes of the setting `themeMode` (exact, case-sensitive comparisons).
struct ThemeChoice {
    enum class Mode { light, dark, followSystem };
    Mode mode;
    ThemeKind lightTheme;  // always light
    ThemeKind darkTheme;   // calm for "calm", dark otherwise
    // The theme in effect, given whether the system asks for a dark look.
    ThemeKind effective(bool systemIsDark) const;
};
ThemeChoice themeChoiceFor(const std::string& themeMode);

}  // namespace fernhollow
