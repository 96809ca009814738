/*
 * Decides whether a task is complete or needs attention by looking its display name up in a table
 * of rule functions. The rules differ in what they weigh: the task's outputs, its stored inputs
 * against the first upstream's outputs, held changes, or the mere presence of a connection.
 * Determining a status leaves the task unchanged, and the update step writes the result back only
 * when it differs. The rules read fields as stored, so inputs and outputs have to be brought up to
 * date before the status is asked for.
 */
#include "core/field_propagation/field_propagation_status.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/acl/acl_field_category.h"
#include "core/field_propagation/propagation_diagnostics.h"
#include "core/field_propagation/task_rule_groups.h"

namespace fernhollow {

namespace {

const std::string complete = kStatusComplete;
const std::string needsAttention = kStatusNeedsAttention;

// Only the first connection counts as the upstream. Null stands both for no connection and for an
// id the index does not find, so callers that treat the two differently test the connections
// first.
const AnalyticsTask* upstreamOf(const AnalyticsTask& task, const FlowIndex& index) {
    if (task.inputConnections.empty()) return nullptr;
    return index.find(task.inputConnections.front());
}

using ListEquality = bool (*)(const FieldList&, const FieldList&);

// Rule "upstream and outputs"; the comparison can be swapped for an Append upstream.
std::string upstreamAndOutputs(const AnalyticsTask& task, const FlowIndex& index, bool blankConfigNeedsAttention,
                               bool appendUpstreamBySet, bool noInputsIsComplete) {
    // A task allowed to run without inputs is complete at this point, before its outputs are
    // looked at.
    if (task.inputConnections.empty()) return noInputsIsComplete ? complete : needsAttention;
    if (!task.hasInputFields()) return needsAttention;
    // A configuration made only of whitespace counts as blank, the same as an empty one.
    if (blankConfigNeedsAttention) {
        auto first = task.inputData.find_first_not_of(" \t\r\n\f\v");
        if (first == std::string::npos) return needsAttention;
    }
    // When the connected task is not found there is nothing to compare with, so the result rests
    // on the task's own outputs alone.
    if (const AnalyticsTask* upstream = upstreamOf(task, index)) {
        ListEquality equal = FieldPropagationStatus::areFieldListsEqual;
        // Against an Append upstream, order and repeated fields stop mattering: inputs X, Y still
        // match outputs Y, X, X, which the ordered comparison would reject.
        if (appendUpstreamBySet && upstream->type == "Append") {
            equal = FieldPropagationStatus::areFieldListsEqualByUniqueNames;
        }
        if (!equal(task.getPrimaryInputFields(), upstream->getOutputFields())) return needsAttention;
    }
    return task.hasOutputFields() ? complete : needsAttention;
}

// The task's own outputs are never consulted, so a task whose inputs match its upstream is
// complete even while it has no output fields.
std::string upstreamOnly(const AnalyticsTask& task, const FlowIndex& index) {
    if (task.inputConnections.empty()) return needsAttention;
    if (!task.hasInputFields()) return needsAttention;
    const AnalyticsTask* upstream = upstreamOf(task, index);
    if (upstream == nullptr) return complete;
    return FieldPropagationStatus::areFieldListsEqual(task.getPrimaryInputFields(), upstream->getOutputFields())
               ? complete
               : needsAttention;
}

using StatusRule = std::string (*)(const AnalyticsTask&, const FlowIndex&);

std::string determineOpenTableStatus(const AnalyticsTask& task, const FlowIndex&) {
    return task.hasOutputFields() ? complete : needsAttention;
}
std::string determineUpstreamAndOutputsStatus(const AnalyticsTask& task, const FlowIndex& index) {
    return upstreamAndOutputs(task, index, false, false, false);
}
std::string determineCountOrTotalStatus(const AnalyticsTask& task, const FlowIndex& index) {
    return upstreamAndOutputs(task, index, false, true, false);
}
std::string determineBenfordAnalysisStatus(const AnalyticsTask& task, const FlowIndex& index) {
    return upstreamAndOutputs(task, index, true, false, false);
}
std::string determineSetVariableStatus(const AnalyticsTask& task, const FlowIndex& index) {
    return upstreamAndOutputs(task, index, false, false, true);
}
std::string determineUpstreamOnlyStatus(const AnalyticsTask& task, const FlowIndex& index) {
    return upstreamOnly(task, index);
}
// Only held changes matter here: a two-input task with no connections at all is still complete as
// long as nothing waits for approval.
std::string determineTwoInputStatus(const AnalyticsTask& task, const FlowIndex&) {
    return task.pendingIncomingFields.empty() ? complete : needsAttention;
}
// Stored input fields are enough; they are not compared with the upstream, so a difference between
// the two does not show in this status.
std::string determineExportStatus(const AnalyticsTask& task, const FlowIndex&) {
    return !task.inputConnections.empty() && task.hasInputFields() ? complete : needsAttention;
}
std::string determineConnectedStatus(const AnalyticsTask& task, const FlowIndex&) {
    return task.inputConnections.empty() ? needsAttention : complete;
}
std::string determineDoScriptStatus(const AnalyticsTask&, const FlowIndex&) {
    return complete;
}

// Built once, on the first call. The keys view string literals, which live as long as the program,
// and they match by exact spelling and case, so each accepted spelling of a display name needs its
// own entry.
const std::unordered_map<std::string_view, StatusRule>& statusRules() {
    static const std::unordered_map<std::string_view, StatusRule> rules{
        {"Open Table", determineOpenTableStatus},
        {"Import Data", determineOpenTableStatus},
        {"Extract Data", determineUpstreamAndOutputsStatus},
        {"Sort Data", determineUpstreamAndOutputsStatus},
        {"Python", determineUpstreamAndOutputsStatus},
        {"Running Totals", determineUpstreamAndOutputsStatus},
        {"Define Field", determineUpstreamAndOutputsStatus},
        {"Cleanse Fields", determineUpstreamAndOutputsStatus},
        {"Statistics", determineUpstreamAndOutputsStatus},
        {"Sample", determineUpstreamAndOutputsStatus},
        {"Comments", determineUpstreamAndOutputsStatus},
        {"Count", determineCountOrTotalStatus},
        {"Total", determineCountOrTotalStatus},
        {"Benford Analysis", determineBenfordAnalysisStatus},
        {"Set Variable", determineSetVariableStatus},
        {"Duplicates", determineUpstreamOnlyStatus},
        {"Summarize", determineUpstreamOnlyStatus},
        {"Crosstab", determineUpstreamOnlyStatus},
        {"Unpivot", determineUpstreamOnlyStatus},
        {"Unique", determineUpstreamOnlyStatus},
        {"Text to Columns", determineUpstreamOnlyStatus},
        {"Flatten File", determineUpstreamOnlyStatus},
        {"Sequence", determineUpstreamOnlyStatus},
        {"Join Table", determineTwoInputStatus},
        {"Find and Replace", determineTwoInputStatus},
        {"Export to Excel", determineExportStatus},
        {"Export to Delimited", determineExportStatus},
        {"Visualization", determineExportStatus},
        {"Export to PNG", determineConnectedStatus},
        {"Append", determineConnectedStatus},
        {"Do Script", determineDoScriptStatus},
        {"Do SCRIPT", determineDoScriptStatus},
    };
    return rules;
}

}  // namespace

// Builds an index for this one call; a loop over many tasks should build one index and use the
// overload below.
void FieldPropagationStatus::updateTaskFieldPropagationStatus(AnalyticsTask& task,
                                                              std::vector<AnalyticsTask>& allTasks) {
    updateTaskFieldPropagationStatus(task, FlowIndex(allTasks));
}

void FieldPropagationStatus::updateTaskFieldPropagationStatus(AnalyticsTask& task, const FlowIndex& index) {
    std::string status = determineFieldPropagationStatus(task, index);
    if (status == task.fieldPropagationStatus) return;
    task.fieldPropagationStatus = std::move(status);
    // The message reads the status from the task because the local string has been moved from.
    PropagationDiagnostics::printLazy([&] {
        return "Updated field propagation status for " + task.name + ": " + task.fieldPropagationStatus;
    });
}

// A display name without an entry in the table needs attention, so a new kind stays in that state
// until it is given a rule.
std::string FieldPropagationStatus::determineFieldPropagationStatus(const AnalyticsTask& task,
                                                                    const FlowIndex& index) {
    const auto& rules = statusRules();
    auto it = rules.find(task.type);
    return it == rules.end() ? needsAttention : it->second(task, index);
}

bool FieldPropagationStatus::hasFieldMismatch(const AnalyticsTask& task, std::vector<AnalyticsTask>& allTasks) {
    return hasFieldMismatch(task, FlowIndex(allTasks));
}

// Tells whether the stored inputs have drifted from the first upstream's outputs. An upstream that
// cannot be found is a mismatch here, whereas the status rules skip the comparison in that case.
bool FieldPropagationStatus::hasFieldMismatch(const AnalyticsTask& task, const FlowIndex& index) {
    if (task.inputConnections.empty()) return false;
    if (TaskRuleGroups::ignoresUpstreamPropagatedFields(task.type)) return false;
    const AnalyticsTask* upstream = upstreamOf(task, index);
    if (upstream == nullptr) return true;
    return !areFieldListsEqual(task.getPrimaryInputFields(), upstream->getOutputFields());
}

// Identical type names are settled without normalising; otherwise two different names are equal
// when they fall into the same category.
bool FieldPropagationStatus::sameCategory(const std::string& a, const std::string& b) {
    return a == b || normalizeAclFieldCategory(a) == normalizeAclFieldCategory(b);
}

// Compares position by position, so the same fields in another order are unequal. Names must match
// exactly, while types need only share a category.
bool FieldPropagationStatus::areFieldListsEqual(const FieldList& a, const FieldList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].decimals != b[i].decimals) return false;
        if (!sameCategory(a[i].type, b[i].type)) return false;
    }
    return true;
}

