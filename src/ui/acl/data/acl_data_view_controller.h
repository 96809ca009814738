#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>

#include "core/models/analytics_task.h"
#include "ui/acl/data/acl_direct_data_viewer.h"

class QVBoxLayout;

namespace fernhollow::ui {

class MainWindow;
class TaskDataViewer;
class UnifiedTableViewer;

// The data view of ACL tables on the page: a sidebar table in the workspace's data view (the table
// viewer on the table's data file), a task's table in the task data dialog (the direct view). Owns
// the page's two caches of the direct view and empties them when another ACL project (or none) is
// open.
class AclDataViewController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kNoProjectMessage = "Please select an ACL project first";

    // Sets the window's showTableData hook and the ACL mode's data view; lives as long as the window.
    static AclDataViewController* install(MainWindow& window);
    // The one installed in `window`, if any.
    static AclDataViewController* of(MainWindow& window);

    // A table of the open project in the workspace; every opening reads the data file again.
    void showTableData(const std::string& tableName);
    // A task's output table in the task data dialog.
    TaskDataViewer* showTaskData(const AnalyticsTask& task);

    AclDataViewCaches& caches() { return caches_; }
    // The viewer the workspace shows, if any.
    UnifiedTableViewer* workspaceViewer() const;
    QWidget* workspaceView() const { return host_; }

private:
    explicit AclDataViewController(MainWindow& window);
    AclDirectDataViewer* buildDirectDataViewer(const std::string& tableName, QWidget* parent);
    void projectMayHaveChanged();

    MainWindow& window_;
    AclDataViewCaches caches_;
    std::optional<std::string> project_;
    QWidget* host_;
    QVBoxLayout* hostLayout_;
    QPointer<UnifiedTableViewer> workspaceViewer_;
};

}  // namespace fernhollow::ui
