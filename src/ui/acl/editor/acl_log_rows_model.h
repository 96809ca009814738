#pragma once

#include <set>
#include <string>
#include <vector>

#include <QAbstractTableModel>

class QStyledItemDelegate;

#include "core/acl_log/acl_log_hierarchy.h"

namespace fernhollow::ui {

// The visible rows of the log viewer's list: a check box column, "Timestamp" and "Command".
// The rows are kept; collapsing changes only which of them show.
class AclLogRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { checkColumn = 0, timestampColumn = 1, commandColumn = 2 };
    static constexpr int kRowHeight = 24;
    static constexpr int kLevelRole = Qt::UserRole + 1;  // 0 dates, 1 groups, 2 commands

    // Draws the timestamp column indented by level.
    static QStyledItemDelegate* newDelegate(QObject* parent);

    explicit AclLogRowsModel(QObject* parent = nullptr);

    // All rows of the hierarchy; which show follows `collapsed`, the check boxes follow `selected`.
    void setRows(std::vector<AclLogHierarchyRow> rows, const std::set<std::string>* collapsed,
                 const std::set<std::string>* selected);
    // After `collapsed` changed.
    void refreshVisibility();
    // After `selected` changed.
    void refreshChecks();

    const AclLogHierarchyRow& rowAt(int visibleRow) const { return rows_[visible_[visibleRow]]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool collapsedKey(const std::string& key) const { return collapsed_ && collapsed_->count(key); }

    std::vector<AclLogHierarchyRow> rows_;
    std::vector<std::size_t> visible_;
    const std::set<std::string>* collapsed_ = nullptr;
    const std::set<std::string>* selected_ = nullptr;
};

}  // namespace fernhollow::ui
