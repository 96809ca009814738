#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QWidget>

#include <string>

#include "core/importers/excel/excel_import_column_model.h"
#include "core/importers/import_table_writer.h"
#include "core/importers/json/json_import_column_settings.h"
#include "core/importers/json/json_tabular_parser.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "ui/importers/import_preview_table.h"
#include "ui/worker/background_task.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace fernhollow::ui {

// Pieces every import wizard page is made of.

// The page background: the secondary container colour over the surface, 0.22 in a dark theme
// and 0.3 in a light one.
QColor importWizardCanvasColor();
// A rounded card with a vertical layout (returned through `layout`).
QFrame* importWizardCard(QVBoxLayout** layout);
// A pane's large bold title.
QLabel* importWizardPaneTitle(const QString& text);
// A small label above a control.
QLabel* importWizardFieldLabel(const QString& text);
// A folder button with its tooltip; drawn in the error colour while `missing` is set.
QToolButton* importWizardFolderButton(const QString& tooltip, const QString& objectName);
void setImportWizardFolderMissing(QToolButton* button, bool missing);
// The card "Table name" with its field, added to `layout`.
QLineEdit* addImportTableNameCard(QVBoxLayout* layout, const QString& objectName, const QString& placeholder);
// A bold title with the counts line at its right ("<rows> preview rows · <columns> columns"),
// added to `layout`; returns the counts label.
QLabel* addImportPreviewHeading(QVBoxLayout* layout, const QString& title, const QString& countsObjectName);
// The open-file dialog of a wizard: one existing file; `chosen` gets a non-empty path.
void openImportFileChooser(QWidget* page, const QString& title, const QString& filter, const QString& objectName,
                           std::function<void(const std::string&)> chosen);
// Validation problems stay 4 seconds; failures are red and stay until replaced.
void showImportWizardNotice(QWidget* page, const QString& text);
// A notice the user has acted on goes at once (failures stay).
void dismissImportWizardNotice(QWidget* page);
void showImportWizardFailure(QWidget* page, const QString& text);
// A double-click rename in `table`'s column names goes to `rename` (the column and the typed
// name; the reason when it refuses). A refusal shows in `page`'s message bar until a name is taken.
void bindImportColumnRenames(ImportPreviewTable* table, QWidget* page,
                             std::function<std::optional<std::string>(std::size_t, const std::string&)> rename,
                             std::function<void()> redraw);

// Asks, when a saved import is opened on a source whose columns changed, what to do with the
// saved settings: they were put on the columns of the same name only ("Keep saved types", the
// default), or the types proposed for the columns as they are now replace them ("Use proposed
// types", which runs `useProposals`). Object names: importColumnsChanged, importColumnsKeepSaved,
// importColumnsUseProposed.
void askAboutChangedImportColumns(QWidget* page, const std::string& source, const std::vector<std::string>& changes,
                                  std::function<void()> useProposals);

// A one-line label that cuts its text with an ellipsis to the width it is given.
class ImportElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The "File" card: the chosen file's name (or "No file selected" in bold red) and a folder button;
// with a hint, a second line holds the file's folder, or the hint while no file is chosen. Object
// names: <prefix>FileName, <prefix>FileFolder, <prefix>FolderName.
class ImportFileBox : public QFrame {
    Q_OBJECT
public:
    ImportFileBox(const QString& prefix, const QString& folderTooltip, const QString& emptyHint = {},
                  QWidget* parent = nullptr);
    void setPath(const std::string& path);
    QToolButton* folder() const { return folder_; }
    // More controls beside the file (the Excel sheet list).
    void addBeside(QLayout* layout);

private:
    QLabel* name_;
    QLabel* folderName_ = nullptr;
    QToolButton* folder_;
    QString emptyHint_;
    QHBoxLayout* row_;
};

// A preview area: a progress bar while loading, else a centred placeholder text when there is
// nothing to show, else the content.
class ImportPreviewArea : public QStackedWidget {
    Q_OBJECT
public:
    ImportPreviewArea(const QString& placeholder, QWidget* content, QWidget* parent = nullptr);
    void showState(bool loading, bool hasContent);
};

// "Ignore lines": a digits-only field with a green plus and a red minus. The plus and minus
// step the count within 0 to kMaxLines (a minus at 0 does nothing) and report the new text as an
// edit. Object names: <prefix>IgnoreRows, <prefix>IgnoreMore, <prefix>IgnoreFewer.
class ImportIgnoreLinesRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 999999;

    ImportIgnoreLinesRow(const QString& prefix, QWidget* parent = nullptr);
    // Shows the text without reporting it as an edit.
    void setText(const std::string& text);

signals:
    void edited(const QString& text);

private:
    void step(int delta);

    QLineEdit* field_;
};

