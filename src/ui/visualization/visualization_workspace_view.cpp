/*
 * Hosts the chart editor in the main window's workspace and decides when one is created, replaced
 * or dropped. A request from the sidebar arrives at openCreator or openStored, passes the question
 * about unsaved changes and ends in showEditor, which builds the editor with its hooks and brings
 * page state and sidebar in line with it. A page state listener drops the editor when the project
 * path changes. Several steps finish later, through callbacks, so the code checks again whether
 * the project, the sidebar or the editor is still there.
 */
#include "ui/visualization/visualization_workspace_view.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "core/shell/main_page_state.h"
#include "core/utils/config_text.h"
#include "core/visualization/visualization_record.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/visualization/create_visualization_dialog.h"
#include "ui/visualization/visualization_editor_queries.h"

namespace fernhollow::ui {

VisualizationWorkspaceView::VisualizationWorkspaceView(MainWindow& window, SidebarController& sidebar)
    : window_(window), sidebar_(&sidebar), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("visualizationWorkspaceView"));
    layout_->setContentsMargins(16, 16, 16, 16);
    listenerId_ = window_.pageState().addListener([this] { followState(); });
}

// The listener captures `this`, so it must not outlive the view; the window must still exist at
// this point.
VisualizationWorkspaceView::~VisualizationWorkspaceView() { window_.pageState().removeListener(listenerId_); }

VisualizationWorkspaceView* VisualizationWorkspaceView::install(MainWindow& window, SidebarController& sidebar) {
    auto* view = new VisualizationWorkspaceView(window, sidebar);
    window.setWorkspaceView(UiViewMode::ViewVisualization, view);
    sidebar.setVisualizationOpener([view](const SidebarItem& item) { view->openStored(item.id); });
    // The viewed table is looked up when the user asks for a new chart, not at installation.
    sidebar.setVisualizationCreator([view] { view->openCreator(view->viewedTable()); });
    return view;
}

// A closed project takes its editor with it.
void VisualizationWorkspaceView::followState() {
    const auto project = window_.pageState().projectDbPath();
    // Other page state changes, such as a new view mode, end here and leave the editor alone.
    // Going straight from one project to another drops it too, since only the path is compared.
    if (project == project_) return;
    project_ = project;
    // Deletion is deferred so that an editor handler still running can return; clearing the
    // pointer makes the view count as having no editor at once.
    if (editor_) editor_->deleteLater();
    editor_ = nullptr;
}

bool VisualizationWorkspaceView::hasUnsavedChanges() const { return editor_ && editor_->hasUnsavedChanges(); }

std::optional<std::string> VisualizationWorkspaceView::visualizationName() const {
    if (!editor_) return std::nullopt;
    // The title being typed wins over the stored name. A blank title falls back to the record's
    // name, and a new chart without a title has none.
    const std::string title = config_text::trim(editor_->state().titleText());
    if (!title.empty()) return title;
    if (const auto& record = editor_->state().params().existingRecord) return record->name;
    return std::nullopt;
}

void VisualizationWorkspaceView::save(std::function<void(bool)> done) {
    if (!editor_) return done(false);
    editor_->saveVisualization(std::move(done));
}

FlowFileController::VisualizationGuard VisualizationWorkspaceView::guard() {
    // The callbacks may be called after the view is gone. They then report no editor, no changes
    // and no name, and a save answers false.
    QPointer<VisualizationWorkspaceView> self(this);
    return {[self] { return self && self->hasEditor(); }, [self] { return self && self->hasUnsavedChanges(); },
            [self] { return self ? self->visualizationName() : std::nullopt; },
            [self](std::function<void(bool)> done) {
                if (!self) return done(false);
                self->save(std::move(done));
            }};
}

void VisualizationWorkspaceView::afterUnsavedQuestion(std::function<void()> proceed) {
    if (sidebar_) {
        // Without a sidebar or a hook nobody can ask, so `proceed` runs at once. Otherwise the
        // hook receives it and decides whether and when it runs.
        if (const auto& ask = sidebar_->flowActions().hooks().askUnsavedChanges) return ask(std::move(proceed));
    }
    proceed();
}

std::optional<std::string> VisualizationWorkspaceView::viewedTable() const {
    const auto& state = window_.pageState();
    // A table counts only while its data is on view; a name left over from another view mode is
    // ignored.
    if (state.viewMode() != UiViewMode::ViewData || !state.viewedTableName()) return std::nullopt;
    const std::string table = config_text::trim(*state.viewedTableName());
    return table.empty() ? std::nullopt : std::optional<std::string>(table);
}

void VisualizationWorkspaceView::openCreator(const std::optional<std::string>& table) {
    const auto& state = window_.pageState();
    if (state.mode() != AppMode::Fernhollow) return;
    if (!state.projectDbPath()) {
        MessageBar::show(&window_, QStringLiteral("Open a Fernhollow project first."), MessageBar::Kind::warning);
        return;
    }
    afterUnsavedQuestion([this, table] { showEditor(std::nullopt, table); });
}

