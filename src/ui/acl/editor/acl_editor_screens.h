#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QObject>
#include <QPointer>

namespace fernhollow::ui {

class AclLogViewer;
class AclScriptEditorInline;
class FlowPage;
class MainWindow;

// The ACL mode's code view (the project's script in its editor) and log view (the project's log
// file), put into the window and kept in step with the page state. Sets the window's ACL hooks
// showScriptEditor and saveScript.
class AclEditorScreens : public QObject {
    Q_OBJECT
public:
    static AclEditorScreens* install(MainWindow& window, FlowPage& page);
    ~AclEditorScreens() override;

    // The page's question before the workspace leaves what it shows: the script editor's own
    // unsaved edits are asked about (and saved) here, everything else by the page. `proceed` runs
    // unless the user cancels or the save fails.
    void askBeforeLeaving(std::function<void()> proceed);
    // Shows a script of the open project in the code view, after the question.
    void showScriptEditor(const std::string& scriptName);
    // Saves the script on view; false when none is on view or the write failed.
    void saveScript(std::function<void(bool)> done);
    // Back to the blank workspace after the question.
    void closeToBlank();

    AclScriptEditorInline* editor() const;
    AclLogViewer* logViewer() const;
    // The ACL script editor is the workspace's view now.
    bool editorOnView() const;

private:
    AclEditorScreens(MainWindow& window, FlowPage& page);
    void onStateChanged();
    void reloadProject(std::function<void()> then);

    MainWindow& window_;
    FlowPage& page_;
    QPointer<AclScriptEditorInline> editor_;
    QPointer<AclLogViewer> viewer_;
    std::optional<std::pair<std::string, std::string>> shownLog_;
    int listenerId_ = 0;
};

}  // namespace fernhollow::ui
