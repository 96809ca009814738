#include "ui/importers/report_line_colours.h"

#include <algorithm>
#include <cmath>

#include "ui/shell/colour_contrast.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace report_line_colours_detail {

struct LineTint {
    LineType type;
    ColorRole container;
};

constexpr LineTint kLineTints[] = {{LineType::header, ColorRole::secondaryContainer},
                                   {LineType::data, ColorRole::tertiaryContainer},
                                   {LineType::footer, ColorRole::errorContainer}};

constexpr double kLineOpacity = 0.8;
constexpr double kMarkShade = 0.5;  // a mark's fill: its line's background, halfway back to the page
constexpr double kReadableContrast = 4.5;  // ordinary text on its background

// `over` painted at `opacity` on `under`.
QColor blended(const QColor& over, const QColor& under, double opacity) {
    const auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a * opacity + b * (1.0 - opacity))); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

}  // namespace report_line_colours_detail

ReportLineColours reportLineColours(LineType type) {
    using namespace report_line_colours_detail;
    const Theme& theme = Theme::instance();
    const QColor page = theme.color(ColorRole::inputFill);  // what the report's text view stands on
    ReportLineColours colours;
    colours.text = theme.color(ColorRole::onSurface);
    const auto tint = std::find_if(std::begin(kLineTints), std::end(kLineTints),
                                   [type](const LineTint& t) { return t.type == type; });
    if (tint == std::end(kLineTints)) {
        colours.markFill = page;
        return colours;
    }
    const QColor container = theme.color(tint->container);
    // The dark themes' containers are bright: the line takes less of them until its text reads.
    double opacity = kLineOpacity;
    colours.background = blended(container, page, opacity);
    while (opacity > 0.1 && contrastRatio(colours.text, colours.background) < kReadableContrast) {
        opacity -= 0.05;
        colours.background = blended(container, page, opacity);
    }
    colours.markFill = blended(page, colours.background, kMarkShade);
    return colours;
}

}  // namespace fernhollow::ui
