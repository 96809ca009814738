#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "core/project_items/sidebar_items.h"

namespace fernhollow::ui {

// The items of one sidebar section, with the drag data of each.
class SidebarTileModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { activeRole = Qt::UserRole + 1, benfordRole, kindRole };

    using QAbstractListModel::QAbstractListModel;

    void setItems(std::vector<SidebarItem> items);
    const std::vector<SidebarItem>& items() const { return items_; }
    // The item drawn active (the one the workspace shows); -1 for none.
    void setActiveRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    std::vector<SidebarItem> items_;
    int activeRow_ = -1;
};

// Paints a tile: a rounded rectangle in the kind's colour with the name in white bold, elided.
class SidebarTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    static int tileHeight();
};

// A section's tiles: as tall as its content (the sidebar's scroll area scrolls), double-click
// opens, right-click asks for the item's menu, and tiles with drag data can be dragged.
class SidebarTileList : public QListView {
    Q_OBJECT
public:
    explicit SidebarTileList(QWidget* parent = nullptr);
    SidebarTileModel* tileModel() const { return model_; }
    void setItems(std::vector<SidebarItem> items);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    // The tile's rectangle in this list's coordinates (tests click it).
    QRect tileRect(int row) const;

signals:
    void itemActivated(const fernhollow::SidebarItem& item);
    void itemMenuRequested(const fernhollow::SidebarItem& item, const QPoint& globalPosition);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    SidebarTileModel* model_;
    // The tile a left press went down on, and where; a drag starts from it.
    QPersistentModelIndex pressed_;
    QPoint pressedAt_;
};

QColor sidebarKindColor(SidebarItemKind kind);

}  // namespace fernhollow::ui
