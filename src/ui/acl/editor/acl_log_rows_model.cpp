/*
 * Feeds a table view from a flat vector of hierarchy rows, with a second vector of indices picking
 * those on show. The collapsed and selected sets belong to the caller and are read through
 * pointers, so a caller that changes one must then call refreshVisibility or refreshChecks to
 * bring the view in line. The delegate asks the model for a row's level through a custom role and
 * shifts the timestamp cell by it.
 */
#include "ui/acl/editor/acl_log_rows_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/shell/icon_font.h"

namespace fernhollow::ui {
namespace {

using Kind = AclLogHierarchyRow::Kind;

// Static, so a reference can be bound to it when the caller gave no set, with no copy and nothing
// left dangling.
const std::set<std::string>& none() {
    static const std::set<std::string> empty;
    return empty;
}

constexpr int kIndentStep = 18;

// Shifts the timestamp cell by the row's level (groups under their date, commands one step
// further); the row's background still fills the whole cell.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base delegate gets the shifted rectangle and would colour only that, so the row's
    // background is first painted over the full cell. With a step of 18 a level 2 row starts 36
    // pixels in, and a level 0 row is not moved.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem shifted(option);
        if (index.column() == AclLogRowsModel::timestampColumn) {
            const QVariant background = index.data(Qt::BackgroundRole);
            if (background.canConvert<QBrush>()) painter->fillRect(option.rect, background.value<QBrush>());
            shifted.rect.setLeft(option.rect.left() + index.data(AclLogRowsModel::kLevelRole).toInt() * kIndentStep);
        }
        QStyledItemDelegate::paint(painter, shifted, index);
    }
};

}  // namespace

QStyledItemDelegate* AclLogRowsModel::newDelegate(QObject* parent) { return new IndentDelegate(parent); }

AclLogRowsModel::AclLogRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

// Visible row numbers are positions in visible_, not in rows_: if rows 1 and 2 of four are hidden,
// visible_ is {0, 3} and visible row 1 is rows_[3]. The two sets are kept by address and must stay
// alive while the model is in use; null counts as an empty set.
void AclLogRowsModel::setRows(std::vector<AclLogHierarchyRow> rows, const std::set<std::string>* collapsed,
                              const std::set<std::string>* selected) {
    beginResetModel();
    rows_ = std::move(rows);
    collapsed_ = collapsed;
    selected_ = selected;
    visible_.clear();
    const auto& hidden = collapsed_ ? *collapsed_ : none();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (AclLogHierarchy::isRowVisible(rows_[i], hidden)) visible_.push_back(i);
    endResetModel();
}

// Moves the rows out and straight back in, so they are not copied, and computes visible_ again
// under a full model reset.
void AclLogRowsModel::refreshVisibility() { setRows(std::move(rows_), collapsed_, selected_); }

// The whole table is announced, since a date's or group's check state and the row backgrounds
// follow the selection too. With no visible rows there is no valid index to announce.
void AclLogRowsModel::refreshChecks() {
    if (visible_.empty()) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int AclLogRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int AclLogRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant AclLogRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const AclLogHierarchyRow& row = rowAt(index.row());
    const auto& selected = selected_ ? *selected_ : none();
    // Commands have nothing to open, so they never count as open.
    const bool open = row.kind != Kind::command && !collapsedKey(row.key);
    switch (role) {
        case Qt::CheckStateRole:
            if (index.column() != checkColumn) return {};
            switch (AclLogHierarchy::rowCheck(row, selected)) {
                case AclLogRowCheck::checked: return Qt::Checked;
                case AclLogRowCheck::partial: return Qt::PartiallyChecked;
                case AclLogRowCheck::unchecked: return Qt::Unchecked;
            }
            return {};
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            if (index.column() == timestampColumn && row.kind != Kind::group)
                return QString::fromStdString(row.kind == Kind::date ? row.label : row.timestamp);
            // A group shows no timestamp, and its label appears here only while it is collapsed;
            // once open, its commands take over.
            if (index.column() == commandColumn) {
                if (row.kind == Kind::command) return QString::fromStdString(row.command);
                if (row.kind == Kind::group && !open) return QString::fromStdString(row.label);
            }
            return {};
        case Qt::DecorationRole:
            if (index.column() != timestampColumn || row.kind == Kind::command) return {};
            return IconFont::icon(open ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                                  QColor(0xFF616161), 18);
        case Qt::FontRole: {
            QFont font;
            if (row.kind == Kind::date) font.setBold(true);
            if (row.kind == Kind::group) font.setWeight(QFont::DemiBold);
            return font;
        }
        case Qt::BackgroundRole:
            // Tested before the date tint, so a date with a selected entry shows the selection
            // colour.
            if (AclLogHierarchy::anySelected(row, selected)) return QBrush(QColor(0xFFE3F2FD));
            if (row.kind == Kind::date) return QBrush(QColor(0xFFF1F3F4));
            return {};
        // Gives levels 0, 1 and 2 only while the enum numbers dates 1, groups 2 and commands 3;
        // renumbering it would shift the indent.
        case kLevelRole: return static_cast<int>(row.kind) - 1;
        default: return {};
    }
}

QVariant AclLogRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case timestampColumn: return QStringLiteral("Timestamp");
        case commandColumn: return QStringLiteral("Command");
        default: return QString();
    }
}

}  // namespace fernhollow::ui