// Raw rows of a file for the left pane: cells as the file holds them, the first `shaded` rows
// shaded and dimmed (the lines to ignore).
class ImportRawRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void reset(std::vector<std::vector<std::string>> rows, int shaded);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<std::vector<std::string>> rows_;
    int columns_ = 0;
    int shaded_ = 0;
};
QTableView* newImportRawRowsView(ImportRawRowsModel* model, const QString& objectName);

// The types a column can be imported as, in the order of the column type picker.
const std::vector<ImportColumnKind>& importWizardColumnTypes();

// Fills a worksheet (tab) drop-down with `names` and shows `selected`, without reporting a choice;
// the drop-down is enabled only with names in it. Each item's data is its sheet's name; a sheet
// among `hidden` reads "<name> (hidden)".
void showImportSheetChoice(QComboBox* sheets, const std::vector<std::string>& names,
                           const std::optional<std::string>& selected, const std::vector<std::string>& hidden = {});

// The options card of a worksheet source: "Use first line as header" beside "Ignore lines", with
// an optional note after the label. Both write into the model and then call `changed`. Object
// names: <prefix>Header and those of ImportIgnoreLinesRow.
class ImportSheetOptionsCard : public QFrame {
    Q_OBJECT
public:
    ImportSheetOptionsCard(const QString& prefix, ExcelImportColumnModel& model, std::function<void()> changed,
                           QLabel* note = nullptr, QWidget* parent = nullptr);
    // Shows the model's choices.
    void showModel();

private:
    ExcelImportColumnModel& model_;
    QCheckBox* header_;
    ImportIgnoreLinesRow* ignoreRows_;
};

// The card "Raw data (skipped rows shaded)": the rows as the source holds them, or `placeholder`
// without any.
class ImportRawRowsCard : public QFrame {
    Q_OBJECT
public:
    ImportRawRowsCard(const QString& placeholder, const QString& objectName, QWidget* parent = nullptr);
    void showRows(const std::vector<std::vector<std::string>>& rows, int shaded);

private:
    ImportRawRowsModel* model_;
    ImportPreviewArea* area_;
};

// Source cells as the table writer stores them under `columns` (none: a column shown as the
// source holds it), so a preview shows what the table will hold; `lost` holds the trimmed text of
// each non-blank cell the writer leaves empty.
struct ImportPreviewRowsAsStored {
    std::vector<std::vector<std::string>> cells;
    std::vector<std::vector<QString>> lost;
};
ImportPreviewRowsAsStored importPreviewRowsAsStored(const std::vector<std::vector<std::string>>& rows,
                                                    const std::vector<std::optional<ImportColumn>>& columns);

// The right pane of a tabular source: the title, the "Table name" card and the column preview,
// whose pickers write into a column model and then call `changed`. Object names:
// <prefix>TableName, <prefix>PreviewCounts.
class ImportColumnsPane : public QWidget {
    Q_OBJECT
public:
    ImportColumnsPane(const QString& prefix, const QString& title, const QString& placeholder, QWidget* parent = nullptr);
    QLineEdit* tableName() const { return tableName_; }
    ImportPreviewTable* preview() const { return preview_; }

    template <class Model>
    void bindModel(Model& model, std::function<void()> changed) {
        bindImportPreview(preview_, this, model, importWizardColumnTypes(), std::move(changed));
    }
    // A sheet's columns under the names the table gives them; with `renamable` a double-click on
    // one renames it in the model, and a renamed one says which header it is read by.
    void bindSheetColumns(ExcelImportColumnModel& model, bool renamable, std::function<void()> changed);
    void showSheetColumns(const ExcelImportColumnModel& model, int columnWidth);

