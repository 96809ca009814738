#pragma once

// Reading colours off a screenshot: the pixel that stands out most from what it is drawn on.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

#include "ui/shell/colour_contrast.h"

namespace fernhollow::testing {

// The pixel of `image` (within `area`, the whole image when empty) that differs most from
// `background`: what an icon, a text or an indicator shows.
inline QColor mostDistinctPixel(const QImage& image, const QColor& background, QRect area = {}) {
    if (area.isEmpty()) area = image.rect();
    area &= image.rect();
    QColor best = background;
    double bestRatio = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const double ratio = ui::contrastRatio(pixel, background);
            if (ratio > bestRatio) bestRatio = ratio, best = pixel;
        }
    return best;
}

// The colour most pixels of `area` show: the ground a text or an icon is drawn on.
inline QColor commonestPixel(const QImage& image, QRect area) {
    area &= image.rect();
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int bestCount = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int count = ++counts[pixel];
            if (count > bestCount) bestCount = count, best = pixel;
        }
    return QColor::fromRgba(best);
}

}  // namespace fernhollow::testing
