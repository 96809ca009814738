#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>

#include "core/models/analytics_task.h"
#include "ui/acl/data/acl_direct_data_viewer.h"

class QLabel;
class QVBoxLayout;

namespace fernhollow::ui {

class MainWindow;
class TaskDataViewer;

// The data view of ACL tables on the page: a sidebar table in the workspace's data view, a task's
// table in the task data dialog. Owns the page's two caches and empties them when another ACL
// project (or none) is open.
class AclDataViewController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kNoProjectMessage = "Please select an ACL project first";

    // Sets the window's showTableData hook and the ACL mode's data view; lives as long as the window.
    static AclDataViewController* install(MainWindow& window);
    // The one installed in `window`, if any.
    static AclDataViewController* of(MainWindow& window);

    // A table of the open project in the workspace.
    void showTableData(const std::string& tableName);
    // A task's output table in the task data dialog.
    TaskDataViewer* showTaskData(const AnalyticsTask& task);
    // The live data pane's viewer of a task's table: the data file is read afresh.
    AclDirectDataViewer* buildLiveDataViewer(const std::string& tableName, QWidget* parent);

    AclDataViewCaches& caches() { return caches_; }
    // The viewer the workspace shows, if any.
    AclDirectDataViewer* workspaceViewer() const { return workspaceViewer_; }
    QWidget* workspaceView() const { return host_; }

private:
    explicit AclDataViewController(MainWindow& window);
    AclDirectDataViewer* buildDirectDataViewer(const std::string& tableName, QWidget* parent);
    void projectMayHaveChanged();

    MainWindow& window_;
    AclDataViewCaches caches_;
    std::optional<std::string> project_;
    QWidget* host_;
    QLabel* title_;
    QVBoxLayout* hostLayout_;
    QPointer<AclDirectDataViewer> workspaceViewer_;
};

}  // namespace fernhollow::ui
