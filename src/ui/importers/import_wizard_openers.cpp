#include "ui/importers/import_wizard_openers.h"

#include "ui/importers/csv_import_screen.h"
#include "ui/importers/excel_import_screen.h"
#include "ui/importers/json_import_screen.h"
#include "ui/importers/parquet_import_screen.h"

namespace fernhollow::ui {

namespace {

template <class Screen, class Inputs, class Result>
Screen* openDirect(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                   std::function<void(const Result&)> imported) {
    Inputs inputs;
    inputs.projectPath = projectPath;
    auto* screen = new Screen(std::move(inputs), &worker, parent);
    if (imported) QObject::connect(screen, &Screen::imported, screen, std::move(imported));
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->setWindowModality(Qt::WindowModal);
    screen->open();
    return screen;
}

}  // namespace

CsvImportScreen* openCsvImportWizard(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                                     std::function<void(const CsvImportResult&)> imported) {
    return openDirect<CsvImportScreen, CsvImportScreenInputs>(parent, worker, projectPath, std::move(imported));
}

ParquetImportScreen* openParquetImportWizard(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                                             std::function<void(const ParquetImportResult&)> imported) {
    return openDirect<ParquetImportScreen, ParquetImportScreenInputs>(parent, worker, projectPath, std::move(imported));
}

ExcelImportScreen* openExcelImportWizard(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                                         std::function<void(const ExcelImportResult&)> imported) {
    return openDirect<ExcelImportScreen, ExcelImportScreenInputs>(parent, worker, projectPath, std::move(imported));
}

JsonImportScreen* openJsonImportWizard(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                                       std::function<void(const JsonImportResult&)> imported) {
    return openDirect<JsonImportScreen, JsonImportScreenInputs>(parent, worker, projectPath, std::move(imported));
}

}  // namespace fernhollow::ui
