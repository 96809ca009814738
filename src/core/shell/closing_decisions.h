#pragma once

#include <optional>
#include <string>

#include "core/shell/main_page_state.h"

namespace fernhollow {

// What holds unsaved work when the page closes: the script in the code view, else the flow.
enum class SaveTarget { none, flow, script };

enum class ExitChoice { cancel, exit, saveAndExit };
enum class CloseChoice { cancel, discard, save };
enum class ProjectCleanupOutcome { completed, forced };

// What happens next in the exit and close dialogs.
enum class ClosingStep {
    stay,          // nothing is closed
    askAgain,      // show the dialog again (with the error when there is one)
    cleanUpThenGo  // run the clean-up, close the database, then exit or go back to the start screen
};

// The decisions of closing a project and leaving the application, without the dialogs.
class ClosingDecisions {
public:
    // The dirty thing to save: none when saved; the script when the code view shows one; the flow
    // otherwise.
    static SaveTarget dirtyTarget(const MainPageState& state);

    // Exit: after the exit dialog's choice and, for "Save & Exit", the save's error (none when it
    // saved). A failed save keeps the application open and asks again with the error.
    static ClosingStep afterExitChoice(ExitChoice choice, const std::optional<std::string>& saveError = std::nullopt);
    // Close: after the "Save Changes?" choice and, for "Save", the save's error. A failed save
    // leaves the project open.
    static ClosingStep afterCloseChoice(CloseChoice choice, const std::optional<std::string>& saveError = std::nullopt);

    // The database is closed without CHECKPOINT exactly when the clean-up was forced.
    static bool skipCheckpoint(ProjectCleanupOutcome outcome) { return outcome == ProjectCleanupOutcome::forced; }

    struct BusyQuestion {
        std::string title;
        std::string text;
        std::string stopButton;
    };
    // The question while a flow or script runs.
    static BusyQuestion busyQuestion(bool exiting);
};

}  // namespace fernhollow
