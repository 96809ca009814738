/*
 * Ties the sidebar's lists, menus and dialogs to the page state, the script editor and the
 * database worker. A click on an item passes switchWorkspace, which settles unsaved changes and
 * running work, and then sets page state; the listener onStateChanged brings view and editor into
 * line with it. Changes to the project run as a ProjectOperation on the worker and end in reload,
 * which reads the lists again before success is reported. contents_ holds the lists last shown,
 * and reloadGeneration_ decides which of several loads may replace them. With an ACL handler set
 * and the page in ACL mode, lists, clicks and menus go to that handler instead.
 */
#include "ui/sidebar/sidebar_controller.h"
#include "ui/viewer/benford_results_viewer.h"
#include "ui/shell/qt_text.h"

#include <stdexcept>

#include "ui/runs/unified_sql_run.h"

#include <algorithm>
#include <set>
#include <utility>
#include <filesystem>

#include <QAction>
#include <QMenu>
#include <QTimer>

#include "core/run_control/page_run_control.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_project_lifecycle.h"
#include "core/project_items/sidebar_table_loader.h"
#include "core/project_items/sql_script_store.h"
#include "core/project_items/table_operations.h"
#include "core/project_items/table_reload.h"
#include "core/page/unsaved_changes_guard.h"
#include "core/shell/main_page_state.h"
#include "core/sql_executor/sql_executor.h"
#include "core/utils/config_text.h"
#include "ui/importers/csv_import_screen.h"
#include "ui/importers/import_wizard_openers.h"
#include "ui/importers/excel_import_screen.h"
#include "ui/importers/google_sheets_import_screen.h"
#include "ui/importers/json_import_screen.h"
#include "ui/importers/odbc/odbc_import_screen.h"
#include "ui/importers/parquet_import_screen.h"
#include "ui/importers/rest_api_import_screen.h"
#include "ui/importers/report_reader_screen.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/tour_hooks.h"
#include "ui/page/page_dialogs.h"
#include "ui/scheduler/scheduler_entry_points.h"
#include "ui/sidebar/add_table_dialog.h"
#include "ui/sidebar/item_properties_dialog.h"
#include "ui/sidebar/project_properties_dialog.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_dialogs.h"
#include "ui/sidebar/sidebar_menu_entry.h"
#include "ui/sidebar/sql_script_editor_view.h"
#include "ui/sidebar/table_properties_dialog.h"

