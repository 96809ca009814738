/*
 * Chooses readable colours by measurement: luminance feeds the contrast ratio, which then decides
 * between two inks or how far a colour is mixed towards white or black.
 */
#include "ui/shell/colour_contrast.h"

#include <algorithm>
#include <cmath>

namespace fernhollow::ui {
namespace {

double relativeLuminance(const QColor& colour) {
    // Undoes the sRGB encoding, since the weights below apply to linear light.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

}  // namespace

QColor blended(const QColor& under, const QColor& over, double share) {
    // The difference is signed, so channels can rise or fall: 100 towards 200 at 0.25 gives 125.
    const auto mix = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()), mix(under.blue(), over.blue()),
                  under.alpha());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor inkFor(const QColor& ground) {
    const QColor dark(0x21, 0x21, 0x21);
    const QColor white(Qt::white);
    return contrastRatio(dark, ground) >= contrastRatio(white, ground) ? dark : white;
}

QColor legibleOn(const QColor& ink, const QColor& ground, double ratio) {
    if (contrastRatio(ink, ground) >= ratio) return ink;
    // At a luminance of about 0.18 white and black contrast equally, near 4.6:1, so the chosen end
    // can always reach the default 3:1.
    const QColor end = relativeLuminance(ground) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    // Twenty steps are finer than the eye tells apart.
    for (int step = 1; step < 20; ++step) {
        const QColor mixed = blended(ink, end, step / 20.0);
        if (contrastRatio(mixed, ground) >= ratio) return mixed;
    }
    // For a ratio no mix reaches, the end colour itself is the closest available.
    return blended(ink, end, 1.0);
}

}  // namespace fernhollow::ui
