/*
 * Registers callbacks with AddTableDialog that bring tables into the open ACL project, and
 * withdraws them on destruction. CSV and the import from an ACL project are offered from
 * construction; Excel and Print Report come and go with the runners handed to the two setters.
 * CSV, Excel and Print Report first check that a project is open, then show a wizard or reader,
 * whose result comes back through a callback: to the runner or, for CSV, to a page reload.
 */
#include "ui/acl/imports/acl_import_entries.h"

#include "core/acl/acl_text.h"
#include "core/importers/excel_import_config.h"
#include "core/shell/main_page_state.h"
#include "ui/acl/acl_mode.h"
#include "ui/importers/csv_import_screen.h"
#include "ui/importers/import_wizard_openers.h"
#include "ui/importers/report_reader_screen.h"
#include "ui/interchange/project_interchange_commands.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/sidebar/add_table_dialog.h"

namespace fernhollow::ui {

namespace {

// Registering and unregistering must use the same key, so each is built once here.
const std::string kCsvKey = AddTableDialog::aclImporterKey("csv");
const std::string kExcelKey = AddTableDialog::aclImporterKey("excel");
const std::string kAclProjectKey = AddTableDialog::aclImporterKey("import_acl");
const std::string kPrintReportKey = AddTableDialog::aclImporterKey("print_report");

}  // namespace

AclImportEntries::AclImportEntries(MainWindow& window) : QObject(&window), window_(window) {
    AddTableDialog::registerImporter(kCsvKey, [this](QWidget* parent) { openCsv(parent); });
    AddTableDialog::registerImporter(kAclProjectKey, [this](QWidget*) { openImportTablesFromAclProject(window_); });
}

// The registered callbacks capture this, so all four keys are withdrawn here, including those
// whose runner was not set.
AclImportEntries::~AclImportEntries() {
    AddTableDialog::unregisterImporter(kCsvKey);
    AddTableDialog::unregisterImporter(kExcelKey);
    AddTableDialog::unregisterImporter(kAclProjectKey);
    AddTableDialog::unregisterImporter(kPrintReportKey);
}

AclImportEntries* AclImportEntries::install(const AclModeParts& parts) { return new AclImportEntries(parts.window); }

void AclImportEntries::setExcelImportRunner(std::function<void(const ExcelImportConfig&)> run) {
    runExcelImport_ = std::move(run);
    // An empty run withdraws the entry. The callback reads runExcelImport_ at the time of use, so
    // a later runner replaces an earlier one.
    if (runExcelImport_) {
        AddTableDialog::registerImporter(kExcelKey, [this](QWidget* parent) { openExcel(parent); });
    } else {
        AddTableDialog::unregisterImporter(kExcelKey);
    }
}

void AclImportEntries::setPrintReportImportRunner(std::function<void(const std::string&)> run) {
    runPrintReportImport_ = std::move(run);
    if (runPrintReportImport_) {
        AddTableDialog::registerImporter(kPrintReportKey, [this](QWidget* parent) { openPrintReport(parent); });
    } else {
        AddTableDialog::unregisterImporter(kPrintReportKey);
    }
}

// openCsv dereferences the path right after this, so true has to mean present and non-empty; an
// absent or empty path gives the warning and false.
bool AclImportEntries::requireProject() {
    const auto& project = window_.pageState().aclProjectPath();
    if (project && !project->empty()) return true;
    MessageBar::show(&window_, QStringLiteral("No ACL project is currently open"), MessageBar::Kind::warning);
    return false;
}

void AclImportEntries::openCsv(QWidget* parent) {
    if (!requireProject()) return;
    openAclCsvImportWizard(parent, *window_.pageState().aclProjectPath(), [this](const CsvImportResult& result) {
        // The project file names the table as it was stored.
        const QString text = "Table \"" + QString::fromStdString(sanitizeFieldName(result.tableName)) +
                             "\" added to the ACL project.";
        // The text is copied in because the hook may keep confirm beyond this callback. Without a
        // hook the message shows at once.
        auto confirm = [this, text] { MessageBar::show(&window_, text, MessageBar::Kind::success); };
        if (window_.aclHooks().reloadProject) {
            window_.aclHooks().reloadProject(confirm);
        } else {
            confirm();
        }
    });
}

void AclImportEntries::openExcel(QWidget* parent) {
    if (!requireProject()) return;
    openAclExcelImportWizard(parent, [this](const ExcelImportConfig& config) {
        // Tested again on delivery: the runner can be cleared while the wizard is open.
        if (runExcelImport_) runExcelImport_(config);
    });
}

void AclImportEntries::openPrintReport(QWidget* parent) {
    if (!requireProject()) return;
    ReportReaderScreenInputs inputs;
    inputs.aclMode = true;
    inputs.aclImport = [this](const std::string& definition) {
        if (runPrintReportImport_) runPrintReportImport_(definition);
    };
    auto* reader = new ReportReaderScreen(std::move(inputs), nullptr, parent);
    // open() returns at once, so the reader has to delete itself when closed.
    reader->setAttribute(Qt::WA_DeleteOnClose);
    reader->setWindowModality(Qt::WindowModal);
    reader->open();
}

}  // namespace fernhollow::ui
