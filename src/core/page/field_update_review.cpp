/*
 * Compares the fields a task currently has on its inputs with those its upstream tasks offer, and
 * can apply the offer. FieldFlowReview looks at the first connection and matches by name alone,
 * while TwoInputFieldReview covers up to two connections and also compares types and decimals
 * through section. Building a review changes nothing; accept is the step that modifies the task
 * and passes the change on.
 */
#include "core/page/field_update_review.h"

#include <algorithm>
#include <set>

#include "core/field_propagation/field_propagation_manager.h"
#include "core/field_propagation/field_propagation_status.h"
#include "core/page/task_lookup.h"

namespace fernhollow {
namespace {

std::set<std::string> namesOf(const FieldList& fields) {
    std::set<std::string> names;
    for (const auto& field : fields) names.insert(field.name);
    return names;
}

// Within one list a later field of a name replaces an earlier one.
std::map<std::string, const AclField*> byName(const FieldList& fields) {
    std::map<std::string, const AclField*> map;
    for (const auto& field : fields) map[field.name] = &field;
    return map;
}

// Sorts the fields of one input into unchanged, type changed, removed and added. An input position
// without a stored field list counts as empty, so all the offered fields are then reported as
// added.
TwoInputSection section(const AnalyticsTask& task, std::size_t position, const AnalyticsTask& upstream) {
    TwoInputSection result;
    result.sourceTaskId = upstream.id;
    result.label = upstream.name;
    if (upstream.type == "Open Table" && !upstream.inputData.empty()) result.label += " (" + upstream.inputData + ")";
    const FieldList current = position < task.inputFieldLists.size() ? task.inputFieldLists[position] : FieldList{};
    auto pending = task.pendingIncomingFields.find(upstream.id);
    // Fields waiting on the task for this upstream take precedence over the upstream's present
    // output.
    const FieldList proposed = pending != task.pendingIncomingFields.end() ? pending->second : upstream.getOutputFields();
    // Both maps point into current and proposed, so these lists must outlive them and stay
    // unmodified.
    const auto currentByName = byName(current);
    const auto proposedByName = byName(proposed);
    std::set<std::string> seen;
    for (const auto& field : current) {
        auto offered = proposedByName.find(field.name);
        if (offered == proposedByName.end()) {
            result.removed.push_back(field);
            continue;
        }
        // A name that occurs twice in the current list is classified once. The comparison uses the
        // last field of that name on each side, because byName keeps the later one.
        if (!seen.insert(field.name).second) continue;
        const AclField& was = *currentByName.at(field.name);
        const AclField& now = *offered->second;
        // Only type and decimals are compared, so a new length or start position still counts as
        // no change. Numeric going from 2 to 3 decimals gives the line "Amount (Numeric(2) →
        // Numeric(3))" for a field named Amount.
        if (was.type == now.type && was.decimals == now.decimals) {
            result.noChange.push_back(now);
        } else {
            result.typeChanged.push_back(now);
            result.typeChangeLines.push_back(now.name + " (" + TwoInputFieldReview::typeWithDecimals(was) + " → " +
                                             TwoInputFieldReview::typeWithDecimals(now) + ")");
        }
    }
    const auto currentNames = namesOf(current);
    for (const auto& field : proposed) {
        if (!currentNames.count(field.name)) result.added.push_back(field);
    }
    return result;
}

}  // namespace

FieldFlowReview FieldFlowReview::build(const AnalyticsTask& task, const std::vector<AnalyticsTask>& tasks) {
    FieldFlowReview review;
    review.current = task.getPrimaryInputFields();
    if (!task.inputConnections.empty()) {
        // Without a connection, or when the source task is not found, proposed stays empty and
        // every current field lands in removed.
        if (const AnalyticsTask* source = findTaskById(tasks, task.inputConnections.front())) {
            review.proposed = source->getOutputFields();
        }
    }
    const auto proposedNames = namesOf(review.proposed);
    const auto currentNames = namesOf(review.current);
    for (const auto& field : review.current) {
        (proposedNames.count(field.name) ? review.matching : review.removed).push_back(field);
    }
    for (const auto& field : review.proposed) {
        if (!currentNames.count(field.name)) review.added.push_back(field);
    }
    return review;
}

std::string FieldFlowReview::fieldLine(const AclField& field) {
    // Zero decimals are spelled out here, unlike in typeWithDecimals, which shows decimals only
    // from 1 upwards.
    if (field.decimals) return field.name + " (" + field.type + ", " + std::to_string(*field.decimals) + " decimals)";
    return field.name + " (" + field.type + ")";
}

void FieldFlowReview::accept(AnalyticsTask& task, const FieldList& proposed, std::vector<AnalyticsTask>& tasks,
                             const std::vector<TaskConnection>& connectors) {
    // The order matters: the new input fields must be in place before the task's own rules and
    // statuses are recomputed, and propagation comes last so that it starts from the updated task.
    task.setPrimaryInputFields(proposed);
    FieldPropagationManager::applyFieldPropagationRules(task);
    FieldPropagationStatus::updateTaskFieldPropagationStatus(task, tasks);
    task.updateSettingsStatus();
    FieldPropagationManager::propagateFieldsToConnectedTasksRespectingModifiers(task, tasks, connectors);
}

TwoInputFieldReview TwoInputFieldReview::build(const AnalyticsTask& task, const std::vector<AnalyticsTask>& tasks) {
    TwoInputFieldReview review;
    // Connections after the second are ignored. With fewer than two, the section for the absent
    // one stays unset.
    for (std::size_t i = 0; i < task.inputConnections.size() && i < 2; ++i) {
        const AnalyticsTask* upstream = findTaskById(tasks, task.inputConnections[i]);
        // A connected input whose task is gone keeps its title and shows no fields.
        TwoInputSection missing;
        missing.sourceTaskId = task.inputConnections[i];
        (i == 0 ? review.first : review.second) = upstream ? section(task, i, *upstream) : missing;
    }
    return review;
}

std::string TwoInputFieldReview::sectionTitle(bool first, bool ownMode, const std::optional<TwoInputSection>& section) {
    const std::string words = ownMode ? (first ? "Left Table" : "Right Table") : (first ? "Primary Table" : "Secondary Table");
    // Without a section or label the words stand in for the name, giving for instance "Left Table:
    // Left Table".
    return words + ": " + (section && !section->label.empty() ? section->label : words);
}

std::string TwoInputFieldReview::typeWithDecimals(const AclField& field) {
    if (field.decimals && *field.decimals >= 1) return field.type + "(" + std::to_string(*field.decimals) + ")";
    return field.type;
}

}  // namespace fernhollow
