/*
 * Keeps an embedded viewer on whichever table the page state names. The page state leads: closing
 * the viewer or losing the table writes to it, and the listener set up in the constructor brings
 * the change back to follow(), which compares it with shownTable_ and swaps the viewer. Beside
 * that, a TableVersionWatch reloads the same viewer in place when the table's data changes. WHERE
 * bodies are kept by table name and handed to the next viewer opened on that table.
 */
#include "ui/viewer/table_data_view.h"

#include <QPointer>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/flow_canvas/flow_model.h"
#include "core/shell/main_page_state.h"
#include "core/table_viewer/task_data_table.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/viewer/benford_results_viewer.h"
#include "ui/viewer/table_version_watch.h"
#include "ui/viewer/unified_table_viewer.h"

namespace fernhollow::ui {

TableDataView::TableDataView(MainWindow& window) : window_(window), layout_(new QVBoxLayout(this)) {
    // The watch must exist before follow() first runs, because follow() calls it.
    watch_ = new TableVersionWatch(
        window.databaseWorker(),
        {[this] {
             if (viewer_) viewer_->reload();
         },
         [this] { closeDroppedTable(); }},
        this);
    setObjectName(QStringLiteral("tableDataView"));
    setProperty("panel", QStringLiteral("surface"));
    setAttribute(Qt::WA_StyledBackground);
    layout_->setContentsMargins(16, 16, 16, 16);
    listenerId_ = window.pageState().addListener([this] { follow(); });
    // The listener reports later changes; this call picks up a table that is already on view.
    follow();
}

// The listener captures this view, so it must not stay registered in the page state after the view
// is gone.
TableDataView::~TableDataView() { window_.pageState().removeListener(listenerId_); }

TableDataView* TableDataView::install(MainWindow& window) {
    auto* view = new TableDataView(window);
    window.setWorkspaceView(UiViewMode::ViewData, view);
    return view;
}

std::optional<std::string> TableDataView::keptWhere(const std::string& table) const {
    const auto it = whereByTable_.find(table);
    if (it == whereByTable_.end()) return std::nullopt;
    return it->second;
}

void TableDataView::setTaskToolbar(QWidget* toolbar) {
    toolbar_ = toolbar;
    // Index 0 keeps the toolbar above the viewer, which follow() appends at the end of the layout.
    layout_->insertWidget(0, toolbar_);
    follow();
}

void TableDataView::reloadViewer() {
    if (!viewer_) return;
    viewer_->reload();
    // The reload already shows the current data. Without this note the next check would find a new
    // version and reload a second time.
    watch_->noteShown();
}

void TableDataView::dropKeptFilters() {
    whereByTable_.clear();
    if (!viewer_ || !viewer_->state().hasActiveFilter()) return;
    // Forgetting the shown table makes follow() see a difference and build a new viewer, which
    // finds no kept filter and opens unfiltered.
    shownTable_.reset();
    follow();
}

// The table on view was dropped: nothing of it is left to show.
void TableDataView::closeDroppedTable() {
    if (!shownTable_) return;
    // The name is copied first, since clearing the viewed table leads through the listener to
    // follow(), which resets shownTable_ before the message needs it.
    const std::string table = *shownTable_;
    auto& page = window_.pageState();
    const bool onView = page.viewMode() == UiViewMode::ViewData;
    page.setViewedTableName(std::nullopt);
    // With another view in front, the table is let go without changing the mode or showing a
    // message.
    if (!onView) return;
    page.setViewMode(page.currentFlowId() ? UiViewMode::ViewFlow : UiViewMode::Blank);
    MessageBar::show(&window_, TableVersionWatch::droppedMessage(table), MessageBar::Kind::warning, 6000);
}

// A table recorded as Benford results gets the header's button to its results view.
void TableDataView::offerBenfordResults(const std::string& table) {
    const auto& state = window_.pageState();
    if (state.mode() != AppMode::Fernhollow || !state.projectDbPath()) return;
    // The viewer can be replaced while the read is running. The guarded pointer then turns null
    // and the answer is ignored.
    QPointer<UnifiedTableViewer> viewer(viewer_);
    window_.databaseWorker().postRead<bool>(
        [table](DuckDbManager& db) { return TableMetadataRegistry::benfordInfoForTable(db, table).has_value(); },
        this,
        [this, viewer, table](bool benford) {
            if (!benford || !viewer) return;
            viewer->setBenfordResultsAction([this, table] { BenfordResultsViewer::showForTable(window_, table); });
        },
        [](const DatabaseError&) {});
}

void TableDataView::follow() {
    auto& state = window_.pageState();
    const bool otherProject = state.projectDbPath() != project_;
    if (otherProject) {
        project_ = state.projectDbPath();
        // A filter belongs to its project: a table of the same name in another project may have
        // other columns.
        whereByTable_.clear();
    }
    const auto table = state.projectDbPath() ? state.viewedTableName() : std::nullopt;
    if (otherProject || table != shownTable_) watch_->watch(project_, table);
    if (toolbar_) toolbar_->setVisible(table && state.mode() == AppMode::Fernhollow);
    // Page state changes that leave the table alone stop here, so the viewer keeps its paging and
    // filter. The second test makes the shortcut hold only when a viewer exists exactly if a table
    // is wanted.
    if (table == shownTable_ && (viewer_ != nullptr) == table.has_value()) return;
    shownTable_ = table;
    if (viewer_) {
        // Deletion is deferred because follow() can be reached from the viewer's own onClose,
        // while its code is still on the call stack.
        viewer_->deleteLater();
        viewer_ = nullptr;
    }
    if (!table) return;
    TableViewerOptions options;
    options.table = *table;
    // The path is present here: a table is taken from the state only when a project is open.
    options.dbPath = *state.projectDbPath();
    options.isInline = true;
    options.initialWhere = keptWhere(*table);
    if (flow_) {
        if (const AnalyticsTask* producer =
                TaskDataViewerHandler::producingTask(flow_->tasks(), *table, state.currentFlowId())) {
            options.fields = producer->getOutputFields();
            options.variables = producer->scalarVariables;
        }
    }
    options.onClose = [this] {
        auto& page = window_.pageState();
        page.setViewedTableName(std::nullopt);
        page.setViewMode(page.currentFlowId() ? UiViewMode::ViewFlow : UiViewMode::Blank);
    };
    options.onWhereChanged = [this](const std::string& name, const std::string& body) {
        // An empty body means the filter was cleared. Erasing the entry makes keptWhere() return
        // none rather than an empty filter.
        if (body.empty()) whereByTable_.erase(name);
        else whereByTable_[name] = body;
    };
    viewer_ = new UnifiedTableViewer(window_.databaseWorker(), std::move(options), this);
    layout_->addWidget(viewer_);
    offerBenfordResults(*table);
}

}  // namespace fernhollow::ui
