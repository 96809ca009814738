#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace fernhollow::ui {

// Glyphs of the Material Icons font, addressed by their Material Icons name ("play_arrow",
// "check_circle"). The font maps each name to its glyph through a ligature, so a label that
// uses `font()` and the name as its text shows the glyph. The fonts are loaded by
// installApplicationFonts().
class IconFont {
public:
    static QString family();
    static QFont font(int pixelSize);
    // The glyph drawn in `color`, `pixelSize` square (device-pixel-ratio aware).
    static QPixmap pixmap(const QString& name, const QColor& color, int pixelSize, qreal devicePixelRatio = 1.0);
    // An icon with normal and disabled looks (the disabled one in `disabledColor`, or the
    // colour at 38 % opacity when none is given).
    static QIcon icon(const QString& name, const QColor& color, int pixelSize = 24,
                      const QColor& disabledColor = QColor());
    // True when the font shapes the name into one glyph (a known icon name).
    static bool hasGlyph(const QString& name);
};

}  // namespace fernhollow::ui