void VisualizationWorkspaceView::openStored(const std::string& visualizationId) {
    const auto path = window_.pageState().projectDbPath();
    if (!path) {
        MessageBar::show(&window_, QStringLiteral("Open a Fernhollow project first."), MessageBar::Kind::warning);
        return;
    }
    // Read first, so that a chart gone meanwhile says so without asking about the work on view.
    window_.databaseWorker().postRead<std::optional<VisualizationRecord>>(
        [path = *path, visualizationId](DuckDbManager& db) { return viz_queries::loadRecordToOpen(db, path, visualizationId); },
        this,
        [this](std::optional<VisualizationRecord> record) {
            // A missing record is a normal result of the read and gets its own message; a failed
            // read goes to the error handler below.
            if (!record) {
                MessageBar::show(&window_, QStringLiteral("Visualization could not be loaded."), MessageBar::Kind::error);
                return;
            }
            afterUnsavedQuestion([this, record = std::move(record)] { showEditor(record, std::nullopt); });
        },
        [this](const DatabaseError& error) {
            MessageBar::show(&window_, QStringLiteral("Error opening visualization: ") + QString::fromStdString(error.message),
                             MessageBar::Kind::error);
        });
}

void VisualizationWorkspaceView::showEditor(const std::optional<VisualizationRecord>& record,
                                            const std::optional<std::string>& table) {
    auto& state = window_.pageState();
    // Checked again, because the project may have been closed while the read or the question was
    // pending.
    if (!state.projectDbPath()) return;
    VisualizationEditorParams params;
    params.dbPath = *state.projectDbPath();
    params.existingRecord = record;
    if (record) {
        params.initialSourceTable = record->sourceTableName;
        // A record without a table id uses the table's name instead: with table "sales" and an
        // empty id, both values are "sales".
        params.initialSourceTableId = record->sourceTableId.empty() ? record->sourceTableName : record->sourceTableId;
    } else if (table) {
        params.initialSourceTable = *table;
        params.initialSourceTableId = *table;
    }
    params.persistToRepository = true;
    params.embedded = true;
    // Only a new chart opened without a table has to ask for its source.
    params.promptForSourceTable = !record && !table;

    VisualizationEditorHooks hooks;
    QPointer<SidebarController> sidebar = sidebar_;
    hooks.onMetadataChanged = [sidebar](std::function<void()> done) {
        // `done` is called even when the sidebar is gone, so that whatever waits for the reload
        // can go on.
        if (!sidebar) return done();
        sidebar->reload(std::move(done));
    };
    // Set once the editor exists: a save that ends after another editor took this one's place must not
    // turn that editor into an editor of the saved chart.
    auto owner = std::make_shared<QPointer<CreateVisualizationDialog>>();
    hooks.onSavedInline = [this, owner](const VisualizationRecord& saved) {
        // The owner is empty until the editor is assigned below, and again once that editor is
        // deleted, as a QPointer clears itself.
        if (!*owner || *owner != editor_) return;
        editor_->setExistingRecord(saved);
        window_.pageState().setViewedVisualizationName(saved.name);
        if (sidebar_) sidebar_->setActiveVisualization(saved.visualizationId);
        window_.pageState().setSaved(true);
    };
    // Closing with changes not saved asks first, as leaving any other editor does.
    hooks.onClose = [this] {
        afterUnsavedQuestion([this] {
            auto& page = window_.pageState();
            page.setViewMode(UiViewMode::Blank);
            page.setSaved(true);
        });
    };
    if (editor_) {
        // Taken out of the layout at once, since the deferred deletion would otherwise leave the
        // old editor sharing the space with the new one.
        layout_->removeWidget(editor_);
        editor_->deleteLater();
    }
    editor_ = new CreateVisualizationDialog(std::move(params), std::move(hooks), window_.databaseWorker(), this);
    *owner = editor_;
    layout_->addWidget(editor_);
    // The script and log names are cleared and the chart's name is set before the mode changes, so
    // code that reacts to the mode finds them in place.
    state.setCurrentSqlScript(std::nullopt);
    state.setViewedLogName(std::nullopt);
    state.setViewedVisualizationName(record ? std::optional<std::string>(record->name) : std::nullopt);
    state.setViewMode(UiViewMode::ViewVisualization);
    state.setSaved(true);
    if (sidebar_) sidebar_->setActiveVisualization(record ? std::optional<std::string>(record->visualizationId) : std::nullopt);
    // Emitted last, when the layout, the page state and the sidebar already reflect the new
    // editor.
    emit editorOpened(editor_);
}

}  // namespace fernhollow::ui
