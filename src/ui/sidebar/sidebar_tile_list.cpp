/*
 * Shows sidebar items as rounded, coloured tiles that can be dragged, opened or asked for a menu.
 * SidebarTileModel owns the items, the delegate goes back to that model for the whole SidebarItem
 * when it paints, and SidebarTileList turns mouse input into signals or a drag. The list does not
 * scroll itself: its size hint covers all rows and wheel events are passed on. Tile height and gap
 * enter both the delegate's and the list's size hint, so the two must change together.
 */
#include "ui/sidebar/sidebar_tile_list.h"

#include "ui/canvas/flow_payload.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "ui/shell/icon_font.h"

namespace fernhollow::ui {
namespace {

constexpr int kTileGap = 2;      // above and below each tile
constexpr int kPadding = 8;
constexpr int kRadius = 8;
constexpr int kBadge = 18;

// Painting, eliding, the tile height and the tooltip's width test all use this font; a different
// one in any of them would make the measurements disagree with the text.
QFont nameFont() {
    QFont font = QApplication::font();
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

// An empty result means no glyph, and the name then starts at the left edge. That is the case for
// scripts, flows and tables without the benford flag.
QString glyphFor(const SidebarItem& item) {
    switch (item.kind) {
        case SidebarItemKind::table: return item.benford ? QStringLiteral("insights") : QString();
        case SidebarItemKind::visualization:
            return QString::fromStdString(SidebarItems::chartGlyph(item.chartType).name);
        case SidebarItemKind::log: return QStringLiteral("history");
        default: return {};
    }
}

// The tile's glyph and name, as painted in the tile and in the dragged image.
void paintTileContent(QPainter& painter, const QRect& content, const SidebarItem& item) {
    int x = content.left();
    const QString glyph = glyphFor(item);
    if (!glyph.isEmpty()) {
        const int size = item.kind == SidebarItemKind::visualization ? 16 : kBadge;
        const QPixmap pixmap = IconFont::pixmap(glyph, Qt::white, size, painter.device()->devicePixelRatioF());
        const QRect target(x, content.center().y() - size / 2, size, size);
        painter.save();
        if (item.kind == SidebarItemKind::visualization && SidebarItems::chartGlyph(item.chartType).rotated) {
            // Moves the origin to the glyph's centre, turns, and moves back. A bare rotate would
            // turn about the painter's origin and swing the glyph out of the tile. The restore
            // below keeps the name upright.
            painter.translate(target.center());
            painter.rotate(90);
            painter.translate(-target.center());
        }
        painter.drawPixmap(target, pixmap);
        painter.restore();
        x += size + (item.kind == SidebarItemKind::table ? 6 : 8);
    }
    painter.setFont(nameFont());
    painter.setPen(Qt::white);
    const QRect text(x, content.top(), content.right() - x, content.height());
    const QString name = QString::fromStdString(item.name);
    // Elided to the same width it is drawn in, so a long name ends in an ellipsis instead of being
    // cut off.
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(nameFont()).elidedText(name, Qt::ElideRight, text.width()));
}

int glyphWidth(const SidebarItem& item) {
    if (glyphFor(item).isEmpty()) return 0;
    return item.kind == SidebarItemKind::visualization ? 16 + 8 : kBadge + 6;
}

}  // namespace

// The switch has no default, so compilers that warn about unhandled enumerators can point out a
// new kind without a colour.
QColor sidebarKindColor(SidebarItemKind kind) {
    switch (kind) {
        case SidebarItemKind::table: return QColor(0xFF1E88E5);
        case SidebarItemKind::script: return QColor(0xFF43A047);
        case SidebarItemKind::flow: return QColor(0xFF8E24AA);
        case SidebarItemKind::visualization: return QColor(0xFF00897B);
        case SidebarItemKind::log: return QColor(0xFFF57C00);
    }
    return Qt::gray;
}

void SidebarTileModel::setItems(std::vector<SidebarItem> items) {
    beginResetModel();
    items_ = std::move(items);
    // A row number from the old list means nothing in the new one, so the active row has to be set
    // again after each call. The reset also invalidates persistent indexes, such as the list's
    // pressed_, so a press held during a refresh cannot drag a different item.
    activeRow_ = -1;
    endResetModel();
}

// Repaints just the rows that change: going from 2 to 5 signals both, going from -1 (no active
// row) to 5 signals row 5 alone.
void SidebarTileModel::setActiveRow(int row) {
    if (row == activeRow_) return;
    const int old = activeRow_;
    activeRow_ = row;
    if (old >= 0 && old < rowCount()) emit dataChanged(index(old), index(old));
    if (row >= 0 && row < rowCount()) emit dataChanged(index(row), index(row));
}

int SidebarTileModel::rowCount(const QModelIndex& parent) const {
    // A flat list must report no children for a valid parent, or views would take it for a tree.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant SidebarTileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SidebarItem& item = items_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return QString::fromStdString(item.name);
        case activeRole: return index.row() == activeRow_;
        case benfordRole: return item.benford;
        case kindRole: return static_cast<int>(item.kind);
        default: return {};
    }
}

