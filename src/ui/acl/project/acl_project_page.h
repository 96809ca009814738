#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "core/shell/recent_projects.h"

namespace fernhollow {
class FlowModel;
}

namespace fernhollow::ui {

class FlowFileController;
class MainWindow;

// The open ACL project on the main page: opening one (also a new one), its four lists read off
// the interface thread, the flows stored in it (saving the canvas into it, loading one onto the
// canvas) and the window title. Sets the hooks openProject, newProject, reloadProject, saveFlow
// and loadFlow, and File > New's "New ACL Script".
class AclProjectPage : public QObject {
    Q_OBJECT
public:
    AclProjectPage(MainWindow& window, FlowModel& flow, FlowFileController& files);
    ~AclProjectPage() override;

    void openProject(const std::string& path);
    // Refills the lists from the file; `done` runs once they are on the page. A load that a
    // later one overtook is dropped (its `done` never runs).
    void reload(std::function<void()> done = {});
    // Saves the canvas flow into the open project under its name (asked when it has none).
    void saveFlow(std::function<void(bool saved)> done = {});
    // Save Flow As: a new name, then the save (which asks once more, and before replacing).
    void storeNewFlow(const std::string& name);
    void saveFlowAs();
    // Save Script As: the stored text of the script on view under a new name.
    void saveScriptAs();
    // The page's Save: the ACL script on view through its editor's save, else the canvas flow.
    void saveCurrent(std::function<void(bool saved)> done = {});
    // Asks about unsaved changes, then puts the stored flow on the canvas; `loaded` runs after.
    void loadFlow(const std::string& flowName, std::function<void()> loaded = {});
    // The page's script view: after the unsaved-changes question, the script in the code view.
    void showScriptEditor(const std::string& scriptName);
    void newScript();
    void newProject();
    bool canvasHasTasks() const;
    // The canvas emptied after its flow was deleted from the project.
    void clearOpenFlow();

    // The project the canvas flow was loaded from or saved into.
    const std::optional<std::string>& flowSource() const { return flowSource_; }
    MainWindow& window() const { return window_; }
    FlowFileController& files() const { return files_; }
    // Where the recent ACL projects list lives (tests use their own folder).
    void setRecentFolders(RecentListStorage::Folders folders) { recentFolders_ = std::move(folders); }
    const RecentListStorage::Folders& recentFolders() const { return recentFolders_; }
    // Opening a project from the recent list replaces what the start screen asked for.
    void setStartupRequestDropper(std::function<void()> drop) { dropStartupRequest_ = std::move(drop); }
    void dropStartupRequest() {
        if (dropStartupRequest_) dropStartupRequest_();
    }

signals:
    void reloaded();
    void flowSavedToProject(bool saved);

private:
    void storeFlow(const std::string& path, const std::string& name, std::function<void(bool)> done);
    void updateTitle();

    MainWindow& window_;
    FlowModel& flow_;
    FlowFileController& files_;
    RecentListStorage::Folders recentFolders_;
    std::function<void()> dropStartupRequest_;
    std::optional<std::string> flowSource_;
    int listenerId_ = 0;
    int loadGeneration_ = 0;
    QString titleSet_;
};

}  // namespace fernhollow::ui
