#pragma once

#include <functional>
#include <optional>
#include <string>

namespace fernhollow::ui {

// What the ACL mode's screens offer each other through the window: each screen sets its entries
// when it is installed, and a caller checks that an entry is set before it uses it.
struct AclPageHooks {
    // The open ACL project was chosen (start screen, recent projects, a new project): takes it on
    // the page and loads its lists.
    std::function<void(const std::string& projectPath)> openProject;
    // "Select ACL Project": asks about the canvas, then for a file (through `chooseFile`, given
    // the chooser's title; none when the user cancels), then opens the picked project.
    std::function<void(std::function<std::optional<std::string>(const std::string& title)> chooseFile)> selectProject;
    // The start screen's "new ACL project".
    std::function<void()> newProject;
    // Refills the sidebar's four lists from the open project file, then calls `done`.
    std::function<void(std::function<void()> done)> reloadProject;
    // Saves the canvas flow into the open project (asks for a name first when it has none).
    std::function<void(std::function<void(bool saved)> done)> saveFlow;
    // Loads a flow stored in the open project onto the canvas.
    std::function<void(const std::string& flowName)> loadFlow;
    // Shows a script of the open project in the code view's editor; saves the one shown.
    std::function<void(const std::string& scriptName)> showScriptEditor;
    std::function<void(std::function<void(bool saved)> done)> saveScript;
    // Save Script As: the script on view copied under a new name.
    std::function<void()> saveScriptAs;
    // Runs a script of the open project in the ACL program.
    std::function<void(const std::string& scriptName)> runScript;
    // Shows an ACL table's data file.
    std::function<void(const std::string& tableName)> showTableData;
    // Opens the ACL settings screen.
    std::function<void()> showSettings;
};

}  // namespace fernhollow::ui