Qt::ItemFlags SidebarTileModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    // An item without a drag payload stays enabled but cannot be dragged; the list's
    // mouseMoveEvent() tests this flag.
    if (!SidebarItems::dragData(items_[static_cast<size_t>(index.row())]).is_null()) flags |= Qt::ItemIsDragEnabled;
    return flags;
}

// The canvas reads the same payload the ribbon palette drags.
QStringList SidebarTileModel::mimeTypes() const { return {QString::fromLatin1(FlowPayload::kMimeType)}; }

// Serves Qt's stock drag path and uses the first index only. SidebarTileList::startDrag() builds
// its own payload, because it has a hot spot to pass along.
QMimeData* SidebarTileModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    const auto data = SidebarItems::dragData(items_[static_cast<size_t>(indexes.front().row())]);
    if (data.is_null()) return nullptr;
    return FlowPayload::toMime(data, {});
}

// Follows the font: a text height of 15 gives 15 + 2 * 8 + 2 = 33, and sizeHint() adds the gaps
// for a row of 33 + 2 * 2 = 37.
int SidebarTileDelegate::tileHeight() { return QFontMetrics(nameFont()).height() + 2 * kPadding + 2; }

QSize SidebarTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), tileHeight() + 2 * kTileGap};
}

void SidebarTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const SidebarTileModel*>(index.model());
    // The view must use SidebarTileModel directly: behind a proxy model the cast fails and no tile
    // is painted.
    if (model == nullptr) return;
    const SidebarItem& item = model->items()[static_cast<size_t>(index.row())];
    const bool active = index.data(SidebarTileModel::activeRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = sidebarKindColor(item.kind);
    if (active) fill.setAlphaF(item.kind == SidebarItemKind::visualization ? 0.85 : 0.8);
    // Removes the gaps, then insets by 1.5, half the active outline's width of 3, so the outline
    // stays inside the tile's area. A row 37 high leaves 33, then 30. Inactive tiles get the same
    // inset, so activating one does not change its size.
    const QRectF tile = QRectF(option.rect.adjusted(0, kTileGap, 0, -kTileGap)).adjusted(1.5, 1.5, -1.5, -1.5);
    painter->setPen(active ? QPen(Qt::black, 3) : Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(tile, kRadius, kRadius);
    paintTileContent(*painter, tile.toRect().adjusted(kPadding, 0, -kPadding, 0), item);
    painter->restore();
}

bool SidebarTileDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    const auto* model = qobject_cast<const SidebarTileModel*>(index.model());
    if (event->type() != QEvent::ToolTip || model == nullptr) return false;
    const SidebarItem& item = model->items()[static_cast<size_t>(index.row())];
    // The room left for the name after the padding, the two insets of 1.5 and the glyph. A row 200
    // wide without a glyph leaves 200 - 16 - 3 = 181.
    const int available = option.rect.width() - 2 * kPadding - 3 - glyphWidth(item);
    const QString name = QString::fromStdString(item.name);
    // The full name only when it does not fit.
    if (QFontMetrics(nameFont()).horizontalAdvance(name) <= available) {
        // Takes down a tooltip that may still be showing for a neighbouring tile.
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(view->viewport()->mapToGlobal(option.rect.topLeft() - QPoint(0, 24)), name, view);
    return true;
}

SidebarTileList::SidebarTileList(QWidget* parent) : QListView(parent), model_(new SidebarTileModel(this)) {
    setModel(model_);
    setItemDelegate(new SidebarTileDelegate(this));
    // All tiles have the same height, so the view can measure one and reuse the result.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    // Fixed in height, so a layout gives the list what sizeHint() asks for and does not squeeze or
    // stretch it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarTileList::setItems(std::vector<SidebarItem> items) {
    model_->setItems(std::move(items));
    // sizeHint() depends on the row count, so the layout has to be told that it changed.
    updateGeometry();
}

QSize SidebarTileList::sizeHint() const {
    // Tall enough for all rows: five rows of 37 ask for 185, and an empty list asks for 0.
    return {QListView::sizeHint().width(), model_->rowCount() * (SidebarTileDelegate::tileHeight() + 2 * kTileGap)};
}

QRect SidebarTileList::tileRect(int row) const { return visualRect(model_->index(row)); }

void SidebarTileList::mousePressEvent(QMouseEvent* event) {
    // Another button, or a press beside the tiles, leaves pressed_ invalid, which keeps
    // mouseMoveEvent() from starting a drag.
    pressed_ = event->button() == Qt::LeftButton ? QPersistentModelIndex(indexAt(event->position().toPoint())) : QPersistentModelIndex();
    pressedAt_ = event->position().toPoint();
    QListView::mousePressEvent(event);
}

// The view's own drag carries the selected rows only, and tiles are never selected: the pressed
// tile is dragged once the pointer has travelled the drag distance.
void SidebarTileList::mouseMoveEvent(QMouseEvent* event) {
    // The distance is horizontal plus vertical travel: with a start distance of 10, moving 6
    // across and 4 down is enough.
    const bool far = (event->position().toPoint() - pressedAt_).manhattanLength() >= QApplication::startDragDistance();
    if ((event->buttons() & Qt::LeftButton) && pressed_.isValid() && far &&
        (model_->flags(pressed_) & Qt::ItemIsDragEnabled)) {
        // startDrag() takes its tile from currentIndex(), so the pressed one is made current
        // first; NoUpdate leaves the selection alone.
        selectionModel()->setCurrentIndex(pressed_, QItemSelectionModel::NoUpdate);
        // Cleared before the drag, because the release that ends it may not reach this widget, and
        // a later move could then start a second drag.
        pressed_ = QPersistentModelIndex();
        startDrag(Qt::CopyAction);
        return;
    }
    QListView::mouseMoveEvent(event);
}

void SidebarTileList::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = QPersistentModelIndex();
    QListView::mouseReleaseEvent(event);
}