    // Shows the model's columns under `names`, each `columnWidth` wide when one is given; `more`
    // adds to each column's header.
    template <class Model>
    void showColumns(const Model& model, const std::vector<std::string>& names,
                     const std::vector<std::vector<std::string>>& rows, std::optional<int> columnWidth = std::nullopt,
                     const std::function<void(std::size_t, ImportPreviewColumn&)>& more = {}) {
        showCounts(rows.size(), names.size());
        const QStringList labels = columnTypeLabels();
        const auto& types = importWizardColumnTypes();
        std::vector<std::optional<ImportColumn>> columns;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const ImportColumnKind kind = model.columnType(i);
            if (kind == ImportColumnKind::ignore) {
                columns.emplace_back();
                continue;
            }
            columns.push_back(ImportColumn{names[i], importColumnKindKey(kind),
                                           kind == ImportColumnKind::date ? model.resolvedDateFormat(i).storageId() : "",
                                           kind == ImportColumnKind::dateTime ? model.resolvedDateTimeFormat(i).storageId() : "",
                                           model.resolvedDecimals(i)});
        }
        ImportPreviewRowsAsStored stored = importPreviewRowsAsStored(rows, columns);
        showImportPreview(
            preview_, model, names.size(), stored.cells, [&model](std::size_t i) { return std::optional(model.columnType(i)); },
            [&](std::size_t i, ImportPreviewColumn& column) {
                column.name = QString::fromStdString(names[i]);
                column.typeLabels = labels;
                column.typeIndex = static_cast<int>(std::find(types.begin(), types.end(), model.columnType(i)) - types.begin());
                if (columnWidth) column.width = *columnWidth;
                column.mostDecimals = kMostCsvDecimals;
                // A number of many decimals is shown whole, not cut.
                if (model.columnType(i) == ImportColumnKind::numeric && model.resolvedDecimals(i) > kMostNarrowDecimals)
                    column.width = std::max(column.width, 260);
                // The table holds the instants in UTC, so its clock times differ from the text's.
                if (model.columnType(i) == ImportColumnKind::dateTime && anyUtcOffset(rows, i))
                    column.resolvedNote = "Stored as UTC: the date-times carry offsets";
                if (more) more(i, column);
            },
            std::move(stored.lost));
    }

private:
    void showCounts(std::size_t rows, std::size_t columns);
    // Whether a cell of column i is a date-time written with an offset from UTC ("Z" too).
    static bool anyUtcOffset(const std::vector<std::vector<std::string>>& rows, std::size_t i);
    static QStringList columnTypeLabels();

    QLineEdit* tableName_;
    QLabel* counts_;
    ImportPreviewArea* area_;
    ImportPreviewTable* preview_;
    bool renamable_ = false;
};

// The line under a sheet's options that says what the whole sheet holds against the types.
QLabel* importWholeSheetLabel(const char* objectName);
// "Whole sheet checked: <rows> rows, <columns> columns." once the rows below the preview are
// tallied, then each column's note (ExcelImportColumnModel::wholeSheetNotes), a line each.
QString wholeSheetNotesText(const ExcelImportColumnModel& model);

// The card "Records path": the lists of records a JSON document offers, the shown one chosen;
// choosing another calls `chosen` with its path. Hidden while the document offers none.
class ImportRecordsPathCard : public QFrame {
    Q_OBJECT
public:
    ImportRecordsPathCard(const QString& objectName, std::function<void(const std::vector<std::string>&)> chosen,
                          QWidget* parent = nullptr);
    void showOptions(const std::vector<JsonDataPathOption>& options, const std::vector<std::string>& shown);

private:
    QComboBox* paths_;
    std::vector<std::vector<std::string>> options_;
};

// A card of JSON text as read: a bold title, a red line for what could not be read, and the text
// in a fixed-width font. Object names: <textObjectName> for the text, `errorLabel`'s own.
class ImportRawJsonCard : public QFrame {
    Q_OBJECT
public:
    ImportRawJsonCard(const QString& title, QLabel* errorLabel, const QString& textObjectName, const QString& placeholder,
                      QWidget* parent = nullptr);
    QPlainTextEdit* text() const { return text_; }
    void showText(const QString& error, const std::string& text);

private:
    QLabel* error_;
    QPlainTextEdit* text_;
};

// Puts a parsed document's records into the column settings, a row per record in the order of
// its columns; returns the records path they came from (the parser's choice, else the first).
std::vector<std::string> takeJsonRecordsPreview(const JsonTabularParseResult& result, JsonImportColumnSettings& settings);

// The bar between two panes: a small grip in its middle, the column-resize pointer, and its tooltip
// after a short hover (shorter than the style's tooltip delay).
class ImportPaneDivider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGripWidth = 2;
    static constexpr int kGripHeight = 40;
    static constexpr int kTooltipDelayMs = 400;
    static constexpr const char* kTooltip = "Drag to resize panes";

    explicit ImportPaneDivider(QWidget* parent = nullptr);
    QRect gripRect() const;
    bool tooltipPending() const;
    // A drag starts: no tooltip over it.
    void cancelTooltip();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QTimer* tooltipTimer_;
    bool hovered_ = false;
};

// Two panes with a divider 8 wide between them that keeps each pane at least 200 wide; below
// 408 the panes share the width equally without a divider.
class ImportSplitPanes : public QWidget {
    Q_OBJECT
public:
    ImportSplitPanes(QWidget* left, QWidget* right, QWidget* parent = nullptr);
    double splitFraction() const { return fraction_; }
    // Moves the divider by dx of a width of `width`.
    void dragBy(double dx, double width);
    ImportPaneDivider* divider() const { return divider_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* left_;
    QWidget* right_;
    ImportPaneDivider* divider_;
    double fraction_ = 0.5;
    int pressX_ = 0;
};

}  // namespace fernhollow::ui
