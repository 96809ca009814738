#pragma once

#include <optional>
#include <vector>

#include <QAbstractTableModel>

#include "core/records/acl_field.h"
#include "core/table_viewer/table_viewer_state.h"

namespace fernhollow::ui {

// The grid's rows: the window or all rows of the viewer's state, shown as the viewer writes cells.
// The vertical header carries the record numbers; the horizontal header the column name, the cell
// filter signs and the type text.
class TableViewerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableViewerModel(const TableViewerState& state, QObject* parent = nullptr);

    void setFields(std::vector<AclField> fields);
    // Re-reads the state after a load or a window move.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    std::optional<int> decimalsForColumn(int column) const;
    bool isRightAligned(int column) const;
    QString displayText(int row, int column) const;
    // The cell's text for a filter, none for a null cell.
    std::optional<std::string> cellText(int row, int column) const;
    QString headerTitle(int column) const;
    QString headerDetail(int column) const;
    // How a column header is drawn: the quick-sort column and the columns with cell filters stand out.
    enum class HeaderLook { plain, quickSort, filtered };
    HeaderLook headerLook(int column) const;
    int64_t recordNumber(int row) const;

private:
    const TableViewerState& state_;
    std::vector<AclField> fields_;
    std::vector<std::optional<int>> decimals_;
};

}  // namespace fernhollow::ui
