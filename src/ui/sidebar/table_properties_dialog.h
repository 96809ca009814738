#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "core/records/db_value.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/sql_utils/column_type_utils.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace fernhollow::ui {

class DatabaseWorker;

// What the properties dialog shows of one table, read once when it opens.
struct TablePropertiesData {
    std::string tableName;
    std::optional<int64_t> rowCount;
    DbRows describe;
    std::optional<TableCreationMetadata> record;
};

// "Table Properties — <table>": size, provenance with its creation statement, and the schema grid
// whose edits Save applies (as one transaction) through the database worker.
class TablePropertiesDialog : public QDialog {
    Q_OBJECT
public:
    TablePropertiesDialog(TablePropertiesData data, std::string dbPath, DatabaseWorker& worker,
                          QWidget* parent = nullptr);

    // Reads everything the dialog shows (on the worker thread).
    static TablePropertiesData load(DuckDbManager& manager, const std::string& tableName);

    const std::vector<TableSchemaColumnEdit>& columns() const { return columns_; }
    QTableWidget* schemaGrid() const { return grid_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* reloadButton() const { return reload_; }
    // Opens the field-edit dialog of a row (the grid's Edit buttons).
    void editColumn(int row);
    void saveSchema();

signals:
    void tableChanged();
    void openFlowRequested(const QString& flowId, const QString& flowName);
    void openScriptRequested(const QString& scriptId, const QString& scriptName);
    void reloadRequested(const fernhollow::TableCreationMetadata& record, const QString& tableName);

private:
    void fillGrid();
    void setSaving(bool saving);
    void runSave();

    TablePropertiesData data_;
    std::string dbPath_;
    DatabaseWorker& worker_;
    std::vector<TableSchemaColumnEdit> columns_;
    bool saving_ = false;
    QLabel* columnCount_;
    QTableWidget* grid_;
    QPushButton* save_;
    QPushButton* close_;
    QPushButton* reload_ = nullptr;
};

}  // namespace fernhollow::ui
