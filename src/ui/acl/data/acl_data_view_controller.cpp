/*
 * Runs the workspace view of ACL tables and the popup with a task's output table. Installing it
 * hooks showTableData into the window and registers a host panel for the ACL data view, which each
 * opening fills with a new viewer. showTaskData opens a popup instead, built over the shared
 * caches. Both need an open ACL project and show a warning without one; a change of project drops
 * the caches and the workspace viewer.
 */
#include "ui/acl/data/acl_data_view_controller.h"

#include <QVBoxLayout>

#include "core/stored_flow/output_table_names.h"
#include "core/shell/main_page_state.h"
#include "core/table_viewer/task_data_table.h"
#include "ui/acl/data/acl_direct_data_viewer.h"
#include "ui/acl/data/small_data_table.h"
#include "ui/acl/data/task_data_viewer.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/viewer/unified_table_viewer.h"

namespace fernhollow::ui {
namespace {
// The constructor sets this name and of() searches for it among the window's direct children, so
// both must use the same one.
constexpr const char* kObjectName = "aclDataViewController";
}

AclDataViewController* AclDataViewController::install(MainWindow& window) {
    auto* controller = new AclDataViewController(window);
    window.aclHooks().showTableData = [controller](const std::string& tableName) { controller->showTableData(tableName); };
    return controller;
}

// Null when no controller has been installed in the window.
AclDataViewController* AclDataViewController::of(MainWindow& window) {
    return window.findChild<AclDataViewController*>(QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly);
}

AclDataViewController::AclDataViewController(MainWindow& window) : QObject(&window), window_(window) {
    setObjectName(QString::fromLatin1(kObjectName));
    host_ = new QWidget;
    host_->setObjectName(QStringLiteral("aclTableDataView"));
    host_->setProperty("panel", QStringLiteral("surface"));
    hostLayout_ = new QVBoxLayout(host_);
    hostLayout_->setContentsMargins(16, 16, 16, 16);
    window.setWorkspaceView(UiViewMode::ViewData, host_, AppMode::ACL_Analytics);

    // Noted before the listener is added, so the first notice is compared with the project already
    // open.
    project_ = window.pageState().aclProjectPath();
    window.pageState().addListener([this] { projectMayHaveChanged(); });
}

UnifiedTableViewer* AclDataViewController::workspaceViewer() const { return workspaceViewer_; }

void AclDataViewController::projectMayHaveChanged() {
    const auto& project = window_.pageState().aclProjectPath();
    // The listener isn't told what changed. Without this test, a notice that leaves the project
    // alone would also throw away the caches and the open viewer.
    if (project == project_) return;
    project_ = project;
    caches_.clear();
    delete workspaceViewer_;
}

AclDirectDataViewer* AclDataViewController::buildDirectDataViewer(const std::string& tableName, QWidget* parent) {
    return new AclDirectDataViewer(
        tableName, window_.pageState().aclProjectPath(), caches_,
        [this](const std::string& table) { return loadDataFileDirectly(table, window_.pageState().aclProjectPath()); },
        [](std::shared_ptr<const AclDataFile> file) { return buildSmallDataTableWrapper(std::move(file)); }, parent);
}

void AclDataViewController::showTableData(const std::string& tableName) {
    auto& state = window_.pageState();
    if (!state.aclProjectPath()) {
        MessageBar::show(&window_, QString::fromLatin1(kNoProjectMessage), MessageBar::Kind::warning);
        return;
    }
    // Every opening reads the file again: an ACL run may have rewritten it.
    delete workspaceViewer_;
    TableViewerOptions options;
    options.table = tableName;
    options.aclProjectPath = *state.aclProjectPath();
    options.isInline = true;
    // Closing only clears the viewed table and blanks the page; the viewer object is deleted at
    // the next opening or on a change of project.
    options.onClose = [this] {
        window_.pageState().setViewedTableName(std::nullopt);
        window_.pageState().setViewMode(UiViewMode::Blank);
    };
    workspaceViewer_ = new UnifiedTableViewer(window_.databaseWorker(), std::move(options), host_);
    // The viewer is in the host before the page switches to the data view, so the view appears
    // already filled.
    hostLayout_->addWidget(workspaceViewer_, 1);
    state.setViewedTableName(tableName);
    state.setViewMode(UiViewMode::ViewData);
}

// Gives null, after a warning, when no project is open or no output table can be found for the
// task; callers must check for it.
TaskDataViewer* AclDataViewController::showTaskData(const AnalyticsTask& task) {
    const auto& project = window_.pageState().aclProjectPath();
    if (!project) {
        MessageBar::show(&window_, QString::fromLatin1(kNoProjectMessage), MessageBar::Kind::warning);
        return nullptr;
    }
    const auto target = TaskDataViewerHandler::aclViewTarget(task, &OutputTableNames::detectOutputTableName);
    if (!target.table) {
        MessageBar::show(&window_, QString::fromStdString(target.message), MessageBar::Kind::warning);
        return nullptr;
    }
    const auto& table = target.table;
    // Only this table's load and view are dropped, so the popup reads its data anew while the
    // entries of other tables stay.
    caches_.forget(*table);
    // The page is in the data view while the popup shows the task's table, and back on the flow after.
    window_.pageState().setViewMode(UiViewMode::ViewData);
    // The builder holds its own copy of the table name, because target ends with this method while
    // the popup lives on.
    TaskDataViewer* popup =
        TaskDataViewer::show(&window_, QString::fromStdString(task.name), QString::fromStdString(*table),
                             [this, name = *table](QWidget* parent) { return buildDirectDataViewer(name, parent); });
    // QDialog emits finished however the dialog is closed, so the page goes to the flow view in
    // each case, whatever mode it was in before the popup.
    connect(popup, &QDialog::finished, this, [this] { window_.pageState().setViewMode(UiViewMode::ViewFlow); });
    return popup;
}

}  // namespace fernhollow::ui