// Joins name, type category and decimals into one key, so fields that sameCategory treats alike
// get the same signature. Absent decimals get a marker that no number can produce, which keeps
// them apart from 0.
std::string FieldPropagationStatus::fieldSignature(const AclField& field) {
    std::string signature = field.name;
    signature += ':';
    signature += normalizeAclFieldCategory(field.type);
    signature += ':';
    signature += field.decimals ? std::to_string(*field.decimals) : std::string("\x01none");
    return signature;
}

// Compares the lists as sets of signatures, so order and repeats do not count: X, X, Y equals Y,
// X. The lookup catches a field found only in b; the final size test catches one found only in a,
// as with X, Y against X, where 2 differs from 1.
bool FieldPropagationStatus::areFieldListsEqualByUniqueNames(const FieldList& a, const FieldList& b) {
    std::unordered_set<std::string> signaturesA;
    signaturesA.reserve(a.size() * 2);
    for (const auto& field : a) signaturesA.insert(fieldSignature(field));
    std::unordered_set<std::string> signaturesB;
    signaturesB.reserve(b.size() * 2);
    for (const auto& field : b) {
        // The insert returns the stored element whether or not it was new, so a repeated field is
        // simply looked up again.
        const auto& inserted = *signaturesB.insert(fieldSignature(field)).first;
        if (signaturesA.find(inserted) == signaturesA.end()) return false;
    }
    return signaturesA.size() == signaturesB.size();
}

}  // namespace fernhollow
