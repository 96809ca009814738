/*
 * Keeps a find-and-replace configuration in step with the inputs connected to its task and builds
 * the name lists to choose from. The constructor parses the text and settles the two ports; later
 * calls resolve them again from the current config. Ports lead to tasks by id, and tasks lead to
 * the output fields offered. resolved() gives the form to save, and isComplete() judges that same
 * form.
 */
#include "core/task_editors/find_replace_editor_state.h"

#include <algorithm>

#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

std::vector<std::string> uniqueNames(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names) {
        const std::string trimmed = config_text::trim(name);
        // The first occurrence keeps its place: " id ", "", "id", "name" gives id, name.
        if (trimmed.empty() || std::find(out.begin(), out.end(), trimmed) != out.end()) continue;
        out.push_back(trimmed);
    }
    return out;
}

}  // namespace

FindReplaceEditorState::FindReplaceEditorState(const std::string& text, std::vector<std::string> inputIds,
                                               const std::vector<AnalyticsTask>& tasks)
    : config(FindReplaceConfig::parse(text)), inputIds_(std::move(inputIds)), tasks_(tasks) {
    // Reads the member inputIds_, as the parameter has already been moved from. tasks_ is held by
    // reference, so the task vector must outlive this state.
    const auto [find, replace] = FindReplaceConfig::resolvePorts(config, inputIds_);
    config.findTaskId = find;
    config.replaceTaskId = replace;
}

bool FindReplaceEditorState::hasTwoInputs() const {
    return inputIds_.size() >= 2 || (!config.findTaskId.empty() && !config.replaceTaskId.empty());
}

// Resolved on each call because config is public and may have changed since construction.
std::string FindReplaceEditorState::findTaskId() const { return FindReplaceConfig::resolvePorts(config, inputIds_).first; }

std::string FindReplaceEditorState::replaceTaskId() const {
    return FindReplaceConfig::resolvePorts(config, inputIds_).second;
}

// The pointer leads into the tasks_ vector and holds only until that vector changes; an unknown id
// gives null.
const AnalyticsTask* FindReplaceEditorState::taskById(const std::string& id) const {
    for (const AnalyticsTask& task : tasks_) {
        if (task.id == id) return &task;
    }
    return nullptr;
}

std::string FindReplaceEditorState::taskLabel(const std::string& id) const {
    const AnalyticsTask* task = taskById(id);
    return task ? task->name : id;
}

FieldList FindReplaceEditorState::fieldsFor(const std::string& id) const {
    const AnalyticsTask* task = taskById(id);
    // An unknown id gives no fields, so the name lists then hold just the stored choices.
    return task ? task->getOutputFields() : FieldList{};
}

std::vector<std::string> FindReplaceEditorState::findNames() const {
    // With "Name" stored and the fields id and Name, the result is Name, id: the stored choice
    // comes first and its repeat is dropped.
    std::vector<std::string> names = {config.findWithinField};
    for (const AclField& field : fieldsFor(findTaskId())) names.push_back(field.name);
    return uniqueNames(names);
}

std::vector<std::string> FindReplaceEditorState::replaceNames() const {
    std::vector<std::string> names = {config.findValueField, config.replaceWithField};
    names.insert(names.end(), config.appendFields.begin(), config.appendFields.end());
    for (const AclField& field : fieldsFor(replaceTaskId())) names.push_back(field.name);
    return uniqueNames(names);
}

// Names are compared exactly. A stored choice whose field has gone gets the empty text.
std::string FindReplaceEditorState::typeOf(const std::string& portId, const std::string& name) const {
    for (const AclField& field : fieldsFor(portId)) {
        if (field.name == name) return field.type;
    }
    return {};
}

void FindReplaceEditorState::setAppendField(const std::string& name, bool chosen) {
    auto& fields = config.appendFields;
    const auto at = std::find(fields.begin(), fields.end(), name);
    // Append fields keep the order in which they were chosen, so clearing one and choosing it
    // again moves it to the end. push_back may invalidate the iterator, but the erase below runs
    // only when chosen is false.
    if (chosen && at == fields.end()) fields.push_back(name);
    if (!chosen && at != fields.end()) fields.erase(at);
}

FindReplaceConfig FindReplaceEditorState::resolved() const {
    // Works on a copy, so asking for the saved form or for completeness leaves the edited config
    // unchanged.
    FindReplaceConfig current = config;
    current.findTaskId = findTaskId();
    current.replaceTaskId = replaceTaskId();
    return current;
}

}  // namespace fernhollow
