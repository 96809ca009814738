/*
 * Creates each import wizard, connects the caller's callback to the signal that carries its
 * result, and opens it window-modal. The openers that import into a project hand over a project
 * path and a worker, mostly through openDirect(), while the two ACL openers pass a null worker.
 * Every path ends in show(), which returns the screen while the dialog is still open, so results
 * reach the caller through the callback and not through the return value.
 */
#include "ui/importers/import_wizard_openers.h"

#include "ui/importers/csv_import_screen.h"
#include "ui/importers/excel_import_screen.h"
#include "ui/importers/google_sheets_import_screen.h"
#include "ui/importers/json_import_screen.h"
#include "ui/importers/parquet_import_screen.h"
#include "ui/importers/rest_api_import_screen.h"

namespace fernhollow::ui {

namespace {

// Shows the wizard window-modal; `result` runs when it reports through `signal`.
template <class Screen, class Signal, class Handler>
Screen* show(Screen* screen, Signal signal, Handler result) {
    // The callbacks default to an empty std::function. Connecting one would throw
    // std::bad_function_call when the signal fires, so no connection is made then. The screen is
    // also the context object, so the connection ends with it.
    if (result) QObject::connect(screen, signal, screen, std::move(result));
    // The screen is destroyed once it closes, so a caller that keeps the returned pointer needs a
    // QPointer or must drop it by then.
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->setWindowModality(Qt::WindowModal);
    // open() does not block as exec() would; control returns to the caller at once.
    screen->open();
    return screen;
}

// Callers spell out Screen and Inputs, which cannot be deduced; Result follows from the type of
// `imported`. Only the project path is filled in, so every other input keeps its default.
template <class Screen, class Inputs, class Result>
Screen* openDirect(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                   std::function<void(const Result&)> imported) {
    Inputs inputs;
    inputs.projectPath = projectPath;
    return show(new Screen(std::move(inputs), &worker, parent), &Screen::imported, std::move(imported));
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

GoogleSheetsImportScreen* openGoogleSheetsImportWizard(QWidget* parent, DatabaseWorker& worker,
                                                       const std::string& projectPath,
                                                       std::function<void(const GoogleSheetsImportResult&)> imported) {
    return openDirect<GoogleSheetsImportScreen, GoogleSheetsImportScreenInputs>(parent, worker, projectPath,
                                                                                std::move(imported));
}

// This repeats the steps of openDirect() because the constructor here takes the worker by
// reference, where openDirect() passes a pointer.
RestApiImportScreen* openRestApiImportWizard(QWidget* parent, DatabaseWorker& worker, const std::string& projectPath,
                                             std::function<void(const RestApiImportResult&)> imported) {
    RestApiImportScreenInputs inputs;
    inputs.projectPath = projectPath;
    return show(new RestApiImportScreen(std::move(inputs), worker, parent), &RestApiImportScreen::imported,
                std::move(imported));
}

CsvImportScreen* openAclCsvImportWizard(QWidget* parent, const std::string& aclProjectPath,
                                        std::function<void(const CsvImportResult&)> imported) {
    CsvImportScreenInputs inputs;
    inputs.aclProjectPath = aclProjectPath;
    // With no worker given, the ACL project path is the only input set; `projectPath` keeps its
    // default.
    return show(new CsvImportScreen(std::move(inputs), nullptr, parent), &CsvImportScreen::imported, std::move(imported));
}

ExcelImportScreen* openAclExcelImportWizard(QWidget* parent, std::function<void(const ExcelImportConfig&)> configured) {
    ExcelImportScreenInputs inputs;
    // The mode is set in place of any path, and the callback listens to `configured` instead of
    // `imported`, so it receives settings and not an import result.
    inputs.mode = ExcelImportScreenMode::aclProjectTable;
    return show(new ExcelImportScreen(std::move(inputs), nullptr, parent), &ExcelImportScreen::configured,
                std::move(configured));
}

}  // namespace fernhollow::ui
