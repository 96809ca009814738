/*
 * Renders icons as text: the icon name is drawn in the icon font, whose ligature turns it into a
 * glyph, and the resulting pixmaps are collected into a QIcon.
 */
#include "ui/shell/icon_font.h"

#include <QPainter>
#include <QTextLayout>

namespace fernhollow::ui {

QString IconFont::family() { return QStringLiteral("Material Icons"); }

QFont IconFont::font(int pixelSize) {
    QFont f(family());
    f.setPixelSize(pixelSize);
    // Without merging, characters this font lacks stay glyph 0 instead of being borrowed from
    // another font; hasGlyph counts on that.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QPixmap IconFont::pixmap(const QString& name, const QColor& color, int pixelSize, qreal devicePixelRatio) {
    // The buffer is in device pixels while painting stays in logical ones: size 24 at ratio 2
    // gives 48 by 48 pixels, still drawn into a 24 by 24 rectangle.
    QPixmap pm(QSize(pixelSize, pixelSize) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, name);
    return pm;
}

QIcon IconFont::icon(const QString& name, const QColor& color, int pixelSize, const QColor& disabledColor) {
    QColor disabled = disabledColor;
    if (!disabled.isValid()) {
        disabled = color;
        disabled.setAlphaF(0.38f);
    }
    QIcon result;
    // Both densities are rendered up front, so a high-density screen need not scale up the small
    // pixmap.
    for (const qreal ratio : {1.0, 2.0}) {
        result.addPixmap(pixmap(name, color, pixelSize, ratio), QIcon::Normal);
        result.addPixmap(pixmap(name, color, pixelSize, ratio), QIcon::Active);
        result.addPixmap(pixmap(name, disabled, pixelSize, ratio), QIcon::Disabled);
    }
    return result;
}

bool IconFont::hasGlyph(const QString& name) {
    if (name.isEmpty()) return false;
    QTextLayout layout(name, font(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const auto& run : layout.glyphRuns()) {
        for (const auto index : run.glyphIndexes()) glyphs += index != 0 ? 1 : 0;
    }
    // A known name collapses into one glyph, while an unknown word stays a run of letters or
    // missing glyphs.
    return glyphs == 1;
}

}  // namespace fernhollow::ui