namespace fernhollow::ui {
namespace {


// The single entry of the own project's Logs list. reload adds it by hand; it is not read from the
// database.
constexpr const char* kCommandLog = "Command Log";
constexpr const char* kNoProject = "No database project loaded";

}  // namespace

SidebarController::SidebarController(MainWindow& window)
    : window_(window),
      view_(new ProjectSidebarView),
      editor_(new SqlScriptEditorView(window.databaseWorker())),
      flows_(new SidebarFlowActions(*this, window)),
      visualizations_(new SidebarVisualizationActions(*this, window)) {
    window_.setSidebarWidget(view_);
    // Owned by the sidebar, which the window deletes before its page state: the listener goes first.
    setParent(view_);
    window_.setWorkspaceView(UiViewMode::ViewCode, editor_);
    connect(view_, &ProjectSidebarView::itemActivated, this, &SidebarController::openItem);
    connect(view_, &ProjectSidebarView::itemMenuRequested, this, &SidebarController::showItemMenu);
    connect(view_, &ProjectSidebarView::addRequested, this, [this](SidebarItemKind kind) {
        // In ACL mode the handler creates the item, whatever its kind. In own mode a log request
        // falls through without effect, and so does one for a visualization while
        // createVisualization_ is not set.
        if (aclActive()) return acl_->add(kind);
        if (kind == SidebarItemKind::table) showAddTableOptions();
        if (kind == SidebarItemKind::script) newSqlScript();
        if (kind == SidebarItemKind::flow) window_.actions().action(ShellCommand::newVisualFlow)->trigger();
        if (kind == SidebarItemKind::visualization && createVisualization_) createVisualization_();
    });
    auto& state = window_.pageState();
    connect(editor_, &SqlScriptEditorView::closeRequested, this, [this, &state] {
        // A closeView_ callback takes over the closing completely. Without one, the script is
        // dropped from the state before the view goes blank, so the listener does not open it in
        // the editor again.
        if (closeView_) return closeView_();
        state.setCurrentSqlScript(std::nullopt);
        state.setViewMode(UiViewMode::Blank);
    });
    // The page's saved flag mirrors the editor: an edit clears it, a finished save sets it.
    connect(editor_, &SqlScriptEditorView::unsavedChanges, this, [&state] { state.setSaved(false); });
    connect(editor_, &SqlScriptEditorView::saved, this, [&state] { state.setSaved(true); });
    connect(editor_, &SqlScriptEditorView::metadataChanged, this, [this] { reload(); });
    connect(editor_, &SqlScriptEditorView::savedAs, this, [this](const QString& id, const QString& name) {
        openScript(id.toStdString(), name.toStdString());
    });
    // The SQL text comes along with the request, so the run uses what the editor hands over. An
    // empty text makes runScript read the stored body instead.
    connect(editor_, &SqlScriptEditorView::runRequested, this,
            [this](const QString& id, const QString& name, const QString& sql) {
                runScript(id.toStdString(), name.toStdString(), sql.toStdString());
            });
    auto& actions = window_.actions();
    actions.setHandler(ShellCommand::refreshSidebar, [this] {
        // ACL lists do not depend on the own project's path, so this case comes before the check
        // for one. The confirmation is handed to reload as its callback and therefore waits for
        // the new lists.
        if (aclActive()) return reload([this] { message(QStringLiteral("Sidebar refreshed successfully"), 1); });
        if (!window_.pageState().projectDbPath()) {
            message(QStringLiteral("Please open a Fernhollow project first"), 2);
            return;
        }
        reload([this] { message(QStringLiteral("Sidebar refreshed successfully"), 1); });
    });
    actions.setHandler(ShellCommand::newSqlScript, [this] { newSqlScript(); });
    actions.setHandler(ShellCommand::projectProperties, [this] { showProjectProperties(); });
    actions.setHandler(ShellCommand::newTable, [this] { showAddTableOptions(); });
    actions.setHandler(ShellCommand::saveScript, [this] {
        if (window_.pageState().viewMode() != UiViewMode::ViewCode) return;
        // In ACL mode the code view shows the ACL project's script, which saves into the project file.
        if (window_.pageState().mode() == AppMode::ACL_Analytics) {
            // Without a hook the command ends here; it does not fall back to the own editor.
            if (const auto& save = window_.aclHooks().saveScript) save({});
            return;
        }
        editor_->save();
    });
    // The editor on view saves a copy; with no script on view there is nothing to copy.
    actions.setHandler(ShellCommand::saveScriptAs, [this] {
        if (window_.pageState().mode() == AppMode::ACL_Analytics && window_.aclHooks().saveScriptAs) {
            return window_.aclHooks().saveScriptAs();
        }
        if (window_.pageState().viewMode() == UiViewMode::ViewCode && window_.pageState().currentSqlScript()) {
            editor_->saveAs();
            return;
        }
        message(QStringLiteral("No script is currently open"), 0);
    });
    // The id is kept because the destructor needs it to remove the listener.
    listenerId_ = state.addListener([this] { onStateChanged(); });
    // Applies the state as it is now, so the lists do not have to wait for the next change to
    // appear.
    onStateChanged();
    registerImportWizards();
}

// The registered importers and the state listener capture this, so they have to go before the
// controller does. The keys must match those in registerImportWizards: one left out here would
// stay registered with a callback into a deleted object.
SidebarController::~SidebarController() {
    for (const char* key : {"csv", "parquet", "excel", "json", "google_sheets", "rest_api", "print_report", "pdf_report", "odbc"})
        AddTableDialog::unregisterImporter(key);
    window_.pageState().removeListener(listenerId_);
}

// The file import wizards of Add Table import into the open project; the lists then show the table.
void SidebarController::registerImportWizards() {
    // Turns an opener into an importer callback. The project is checked and its path read at the
    // moment the user picks the importer, not at registration, so one registration serves
    // whichever project is open by then. The result parameter is generic: any result type with a
    // tableName and a rowCount fits, so the openers need not share one.
    auto wizard = [this](auto open) {
        return [this, open](QWidget* parent) {
            if (!requireProject()) return;
            open(parent, window_.databaseWorker(), *window_.pageState().projectDbPath(),
                 [this](const auto& result) { tableImported(result.tableName, result.rowCount); });
        };
    };
    AddTableDialog::registerImporter("csv", wizard([](auto&&... a) { openCsvImportWizard(a...); }));
    AddTableDialog::registerImporter("parquet", wizard([](auto&&... a) { openParquetImportWizard(a...); }));
    AddTableDialog::registerImporter("excel", wizard([](auto&&... a) { openExcelImportWizard(a...); }));
    AddTableDialog::registerImporter("json", wizard([](auto&&... a) { openJsonImportWizard(a...); }));
    AddTableDialog::registerImporter("google_sheets", wizard([](auto&&... a) { openGoogleSheetsImportWizard(a...); }));
    AddTableDialog::registerImporter("rest_api", wizard([](auto&&... a) { openRestApiImportWizard(a...); }));
    // The print report and the PDF report use the same opener; the flag is false here and true for
    // the PDF.
    AddTableDialog::registerImporter("print_report", wizard([](QWidget* parent, DatabaseWorker& worker, const std::string& path, auto imported) {
                                       openReportReader(parent, worker, path, false, imported);
                                   }));
    // A PDF report is read only from its text: the user is told so first.
    AddTableDialog::registerImporter("pdf_report", [open = wizard([](QWidget* parent, DatabaseWorker& worker, const std::string& path, auto imported) {
                                       openReportReader(parent, worker, path, true, imported);
                                   })](
                                                       QWidget* parent) {
        // The wizard opens only if the warning dialog returns true. The project check sits inside
        // open and so comes after the warning.
        if (showPdfImportWarningDialog(parent)) open(parent);
    });
    // This import can bring several tables at once, so it does not use the helper above. Names and
    // row counts are gathered into pairs, and tablesImported reports them in one message.
    AddTableDialog::registerImporter("odbc", [this](QWidget* parent) {
        if (!requireProject()) return;
        openOdbcImportWizard(parent, window_.databaseWorker(), *window_.pageState().projectDbPath(),
                             [this](const OdbcImportResult& result) {
                                 std::vector<std::pair<std::string, long long>> tables;
                                 for (const OdbcImportedTable& table : result.tables) {
                                     tables.emplace_back(table.tableName, table.rowCount);
                                 }
                                 tablesImported(tables);
                             });
    });
}

// The caller need not delete the result: the constructor makes the controller a child of the
// sidebar view, which destroys it.
SidebarController* SidebarController::install(MainWindow& window) { return new SidebarController(window); }

// kind is an index into the table: 0 error, 1 success, 2 warning, 3 info. Callers must stay within
// 0 to 3, as the value is not checked.
void SidebarController::message(const QString& text, int kind) {
    static constexpr MessageBar::Kind kinds[] = {MessageBar::Kind::error, MessageBar::Kind::success,
                                                 MessageBar::Kind::warning, MessageBar::Kind::info};
    MessageBar::show(&window_, text, kinds[kind]);
}

// Callers that get true may read projectDbPath() directly afterwards. On false the user has
// already been told, so they just return.
bool SidebarController::requireProject() {
    if (window_.pageState().projectDbPath()) return true;
    message(QString::fromLatin1(kNoProject), 2);
    return false;
}

void SidebarController::setAclHandler(AclHandler handler) {
    acl_ = std::move(handler);
    // Applies the handler at once, which matters when the page is in ACL mode before the handler
    // arrives.
    onStateChanged();
}

// Both parts are needed: this test is what allows the other methods to use acl_ without checking
// it again.
bool SidebarController::aclActive() const { return acl_ && window_.pageState().mode() == AppMode::ACL_Analytics; }

// The ACL lists are shown again only when they changed, so the sidebar keeps its scroll position.
void SidebarController::showAclContents() {
    const SidebarContents contents = acl_->contents();
    // Reduces the lists to pairs of kind and name in display order. A rename, a new item or a
    // changed order makes two results differ, while a plain repeat of the same lists does not.
    const auto names = [](const SidebarContents& c) {
        std::vector<std::pair<SidebarItemKind, std::string>> all;
        for (const auto* list : {&c.tables, &c.flows, &c.scripts, &c.visualizations, &c.logs})
            for (const auto& item : *list) all.emplace_back(item.kind, item.name);
        return all;
    };
    // An open project with no items and no project at all have equal lists, so the open flag is
    // compared separately.
    const bool open = acl_->projectOpen();
    if (aclShown_ && open == aclProjectOpen_ && names(contents) == names(contents_) &&
        contents.tablesLoading == contents_.tablesLoading)
        return;
    // Cleared again by onStateChanged when own mode returns, so the next entry into ACL mode shows
    // its lists even if they are unchanged.
    aclShown_ = true;
    aclProjectOpen_ = open;
    ++reloadGeneration_;  // an own-mode load still under way is not shown over these
    contents_ = contents;
    // Mode and project go to the view before the contents, so the page it finally picks matches
    // all three.
    view_->setAclMode(true);
    view_->setProjectOpen(open);
    view_->setContents(contents_);
}

// Runs on each notification from the page state, whatever changed there, so it has to find out for
// itself whether lists need loading. A change such as a new view mode in the same project passes
// the test below and just updates the active row.
void SidebarController::onStateChanged() {
    const auto& state = window_.pageState();
    if (aclActive()) {
        showAclContents();
        return updateActive();
    }
    // Back from the ACL lists: the own project's lists are read again.
    if (std::exchange(aclShown_, false) || state.projectDbPath() != loadedProject_) {
        view_->setAclMode(false);
        // Stored before reload, which changes page state itself: a notification during the load
        // then finds no difference and does not start another load.
        loadedProject_ = state.projectDbPath();
        view_->setProjectOpen(loadedProject_.has_value());
        reload();
    }
    // This also runs for a script that is already open, on unrelated state changes, so the
    // editor's openScript has to cope with repeated calls for the same id.
    if (const auto& script = state.currentSqlScript()) editor_->openScript(script->scriptId, script->name, state.projectDbPath());
    updateActive();
}

// The view mode decides which part of the state counts, because the state can hold several at
// once: with a viewed table name still set and the view on a flow, the flow is marked. A view not
// listed here, or one without its item, clears the mark.
void SidebarController::updateActive() {
    if (aclActive()) return view_->setActiveItem(acl_->activeItem());
    const auto& state = window_.pageState();
    std::optional<SidebarActiveItem> active;
    switch (state.viewMode()) {
        case UiViewMode::ViewData:
            if (state.viewedTableName()) active = SidebarActiveItem{SidebarItemKind::table, *state.viewedTableName()};
            break;
        case UiViewMode::ViewCode:
            if (state.currentSqlScript()) active = SidebarActiveItem{SidebarItemKind::script, state.currentSqlScript()->scriptId};
            break;
        case UiViewMode::ViewFlow:
            if (state.currentFlowId()) active = SidebarActiveItem{SidebarItemKind::flow, *state.currentFlowId()};
            break;
        case UiViewMode::ViewLog:
            if (state.viewedLogName()) active = SidebarActiveItem{SidebarItemKind::log, *state.viewedLogName()};
            break;
        case UiViewMode::ViewVisualization:
            // The shown visualization is remembered in this class through setActiveVisualization,
            // unlike the other kinds, which come from the page state.
            if (activeVisualization_) active = SidebarActiveItem{SidebarItemKind::visualization, *activeVisualization_};
            break;
        default: break;
    }
    view_->setActiveItem(active);
}

void SidebarController::setActiveVisualization(const std::optional<std::string>& visualizationId) {
    activeVisualization_ = visualizationId;
    updateActive();
}

// Reads the lists again and calls done once they are on view. The work is asynchronous for an open
// own project, so code that needs the new lists belongs in done and not after the call.
void SidebarController::reload(std::function<void()> done) {
    if (aclActive()) {
        if (const auto& reloadProject = window_.aclHooks().reloadProject) return reloadProject(std::move(done));
        // Without a reload hook there is nothing to wait for, so done runs at once and the
        // caller's chain goes on.
        if (done) done();
        return;
    }
    const auto path = window_.pageState().projectDbPath();
    // Each call takes a new number. If load 5 is still running when load 6 starts, the result of 5
    // finds the counter at 6 and is dropped, together with its done callback. The number is raised
    // before the check for a path, so closing the project also discards a load under way.
    const int generation = ++reloadGeneration_;
    if (!path) {
        contents_ = {};
        view_->setContents(contents_);
        window_.pageState().setHasProjectTables(false);
        if (done) done();
        return;
    }
    // Marks the old lists as loading instead of emptying them, so contents_ still has the previous
    // items until the new ones arrive.
    contents_.tablesLoading = true;
    view_->setContents(contents_);
    // Serves both outcomes. A failed read passes in empty contents, which also clears the loading
    // flags, so the view does not stay on its loading page.
    auto finish = [this, generation, done](SidebarContents loaded) {
        if (generation != reloadGeneration_) return;  // a later reload wins
        contents_ = std::move(loaded);
        view_->setContents(contents_);
        // The start page offers a first table only to a project that has none.
        window_.pageState().setHasProjectTables(!contents_.tables.empty());
        // Page state may already name an item that was not in the lists before, for example a
        // script just created; its row can be marked now.
        updateActive();
        emit reloaded();
        if (done) done();
    };
    window_.databaseWorker().postRead<SidebarContents>(
        [path](DuckDbManager& db) {
            // This part runs on the worker, so it fills a local value from the captured path and
            // touches no member of the controller.
            SidebarContents loaded;
            const SidebarTables tables = SidebarTableLoader::loadSidebarTables(db, *path);
            loaded.tables = SidebarItems::tableItems(tables.tables, tables.benfordTables);
            FernhollowMetadataLoader::Callbacks callbacks;
            // The callback writes into the local result by reference, so the loader must call it
            // before this function returns.
            callbacks.loaded = [&loaded](const ProjectSidebarLists& lists) {
                loaded.scripts = SidebarItems::recordItems(SidebarItemKind::script, lists.scripts);
                loaded.flows = SidebarItems::recordItems(SidebarItemKind::flow, lists.flows);
                loaded.visualizations = SidebarItems::recordItems(SidebarItemKind::visualization, lists.visualizations);
            };
            FernhollowMetadataLoader::loadFernhollowMetadata(db, path, callbacks);
            // The entry gets a kind and a name but no id, which is enough because logs are found
            // by name.
            SidebarItem log;
            log.kind = SidebarItemKind::log;
            log.name = kCommandLog;
            loaded.logs.push_back(log);
            return loaded;
        },
        this, finish, [finish](const DatabaseError&) { finish({}); });
}

// Calls proceed when the view may change: at once, or later after a dialog. An unsaved script is
// settled first, then the flow side's hook has its say, and last a running job refuses. The
// activity completes a sentence, as in "Stop it before opening a script.", so it must be worded to
// fit.
void SidebarController::switchWorkspace(const std::string& activity, std::function<void()> proceed) {
    auto& state = window_.pageState();
    // The page's question cannot save a script; the editor on view answers for itself.
    if (state.viewMode() == UiViewMode::ViewCode && editor_->hasUnsavedChanges()) {
        // Running work refuses before the question is put, so the user is not asked about changes
        // for a switch that cannot happen.
        if (state.mode() == AppMode::Fernhollow && state.isRunning()) {
            message(QStringLiteral("A flow or SQL script is still running. Stop it before %1.").arg(q(activity)), 2);
            return;
        }
        // The guard state is filled in by hand for a script with unsaved changes. Of the decision,
        // just the question text is used; the answer is acted on below.
        GuardState guard;
        guard.view = GuardedView::code;
        guard.isSaved = false;
        guard.sqlScriptOpen = true;
        guard.sqlScriptName = editor_->scriptName();
        auto* dialog = new UnsavedChangesDialog(q(UnsavedChangesGuard::decide(guard).question), view_->window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // finished covers each way of closing the dialog, and the answer is read from the dialog
        // itself. Because proceed is captured by value, it is still there when the user answers.
        connect(dialog, &QDialog::finished, this, [this, dialog, proceed](int) {
            switch (dialog->answer()) {
                case GuardAnswer::cancel: return;
                case GuardAnswer::discard:
                    // The editor drops its changes and the saved flag is set before proceed runs,
                    // so a later check does not ask about the same edits again.
                    editor_->discardChanges();
                    window_.pageState().setSaved(true);
                    proceed();
                    return;
                case GuardAnswer::save:
                    // The save reports back through a callback, and the switch waits for it. If it
                    // fails, proceed is not called and the script stays on view with its changes.
                    editor_->save([proceed](bool saved) {
                        if (saved) proceed();
                    });
                    return;
            }
        });
        // open returns at once without waiting for an answer, so nothing may follow it here but
        // the return.
        dialog->open();
        return;
    }
    // When set, this hook decides alone whether and when proceed runs; the check for running work
    // below is then not reached.
    if (const auto& guard = flows_->hooks().beforeSwitch) {
        guard(activity, std::move(proceed));
        return;
    }
    // An ACL run goes on in the ACL program: it blocks nothing here.
    if (window_.pageState().mode() == AppMode::Fernhollow && window_.pageState().isRunning()) {
        message(QStringLiteral("A flow or SQL script is still running. Stop it before %1.").arg(q(activity)), 2);
        return;
    }
    proceed();
}

// Names are copied into the closures because switchWorkspace may wait for a dialog, and the list
// that item refers into can be replaced meanwhile.
void SidebarController::openItem(const SidebarItem& item) {
    if (aclActive()) return acl_->openItem(item);
    switch (item.kind) {
        case SidebarItemKind::table:
            switchWorkspace("opening another table", [this, name = item.name] {
                auto& state = window_.pageState();
                // The name is set before the view mode, so whatever reacts to the table view finds
                // the table already chosen. The log case keeps the same order.
                state.setViewedTableName(name);
                state.setViewMode(UiViewMode::ViewData);
                if (state.mode() == AppMode::Fernhollow) TourHooks::current().tableViewed();
            });
            break;
        case SidebarItemKind::script: openScript(item.id, item.name); break;
        case SidebarItemKind::flow: flows_->openFlow(item); break;
        case SidebarItemKind::visualization: visualizations_->openVisualization(item); break;
        case SidebarItemKind::log:
            switchWorkspace("opening the log", [this, name = item.name] {
                auto& state = window_.pageState();
                state.setViewedLogName(name);
                state.setViewMode(UiViewMode::ViewLog);
            });
            break;
    }
}

// Builds a new menu for each request. The entries capture copies of the item or its name, since a
// reload may replace the lists while the menu is open.
void SidebarController::showItemMenu(const SidebarItem& item, const QPoint& globalPosition) {
    if (aclActive()) return acl_->showItemMenu(item, globalPosition);
    auto* menu = new QMenu(view_);
    menu->setObjectName(QStringLiteral("sidebarItemMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (item.kind == SidebarItemKind::table) {
        const std::string name = item.name;
        addSidebarMenuEntry(*menu, this, QStringLiteral("View Data"), QStringLiteral("table_chart"), QStringLiteral("menuViewData"),
                 [this, item] { openItem(item); });
        // Offered just for a table flagged with Benford results, in own mode and with a project
        // open to read them from.
        if (item.benford && window_.pageState().mode() == AppMode::Fernhollow && window_.pageState().projectDbPath()) {
            addSidebarMenuEntry(*menu, this, QStringLiteral("View Benford Results"), QStringLiteral("analytics"),
                                QStringLiteral("menuViewBenford"),
                                [this, name] { BenfordResultsViewer::showForTable(window_, name); });
        }
        addSidebarMenuEntry(*menu, this, QStringLiteral("Rename"), QStringLiteral("drive_file_rename_outline"), QStringLiteral("menuRename"),
                 [this, name] { renameTable(name); });
        addSidebarMenuEntry(*menu, this, QStringLiteral("Duplicate"), QStringLiteral("content_copy"), QStringLiteral("menuDuplicate"),
                 [this, name] { duplicateTable(name); });
        addSidebarMenuEntry(*menu, this, QStringLiteral("Properties"), QStringLiteral("info"), QStringLiteral("menuProperties"),
                 [this, name] { showTableProperties(name); });
        addSidebarMenuEntry(*menu, this, QStringLiteral("Delete"), QStringLiteral("delete"), QStringLiteral("menuDelete"),
                 [this, name] { deleteTable(name); }, true);
    } else if (item.kind == SidebarItemKind::script) {
        addSidebarMenuEntry(*menu, this, QStringLiteral("Run"), QStringLiteral("play_arrow"), QStringLiteral("menuRun"),
                 [this, item] { runScript(item.id, item.name); });
        if (canScheduleFromSidebar(window_)) {
            addSidebarMenuEntry(*menu, this, QStringLiteral("Scheduler"), QStringLiteral("schedule"), QStringLiteral("menuScheduler"),
                     [this, name = item.name] {
                         showQxjScheduleNewForItem(&window_, name, QxjScheduleItemType::script, window_.pageState().projectDbPath());
                     });
        }
        addSidebarMenuEntry(*menu, this, QStringLiteral("Rename"), QStringLiteral("drive_file_rename_outline"), QStringLiteral("menuRename"),
                 [this, item] { renameScript(item); });
        addSidebarMenuEntry(*menu, this, QStringLiteral("Duplicate"), QStringLiteral("content_copy"), QStringLiteral("menuDuplicate"),
                 [this, item] { duplicateScript(item); });
        addSidebarMenuEntry(*menu, this, QStringLiteral("Properties"), QStringLiteral("info"), QStringLiteral("menuProperties"),
                 [this, item] {
                     showItemProperties(kSqlScriptItems, item, QStringLiteral("Script Properties"),
                                        QStringLiteral("Script not found"), QStringLiteral("Error loading script properties: "));
                 });
        addSidebarMenuEntry(*menu, this, QStringLiteral("Delete"), QStringLiteral("delete"), QStringLiteral("menuDelete"),
                 [this, item] { deleteScript(item); }, true);
    } else if (item.kind == SidebarItemKind::flow) {
        flows_->fillMenu(*menu, item);
    } else if (item.kind == SidebarItemKind::visualization) {
        visualizations_->fillMenu(*menu, item);
    } else {
        // Logs have no menu. This one was not shown and so would not be closed either, which means
        // the delete-on-close attribute could not free it.
        delete menu;
        return;
    }
    // popup returns at once, so the menu has to live on the heap and delete itself on closing.
    menu->popup(globalPosition);
}

// ---- tables ----

void SidebarController::renameTable(const std::string& table) {
    // The project is checked before the dialog opens. It may still be closed while the user types,
    // which runProjectOperation covers by reading the path again.
    if (!requireProject()) return;
    NameDialog::ask(view_->window(), QStringLiteral("Rename Table"), QString(), QStringLiteral("New Table Name"), q(table),
                    QStringLiteral("Rename"), [this, table](const QString& newName) {
                        // The message shows the name that the operation returns, not the text
                        // typed into the dialog, so it stays right if the two differ.
                        runProjectOperation({[table, newName = newName.toStdString()](DuckDbManager& db) {
                                                 return TableOperations::renameTable(db, table, newName);
                                             },
                                             QStringLiteral("Error renaming table: "),
                                             [](const std::string& used) {
                                                 return QStringLiteral("Table renamed to \"%1\"").arg(q(used));
                                             }});
                    });
}

void SidebarController::duplicateTable(const std::string& table) {
    if (!requireProject()) return;
    // There is no question here. The copy's name is chosen by the operation and reaches the user
    // through the success text.
    runProjectOperation({[table](DuckDbManager& db) { return TableOperations::duplicateTable(db, table); },
                         QStringLiteral("Error duplicating table: "),
                         [](const std::string& copy) { return QStringLiteral("Table duplicated as \"%1\"").arg(q(copy)); }});
}

void SidebarController::deleteTable(const std::string& table) {
    if (!requireProject()) return;
    ConfirmDialog::ask(
        view_->window(), QStringLiteral("Delete Table"),
        QStringLiteral("Are you sure you want to delete the table \"%1\"?\n\nThis action cannot be undone.").arg(q(table)),
        QStringLiteral("Delete"), true, [this, table] {
            runProjectOperation({[table](DuckDbManager& db) {
                                     TableOperations::deleteTable(db, table);
                                     // A deletion has no result of its own, so the table name is
                                     // returned to serve the message and the step below.
                                     return table;
                                 },
                                 QStringLiteral("Error deleting table: "),
                                 [](const std::string& gone) { return QStringLiteral("Table \"%1\" deleted").arg(q(gone)); },
                                 [this](const std::string& gone) {
                                     auto& state = window_.pageState();
                                     // Comparing with an empty optional gives false, so nothing
                                     // happens when no table is on view. The name is cleared
                                     // before the view goes blank, and both come before the
                                     // reload, so the deleted table is not marked active again.
                                     if (state.viewedTableName() == gone) {
                                         state.setViewedTableName(std::nullopt);
                                         state.setViewMode(UiViewMode::Blank);
                                     }
                                 }});
        });
}

// Runs work on the database worker and the other steps back on this object. After success the
// order is fixed: applied adjusts page state, reload reads the lists, then the message appears and
// followUp runs. Those last two sit in the reload callback, so a newer reload that overtakes this
// one drops them; anything that must happen belongs in applied. After an error just the error
// message is shown.
void SidebarController::runProjectOperation(ProjectOperation operation) {
    const auto path = window_.pageState().projectDbPath();
    // Silent, because callers have checked for a project and given their message already; this
    // catches one that was closed while a dialog was open.
    if (!path) return;
    // The worker step, the two result callbacks and the reload callback need the same operation at
    // different times, so they share one object that lives as long as the last of them.
    auto shared = std::make_shared<ProjectOperation>(std::move(operation));
    window_.databaseWorker().post<std::string>(
        [path = *path, shared](DuckDbManager& db) {
            // Not used by name, but its scope matters: it lasts until work has returned, so the
            // hold covers the whole operation.
            const auto held = db.holdProject(path);
            return shared->work(db);
        },
        this,
        [this, shared](const std::string& result) {
            if (shared->applied) shared->applied(result);
            reload([this, shared, result] {
                if (shared->success) message(shared->success(result), 1);
                if (shared->followUp) shared->followUp(result);
            });
        },
        [this, shared](const DatabaseError& e) {
            // An errorText function replaces the prefix and database message altogether. Without
            // an errorKind function the bar has kind 0, an error.
            message(shared->errorText ? shared->errorText(e) : shared->errorPrefix + q(e.message),
                    shared->errorKind ? shared->errorKind(e) : 0);
        });
}

void SidebarController::showTableProperties(const std::string& table) {
    if (!requireProject()) return;
    const auto path = *window_.pageState().projectDbPath();
    // The data is read first and the dialog created once it is there. A failed read therefore
    // gives an error bar and no half-filled dialog.
    window_.databaseWorker().postRead<TablePropertiesData>(
        [table](DuckDbManager& db) { return TablePropertiesDialog::load(db, table); },
        this,
        [this, path, table](TablePropertiesData data) {
            auto* dialog = new TablePropertiesDialog(std::move(data), path, window_.databaseWorker(), view_->window());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            // The table's data may have changed as well as its entry in the list, so the signal
            // goes out beside the reload. It does not wait for the new lists.
            connect(dialog, &TablePropertiesDialog::tableChanged, this, [this, table] {
                reload();
                emit tableDataChanged(table);
            });
            connect(dialog, &TablePropertiesDialog::openScriptRequested, this,
                    [this](const QString& id, const QString& name) { openScript(id.toStdString(), name.toStdString()); });
            connect(dialog, &TablePropertiesDialog::openFlowRequested, this, [this](const QString& id, const QString& name) {
                // openFlow takes a sidebar item, so one is put together from the id and name that
                // the dialog supplies.
                SidebarItem flow;
                flow.kind = SidebarItemKind::flow;
                flow.id = id.toStdString();
                flow.name = name.toStdString();
                flows_->openFlow(flow);
            });
            connect(dialog, &TablePropertiesDialog::reloadRequested, this,
                    [this](const TableCreationMetadata& record, const QString& name) { reloadTable(record, name.toStdString()); });
            dialog->open();
        },
        [this](const DatabaseError& e) { message(QStringLiteral("Error loading table properties: ") + q(e.message), 0); });
}

void SidebarController::reloadTable(const TableCreationMetadata& record, const std::string& table) {
    // A refusal carries its reason as text and ends here as a warning, before the user is asked to
    // confirm anything.
    if (const auto why = TableReload::refusal(record, table)) {
        message(q(*why), 2);
        return;
    }
    // The stored statement is shown before it runs again.
    ConfirmDialog::ask(view_->window(), QStringLiteral("Reload table data?"), q(TableReload::confirmationText(table)),
                       QStringLiteral("Reload data"), false,
                       [this, record, table] {
                           // Read after the confirmation and not before, because the project can
                           // be closed while the question is open.
                           const auto path = window_.pageState().projectDbPath();
                           if (!path) return;
                           window_.databaseWorker().post<TableReload::Outcome>(
                               [path, record, table](DuckDbManager& db) {
                                   const auto held = db.holdProject(*path);
                                   return TableReload::reload(db, record, table);
                               },
                               this,
                               [this, table](const TableReload::Outcome& outcome) {
                                   // Sent for a warning as well as for success: any outcome other
                                   // than an error counts as a change of the data.
                                   if (outcome.level != TableReload::Level::error) emit tableDataChanged(table);
                                   const int kind = outcome.level == TableReload::Level::success   ? 1
                                                    : outcome.level == TableReload::Level::warning ? 2
                                                                                                   : 0;
                                   // The message waits for the lists. An error that arrives as an
                                   // outcome takes this path and reloads too, while a
                                   // DatabaseError goes to the handler below and does not.
                                   reload([this, outcome, kind] { message(q(outcome.message), kind); });
                               },
                               [this](const DatabaseError& e) {
                                   message(QStringLiteral("Error reloading table: ") + q(e.message), 0);
                               });
                       },
                       q(record.creationSql));
}

void SidebarController::showItemProperties(const MetaItemKind& kind, const SidebarItem& item, const QString& title,
                                           const QString& notFound, const QString& loadErrorPrefix) {
    // An item without an id has no record to look up and is passed over without a message. The id
    // is tested first, so this case does not raise the warning about a missing project either.
    if (item.id.empty() || !requireProject()) return;
    const auto path = *window_.pageState().projectDbPath();
    // Two failures are kept apart: an empty optional means the item was not found and gives
    // notFound, while a database error gives loadErrorPrefix with the details.
    window_.databaseWorker().postRead<std::optional<MetaItemProperties>>(
        [kind, id = item.id](DuckDbManager& db) { return MetaItemRows::loadProperties(db, kind, id); },
        this,
        [this, path, kind, title, notFound](std::optional<MetaItemProperties> properties) {
            if (!properties) {
                message(notFound, 0);
                return;
            }
            auto* dialog = new ItemPropertiesDialog(title, kind, std::move(*properties), path, window_.databaseWorker(),
                                                    view_->window());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            connect(dialog, &ItemPropertiesDialog::failed, this, [this](const QString& text) { message(text, 0); });
            dialog->open();
        },
        [this, loadErrorPrefix](const DatabaseError& e) { message(loadErrorPrefix + q(e.message), 0); });
}

void SidebarController::showProjectProperties() {
    const auto& state = window_.pageState();
    if (state.mode() != AppMode::Fernhollow) return;
    // Refused while work is running, since the dialog offers to compact the database.
    if (state.isRunning()) {
        message(QString::fromStdString(PageRunControl::busyMessage("opening project properties")), 2);
        return;
    }
    if (!state.projectDbPath()) {
        message(QStringLiteral("Open a Fernhollow project first."), 2);
        return;
    }
    const std::string path = *state.projectDbPath();
    // A project without a name is shown by its file name with the extension: a path ending in
    // "/audit.db" gives "audit.db".
    const std::string name = state.projectName().value_or(std::filesystem::path(path).filename().string());
    // Counted from the lists last shown, without another query. The numbers are handed over once
    // and do not follow changes while the dialog is open.
    const ProjectPropertiesDialog::Counts counts{static_cast<int>(contents_.tables.size()),
                                                 static_cast<int>(contents_.scripts.size()),
                                                 static_cast<int>(contents_.flows.size())};
    auto* dialog = new ProjectPropertiesDialog(name, path, counts, window_.databaseWorker(), view_->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ProjectPropertiesDialog::notice, this, [this](const QString& text, int kind) { message(text, kind); });
    // The success flag is ignored on purpose of the signature alone: the lists are read again
    // after either outcome.
    connect(dialog, &ProjectPropertiesDialog::compactionFinished, this, [this](bool) { reload(); });
    dialog->open();
}

// The new table is listed, shown and confirmed, so the user sees where the import went.
void SidebarController::tableImported(const std::string& table, long long rows) { tablesImported({{table, rows}}); }

// Builds one message for the whole import and opens the first table. Two tables give: Tables
// imported: "a" (3 rows), "b" (5 rows). An empty list does nothing, which also makes front() valid
// below.
void SidebarController::tablesImported(const std::vector<std::pair<std::string, long long>>& tables) {
    if (tables.empty()) return;
    QString text;
    if (tables.size() == 1) {
        text = QStringLiteral("Table \"%1\" imported (%2 rows)").arg(q(tables.front().first)).arg(tables.front().second);
    } else {
        for (const auto& [table, rows] : tables) {
            text += (text.isEmpty() ? QStringLiteral("Tables imported: ") : QStringLiteral(", ")) +
                    QStringLiteral("\"%1\" (%2 rows)").arg(q(table)).arg(rows);
        }
    }
    afterNewTablesLoaded(tables.front().first, [this, text] { message(text, 1); });
}

// Reloads the lists and opens one new table: the preferred one if a name is given, otherwise the
// first that was not listed before. With a and b listed before and a, b and c after, no preference
// opens c. In ACL mode the lists are just reloaded and no table is opened.
void SidebarController::afterNewTablesLoaded(const std::optional<std::string>& preferred, std::function<void()> done) {
    if (aclActive()) return reload(std::move(done));
    std::set<std::string> before;
    // The names must be collected before reload, because its result replaces contents_.
    for (const SidebarItem& table : contents_.tables) before.insert(table.name);
    // A missing name and one made of blanks both become empty and select the comparison with the
    // earlier names. Otherwise spaces around the name and differences in case do not matter.
    const std::string wanted = config_text::trim(preferred.value_or(""));
    reload([this, before = std::move(before), wanted, done = std::move(done)] {
        emit newTablesArrived();
        const auto shown = std::find_if(contents_.tables.begin(), contents_.tables.end(), [&](const SidebarItem& table) {
            return wanted.empty() ? !before.contains(table.name) : config_text::equalsIgnoreCase(table.name, wanted);
        });
        // Passes a copy, since opening the item changes page state and may replace contents_ while
        // openItem still uses its argument. If no table fits, the view stays as it is and done
        // still runs.
        if (shown != contents_.tables.end()) openItem(SidebarItem(*shown));
        if (done) done();
    });
}

void SidebarController::showAddTableOptions() {
    // Shared by both modes, which differ in the variant. open returns at once, so the dialog is
    // created on the heap and deletes itself on closing.
    auto choose = [this](AddTableDialog::Variant variant) {
        auto* dialog = new AddTableDialog(view_->window(), variant);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    };
    if (window_.pageState().mode() == AppMode::ACL_Analytics) {
        const auto& project = window_.pageState().aclProjectPath();
        // A missing path and an empty one both count as no project.
        if (!project || project->empty()) return message(QStringLiteral("No ACL project is currently open"), 2);
        return choose(AddTableDialog::Variant::aclProject);
    }
    // The sample table is listed like any import: the tour's next steps open and drag it.
    TourHooks::current().addTable(
        window_, [this](const std::string& table, long long rows) { tableImported(table, rows); },
        [choose] { choose(AddTableDialog::Variant::ownProject); });
}

// ---- scripts ----

void SidebarController::newSqlScript() {
    if (!window_.pageState().projectDbPath()) {
        message(QStringLiteral("Please open a Fernhollow project first"), 2);
        return;
    }
    NameDialog::ask(view_->window(), QStringLiteral("New SQL Script"), QStringLiteral("Enter a name for the new SQL script:"),
                    QStringLiteral("Script Name"), QString(), QStringLiteral("Create"),
                    [this](const QString& name) {
                        // The editor opens once the lists show the new script.
                        auto created = std::make_shared<std::string>();
                        // The operation's result is the script's name, so the new id travels
                        // through the shared string: the worker writes it, and the success step
                        // reads it after the work is done.
                        runProjectOperation({[name = name.toStdString(), created](DuckDbManager& db) {
                                                 *created = SqlScriptStore::createScript(db, name, "", std::nullopt);
                                                 return name;
                                             },
                                             QStringLiteral("Error creating SQL script: "),
                                             [this, created](const std::string& used) {
                                                 // Done in the success step because that runs after
                                                 // the reload, when the list already has a row for
                                                 // the script that can be marked active.
                                                 openScript(*created, used);
                                                 return QStringLiteral("SQL script \"%1\" created successfully").arg(q(used));
                                             }});
                    },
                    QStringLiteral("e.g., My Query"));
}

void SidebarController::openScript(const std::string& scriptId, const std::string& name) {
    // Setting the script in the page state is what loads it: the listener passes it on to the
    // editor. The viewed table and log are cleared, so they do not linger behind the script.
    auto open = [this, scriptId, name] {
        auto& s = window_.pageState();
        s.setCurrentSqlScript(MainPageState::SqlScriptRef{scriptId, name});
        s.setViewedTableName(std::nullopt);
        s.setViewedLogName(std::nullopt);
        s.setViewMode(UiViewMode::ViewCode);
        // The page counts as unsaved just when the editor holds unsaved changes to this very
        // script. Going back to a script with edits gives false; a script without edits, or one
        // the editor does not hold, gives true.
        s.setSaved(!editor_->hasUnsavedChanges() || editor_->scriptId() != scriptId);
    };
    const auto& state = window_.pageState();
    // The script is on view already, so no edits are at risk and the question about unsaved
    // changes is skipped.
    if (state.viewMode() == UiViewMode::ViewCode && editor_->scriptId() == scriptId) return open();
    switchWorkspace("opening a script", open);
}

// A script run shows the progress dialog with its Stop, and a failure in the "SQL Script Failed"
// dialog; the busy flag is the page's, so a canvas edit cannot clear it meanwhile.
void SidebarController::runScript(const std::string& scriptId, const std::string& name, const std::string& sql) {
    auto& state = window_.pageState();
    // A second request during a run is dropped without a message. The running check comes first,
    // so no project warning appears in that case.
    if (state.isRunning() || !requireProject()) return;
    // Set before the work is handed over, so a second click cannot start another run. Both
    // callbacks below must clear it; otherwise later runs would be refused.
    state.setScriptRunning(true);
    const auto path = *state.projectDbPath();
    UnifiedSqlRun::start(
        window_.databaseWorker(), &window_,
        [path, scriptId, name, sql](DuckDbManager& db) {
            db.forgetEarlierStopRequest();
            const auto held = db.holdProject(path);
            std::string text = sql;
            // An empty text means that the stored script should run. It is read on the worker,
            // inside the hold on the project, so the run gets the body as it is at that moment.
            if (text.empty()) {
                const auto stored = SqlScriptStore::loadScript(db, scriptId);
                // A script deleted meanwhile is not an empty script that ran.
                if (!stored) throw std::runtime_error("Script \"" + name + "\" no longer exists");
                text = stored->body;
            }
            SqlRunOptions options;
            options.scriptId = scriptId;
            return SqlExecutor::executeSqlCodeUnified(text, db, "SQL Script", options);
        },
        UnifiedSqlRun::Options{true, false, {}, name},
        [this, name](const SqlRunResult& result) {
            window_.pageState().setScriptRunning(false);
            // This callback can also receive a result that is not a success, so the outcome is
            // classified first. The lists are reloaded in either case, because statements that ran
            // before a failure may have changed tables.
            const bool ok = classifyRunOutcome(result) == RunOutcome::success;
            reload([this, ok, name] {
                if (ok) message(QStringLiteral("Script \"%1\" ran successfully").arg(q(name)), 1);
                emit scriptRunFinished(ok);
            });
        },
        [this](const QString&) {
            // No result exists on this path, so the lists stay as they are and just the failed end
            // of the run is signalled.
            window_.pageState().setScriptRunning(false);
            emit scriptRunFinished(false);
        });
}

void SidebarController::renameScript(const SidebarItem& script) {
    if (script.id.empty() || !requireProject()) return;
    NameDialog::ask(view_->window(), QStringLiteral("Rename SQL Script"), QString(), QStringLiteral("New Script Name"),
                    q(script.name), QStringLiteral("Rename"), [this, script](const QString& newName) {
                        // Carries the full result, with old name, new name and changed flows, from
                        // the worker to the later steps; the operation itself can return just one
                        // string.
                        auto rename = std::make_shared<SqlScriptRename>();
                        // What is open follows the rename in the applied step, before the lists
                        // are read again, while scheduled entries are dealt with in the last step,
                        // after the reload. The two empty values between them leave the error
                        // message in its default form.
                        runProjectOperation({[id = script.id, newName = newName.toStdString(), rename](DuckDbManager& db) {
                                                 *rename = SqlScriptStore::renameScript(db, id, newName);
                                                 return rename->newName;
                                             },
                                             QStringLiteral("Error renaming script: "),
                                             [](const std::string& used) {
                                                 return QStringLiteral("Script renamed to \"%1\"").arg(q(used));
                                             },
                                             [this, script, rename](const std::string&) { followScriptRename(script.id, *rename); },
                                             {},
                                             {},
                                             [this, rename](const std::string&) {
                                                 // Scheduled entries follow the new name only if the
                                                 // store reports that it moved the references.
                                                 if (rename->referencesMoved)
                                                     followScheduledItemRename(window_, QxjScheduleItemType::script,
                                                                               rename->oldName, rename->newName);
                                             }});
                    });
}

// What is open follows a rename, so that the next save does not write the old name back.
void SidebarController::followScriptRename(const std::string& scriptId, const SqlScriptRename& rename) {
    auto& state = window_.pageState();
    if (state.currentSqlScript() && state.currentSqlScript()->scriptId == scriptId) {
        // The id stays and the name changes, so this still refers to the same script.
        state.setCurrentSqlScript(MainPageState::SqlScriptRef{scriptId, rename.newName});
    }
    // The current script's name above changes in any case; the editor and the open flow follow
    // only when references in the project were moved.
    if (!rename.referencesMoved) return;
    editor_->followScriptRename(rename.oldName, rename.newName);
    if (const auto& follow = flows_->hooks().scriptRenamed) {
        const auto& flowId = state.currentFlowId();
        // True when a flow is open and the rename changed its stored form. With flow f2 open and
        // f1 and f2 changed it is true; with just f1 changed, or no flow open, it is false. The
        // hook needs this to tell an updated stored flow from one that still has the old name.
        const bool storedCopyFollowed =
            flowId && std::find(rename.changedFlowIds.begin(), rename.changedFlowIds.end(), *flowId) != rename.changedFlowIds.end();
        follow(rename.oldName, rename.newName, storedCopyFollowed);
    }
}

void SidebarController::duplicateScript(const SidebarItem& script) {
    if (script.id.empty()) return;
    if (!window_.pageState().projectDbPath()) {
        message(QStringLiteral("No Fernhollow project is open"), 2);
        return;
    }
    // The copy is made from the id, with the name passed along, and the message uses the name that
    // the store returns for it.
    runProjectOperation({[script](DuckDbManager& db) { return SqlScriptStore::duplicateScript(db, script.id, script.name); },
                         QStringLiteral("Error duplicating script: "),
                         [](const std::string& copy) { return QStringLiteral("Duplicate created: \"%1\"").arg(q(copy)); }});
}

void SidebarController::deleteScript(const SidebarItem& script) {
    if (script.id.empty() || !requireProject()) return;
    ConfirmDialog::ask(
        view_->window(), QStringLiteral("Delete SQL Script"),
        QStringLiteral("Are you sure you want to delete the script \"%1\"?\n\nThis action cannot be undone.").arg(q(script.name)),
        QStringLiteral("Delete"), true, [this, script] {
            // The id finds the script in the store, while the name is returned for the message and
            // for the scheduled entries.
            runProjectOperation({[script](DuckDbManager& db) {
                                     SqlScriptStore::deleteScript(db, script.id);
                                     return script.name;
                                 },
                                 QStringLiteral("Error deleting script: "),
                                 [](const std::string& gone) { return QStringLiteral("Script \"%1\" deleted").arg(q(gone)); },
                                 [this, script](const std::string& gone) {
                                     // Offered as soon as the deletion has succeeded, before the
                                     // lists are read again, so it does not depend on that reload
                                     // finishing.
                                     offerScheduledItemRemoval(window_, QxjScheduleItemType::script, gone);
                                     auto& state = window_.pageState();
                                     // Compared by id, so another script of the same name stays
                                     // open. The reference is cleared before the view goes blank,
                                     // so the state listener does not hand the deleted script to
                                     // the editor again.
                                     if (state.currentSqlScript() && state.currentSqlScript()->scriptId == script.id) {
                                         state.setCurrentSqlScript(std::nullopt);
                                         state.setViewMode(UiViewMode::Blank);
                                     }
                                 }});
        });
}

}  // namespace fernhollow::ui
