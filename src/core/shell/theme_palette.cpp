/*
 * Holds the colours and text styles of the themes as constant tables and answers lookups in them.
 * Enum values serve directly as table indexes, so the tables and the enums in the header have to
 * keep the same order. Derived colours, such as the disabled ones, take a table colour and replace
 * its alpha. Separately, themeChoiceFor turns the setting's text into a ThemeChoice, and
 * effective() then reduces that to one theme once the system's preference is known.
 */
#include "core/shell/theme_palette.h"

#include <array>
#include <cmath>

namespace fernhollow {
namespace {

using PaletteRow = std::array<uint32_t, 3>;  // light, dark, calm
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// One row per colour role, in the order of ColorRole.
constexpr std::array<PaletteRow, kColorRoleCount> kPalette{{
    {0xFF1976D2, 0xFF90CAF9, 0xFF6B8BC7},  // primary
    {kWhite, 0xFF0D47A1, kWhite},          // onPrimary
    {0xFFBBDEFB, 0xFF1976D2, 0xFF5A7AB8},  // primaryContainer
    {0xFF0D47A1, 0xFFE3F2FD, 0xFFE8EFF8},  // onPrimaryContainer
    {0xFF4CAF50, 0xFF81C784, 0xFF9B8DC7},  // secondary
    {kWhite, 0xFF1B5E20, kWhite},          // onSecondary
    {0xFFC8E6C9, 0xFF4CAF50, 0xFF7A6BA8},  // secondaryContainer
    {0xFF1B5E20, 0xFFE8F5E8, 0xFFF0EDF8},  // onSecondaryContainer
    {0xFFFF9800, 0xFFFFB74D, 0xFFB89AC7},  // tertiary
    {kWhite, 0xFFE65100, kWhite},          // onTertiary
    {0xFFFFE0B2, 0xFFFF9800, 0xFF9A7AA8},  // tertiaryContainer
    {0xFFE65100, 0xFFFFF3E0, 0xFFF5EDF8},  // onTertiaryContainer
    {0xFFD32F2F, 0xFFEF5350, 0xFFC87A7A},  // error
    {kWhite, 0xFFB71C1C, kWhite},          // onError
    {0xFFFFCDD2, 0xFFD32F2F, 0xFF9A5A5A},  // errorContainer
    {0xFFB71C1C, 0xFFFFEBEE, 0xFFFFEBEE},  // onErrorContainer
    {kWhite, 0xFF1E1E1E, 0xFF3A4155},      // surface
    {0xFF212121, 0xFFE0E0E0, 0xFFE8EAED},  // onSurface
    {0xFFF5F5F5, 0xFF2D2D2D, 0xFF4A5268},  // surfaceVariant
    {0xFF2E2E2E, 0xFFBDBDBD, 0xFFD0D3D8},  // onSurfaceVariant
    {0xFFBDBDBD, 0xFF424242, 0xFF6A7288},  // outline
    {0xFFE0E0E0, 0xFF616161, 0xFF7A8298},  // outlineVariant
    {kBlack, kBlack, kBlack},              // shadow
    {kBlack, kBlack, 0x80000000},          // scrim
    {0xFF212121, 0xFFE0E0E0, 0xFFE8EAED},  // inverseSurface
    {0xFFFAFAFA, 0xFF121212, 0xFF2D3442},  // onInverseSurface
    {0xFF90CAF9, 0xFF1976D2, 0xFF6B8BC7},  // inversePrimary
    {0xFF9E9E9E, 0xFF121212, 0xFF2D3442},  // background
    {0xFF212121, 0xFFE0E0E0, 0xFFE8EAED},  // onBackground
    {0xFF1976D2, 0xFF1E1E1E, 0xFF3A4155},  // appBarBackground
    {kWhite, 0xFFE0E0E0, 0xFFE8EAED},      // appBarForeground
    {kWhite, 0xFF1E1E1E, 0xFF3A4155},      // card (also dialogs and bottom sheets)
    {0xFFF5F5F5, 0xFF2D2D2D, 0xFF4A5268},  // inputFill
    {0xFFBDBDBD, 0xFF424242, 0xFF6A7288},  // inputBorder
    {0xFF1976D2, 0xFF90CAF9, 0xFF6B8BC7},  // inputBorderFocused
    {0xFFD32F2F, 0xFFEF5350, 0xFFC87A7A},  // inputBorderError
    {0xFF1976D2, 0xFF90CAF9, 0xFF6B8BC7},  // raisedButtonBackground
    {kWhite, 0xFF0D47A1, kWhite},          // raisedButtonText
    {0xFF1976D2, 0xFF90CAF9, 0xFF6B8BC7},  // textButtonText
    {0xFF212121, 0xFFE0E0E0, 0xFFE8EAED},  // icon
    {0xFF4CAF50, 0xFF81C784, 0xFF7BA8C7},  // success
    {0xFFFF9800, 0xFFFFB74D, 0xFFB89AC7},  // warning
}};

// Indexed by TextStyle: bodyMedium has the value 7 and so finds {14, 400}.
constexpr std::array<TextStyleSpec, 9> kTextStyles{{
    {32, 700}, {28, 700}, {24, 700},  // headline large, medium, small
    {22, 600}, {16, 600}, {14, 600},  // title large, medium, small
    {16, 400}, {14, 400}, {12, 400},  // body large, medium, small
}};

}  // namespace

// The role picks the row and the theme the column, without a range check. A role added to the enum
// without its row still compiles, because the array's size follows kColorRoleCount and the missing
// last row is filled with zeros, which is fully transparent black.
uint32_t ThemePalette::color(ThemeKind theme, ColorRole role) {
    return kPalette[static_cast<size_t>(role)][static_cast<size_t>(theme)];
}

TextStyleSpec ThemePalette::textStyle(TextStyle style) { return kTextStyles[static_cast<size_t>(style)]; }

// Expects an opacity from 0 to 1. The mask keeps the alpha to one byte but does not clamp. For
// example 0.12 x 255 = 30.6 rounds to 31, so 0xFF212121 becomes 0x1F212121.
uint32_t ThemePalette::withOpacity(uint32_t color, double opacity) {
    const auto alpha = static_cast<uint32_t>(std::lround(opacity * 255.0)) & 0xFFu;
    return (alpha << 24) | (color & 0x00FFFFFFu);
}

uint32_t ThemePalette::disabledColor(ThemeKind theme) { return withOpacity(color(theme, ColorRole::onSurface), 0.12); }

// 0.38 x 255 = 96.9 rounds to 97 (0x61), so the light theme gives 0x61212121.
uint32_t ThemePalette::disabledTextColor(ThemeKind theme) {
    return withOpacity(color(theme, ColorRole::onSurface), 0.38);
}

std::string ThemePalette::name(ThemeKind theme) {
    switch (theme) {
        case ThemeKind::light: return "light";
        case ThemeKind::dark: return "dark";
        case ThemeKind::calm: return "calm";
    }
    // Reached only by a value outside the enum, since the switch handles each named theme.
    return "light";
}

ThemeKind ThemeChoice::effective(bool systemIsDark) const {
    switch (mode) {
        case Mode::light: return lightTheme;
        case Mode::dark: return darkTheme;
        // The only mode in which the argument matters; the two fixed modes ignore it.
        case Mode::followSystem: return systemIsDark ? darkTheme : lightTheme;
    }
    return lightTheme;
}

ThemeChoice themeChoiceFor(const std::string& themeMode) {
    using Mode = ThemeChoice::Mode;
    if (themeMode == "light") return {Mode::light, ThemeKind::light, ThemeKind::dark};
    if (themeMode == "dark") return {Mode::dark, ThemeKind::light, ThemeKind::dark};
    // Calm travels as the dark theme of a fixed dark mode, so effective() returns it whatever the
    // system asks for.
    if (themeMode == "calm") return {Mode::dark, ThemeKind::light, ThemeKind::calm};
    // Any other text ends here, including an empty one or "Light" with a capital.
    return {Mode::followSystem, ThemeKind::light, ThemeKind::dark};
}

}  // namespace fernhollow
