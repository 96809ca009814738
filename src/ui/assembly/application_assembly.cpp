#include "ui/assembly/application_assembly.h"

#include <functional>
#include <utility>

#include "core/shell/application_handlers.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/models/task_type.h"
#include "core/scheduler/scheduler_service.h"
#include "core/shell/closing_decisions.h"
#include "core/shell/main_page_state.h"
#include "ui/acl/acl_mode.h"
#include "ui/alteryx_import/alteryx_import_command.h"
#include "ui/app_settings/app_settings_commands.h"
#include "ui/chatbot/ai_assistant.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/editors/open_table_field_loader.h"
#include "ui/editors/task_editor_opener.h"
#include "ui/formula/duckdb_variables_dialogs.h"
#include "ui/help/help_dialogs.h"
#include "ui/interchange/arbutus_import_command.h"
#include "ui/interchange/project_interchange_commands.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/page/flow_page_controller.h"
#include "ui/page/page_undo_stack.h"
#include "ui/page/flow_variable_alignment.h"
#include "ui/runs/command_log_inline_view.h"
#include "ui/runs/flow_model_run_host.h"
#include "ui/runs/flow_run_controller.h"
#include "ui/runs/manual_sql_dialog.h"
#include "ui/scheduler/scheduler_entry_points.h"
#include "ui/secrets/secrets_manager_command.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/unfocused_wheel_guard.h"
#include "ui/session/shell_controller.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_flow_actions.h"
#include "ui/sidebar/sidebar_page_link.h"
#include "ui/sidebar/sql_script_editor_view.h"
#include "ui/tour/ftx_integration.h"
#include "ui/viewer/ai_explorer_view.h"
#include "ui/viewer/live_data_view_host.h"
#include "ui/viewer/table_data_view.h"
#include "ui/viewer/view_tables_adhoc_runner.h"
#include "ui/visualization/visualization_workspace_view.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {

ApplicationAssembly::ApplicationAssembly(Inputs inputs)
    : wheelGuard_(std::make_unique<UnfocusedWheelGuard>()),
      window_(std::make_unique<MainWindow>(inputs.database)),
      runHost_(std::make_unique<FlowModelRunHost>(flow_)),
      runs_(std::make_unique<FlowRunController>(*window_, *runHost_)) {
    // The window's runs dispatch to them whoever built the window.
    registerApplicationHandlers();
    MainWindow& window = *window_;
    workspace_ = FlowWorkspaceView::install(window, flow_);
    editors_ = TaskEditorOpener::install(window, flow_, *workspace_);
    OpenTableFieldLoader* tableFields = OpenTableFieldLoader::install(window, flow_);
    installSecretsManagerCommand(window);
    installSchedulerCommand(window, std::move(inputs.crontab), std::move(inputs.executable));
    sidebar_ = SidebarController::install(window);
    SidebarController* sidebar = sidebar_;
    ProjectInterchangeCommands::install(window, [sidebar] { sidebar->afterNewTablesLoaded(); });
    ArbutusImportCommand::install(window, [sidebar] { sidebar->afterNewTablesLoaded(); });
    dataView_ = TableDataView::install(window);
    dataView_->setProducingTasks(flow_);
    adhoc_ = ViewTablesAdhocRunner::install(window, *dataView_, *sidebar_);
    ViewTablesAdhocRunner* adhoc = adhoc_;
    charts_ = VisualizationWorkspaceView::install(window, *sidebar_);
    VisualizationWorkspaceView* charts = charts_;
    adhoc->setVisualizationCreator([charts](const std::string& table) { charts->openCreator(table); });
    AiExplorerView::install(window, *sidebar_);
    FlowModelRunHost* host = runHost_.get();
    logView_ = CommandLogInlineView::install(window, {[host] { host->reloadAfterAdhocSql(); }, [host] { host->reloadAfterRun(); }, {}});
    window.setWindowTitle(QStringLiteral("Fernhollow"));
    window.setMinimumSize(900, 600);

    shell_ = std::make_unique<ShellController>(window, std::move(inputs.projectPath));
    page_ = FlowPage::install(window, *shell_, flow_, *runs_);
    TaskEditorOpener* editors = editors_;
    page_->setTaskOpener([editors](const std::string& taskId) { editors->open(taskId); });
    live_ = LiveDataViewHost::install(window, *workspace_, *page_, flow_, runs_.get());
    LiveDataViewHost* live = live_;
    FlowModel* flow = &flow_;
    MainWindow* shown = window_.get();
    editors_->page().setAfterTaskSave([live](const std::string& taskId) { live->taskSaved(taskId); });
    // A table dropped on the canvas becomes what a following live data pane shows, once it is read.
    QObject::connect(tableFields, &OpenTableFieldLoader::tableConfigured, live, &LiveDataViewHost::openTableConfigured);
    // An undo or a redo that brings back an Open Table without its fields reads them again.
    QObject::connect(&page_->operations().history(), &PageUndoStack::stateRestored, tableFields,
                     [tableFields](bool) { tableFields->reloadMissing(); });
    // A saved Set Variable takes the types its values have in the project before anything runs with them.
    editors_->page().setVariableAlignment(
        [flow, shown](std::function<void()> then) { alignFlowVariablesWithProject(*shown, *flow, std::move(then)); });
    FlowPage* page = page_;
    editors_->page().setUpdateFieldFlow([page](const std::string& taskId, std::function<void()> onFieldsUpdated) {
        page->operations().showUpdateFieldFlow(taskId, std::move(onFieldsUpdated));
    });
    linkSidebarToFlowPage(*sidebar_, *page_, *runs_);
    linkRunsToSidebar();
    AlteryxImportCommand::install(window, *page_, [sidebar] { sidebar->reload(); });
    assistant_ = AiAssistant::install(window, *shell_, *sidebar_, *page_, flow_);
    FtxIntegration::install(window, *shell_, flow_, page_->files(), *runs_);
    installAclMode({window, *shell_, flow_, *page_, *sidebar_, *runs_});
    installAppSettingsCommands(window, *shell_, *workspace_);
    installHelpCommand(window, *shell_);
    installDisplayVariablesCommand(window);
    page_->files().setVisualizationGuard(charts_->guard());
}

