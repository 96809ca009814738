#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>

#include "core/duckdb/table_metadata_registry.h"
#include "core/project_items/meta_item_rows.h"
#include "core/project_items/sidebar_items.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_flow_actions.h"
#include "ui/sidebar/sidebar_visualization_actions.h"

namespace fernhollow {
class DuckDbManager;
struct SqlScriptRename;
}

namespace fernhollow::ui {

struct DatabaseError;
class MainWindow;
class ProjectSidebarView;
class SqlScriptEditorView;
class TablePropertiesDialog;

// Puts the project sidebar into the window's sidebar frame and the SQL script editor into the code
// view, and carries out what the sidebar asks: loading the lists, opening items, and the table and
// script operations. Every statement runs on the window's database worker.
class SidebarController : public QObject {
    Q_OBJECT
public:
    explicit SidebarController(MainWindow& window);
    ~SidebarController() override;
    // Puts the sidebar and the script editor into the window; the sidebar view owns the controller.
    static SidebarController* install(MainWindow& window);

    ProjectSidebarView* view() const { return view_; }
    SqlScriptEditorView* scriptEditor() const { return editor_; }
    // What the script editor's Close does: the page's close, which asks about unsaved edits first.
    // Without one the editor closes to the blank view at once.
    void setCloseView(std::function<void()> close) { closeView_ = std::move(close); }
    const SidebarContents& contents() const { return contents_; }

    // Reloads the table list, then the lists of scripts, flows and visualizations.
    void reload(std::function<void()> done = {});

    void openItem(const SidebarItem& item);
    void showItemMenu(const SidebarItem& item, const QPoint& globalPosition);

    // Table operations of the context menu.
    void renameTable(const std::string& table);
    void duplicateTable(const std::string& table);
    void deleteTable(const std::string& table);
    void showTableProperties(const std::string& table);
    void reloadTable(const TableCreationMetadata& record, const std::string& table);
    // Script operations.
    void newSqlScript();
    void openScript(const std::string& scriptId, const std::string& name);
    void runScript(const std::string& scriptId, const std::string& name, const std::string& sql = {});
    void renameScript(const SidebarItem& script);
    void duplicateScript(const SidebarItem& script);
    void deleteScript(const SidebarItem& script);
    void showAddTableOptions();
    // The description dialog of a stored flow or script.
    void showItemProperties(const MetaItemKind& kind, const SidebarItem& item, const QString& title,
                            const QString& notFound, const QString& loadErrorPrefix);
    // "Project properties": sizes, counts and compaction of the open project.
    void showProjectProperties();
    // Runs `proceed` once the page agrees to leave what the workspace shows: not while a run goes
    // on (the message names `activity`), and after the unsaved-changes question.
    void switchWorkspace(const std::string& activity, std::function<void()> proceed);

    // Loading and running flows and the visualization editor belong to other screens; they register here.
    void setPageHooks(SidebarPageHooks hooks) { flows_->setHooks(std::move(hooks)); }
    SidebarFlowActions& flowActions() const { return *flows_; }
    void setVisualizationOpener(std::function<void(const SidebarItem&)> opener) { visualizations_->setOpener(std::move(opener)); }
    SidebarVisualizationActions& visualizationActions() const { return *visualizations_; }
    // The Visualizations section's "Create Visualization".
    void setVisualizationCreator(std::function<void()> creator) { createVisualization_ = std::move(creator); }
    // The stored visualization the visualization view edits (marked in the list while on view).
    void setActiveVisualization(const std::optional<std::string>& visualizationId);

    // In ACL mode the lists and what their items do come from this handler.
    struct AclHandler {
        std::function<SidebarContents()> contents;
        std::function<bool()> projectOpen;
        std::function<std::optional<SidebarActiveItem>()> activeItem;
        std::function<void(const SidebarItem&)> openItem;
        std::function<void(const SidebarItem&, const QPoint&)> showItemMenu;
        std::function<void(SidebarItemKind)> add;
    };
    void setAclHandler(AclHandler handler);

    // One change to the open project's items: `work` runs on the database worker inside a project
    // session and returns the name it used; then `applied` runs, the lists reload and `success`
    // is shown. A failure shows `errorPrefix` and the error (or `errorText` when given) in red, or in
    // the kind `errorKind` gives (a refusal: 2).
    struct ProjectOperation {
        std::function<std::string(DuckDbManager&)> work = {};
        QString errorPrefix = {};
        std::function<QString(const std::string&)> success = {};
        std::function<void(const std::string&)> applied = {};
        std::function<QString(const DatabaseError&)> errorText = {};
        std::function<int(const DatabaseError&)> errorKind = {};
        // After the success message (what follows the change elsewhere reports over it).
        std::function<void(const std::string&)> followUp = {};
    };
    void runProjectOperation(ProjectOperation operation);

    // A message bar over the window: kind 0 error, 1 success, 2 warning, 3 info.
    void message(const QString& text, int kind);
    void tableImported(const std::string& table, long long rows);
    // Each table with its own count; the first is opened.
    void tablesImported(const std::vector<std::pair<std::string, long long>>& tables);
    // An import made tables: the lists reload, the filters kept for tables on view are dropped
    // (newTablesArrived), and `preferred` (trimmed), else the first table not listed before, is put
    // on view when the new list holds it. In ACL mode only the lists reload.
    void afterNewTablesLoaded(const std::optional<std::string>& preferred = std::nullopt, std::function<void()> done = {});
    // Warns "No database project loaded" without a project.
    bool requireProject();

signals:
    void reloaded();
    void scriptRunFinished(bool success);
    // A table's layout or rows were changed from its properties (schema saved, data reloaded).
    void tableDataChanged(const std::string& table);
    // An import made new tables (see afterNewTablesLoaded).
    void newTablesArrived();

private:
    void registerImportWizards();
    void onStateChanged();
    void updateActive();
    void followScriptRename(const std::string& scriptId, const SqlScriptRename& rename);
    bool aclActive() const;
    void showAclContents();

    MainWindow& window_;
    ProjectSidebarView* view_;
    SqlScriptEditorView* editor_;
    SidebarContents contents_;
    int listenerId_ = 0;
    std::optional<std::string> loadedProject_;
    SidebarFlowActions* flows_;
    SidebarVisualizationActions* visualizations_;
    std::function<void()> createVisualization_;
    std::function<void()> closeView_;
    std::optional<std::string> activeVisualization_;
    int reloadGeneration_ = 0;
    std::optional<AclHandler> acl_;
    bool aclShown_ = false;
    bool aclProjectOpen_ = false;
};

}  // namespace fernhollow::ui
