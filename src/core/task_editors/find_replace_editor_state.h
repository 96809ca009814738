#pragma once

#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/find_replace_config.h"

namespace fernhollow {

// What the Find and Replace editor edits: the configuration with its two ports (F, the table
// searched, and R, the lookup table) kept in step with the task's live inputs, and the names
// each list offers.
class FindReplaceEditorState {
public:
    FindReplaceEditorState(const std::string& config, std::vector<std::string> inputIds,
                           const std::vector<AnalyticsTask>& tasks);

    FindReplaceConfig config;

    // Two inputs connected, or both ports stored.
    bool hasTwoInputs() const;
    std::string findTaskId() const;
    std::string replaceTaskId() const;
    // The port task's name, else its id.
    std::string taskLabel(const std::string& id) const;
    // The stored choices first (so they stay offered after their field has gone), then the port
    // task's fields; trimmed, blanks and repeats dropped.
    std::vector<std::string> findNames() const;
    std::vector<std::string> replaceNames() const;
    std::string typeOf(const std::string& portId, const std::string& name) const;

    void setAppendField(const std::string& name, bool chosen);
    // The configuration with the current ports, as Save stores it.
    FindReplaceConfig resolved() const;
    bool isComplete() const { return resolved().isComplete(); }

private:
    const AnalyticsTask* taskById(const std::string& id) const;
    FieldList fieldsFor(const std::string& id) const;

    std::vector<std::string> inputIds_;
    const std::vector<AnalyticsTask>& tasks_;
};

}  // namespace fernhollow