ApplicationAssembly::~ApplicationAssembly() = default;

// What a run, manual SQL or a save wrote is in the sidebar at once, without Refresh Sidebar.
void ApplicationAssembly::linkRunsToSidebar() {
    SidebarController* sidebar = sidebar_;
    runHost_->setReloadAfterRun([sidebar] { sidebar->reload(); });
    // Ad-hoc SQL may change what a Set Variable value is typed as: the flow's lists follow. The log
    // on view shows the statements it logged.
    MainWindow* shown = window_.get();
    FlowModel* flow = &flow_;
    CommandLogInlineView* log = logView_;
    const auto afterAdhoc = [shown, flow, log] {
        alignFlowVariablesWithProject(*shown, *flow);
        if (shown->pageState().workspaceView() == UiViewMode::ViewLog) log->reload();
    };
    runHost_->setAfterAdhocSql(afterAdhoc);
    QObject::connect(sidebar_, &SidebarController::scriptRunFinished, sidebar_, [afterAdhoc](bool) { afterAdhoc(); });
    QObject::connect(adhoc_, &ViewTablesAdhocRunner::runFinished, sidebar_, [afterAdhoc](bool) { afterAdhoc(); });
    QObject::connect(&page_->files(), &FlowFileController::flowSaved, sidebar_, [sidebar](bool saved) {
        if (saved) sidebar->reload();
    });
    QObject::connect(&page_->files(), &FlowFileController::flowCreated, sidebar_, [sidebar] { sidebar->reload(); });
    MainWindow* window = window_.get();
    // The code view's Run pill runs the script on view, as its Save and Run button does.
    SqlScriptEditorView* editor = sidebar_->scriptEditor();
    window_->actions().setHandler(ShellCommand::runScript, [window, editor] {
        if (window->pageState().viewMode() == UiViewMode::ViewCode && !editor->scriptId().empty()) editor->saveAndRun();
    });
    // The table on view follows a change of its layout or its rows.
    TableDataView* dataView = dataView_;
    QObject::connect(sidebar_, &SidebarController::tableDataChanged, dataView_, [window, dataView](const std::string& table) {
        const auto& state = window->pageState();
        if (state.viewMode() == UiViewMode::ViewData && state.viewedTableName() == table) dataView->reloadViewer();
    });
    QObject::connect(sidebar_, &SidebarController::newTablesArrived, dataView_, [dataView] { dataView->dropKeptFilters(); });
    // Whatever reloads the sidebar (a run, an import, a replay) may have replaced or dropped a table
    // on view: in the data view, a View Data dialog or the live data pane.
    QObject::connect(sidebar_, &SidebarController::reloaded, sidebar_,
                     [window] { window->databaseWorker().announceTableChanges(); });
    // A script run may have rewritten the rows of the table on view, in place: nothing else tells.
    QObject::connect(sidebar_, &SidebarController::scriptRunFinished, dataView_, [window, dataView](bool) {
        const auto& state = window->pageState();
        if (state.mode() == AppMode::Fernhollow && state.projectDbPath() &&
            state.workspaceView() == UiViewMode::ViewData)
            dataView->reloadViewer();
    });
    // The page's unsaved-changes question saves an edited script on view when the user says Save;
    // the editor's Close asks that question before it leaves the script.
    page_->files().setScriptSaver([editor](std::function<void(bool)> done) { editor->save(std::move(done)); },
                                  [editor] { editor->discardChanges(); });
    FlowFileController* files = &page_->files();
    sidebar_->setCloseView([files] { files->closeViewToBlank(); });
    // Closing or exiting with an edited script open saves it when the user says Save.
    shell_->setSaveHandler(SaveTarget::script, [editor](std::function<void(std::optional<std::string>)> done) {
        editor->save([done = std::move(done)](bool saved) {
            done(saved ? std::nullopt : std::optional<std::string>("the SQL script could not be saved"));
        });
    });
    // "Run this code" in the script editor runs the highlighted text as manual SQL.
    FlowModelRunHost* host = runHost_.get();
    QObject::connect(editor, &SqlScriptEditorView::runSelectionRequested, sidebar_,
                     [window, host](const QString& sql) {
                         ManualSqlRunner::execute(window->databaseWorker(), window->mainPage(), sql.toStdString(),
                                                  {window->pageState().projectDbPath(), std::nullopt,
                                                   [host] { host->reloadAfterAdhocSql(); }});
                     });
    QObject::connect(editor, &SqlScriptEditorView::askAiRequested, sidebar_,
                     [this](const SqlAiSelectionContext& selection) {
                         if (assistant_) assistant_->askAboutSelection(selection);
                     });
}

