#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// The rules a task follows when it enters the canvas. Holds no state.
class NewTaskRules {
public:
    NewTaskRules() = delete;

    // The number of the first "Task<digits>" in a name; 0 when none (or too long to read).
    static long long taskNumberIn(std::string_view name);
    // "Task" + the number, at least three digits.
    static std::string taskName(long long number);
    // The output table name a new task starts with: its name for the kinds that write a table,
    // the input data for Open Table, a cleaned name for Import Data, else empty.
    static std::string initialOutputTableName(std::string_view type, const std::string& name,
                                              const std::string& inputData);
    static std::string initialInputData(std::string_view type);
    // Whether a newly placed task's editor opens by itself.
    // Empty or white space only.
    static bool isBlank(std::string_view text);
    static bool opensEditorAutomatically(std::string_view type, bool skipAutoEditor, bool projectOpen);
};

}  // namespace fernhollow
