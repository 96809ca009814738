/*
 * Presents the viewer state's rows and columns to a Qt table view. Cells and headers are read from
 * the shared state at each call, while the decimals per column are worked out once in reload() and
 * kept. Whoever changes the state's data must therefore call reload(), or the decimals and the
 * counts known to attached views no longer match it. Grid text uses those decimals; cellText()
 * gives the value without them.
 */
#include "ui/viewer/table_viewer_model.h"
#include "ui/shell/qt_text.h"

#include "core/table_viewer/table_viewer_display.h"

namespace fernhollow::ui {

namespace {


}  // namespace

// The state is held by reference, so it must outlive the model.
TableViewerModel::TableViewerModel(const TableViewerState& state, QObject* parent)
    : QAbstractTableModel(parent), state_(state) {}

void TableViewerModel::setFields(std::vector<AclField> fields) {
    fields_ = std::move(fields);
    // Fields can supply a column's decimals, so the kept list has to be worked out again.
    reload();
}

void TableViewerModel::reload() {
    // The decimals are rebuilt between the begin and end of the reset, so views that query the
    // model again afterwards find one entry per column.
    beginResetModel();
    const auto& data = state_.data();
    decimals_.clear();
    for (size_t i = 0; i < data.columnNames.size(); ++i) {
        // The type list may be shorter than the name list; a column without a type is treated as
        // having an empty one.
        const std::string type = i < data.columnTypes.size() ? data.columnTypes[i] : std::string();
        auto decimals = TableViewerDisplay::inferDecimalsFromTypeString(type);
        // The column type has precedence: if it yields 2 decimals, a field that says 4 is not
        // consulted. Fields fill in only where the type yields none.
        if (!decimals) decimals = TableViewerDisplay::decimalsFromFields(fields_, data.columnNames[i]);
        decimals_.push_back(decimals);
    }
    endResetModel();
}

int TableViewerModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children in a table model, so a valid parent has 0 rows, and likewise 0
    // columns below.
    return parent.isValid() ? 0 : static_cast<int>(state_.displayedRows().size());
}

int TableViewerModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(state_.data().columnNames.size());
}

std::optional<int> TableViewerModel::decimalsForColumn(int column) const {
    // None is returned both for a column out of range and for one without known decimals, so
    // callers can pass the result straight to formatCell().
    if (column < 0 || column >= static_cast<int>(decimals_.size())) return std::nullopt;
    return decimals_[static_cast<size_t>(column)];
}

bool TableViewerModel::isRightAligned(int column) const {
    const auto& types = state_.data().columnTypes;
    const bool numeric = column < static_cast<int>(types.size()) &&
                         TableViewerDisplay::isNumericType(types[static_cast<size_t>(column)]);
    // Decimals alone are enough: a text column to which a field gives 2 decimals is aligned right
    // like a numeric one.
    return numeric || decimalsForColumn(column).has_value();
}

QString TableViewerModel::displayText(int row, int column) const {
    const auto& rows = state_.displayedRows();
    const auto& names = state_.data().columnNames;
    if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 || column >= static_cast<int>(names.size()))
        return {};
    const auto& value = TableViewerDisplay::readRowColumnValue(rows[static_cast<size_t>(row)],
                                                               names[static_cast<size_t>(column)],
                                                               static_cast<size_t>(column));
    return qs(TableViewerDisplay::formatCell(value, decimalsForColumn(column)));
}

std::optional<std::string> TableViewerModel::cellText(int row, int column) const {
    const auto& rows = state_.displayedRows();
    const auto& names = state_.data().columnNames;
    if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 || column >= static_cast<int>(names.size()))
        return std::nullopt;
    const auto& value = TableViewerDisplay::readRowColumnValue(rows[static_cast<size_t>(row)],
                                                               names[static_cast<size_t>(column)],
                                                               static_cast<size_t>(column));
    // Null is returned as none, which lets a caller tell it from a cell holding empty text.
    if (isNull(value)) return std::nullopt;
    // No decimals are passed, so the text does not follow the column's number format in the grid.
    // Code that needs the value rather than its display should use this method, not displayText().
    return TableViewerDisplay::formatCell(value, std::nullopt);
}

QVariant TableViewerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // The tooltip repeats the cell text, so a value cut off in a narrow column can still be read
    // whole.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return displayText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (isRightAligned(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

QString TableViewerModel::headerTitle(int column) const {
    const auto& names = state_.data().columnNames;
    if (column < 0 || column >= static_cast<int>(names.size())) return {};
    QString title = qs(names[static_cast<size_t>(column)]);
    const auto& sort = state_.quickSort();
    // The arrow is part of the title text: a column "amount" sorted ascending reads "amount ↑",
    // and its tooltip does too. Use the column name from the state, not this title, to identify a
    // column.
    if (sort && sort->column == names[static_cast<size_t>(column)])
        title += sort->ascending ? QStringLiteral(" \u2191") : QStringLiteral(" \u2193");
    return title;
}

QString TableViewerModel::headerDetail(int column) const {
    const auto& data = state_.data();
    if (column < 0 || column >= static_cast<int>(data.columnNames.size())) return {};
    QStringList lines;
    // Filter signs come first and the type below them. Either can be missing, and with neither the
    // result is empty, which headerData() tests for.
    if (auto signs = filterHeaderSignsForColumn(state_.cellFilters(), data.columnNames[static_cast<size_t>(column)]))
        lines << qs(*signs);
    if (column < static_cast<int>(data.columnTypes.size()) && !data.columnTypes[static_cast<size_t>(column)].empty())
        lines << qs(data.columnTypes[static_cast<size_t>(column)]);
    return lines.join(QLatin1Char('\n'));
}

TableViewerModel::HeaderLook TableViewerModel::headerLook(int column) const {
    const auto& names = state_.data().columnNames;
    if (column < 0 || column >= static_cast<int>(names.size())) return HeaderLook::plain;
    const std::string& name = names[static_cast<size_t>(column)];
    const auto& sort = state_.quickSort();
    // Sorting is tested before filtering, so a column with both gets the quickSort look. Its
    // filter still shows through the signs in headerDetail().
    if (sort && sort->column == name) return HeaderLook::quickSort;
    if (filterHeaderSignsForColumn(state_.cellFilters(), name)) return HeaderLook::filtered;
    return HeaderLook::plain;
}

int64_t TableViewerModel::recordNumber(int row) const {
    // A windowed result holds just a slice of the table, so the row is offset by the window's
    // start: start 200 and row 0 give record 201. Otherwise row 0 is record 1.
    return (state_.data().isWindowed ? state_.windowStart() : 0) + row + 1;
}

QVariant TableViewerModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // For the vertical header the section is a row, from here on it is a column.
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole) return qs(TableViewerDisplay::formatRecordNumber(recordNumber(section)));
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
        return {};
    }
    if (role == Qt::DisplayRole) {
        const auto detail = headerDetail(section);
        // The line break is added only when there is detail, so a bare title does not get an empty
        // second line.
        return detail.isEmpty() ? headerTitle(section) : headerTitle(section) + QLatin1Char('\n') + detail;
    }
    if (role == Qt::ToolTipRole) return headerTitle(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (isRightAligned(section) ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

}  // namespace fernhollow::ui
