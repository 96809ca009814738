/*
 * Renders a chart type's glyph from the icon font into a square label of fixed size, which has no
 * parent until the caller gives it one.
 */
#include "ui/visualization/chart_type_icon.h"

#include <QLabel>
#include <QPixmap>
#include <QTransform>

#include "core/project_items/sidebar_items.h"
#include "ui/shell/icon_font.h"

namespace fernhollow::ui {

QLabel* chartTypeIcon(VisualizationChartType type, const QColor& color, int pixelSize) {
    const auto glyph = SidebarItems::chartGlyph(std::string(enumId(type)));
    QPixmap pixmap = IconFont::pixmap(QString::fromStdString(glyph.name), color, pixelSize, 2.0);
    if (glyph.rotated) {
        pixmap = pixmap.transformed(QTransform().rotate(90), Qt::SmoothTransformation);
        // Without this ratio the turned pixmap could be shown at twice its intended size.
        pixmap.setDevicePixelRatio(2.0);
    }
    auto* label = new QLabel;
    label->setPixmap(pixmap);
    label->setFixedSize(pixelSize, pixelSize);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace fernhollow::ui
