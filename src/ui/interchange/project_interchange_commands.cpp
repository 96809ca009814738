/*
 * Connects the export and import commands, and two Add Table entries, to the dialogs that carry
 * them out. Each command first checks that a suitable project is open, then asks for a source
 * file; importFrom() reads the names that file offers, by a route that depends on its extension,
 * and opens the selection dialog. When that import has run through, afterImport() refreshes the
 * tables, checks the secrets and reports. In ACL mode the import goes to
 * openImportTablesFromAclProject() instead, which has its own completion step.
 */
#include "ui/interchange/project_interchange_commands.h"
#include "ui/shell/qt_text.h"

#include <QFileInfo>
#include <QPointer>

#include "core/duckdb/duckdb_manager.h"
#include "core/interchange/acl_project_table_copy.h"
#include "core/interchange/import_from_qxj_helper.h"
#include "core/secrets/secret_redaction.h"
#include "core/secrets/secrets_repository.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "core/utils/config_text.h"
#include "ui/interchange/export_project_dialog.h"
#include "ui/interchange/import_complete_dialog.h"
#include "ui/interchange/import_from_project_dialog.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/interchange/interchange_dialog_parts.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/sidebar/add_table_dialog.h"

namespace fernhollow::ui {
namespace {


constexpr const char* kInterchangeAddTableKey = "import_qxj";
constexpr const char* kAddTableAclKey = "import_acl";

// The case of the extension does not matter: "Sales.QXJ" passes. importFrom() treats any path that
// fails this test as an ACL project.
bool isQxjPath(const std::string& path) { return config_text::endsWith(config_text::toLower(path), ".qxj"); }

// A path that is unset or made of blanks counts as no open project, so callers test the optional
// alone and get a trimmed, non-empty path.
std::optional<std::string> openProjectPath(const MainPageState& state) {
    if (!state.projectDbPath()) return std::nullopt;
    std::string path = config_text::trim(*state.projectDbPath());
    if (path.empty()) return std::nullopt;
    return path;
}

}  // namespace

// The main page owns the new object as its QObject parent, so the returned pointer is for use, not
// for deletion.
ProjectInterchangeCommands* ProjectInterchangeCommands::install(MainWindow& window,
                                                                std::function<void()> afterTablesLoaded) {
    return new ProjectInterchangeCommands(window, std::move(afterTablesLoaded));
}

ProjectInterchangeCommands::ProjectInterchangeCommands(MainWindow& window, std::function<void()> afterTablesLoaded)
    // A child of the main page: it goes while the window's actions are still there.
    : QObject(window.mainPage()), window_(window), afterTablesLoaded_(std::move(afterTablesLoaded)) {
    // These handlers capture this, so each one registered here needs its counterpart in the
    // destructor. The importers ignore the widget they are handed and use the main window as
    // parent.
    window.actions().setHandler(ShellCommand::exportProject, [this] { exportProject(); });
    window.actions().setHandler(ShellCommand::importFromProject, [this] { importFromAnotherProject(); });
    AddTableDialog::registerImporter(kInterchangeAddTableKey, [this](QWidget*) { importFromAnotherProject(true); });
    AddTableDialog::registerImporter(kAddTableAclKey, [this](QWidget*) { importTablesFromAclProject(); });
}

ProjectInterchangeCommands::~ProjectInterchangeCommands() {
    window_.actions().clearHandler(ShellCommand::exportProject);
    window_.actions().clearHandler(ShellCommand::importFromProject);
    AddTableDialog::unregisterImporter(kInterchangeAddTableKey);
    AddTableDialog::unregisterImporter(kAddTableAclKey);
}

void ProjectInterchangeCommands::exportProject() {
    const auto path = openProjectPath(window_.pageState());
    if (!path) {
        MessageBar::show(&window_, QStringLiteral("Open a Fernhollow project first."), MessageBar::Kind::warning, 4000);
        return;
    }
    const auto& named = window_.pageState().projectName();
    // The project's own name comes first; if it is unset or blank, the file name without its last
    // extension is used, so "/data/q1.sales.qxj" is exported as "q1.sales".
    std::string name = named ? config_text::trim(*named) : std::string();
    if (name.empty()) name = QFileInfo(q(*path)).completeBaseName().toStdString();
    ExportQxjProjectDialog::show(&window_, window_.databaseWorker(), name, *path);
}

// ACL mode is tested first because it works on another path in the page state, and tablesOnly
// plays no part there since that route offers tables alone. Otherwise tablesOnly limits the
// chooser to .qxj files; ACL sources have their own Add Table entry.
void ProjectInterchangeCommands::importFromAnotherProject(bool tablesOnly) {
    if (window_.pageState().mode() == AppMode::ACL_Analytics) {
        openImportTablesFromAclProject(window_);
        return;
    }
    if (!openProjectPath(window_.pageState())) {
        MessageBar::show(&window_, QStringLiteral("No Fernhollow project is currently open"), MessageBar::Kind::warning,
                         4000);
        return;
    }
    openChooser(
        &window_, QStringLiteral("importProjectChooser"),
        tablesOnly ? QStringLiteral("Select QXJ Project to Import Tables From")
                   : QStringLiteral("Select Project to Import From"),
        {},
        tablesOnly ? QStringLiteral("Projects (*.qxj *.QXJ)") : QStringLiteral("Projects (*.qxj *.QXJ *.acl *.ACL)"),
        false, [this, tablesOnly](const QString& file) { importFrom(file.toStdString(), tablesOnly); });
}

// The pick joins the common path with tablesOnly set, and its extension then leads importFrom() to
// the ACL branch.
void ProjectInterchangeCommands::importTablesFromAclProject() {
    if (!openProjectPath(window_.pageState())) {
        MessageBar::show(&window_, QStringLiteral("No Fernhollow project is currently open"), MessageBar::Kind::warning,
                         4000);
        return;
    }
    openChooser(&window_, QStringLiteral("importProjectChooser"),
                QStringLiteral("Select ACL Project to Import Tables From"), {},
                QStringLiteral("ACL projects (*.acl *.ACL)"), false,
                [this](const QString& file) { importFrom(file.toStdString(), true); });
}

void openImportTablesFromAclProject(MainWindow& window) {
    const auto& project = window.pageState().aclProjectPath();
    if (!project || project->empty()) {
        MessageBar::show(&window, QStringLiteral("No ACL project is currently open"), MessageBar::Kind::warning, 4000);
        return;
    }
    // The import may end after the window has gone, so both callbacks hold a guarded pointer and
    // test it before use.
    QPointer<MainWindow> guard(&window);
    ImportFromProjectDialog::show(&window, window.databaseWorker(), *project, [guard](const QxjImportCounts& counts) {
        // Handed to the reload hook where there is one, so that the hook decides when the
        // completion dialog appears; without a hook it is shown right away.
        const auto report = [guard, counts] {
            if (guard) showImportCompleteDialog(guard, counts.tables, counts.scripts, counts.flows);
        };
        if (guard && guard->aclHooks().reloadProject) {
            guard->aclHooks().reloadProject(report);
        } else {
            report();
        }
    });
}

// The target is read again here because the project may have been closed while the chooser was
// open; in that case the pick is dropped silently. The path is then captured by value, so the
// import keeps the target it started with.
void ProjectInterchangeCommands::importFrom(const std::string& sourcePath, bool tablesOnly) {
    const auto target = openProjectPath(window_.pageState());
    if (!target) return;
    const QString fileName = QFileInfo(q(sourcePath)).fileName();
    const auto onImported = [this](const QxjImportCounts& counts) { afterImport(counts); };
    if (!isQxjPath(sourcePath)) {
        // Names of an ACL project are read without the database, hence in the background; a .qxj
        // source below needs the database worker.
        runInBackground<QxjProjectNames>(
            this, [sourcePath] { return aclImportableNames(sourcePath); },
            [this, sourcePath, target, tablesOnly, onImported](QxjProjectNames names) {
                // Cleared before the dialog is asked for, so its check for nothing to import
                // counts the tables alone: a source with three scripts and no tables gets the
                // message, not an empty dialog.
                if (tablesOnly) names.scripts.clear(), names.flows.clear();
                ImportFromProjectDialog::showWithSource(&window_, window_.databaseWorker(), sourcePath, *target, false,
                                                        names, onImported, tablesOnly);
            });
        return;
    }
    // Checked before the source is read, so a project picked as its own source never reaches the
    // worker.
    if (ImportFromQxjHelper::samePath(sourcePath, *target)) {
        MessageBar::show(&window_, QStringLiteral("Source and target QXJ project paths are the same."),
                         MessageBar::Kind::warning, 4000);
        return;
    }
    window_.databaseWorker().post<QxjProjectNames>(
        [sourcePath](DuckDbManager& db) { return ImportFromQxjHelper::loadNames(db, sourcePath); }, this,
        [this, sourcePath, target, tablesOnly, onImported](QxjProjectNames names) {
            if (tablesOnly) names.scripts.clear(), names.flows.clear();
            ImportFromProjectDialog::showWithSource(&window_, window_.databaseWorker(), sourcePath, *target, true,
                                                    names, onImported, tablesOnly);
        },
        [this, fileName](const DatabaseError& error) {
            MessageBar::show(
                &window_,
                QStringLiteral("Could not read ") + fileName + QStringLiteral(" as a project: ") + q(error.message),
                MessageBar::Kind::error, 10000);
        });
}

// The refresh comes first, so it does not wait for the secrets check. The report is given once,
// from one of three ends: no open project, a finished check or a failed one.
void ProjectInterchangeCommands::afterImport(const QxjImportCounts& counts) {
    if (afterTablesLoaded_) afterTablesLoaded_();
    std::string failures;
    // The failures are joined with single spaces, so "a" and "b" become "a b".
    for (const auto& failure : counts.failures) failures += (failures.empty() ? "" : " ") + failure;
    const auto report = [this, counts, failures](int secretsToReenter) {
        QString warning = failures.empty() ? QString() : QStringLiteral("Some items failed to import: ") + q(failures);
        if (secretsToReenter > 0) {
            // Appended to the failure text, so that both notices share one message bar. With
            // neither there is no bar, but the completion dialog is shown in each case.
            warning += (warning.isEmpty() ? QString() : QStringLiteral(" ")) +
                       q(SecretsImportValidator::reentryMessage(secretsToReenter));
        }
        if (!warning.isEmpty()) MessageBar::show(&window_, warning, MessageBar::Kind::warning, 10000);
        showImportCompleteDialog(&window_, counts.tables, counts.scripts, counts.flows, counts.renames);
    };
    const auto path = openProjectPath(window_.pageState());
    if (!path) {
        report(0);
        return;
    }
    // Secrets that came over and that this user cannot decrypt are marked for re-entry now.
    window_.databaseWorker().post<int>(
        [path = *path](DuckDbManager& db) {
            // A failed check must not make a finished import look failed: the exception is logged
            // and counts as zero secrets to re-enter. The error callback below gives the same
            // answer for failures that do not pass through this catch.
            try {
                return SecretsImportValidator::validateOnProjectOpen(db, path);
            } catch (const std::exception& error) {
                logSecretSafe(std::string("Secrets check after the import failed: ") + error.what());
                return 0;
            }
        },
        this, report, [report](const DatabaseError&) { report(0); });
}

}  // namespace fernhollow::ui
