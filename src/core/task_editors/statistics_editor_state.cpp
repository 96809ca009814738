/*
 * Holds the state of the Statistics and Benford editors, which both work on one numeric field of
 * the input. Each constructor collects the numeric fields and then settles the selection through
 * the same helper, so a stale stored name is handled alike. canSave depends on that selection; the
 * Benford state has a further check on its output table name. The remaining methods build the
 * texts the editors show.
 */
#include "core/task_editors/statistics_editor_state.h"

#include <algorithm>

#include "core/models/benford_analysis_definitions.h"
#include "core/models/statistics_task_definitions.h"
#include "core/task_editors/total_editor_state.h"
#include "core/utils/config_text.h"
#include "core/variables/acl_variable_naming.h"

namespace fernhollow {

namespace {

// The stored name when a numeric field has exactly it, else the only numeric field, else none.
std::optional<std::string> initialSelection(const std::string& stored, const std::vector<AclField>& numeric) {
    const std::string name = config_text::trim(stored);
    if (!name.empty() && std::any_of(numeric.begin(), numeric.end(), [&](const AclField& f) { return f.name == name; }))
        return name;
    // With two or more numeric fields a name that no longer matches is not replaced by a guess:
    // the selection stays empty and canSave is false until the user picks one.
    if (numeric.size() == 1) return numeric.front().name;
    return std::nullopt;
}

}  // namespace

StatisticsEditorState::StatisticsEditorState(const std::string& config, std::string filter,
                                             const std::vector<AclField>& inputs)
    : filter(std::move(filter)), numericFields_(numericFieldsOf(inputs)) {
    // The whole configuration text is the field name; the filter is passed in separately.
    selected = initialSelection(config, numericFields_);
}

std::string StatisticsEditorState::fieldName() const { return selected ? config_text::trim(*selected) : ""; }

std::string StatisticsEditorState::trimmedFilter() const { return config_text::trim(filter); }

bool StatisticsEditorState::canSave() const { return !numericFields_.empty() && !fieldName().empty(); }

std::vector<std::string> StatisticsEditorState::previewLines(const std::string& taskName, bool aclMode,
                                                             bool qualified) {
    std::string task = config_text::trim(taskName);
    // A blank task name is shown as TaskNNN, so the preview lines still have their full shape.
    if (task.empty()) task = "TaskNNN";
    std::vector<std::string> lines;
    if (aclMode) {
        // ACL mode lists these fixed names, each qualified with the task, and ignores the
        // qualified argument.
        for (const char* name : {"LOW1", "HIGH1", "RANGE1", "ABS1", "AVERAGE1", "MIN1", "MAX1", "TOTAL1", "COUNT1"})
            lines.push_back(AclSetVariableNaming::qualify(task, name));
        return lines;
    }
    // For a task Task001, a line ends in ".Task001" when qualified is set and in the bare variable
    // name otherwise.
    for (const auto& spec : builtinStatisticComputationSpecs())
        lines.push_back(spec.label + " -> " + spec.variableName + (qualified ? "." + task : ""));
    return lines;
}

BenfordEditorState::BenfordEditorState(const std::string& field, int count, const std::string& storedOutputTable,
                                       const std::string& taskName, const std::vector<AclField>& inputs)
    : digitCount(std::clamp(count, 1, 3)), numericFields_(numericFieldsOf(inputs)) {
    selected = initialSelection(field, numericFields_);
    const std::string stored = config_text::trim(storedOutputTable);
    // A stored name equal to the task name counts as automatic, so the name box opens empty for
    // it, as it does for a blank one.
    const bool custom = !stored.empty() && stored != taskName;
    autoNumber = !custom;
    outputTableName = custom ? stored : "";
}

std::string BenfordEditorState::fieldName() const { return selected ? config_text::trim(*selected) : ""; }

bool BenfordEditorState::canSave() const { return !numericFields_.empty() && !fieldName().empty(); }

std::string BenfordEditorState::resolvedOutputTableName() const {
    // An empty result stands for automatic numbering, and a name typed before the switch was
    // turned on is not returned.
    return autoNumber ? "" : config_text::trim(outputTableName);
}

// Covers the table name alone, and just in native mode; a missing field is reported by canSave, so
// a caller needs both.
std::optional<std::string> BenfordEditorState::saveProblem(bool nativeMode) const {
    if (nativeMode && !autoNumber && config_text::isBlank(outputTableName))
        return "Enter an output table name, or turn auto-numbering on.";
    return std::nullopt;
}

std::string BenfordEditorState::rangeNote() const {
    return "NULL, zero, and negative values are excluded. Analysis uses the first " + std::to_string(digitCount) +
           " significant digit(s) of each positive value (leading values " +
           std::to_string(benfordLeadingDigitMin(digitCount)) + "\u2013" +
           std::to_string(benfordLeadingDigitMax(digitCount)) + ").";
}

const std::vector<std::pair<int, std::string>>& BenfordEditorState::digitChoices() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The keys are the values that digitCount can take after the constructor's clamp.
    static const std::vector<std::pair<int, std::string>> choices = {
        {1, "1 digit (1\u20139)"}, {2, "2 digits (10\u201399)"}, {3, "3 digits (100\u2013999)"}};
    return choices;
}

}  // namespace fernhollow
