#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/field_propagation/field_propagation_manager.h"
#include "core/models/analytics_task.h"

namespace fernhollow {

// The confirmation shown before the field errors are cleared; the canvas draws it.
struct ClearFieldErrorsPrompt {
    std::string title;
    std::string countLine;
    std::string heading;  // shown in bold
    std::vector<std::string> actions;
    std::string note;  // shown in italics
    std::string cancelLabel;
    std::string confirmLabel;
    // Each task that needs attention and why, "<task>: <reason>", in task-list order.
    std::string errorsHeading;
    std::vector<std::string> errors;
};

// One task that needs attention, with what its fields lack.
struct FieldErrorItem {
    std::string taskId;
    std::string taskName;
    std::string reason;
};

enum class MessageBarKind { info, success, warning, error };

struct MessageBar {
    std::string text;
    MessageBarKind kind = MessageBarKind::info;
    int seconds = 4;
};

// What the clearing really did: how many tasks needed attention before and after, and which.
struct FieldErrorClearingReport {
    bool reconciled = false;
    int errorsBefore = 0;
    int errorsAfter = 0;
    std::vector<std::string> tasksStillNeedingAttention;  // names, in task-list order
    std::optional<std::string> error;

    bool allCleared() const { return reconciled && errorsAfter == 0; }
};

// Field propagation errors are tasks whose status is exactly "Needs attention". Clearing them
// reconciles the whole flow as after a load; the result says what it achieved. Holds no state.
class FieldPropagationErrorManager {
public:
    using ConfirmDialog = std::function<bool(const ClearFieldErrorsPrompt&)>;

    struct ClearingContext {
        std::function<bool()> isViewShown;                  // the calling view is still on screen
        std::function<void(const MessageBar&)> showMessage;  // a transient message bar
    };

    FieldPropagationErrorManager() = delete;

    static int getFieldPropagationErrorCount(const std::vector<AnalyticsTask>& tasks);
    static bool hasFieldPropagationErrors(const std::vector<AnalyticsTask>& tasks);
    static std::vector<std::string> tasksNeedingAttention(const std::vector<AnalyticsTask>& tasks);

    // Every task that needs attention, in task-list order, with the first thing found wrong.
    static std::vector<FieldErrorItem> fieldErrors(const std::vector<AnalyticsTask>& tasks);

    static ClearFieldErrorsPrompt clearFieldErrorsPrompt(int errorCount);
    // The same, listing the tasks' errors.
    static ClearFieldErrorsPrompt clearFieldErrorsPrompt(const std::vector<AnalyticsTask>& tasks);
    // False at once for a count of 0; otherwise what the user chose.
    static bool showClearFieldErrorsDialog(const ConfirmDialog& confirm, int errorCount);

    static FieldErrorClearingReport clearAllFieldPropagationErrors(
        const ClearingContext& context, std::vector<AnalyticsTask>& tasks,
        const std::vector<TaskConnection>& connections,
        const FieldPropagationManager::OpenTableFieldLoader& openTableFieldLoader,
        const std::function<void()>& onCompleted,
        const FieldPropagationManager::ImportDataOutputRestorer& importDataRestorer = {});
};

}  // namespace fernhollow
