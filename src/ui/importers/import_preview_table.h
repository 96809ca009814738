#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/importers/import_column_choices.h"
#include "core/sql_utils/duckdb_date_formats.h"

class QComboBox;
class QTableView;

namespace fernhollow::ui {

class ImportPreviewCells;
class ImportPreviewHeaderCell;

// What one column of an import preview shows in its header.
struct ImportPreviewColumn {
    enum class Setting { none, decimals, dateFormat, dateTimeFormat };

    QString name;
    QString subtitle;        // a line under the name (a file's own type), when not empty
    QStringList typeLabels;  // the type picker's entries
    int typeIndex = 0;
    QString resolvedNote;    // a line under the picker ("→ Numeric"), when not empty
    Setting setting = Setting::none;
    int settingIndex = 0;    // decimals; or the index into the date / offered date-time formats
    int mostDecimals = 8;    // the decimals picker offers 0 to this many
    QStringList markLabels;  // a numeric column's decimal-mark picker, when not empty
    int markIndex = 0;
    bool ignored = false;    // drawn faded and struck through
    bool renamable = false;  // a double-click on the name edits it (nameEdited)
    int width = 124;
};

// The parsed preview of every import wizard: one column per source column, each header carrying
// the column's name, its type picker and, by type, a decimals, date-format or date-time-format
// picker; the cells below as the import would read them. It keeps no import state: the wizard
// redraws it from its model after each reported choice.
class ImportPreviewTable : public QWidget {
    Q_OBJECT
public:
    explicit ImportPreviewTable(QWidget* parent = nullptr);

    // `lost`: per cell, the file's text where the import will leave it empty (the cell is tinted
    // and says so); empty for a cell that converts.
    void setContents(std::vector<ImportPreviewColumn> columns, std::vector<std::vector<QString>> cells,
                     std::vector<std::vector<QString>> lost = {});
    // A heading row of this fixed height (0: as tall as the headings need). It still grows when the
    // headings would not fit (a larger font), so nothing is ever cut off.
    void setHeaderRowHeight(int height);
    int headerRowHeight() const;

    QTableView* table() const { return view_; }
    int columnCount() const { return static_cast<int>(headers_.size()); }
    QComboBox* typePicker(int column) const;
    QComboBox* settingPicker(int column) const;  // the visible decimals / format picker, or null
    QComboBox* markPicker(int column) const;     // the visible decimal-mark picker, or null
    QString headerNote(int column) const;
    QString headerName(int column) const;      // the full name shown
    QString headerSubtitle(int column) const;  // the line under it, empty when hidden
    QWidget* nameLabel(int column) const;      // what a double-click renames
    QString cellText(int row, int column) const;
    QString lostText(int row, int column) const;

    // "0 decimals", "1 decimal", "<n> decimals".
    static QString decimalsLabel(int decimals);

signals:
    void typeChosen(int column, int index);
    void decimalsChosen(int column, int decimals);
    void dateFormatChosen(int column, int index);
    void dateTimeFormatChosen(int column, int index);
    void markChosen(int column, int index);
    // The name typed for a renamable column, on Enter or when the field loses focus (Escape keeps
    // the name).
    void nameEdited(int column, const QString& name);

private:
    void placeHeaders();

    QWidget* headerClip_;
    QWidget* headerStrip_;
    QTableView* view_;
    ImportPreviewCells* cells_;
    std::vector<ImportPreviewHeaderCell*> headers_;
    int fixedHeaderHeight_ = 0;
};

// The second picker of a column imported as `kind` (none: as the file holds it; ignored columns
// get none either), showing the model's decimals or format.
void setImportPreviewSetting(ImportPreviewColumn& column, std::optional<ImportColumnKind> kind, int decimals,
                             TextDateFormat dateFormat, TextDateTimeFormat dateTimeFormat);
// A cell as the import reads it: numbers with their decimals, dates and date-times in the
// column's format; other kinds, ignored columns and cells as the file holds them unchanged.
QString importPreviewCellText(const std::string& text, std::optional<ImportColumnKind> kind, int decimals,
                              TextDateFormat dateFormat, TextDateTimeFormat dateTimeFormat);
// "<rows> preview rows · <columns> columns".
QString importPreviewCounts(std::size_t rows, std::size_t columns);

// Fills `table` from a wizard's column model (resolvedDecimals, resolvedDateFormat and
// resolvedDateTimeFormat per column): `describe` gives each header its name and type picker,
// `kind` how the column is imported; `lost` the cells the import will leave empty (setContents).
template <class Model>
void showImportPreview(ImportPreviewTable* table, const Model& model, std::size_t columnCount,
                       const std::vector<std::vector<std::string>>& rows,
                       const std::function<std::optional<ImportColumnKind>(std::size_t)>& kind,
                       const std::function<void(std::size_t, ImportPreviewColumn&)>& describe,
                       std::vector<std::vector<QString>> lost = {}) {
    std::vector<ImportPreviewColumn> columns(columnCount);
    std::vector<std::optional<ImportColumnKind>> kinds;
    std::vector<int> decimals;
    std::vector<TextDateFormat> dates;
    std::vector<TextDateTimeFormat> dateTimes;
    for (std::size_t i = 0; i < columnCount; ++i) {
        kinds.push_back(kind(i));
        decimals.push_back(model.resolvedDecimals(i));
        dates.push_back(model.resolvedDateFormat(i));
        dateTimes.push_back(model.resolvedDateTimeFormat(i));
        describe(i, columns[i]);
        columns[i].ignored = kinds[i] == ImportColumnKind::ignore;
        setImportPreviewSetting(columns[i], kinds[i], decimals[i], dates[i], dateTimes[i]);
    }
    std::vector<std::vector<QString>> cells;
    for (const auto& row : rows) {
        std::vector<QString> line;
        for (std::size_t i = 0; i < columnCount; ++i)
            line.push_back(importPreviewCellText(i < row.size() ? row[i] : std::string(), kinds[i], decimals[i], dates[i],
                                                 dateTimes[i]));
        cells.push_back(std::move(line));
    }
    table->setContents(std::move(columns), std::move(cells), std::move(lost));
}

// Sends the table's choices to the model (onColumnTypeChanged with types[picked index],
// onDecimalsChanged, onDateFormatChanged, onDateTimeFormatChanged), then `redraw`.
template <class Model, class Type>
void bindImportPreview(ImportPreviewTable* table, QObject* context, Model& model, const std::vector<Type>& types,
                       std::function<void()> redraw) {
    QObject::connect(table, &ImportPreviewTable::typeChosen, context, [&model, &types, redraw](int column, int index) {
        model.onColumnTypeChanged(static_cast<std::size_t>(column), types[static_cast<std::size_t>(index)]);
        redraw();
    });
    QObject::connect(table, &ImportPreviewTable::decimalsChosen, context, [&model, redraw](int column, int decimals) {
        model.onDecimalsChanged(static_cast<std::size_t>(column), decimals);
        redraw();
    });
    QObject::connect(table, &ImportPreviewTable::dateFormatChosen, context, [&model, redraw](int column, int index) {
        model.onDateFormatChanged(static_cast<std::size_t>(column), TextDateFormat::values()[static_cast<std::size_t>(index)]);
        redraw();
    });
    QObject::connect(table, &ImportPreviewTable::dateTimeFormatChosen, context, [&model, redraw](int column, int index) {
        model.onDateTimeFormatChanged(static_cast<std::size_t>(column), offeredDateTimeFormats()[static_cast<std::size_t>(index)]);
        redraw();
    });
}

}  // namespace fernhollow::ui
