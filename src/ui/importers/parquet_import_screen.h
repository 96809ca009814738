#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/importers/parquet/parquet_import_column_model.h"
#include "core/records/acl_field.h"
#include "ui/importers/import_wizard_page.h"

class QLineEdit;
class QLabel;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QToolButton;

namespace fernhollow::ui {

class DatabaseWorker;
class ImportFileBox;
class ImportPreviewArea;
class ImportPreviewTable;

enum class ParquetImportScreenMode { directToDatabase, visualFlowTaskOnly };

struct ParquetImportScreenInputs {
    ParquetImportScreenMode mode = ParquetImportScreenMode::directToDatabase;
    std::string initialPath;
    std::string initialTableName;
    std::vector<AclField> initialOutputFields;
    std::string projectPath;
};

struct ParquetImportResult {
    std::string tableName;
    int64_t rowCount = 0;
};

struct ParquetImportWizardSaveResult {
    std::string path;
    std::string tableName;
    std::vector<AclField> outputFields;
};

// The Parquet import wizard: the file and its rows as they are on the left; the table name and
// the same rows under each column's import choice on the right. The schema and the preview come
// from DuckDB on the database worker; Import runs one statement there.
class ParquetImportScreen : public ImportWizardPage {
    Q_OBJECT
public:
    ParquetImportScreen(ParquetImportScreenInputs inputs, DatabaseWorker* worker, QWidget* parent = nullptr);

    const ParquetImportColumnModel& model() const { return model_; }
    bool isLoading() const { return loading_; }
    const QString& errorMessage() const { return errorMessage_; }

    void loadPath(const std::string& path);
    void pickFile() override;
    void runPrimary() override;

signals:
    void imported(const fernhollow::ui::ParquetImportResult& result);
    void saved(const fernhollow::ui::ParquetImportWizardSaveResult& result);

private:
    QWidget* buildLeftPane();
    QWidget* buildRightPane();
    void refresh() override;
    void refreshTables();
    void loadFailed(const QString& message);

    ParquetImportScreenInputs inputs_;
    DatabaseWorker* worker_;
    ParquetImportColumnModel model_;
    std::string path_;
    bool loading_ = false;
    int loadGeneration_ = 0;
    QString errorMessage_;

    ImportFileBox* fileBox_;
    ImportPreviewArea* sourceArea_;
    QTableView* source_;
    QStandardItemModel* sourceCells_;
    QLineEdit* tableName_;
    ImportPreviewArea* typedArea_;
    ImportPreviewTable* typed_;
};

}  // namespace fernhollow::ui
