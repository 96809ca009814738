/*
 * Checks fixed colours, text sizes and weights of the palette, and how a stored setting string
 * turns into a theme. A table of roles drives one loop that asks for the same role in three
 * themes, so a colour put in the wrong row or column shows up. The setting tests go in two steps:
 * themeChoiceFor reads the string, then effective() combines the result with the system's dark
 * flag. The calls are static or work on fresh values, so the tests can run in any order.
 */
#include "core/shell/theme_palette.h"

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

struct RoleCase {
    ColorRole role;
    uint32_t light, dark, calm;
};

// A sample of the table, chosen where a row slip would show: neighbours differ in every theme.
const RoleCase kRoles[] = {
    {ColorRole::primary, 0xFF1976D2, 0xFF90CAF9, 0xFF6B8BC7},
    {ColorRole::onPrimary, 0xFFFFFFFF, 0xFF0D47A1, 0xFFFFFFFF},
    {ColorRole::onError, 0xFFFFFFFF, 0xFFB71C1C, 0xFFFFFFFF},
    {ColorRole::errorContainer, 0xFFFFCDD2, 0xFFD32F2F, 0xFF9A5A5A},
    {ColorRole::surfaceVariant, 0xFFF5F5F5, 0xFF2D2D2D, 0xFF4A5268},
    {ColorRole::scrim, 0xFF000000, 0xFF000000, 0x80000000},
    {ColorRole::onInverseSurface, 0xFFFAFAFA, 0xFF121212, 0xFF2D3442},
    {ColorRole::background, 0xFF9E9E9E, 0xFF121212, 0xFF2D3442},
    {ColorRole::appBarBackground, 0xFF1976D2, 0xFF1E1E1E, 0xFF3A4155},
    {ColorRole::raisedButtonText, 0xFFFFFFFF, 0xFF0D47A1, 0xFFFFFFFF},
    {ColorRole::icon, 0xFF212121, 0xFFE0E0E0, 0xFFE8EAED},
    {ColorRole::error, 0xFFD32F2F, 0xFFEF5350, 0xFFC87A7A},
    {ColorRole::success, 0xFF4CAF50, 0xFF81C784, 0xFF7BA8C7},
    {ColorRole::warning, 0xFFFF9800, 0xFFFFB74D, 0xFFB89AC7},
};

TEST(ThemePalette, RolesOfEachTheme) {
    for (const auto& c : kRoles) {
        // The assertions below share their source lines across all rows, so the role's number in
        // the trace tells which row failed.
        SCOPED_TRACE(static_cast<int>(c.role));
        EXPECT_EQ(ThemePalette::color(ThemeKind::light, c.role), c.light);
        EXPECT_EQ(ThemePalette::color(ThemeKind::dark, c.role), c.dark);
        EXPECT_EQ(ThemePalette::color(ThemeKind::calm, c.role), c.calm);
    }
}

TEST(ThemePalette, DisabledColoursAreOnSurfaceAtTheirOpacity) {
    // The top byte is the opacity: 0.12 * 255 = 30.6 rounds up to 31, or 0x1F, where cutting off
    // the fraction would give 0x1E.
    EXPECT_EQ(ThemePalette::disabledColor(ThemeKind::light), 0x1F212121u);      // 12 % of 255 = 31
    EXPECT_EQ(ThemePalette::disabledTextColor(ThemeKind::dark), 0x61E0E0E0u);   // 38 % of 255 = 97
    EXPECT_TRUE(ThemePalette::isDark(ThemeKind::calm));
    EXPECT_FALSE(ThemePalette::isDark(ThemeKind::light));
}

TEST(ThemePalette, TextStyles) {
    EXPECT_EQ(ThemePalette::textStyle(TextStyle::headlineLarge).pixelSize, 32);
    EXPECT_EQ(ThemePalette::textStyle(TextStyle::titleMedium).weight, 600);
    EXPECT_EQ(ThemePalette::textStyle(TextStyle::bodySmall).pixelSize, 12);
}

TEST(ThemeChoice, SettingToTheme) {
    struct Case {
        const char* setting;
        bool systemDark;
        ThemeKind expected;
    };
    const Case cases[] = {
        {"light", true, ThemeKind::light},  {"dark", false, ThemeKind::dark},
        {"calm", false, ThemeKind::calm},   {"Calm", true, ThemeKind::dark},  // exact comparison
        {"Calm", false, ThemeKind::light},  {"", true, ThemeKind::dark},
        {"system", false, ThemeKind::light},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(themeChoiceFor(c.setting).effective(c.systemDark), c.expected);
    }
    // The calm setting has the mode dark, yet effective() gave calm above, so the mode alone does
    // not tell the theme.
    EXPECT_EQ(themeChoiceFor("calm").mode, ThemeChoice::Mode::dark);
    EXPECT_EQ(themeChoiceFor("other").mode, ThemeChoice::Mode::followSystem);
}

}  // namespace
}  // namespace fernhollow
