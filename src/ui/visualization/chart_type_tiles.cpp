/*
 * Builds a button for each chart type and paints one of them as selected. A click just emits
 * `chosen`; a tile does not mark itself, so the owner has to answer with setSelected() before the
 * highlight moves. That call compares each tile's type with the given one, which clears the old
 * mark in the same pass.
 */
#include "ui/visualization/chart_type_tiles.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "core/project_items/sidebar_items.h"
#include "ui/shell/hover_button.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

// One tile: the type's icon above its display name.
class ChartTypeTile : public HoverButton {
public:
    ChartTypeTile(VisualizationChartType type, QWidget* parent) : HoverButton(parent), type_(type) {
        const std::string_view name = displayName(type);
        setText(QString::fromUtf8(name.data(), name.size()));
        setObjectName(QStringLiteral("chartTypeTile_") + QString::fromUtf8(enumId(type).data(), enumId(type).size()));
        setAccessibleName(text());
        setToolTip(text());
        QFont bold = Theme::font(TextStyle::bodyMedium);
        bold.setBold(true);
        // Measured in bold, the wider face of a selected tile, so that selecting it needs no new
        // width. A name of 60 px gives 84 and the tile stays at 118; one of 110 px gives 134.
        setFixedSize(std::max(118, QFontMetrics(bold).horizontalAdvance(text()) + 24), 76);
    }
    VisualizationChartType type() const { return type_; }
    void setSelected(bool selected) {
        selected_ = selected;
        update();
    }
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::instance();
        const QColor accent = theme.color(ColorRole::primary);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset keeps the 2 px border of a selected tile, which is drawn centred on this edge,
        // within the widget.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QColor fill = selected_ ? accent : theme.color(ColorRole::surface);
        // Selection wins over hovering: a selected tile keeps its faint accent tint under the
        // mouse.
        if (selected_) fill.setAlphaF(0.12);
        else if (hovered()) fill = theme.color(ColorRole::surfaceVariant);
        painter.setBrush(fill);
        painter.setPen(QPen(selected_ ? accent : theme.color(ColorRole::outlineVariant), selected_ ? 2.0 : 1.0));
        painter.drawRoundedRect(box, 10, 10);
        const QColor ink = selected_ ? accent : theme.color(ColorRole::onSurface);
        const auto glyph = SidebarItems::chartGlyph(std::string(enumId(type_)));
        const int size = 26;
        const QPixmap icon = IconFont::pixmap(QString::fromStdString(glyph.name), ink, size, devicePixelRatioF());
        const QRectF target(width() / 2.0 - size / 2.0, 12, size, size);
        painter.save();
        if (glyph.rotated) {
            // Moves the origin to the icon's centre for the turn and back again. Rotating alone
            // would turn about the widget's corner and swing the icon out of its place.
            painter.translate(target.center());
            painter.rotate(90);
            painter.translate(-target.center());
        }
        painter.drawPixmap(target.toRect(), icon);
        // Undoes the turn before the name is drawn, which must stay upright.
        painter.restore();
        QFont font = Theme::font(TextStyle::bodyMedium);
        font.setBold(selected_);
        painter.setFont(font);
        painter.setPen(ink);
        // 8 px narrower than the tile, while the constructor added 24 px to the bold name, so the
        // name is cut only if the font grows afterwards.
        const QRect textBox(4, 44, width() - 8, 24);
        painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width()));
    }

private:
    VisualizationChartType type_;
    bool selected_ = false;
};

ChartTypeTiles::ChartTypeTiles(VisualizationChartType selected, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chartTypeTiles"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (VisualizationChartType type : enumMembers<VisualizationChartType>()) {
        auto* tile = new ChartTypeTile(type, this);
        tile->setSelected(type == selected);
        // `type` is captured by value, as the loop variable is gone by the time of a click.
        connect(tile, &QAbstractButton::clicked, this, [this, type] { emit chosen(type); });
        tiles_.push_back(tile);
        row->addWidget(tile);
    }
    row->addStretch(1);
}

void ChartTypeTiles::setSelected(VisualizationChartType type) {
    for (ChartTypeTile* tile : tiles_) tile->setSelected(tile->type() == type);
}

ChartTypeTile* ChartTypeTiles::tile(VisualizationChartType type) const {
    for (ChartTypeTile* tile : tiles_)
        if (tile->type() == type) return tile;
    // Reached when no tile has that type; callers have to allow for null.
    return nullptr;
}

}  // namespace fernhollow::ui
