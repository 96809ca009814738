#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QPoint>

#include "core/models/app_mode.h"

class QMenu;
class QWidget;

namespace fernhollow::ui {

// The sidebar's operations on the flows and scripts stored in an ACL project. Each reads the
// project file afresh, shows its dialogs and messages over `window`, and ends a change with
// `reload` (the page refills its lists from the file).
using AclReload = std::function<void()>;
using AclProjectPath = std::optional<std::string>;

class AclFlowRenamer {
public:
    static void renameFlow(QWidget* window, const AclProjectPath& projectPath, const std::string& flowName,
                           AclReload reload, const std::optional<std::string>& openFlowName,
                           std::function<void(const std::string& newName)> nameChanged);
};

class AclFlowDuplicator {
public:
    static void duplicateFlow(QWidget* window, const AclProjectPath& projectPath, const std::string& flowName,
                              AclReload reload);
};

class AclFlowProperties {
public:
    static void showFlowProperties(QWidget* window, const AclProjectPath& projectPath, const std::string& flowName);
};

class AclFlowDeleter {
public:
    static void deleteFlow(QWidget* window, const AclProjectPath& projectPath, const std::string& flowName,
                           AclReload reload, const std::optional<std::string>& openFlowName,
                           std::function<void()> openFlowDeleted);
};

class AclScriptDuplicator {
public:
    static void duplicateScript(QWidget* window, const AclProjectPath& projectPath, const std::string& scriptName,
                                AclReload reload);
};

class AclScriptContextMenu {
public:
    // "Run", "Edit", "Duplicate", "Delete" (red); the chosen callback runs on the next turn.
    static QMenu* show(QWidget* window, const QPoint& globalPosition, std::function<void()> run,
                       std::function<void()> edit, std::function<void()> remove, std::function<void()> duplicate);
};

// "Delete Script": asks, removes the block, closes the editor when it shows that script, reloads.
void deleteAclScript(QWidget* window, const std::string& scriptName, const AclProjectPath& projectPath,
                     const std::optional<std::string>& scriptOnView, UiViewMode viewMode, std::function<void()> closeView,
                     AclReload reload);

}  // namespace fernhollow::ui
