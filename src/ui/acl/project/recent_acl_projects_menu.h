#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "core/shell/recent_acl_project_opening.h"
#include "core/shell/recent_projects.h"

namespace fernhollow::ui {

class AclProjectPage;

// The recent ACL projects as a one-shot pop-up layer over the whole window: a panel of rows
// (name and how long ago), then "Clear Recent Projects". A tap outside the panel closes it.
class RecentAclProjectsMenu : public QWidget {
    Q_OBJECT
public:
    // Shows the menu, or only "No recent ACL projects found" when the list is empty (nullptr).
    static RecentAclProjectsMenu* showSubmenu(QWidget* window, bool centerOnScreen, const RecentListStorage::Folders& folders,
                                              std::function<void()> onClear,
                                              std::function<void(const std::string& path)> onOpen);
    // "Clear Recent ACL Projects": asks, then empties the list.
    static void clearProjects(QWidget* window, const RecentListStorage::Folders& folders);

    QWidget* panel() const { return panel_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RecentAclProjectsMenu(QWidget* window, bool centerOnScreen, const std::vector<RecentAclMenuRow>& rows);
    void place();
    void finish(const std::string& answer);

    bool centered_;
    QWidget* panel_;
    std::function<void()> onClear_;
    std::function<void(const std::string&)> onOpen_;
};

// Opens a chosen recent ACL project on the page: the save question when the canvas holds tasks,
// then the project, its lists, its information and the recent list.
class RecentAclProjectOpener {
public:
    static void openProject(AclProjectPage& page, const std::string& path);
    // The page's services for opening another project (the question about tasks left unset).
    static RecentAclProjectOpenServices openServices(AclProjectPage& page);
    // The question about the canvas's tasks: "Cancel", the discarding button, "Save & Load".
    static std::optional<LoadAclProjectAnswer> askBeforeLoad(QWidget* window, const char* title, const char* question,
                                                             const QString& discardLabel);
};

}  // namespace fernhollow::ui
