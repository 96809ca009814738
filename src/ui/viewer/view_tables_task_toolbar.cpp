/*
 * Builds a single row of painted tiles, one per palette entry, inside an area that scrolls
 * sideways only. Each tile holds a closure with its entry's name; a left release on the tile runs
 * it, and the closure passes the name to the callback given at construction. The tiles carry no
 * state beyond that, and their object names are the key by which tile() finds them again.
 */
#include "ui/viewer/view_tables_task_toolbar.h"
#include "ui/shell/qt_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "core/models/task_type.h"
#include "core/table_viewer/view_tables_adhoc.h"
#include "ui/canvas/task_tile_painter.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {


// Used both to measure the label for the tile's width and to paint it; two different fonts would
// let the text outgrow the tile.
QFont tileLabelFont() {
    QFont font = Theme::font(TextStyle::bodySmall);
    font.setPixelSize(10);
    font.setWeight(QFont::Bold);
    return font;
}

// One tappable tile: the kind's glyph in white on a rounded square of its colour, the short label below.
class FlowStyleTaskTile : public QWidget {
public:
    FlowStyleTaskTile(PaletteEntry entry, std::function<void()> tapped, QWidget* parent)
        : QWidget(parent), entry_(std::move(entry)), label_(qs(TaskTypeInfo::ribbonLabelFor(entry_.name))),
          tapped_(std::move(tapped)) {
        setObjectName(QStringLiteral("viewTablesTile_") + qs(entry_.name));
        setToolTip(qs(entry_.name));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // A label 60 wide gives a tile of 68; short labels fall back to 52, which leaves 8 on each
        // side of the 36 wide box.
        const int label = QFontMetrics(tileLabelFont()).horizontalAdvance(label_) + 8;
        setFixedSize(std::max(52, label), 58);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            QColor hover = Theme::instance().color(ColorRole::onSurface);
            hover.setAlphaF(0.08);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const QRectF box((width() - 36) / 2.0, 3, 36, 36);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(entry_.color));
        painter.drawRoundedRect(box, 6, 6);
        TaskTilePainter::paintTypeIcon(painter, box.adjusted(6, 6, -6, -6), qs(entry_.name), qs(entry_.icon),
                                       Qt::white);
        painter.setPen(Theme::instance().color(ColorRole::onSurface));
        painter.setFont(tileLabelFont());
        painter.drawText(QRectF(0, 42, width(), 14), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, label_);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press that is dragged off the tile before release does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && tapped_) tapped_();
    }

private:
    // Must stay declared before label_: the constructor moves its argument in here, then reads
    // entry_.name to make the label.
    PaletteEntry entry_;
    QString label_;
    std::function<void()> tapped_;
};

}  // namespace

ViewTablesTaskToolbar::ViewTablesTaskToolbar(std::vector<PaletteEntry> items,
                                             std::function<void(const std::string&)> onTaskSelected, QWidget* parent)
    : QScrollArea(parent), onTaskSelected_(std::move(onTaskSelected)) {
    setObjectName(QStringLiteral("viewTablesTaskToolbar"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(0);
    for (size_t i = 0; i < items.size(); ++i) {
        // The 12 comes on top of the 8 that follows the previous tile, so two colour groups stand
        // 20 apart.
        if (ViewTablesToolbarItems::isColorGroupStart(items, i)) layout->addSpacing(12);
        // Copied for the closure, since items is gone once the constructor returns.
        const std::string name = items[i].name;
        layout->addWidget(new FlowStyleTaskTile(items[i], [this, name] {
            if (onTaskSelected_) onTaskSelected_(name);
        }, row));
        layout->addSpacing(8);
    }
    layout->addStretch(1);
    setWidget(row);
    // The height always includes room for the horizontal scroll bar, so the bar does not cover the
    // tiles when it appears.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    setFixedHeight(row->sizeHint().height() + bar);
}

QWidget* ViewTablesTaskToolbar::tile(const std::string& name) const {
    return widget()->findChild<QWidget*>(QStringLiteral("viewTablesTile_") + qs(name));
}

}  // namespace fernhollow::ui
