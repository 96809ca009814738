#pragma once

#include <functional>
#include <string>

class QWidget;

namespace fernhollow {
struct ExcelImportConfig;
}

namespace fernhollow::ui {

class CsvImportScreen;
class DatabaseWorker;
class ExcelImportScreen;
class GoogleSheetsImportScreen;
class RestApiImportScreen;
class JsonImportScreen;
class ParquetImportScreen;
struct CsvImportResult;
struct ExcelImportResult;
struct GoogleSheetsImportResult;
struct RestApiImportResult;
struct JsonImportResult;
struct ParquetImportResult;

// The Add Table entry points: each opens its wizard in direct mode over `parent`, importing into
// the project at `projectPath` through `worker`; `imported` runs after a successful import. The
// wizard is window-modal and deletes itself when closed.
CsvImportScreen* openCsvImportWizard(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                                     std::function<void(const CsvImportResult&)> imported = {});
ParquetImportScreen* openParquetImportWizard(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                                             std::function<void(const ParquetImportResult&)> imported = {});
ExcelImportScreen* openExcelImportWizard(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                                         std::function<void(const ExcelImportResult&)> imported = {});
JsonImportScreen* openJsonImportWizard(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                                       std::function<void(const JsonImportResult&)> imported = {});
GoogleSheetsImportScreen* openGoogleSheetsImportWizard(QWidget* parent, DatabaseWorker& worker,
                                                       const std::string& projectPath,
                                                       std::function<void(const GoogleSheetsImportResult&)> imported = {});
RestApiImportScreen* openRestApiImportWizard(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                                             std::function<void(const RestApiImportResult&)> imported = {});

// The ACL mode's entry points: CSV straight into the ACL project file at `aclProjectPath`
// (`imported` gets a row count of 0), Excel only configured (`configured` gets the settings).
CsvImportScreen* openAclCsvImportWizard(QWidget* parent, const std::string& aclProjectPath,
                                        std::function<void(const CsvImportResult&)> imported = {});
ExcelImportScreen* openAclExcelImportWizard(QWidget* parent,
                                            std::function<void(const ExcelImportConfig&)> configured = {});

}  // namespace fernhollow::ui