// Every tile opens on a double click; a single press is the start of a drag.
void SidebarTileList::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // The base handler is not called, so the view's own doubleClicked signal is not emitted.
    if (index.isValid()) emit itemActivated(model_->items()[static_cast<size_t>(index.row())]);
}

void SidebarTileList::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid()) emit itemMenuRequested(model_->items()[static_cast<size_t>(index.row())], event->globalPos());
}

void SidebarTileList::wheelEvent(QWheelEvent* event) { event->ignore(); }  // the sidebar scrolls

void SidebarTileList::startDrag(Qt::DropActions) {
    // mouseMoveEvent() has made the pressed tile current; the cursor position is a fallback for a
    // call without a current index.
    const QModelIndex index = currentIndex().isValid() ? currentIndex() : indexAt(mapFromGlobal(QCursor::pos()));
    if (!index.isValid()) return;
    const SidebarItem& item = model_->items()[static_cast<size_t>(index.row())];
    const auto data = SidebarItems::dragData(item);
    if (data.is_null()) return;
    // The dragged image: a compact card in the kind's colour at 90 % opacity.
    const int width = item.kind == SidebarItemKind::visualization ? 140 : 120;
    const qreal ratio = devicePixelRatioF();
    // Allocated in device pixels and tagged with the ratio, so the painting below can use logical
    // sizes: at a ratio of 2, a 120 by 33 card takes 240 by 66 pixels.
    QPixmap image(QSize(width, SidebarTileDelegate::tileHeight()) * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The enclosing block ends the painter before the pixmap is handed to the drag.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = sidebarKindColor(item.kind);
        fill.setAlphaF(0.9);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(0, 0, width, SidebarTileDelegate::tileHeight()), kRadius, kRadius);
        paintTileContent(painter, QRect(kPadding, 0, width - 2 * kPadding, SidebarTileDelegate::tileHeight()), item);
    }
    const QRect tile = visualRect(index);
    const QPoint grab = pressedAt_ - tile.topLeft();
    // The grab point is relative to the tile in the list, which can be wider than the image. A
    // grab at x = 170 is clamped to 119 in an image 120 wide, so the pointer stays on the card.
    const QPoint hotSpot(std::clamp(grab.x(), 0, width - 1), std::clamp(grab.y(), 0, tile.height() - 1));
    auto* drag = new QDrag(this);
    // The canvas places the tile where the image is, so it needs the pointer's offset in it.
    drag->setMimeData(FlowPayload::toMime(data, hotSpot));
    drag->setPixmap(image);
    drag->setHotSpot(hotSpot);
    // Blocks until the drop or a cancel while events are still handled. The items may be replaced
    // meanwhile, so item, a reference into the model, must not be used after this.
    drag->exec(Qt::CopyAction);
}

}  // namespace fernhollow::ui
