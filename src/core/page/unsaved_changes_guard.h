#pragma once

#include <functional>
#include <optional>
#include <string>

namespace fernhollow {

// What the workspace shows, as far as the guard cares.
enum class GuardedView { blank, flow, code, visualization, dataLogOrExplorer };

// The state the guard reads before the workspace changes.
struct GuardState {
    GuardedView view = GuardedView::blank;
    bool isSaved = true;
    std::optional<std::string> flowName;
    std::optional<std::string> aclScriptName;
    bool sqlScriptOpen = false;
    std::optional<std::string> sqlScriptName;  // the open SQL script's "name" entry
    bool visualizationEditorPresent = false;
    bool visualizationHasUnsavedChanges = false;
    std::optional<std::string> visualizationName;
};

enum class GuardAnswer { cancel, discard, save };

// What the guard does first: go on at once (marking the page saved or not), or ask.
struct GuardDecision {
    enum class Kind { proceed, proceedMarkSaved, ask } kind = Kind::proceed;
    std::string question;  // for `ask`: the "Unsaved Changes" dialog's text
};

// What "Save" in the dialog saves.
enum class GuardSaveTarget { flow, script, visualization, nothing };

// The decisions of the unsaved-changes guard that every workspace switch asks first. The page
// shows the dialog and runs the save; this class only decides.
class UnsavedChangesGuard {
public:
    UnsavedChangesGuard() = delete;

    static GuardDecision decide(const GuardState& state);
    // "flow \"<name>\"", "script \"<name>\"", "visualization ...", or "current item".
    static std::string label(const GuardState& state);
    static GuardSaveTarget saveTarget(const GuardState& state);
    // The answer after "Save": a failed save keeps the caller where it is.
    static GuardAnswer afterSave(bool saved) { return saved ? GuardAnswer::save : GuardAnswer::cancel; }

    static constexpr const char* kTitle = "Unsaved Changes";
    static std::string toText(GuardAnswer answer);
};

// "Load New ACL Project?" asked while the canvas has tasks: "Cancel", "Save & Load",
// "Load & Overwrite".
enum class LoadProjectAnswer { cancel, saveAndLoad, loadAndOverwrite };

// Whether switching to another ACL project goes on. Cancel (and a dismissed dialog) stops it
// and keeps the flow; "Save & Load" goes on only when the save succeeded.
bool proceedWithProjectSwitch(LoadProjectAnswer answer, const std::function<bool()>& saveFlow);

}  // namespace fernhollow