void ApplicationAssembly::start() {
    window_->show();
    shell_->start();
}

std::vector<std::string> ApplicationAssembly::unassignedHooks() {
    std::vector<std::string> missing;
    const auto check = [&missing](bool assigned, const char* name) {
        if (!assigned) missing.emplace_back(name);
    };
    const FlowModelHooks& model = flow_.hooks();
    check(static_cast<bool>(model.stepRecorded), "FlowModelHooks.stepRecorded");
    check(static_cast<bool>(model.historyReset), "FlowModelHooks.historyReset");
    check(static_cast<bool>(model.notice), "FlowModelHooks.notice");
    check(static_cast<bool>(model.updateOutputTableNames), "FlowModelHooks.updateOutputTableNames");
    check(static_cast<bool>(model.openTableConfigured), "FlowModelHooks.openTableConfigured");
    check(static_cast<bool>(model.taskPlaced), "FlowModelHooks.taskPlaced");
    check(static_cast<bool>(model.tasksDeleting), "FlowModelHooks.tasksDeleting");
    check(static_cast<bool>(model.tasksDeleted), "FlowModelHooks.tasksDeleted");
    const SidebarPageHooks& sidebar = sidebar_->flowActions().hooks();
    check(static_cast<bool>(sidebar.openFlow), "SidebarPageHooks.openFlow");
    check(static_cast<bool>(sidebar.runFlow), "SidebarPageHooks.runFlow");
    check(static_cast<bool>(sidebar.clearOpenFlow), "SidebarPageHooks.clearOpenFlow");
    check(static_cast<bool>(sidebar.beforeSwitch), "SidebarPageHooks.beforeSwitch");
    check(static_cast<bool>(sidebar.askUnsavedChanges), "SidebarPageHooks.askUnsavedChanges");
    check(static_cast<bool>(sidebar.scriptRenamed), "SidebarPageHooks.scriptRenamed");
    check(runHost_->reloadsAfterRun(), "FlowRunHost.reloadAfterRun");
    check(page_->operations().hasTaskOpener(), "FlowPage.taskOpener");
    const FlowEditorPage& editorPage = editors_->page();
    check(static_cast<bool>(editorPage.hooks().isRunning), "FlowEditorPage.isRunning");
    check(static_cast<bool>(editorPage.hooks().reopen), "FlowEditorPage.reopen");
    check(editorPage.offersUpdateFieldFlow(), "FlowEditorPage.updateFieldFlow");
    check(editorPage.hasAfterTaskSave(), "FlowEditorPage.afterTaskSave");
    check(editorPage.hasVariableAlignment(), "FlowEditorPage.variableAlignment");
    return missing;
}

}  // namespace fernhollow::ui
