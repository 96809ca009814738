#include "ui/importers/report_line_colours.h"

#include <algorithm>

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
    colours.background = blended(page, container, opacity);
    while (opacity > 0.1 && contrastRatio(colours.text, colours.background) < kReadableContrast) {
        opacity -= 0.05;
        colours.background = blended(page, container, opacity);
    }
    colours.markFill = blended(colours.background, page, kMarkShade);
    return colours;
}

}  // namespace fernhollow::ui
