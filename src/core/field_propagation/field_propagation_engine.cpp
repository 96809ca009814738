/*
 * Carries one task's output fields to everything below it. The walk first counts, for each
 * reachable task, the connectors leading into it, then handles a task once that count has fallen
 * to zero. handleTarget picks a step by task type: single input, two inputs or Append. The step's
 * boolean decides whether the task is recorded as a changed source for its own targets.
 * Bookkeeping lives in locals of one walk, while the tasks themselves are changed in place through
 * the index, and the optional variable refresh follows the walk.
 */
#include "core/field_propagation/field_propagation_engine.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/field_propagation/field_propagation_manager.h"
#include "core/field_propagation/field_propagation_rules.h"
#include "core/field_propagation/field_propagation_status.h"
#include "core/field_propagation/output_field_calculator.h"
#include "core/field_propagation/propagation_diagnostics.h"
#include "core/field_propagation/variable_refresh.h"

namespace fernhollow {

namespace {

using Print = PropagationDiagnostics;

// Builds text for the log messages. With types on, a field Amount of type Numeric with 2 decimals
// reads "Amount (Numeric, 2dec)"; without decimals set, only the type stands in the brackets.
std::string namesOf(const FieldList& fields, bool withTypes) {
    std::string text;
    for (const auto& field : fields) {
        if (!text.empty()) text += ", ";
        text += field.name;
        if (withTypes) {
            text += " (" + field.type;
            if (field.decimals) text += ", " + std::to_string(*field.decimals) + "dec";
            text += ")";
        }
    }
    return text;
}

// Ignores order, types, decimals and repeated names: A, B, A matches B, A. Equal set sizes plus
// every name of b found in a make the sets equal, so the reverse check is not needed. The views
// point into both lists, which must stay unchanged during the call.
bool sameNameSet(const FieldList& a, const FieldList& b) {
    std::unordered_set<std::string_view> namesA;
    for (const auto& field : a) namesA.insert(field.name);
    std::unordered_set<std::string_view> namesB;
    for (const auto& field : b) namesB.insert(field.name);
    if (namesA.size() != namesB.size()) return false;
    return std::all_of(namesB.begin(), namesB.end(), [&](std::string_view n) { return namesA.count(n) != 0; });
}

// When no recomputation is due, the stored outputs stay as they were; only the inputs have been
// replaced.
void recalculateIfDue(AnalyticsTask& target) {
    if (FieldPropagationEngine::shouldRecalculateOutputAfterInputUpdate(target)) {
        FieldPropagationEngine::recalculateTaskOutputFields(target);
    } else {
        Print::printLazy([&] { return "Task " + target.name + " has no configuration, keeping input fields for configuration"; });
    }
}

// One arrival of a changed source at a single-input target. Returns whether the walk goes on.
bool singleInputStep(const AnalyticsTask& source, AnalyticsTask& target, const FlowIndex& index) {
    // This may refer to the list held by the target, so every comparison and message that uses it
    // has to come before setPrimaryInputFields replaces that list.
    const FieldList& oldFields = target.getPrimaryInputFields();
    FieldList newFields = source.getOutputFields();
    // An Append source has its own comparison. For other sources the strict one counts even a
    // reorder or a type change as a difference, and the name check below then decides whether that
    // matters.
    const bool differ = source.type == "Append"
                            ? !FieldPropagationStatus::areFieldListsEqualByUniqueNames(oldFields, newFields)
                            : !FieldPropagationEngine::areFieldListsEqual(oldFields, newFields);
    // An empty old list means the target holds no fields yet, so the first arrival is adopted
    // without approval. With old fields A, B an arrival of B, A passes on to the update, while A,
    // C stops here.
    if (differ && !oldFields.empty()) {
        if (!sameNameSet(oldFields, newFields)) {
            Print::printLazy([&] {
                return "Field mismatch detected for " + target.name + ": old (" + std::to_string(oldFields.size()) +
                       " fields) vs new (" + std::to_string(newFields.size()) + " fields)\n  old: " +
                       namesOf(oldFields, false) + "\n  new: " + namesOf(newFields, false);
            });
            // The status is set directly and the old inputs and outputs are left alone, so the
            // target stays consistent with itself until the user decides. Returning false keeps
            // the change from the tasks below.
            target.fieldPropagationStatus = kStatusNeedsAttention;
            Print::printLazy([&] {
                return "  Keeping old input fields for " + target.name +
                       " - user must approve changes via Update Field Flow dialog";
            });
            return false;
        }
        Print::printLazy([&] {
            return "⚠️ Field mismatch detected for " + target.name +
                   " but field names match - likely snapshot restore artifact\n  old: " + namesOf(oldFields, true) +
                   "\n  new: " + namesOf(newFields, true) +
                   "\n  ⚠️ Treating as match since field names are identical - updating fields";
        });
    }
    // Reached for equal lists too, so outputs and status are recomputed on each accepted arrival,
    // not only when the inputs differ.
    target.setPrimaryInputFields(std::move(newFields));
    recalculateIfDue(target);
    FieldPropagationStatus::updateTaskFieldPropagationStatus(target, index);
    return true;
}

// Join Table and Find and Replace: all changed sources are stored first, then the task is
// recomputed once and walks on only with all of its inputs.
bool twoInputStep(const std::vector<const AnalyticsTask*>& sources, AnalyticsTask& target, const FlowIndex& index) {
    for (const AnalyticsTask* source : sources) {
        FieldPropagationRules::smartSetIncomingFields(target, source->id, source->getOutputFields());
    }
    if (!target.inputData.empty()) {
        // The two types run the same calculator in different modes: Find and Replace through the
        // manager's entry point, Join Table through the engine's own.
        if (target.type == "Find and Replace") {
            FieldPropagationManager::applyFieldPropagationRules(target);
        } else {
            FieldPropagationEngine::recalculateTaskOutputFields(target);
        }
    } else {
        Print::printLazy([&] { return "Task " + target.name + " has no configuration, keeping input fields for configuration"; });
    }
    FieldPropagationStatus::updateTaskFieldPropagationStatus(target, index);
    // Tested after the status update, so an unconfigured task still gets its status. A task with
    // no configuration but with outputs from earlier goes on to the readiness check.
    if (!target.hasOutputFields()) {
        Print::printLazy([&] {
            return target.type + " " + target.name +
                   " has no output fields (not configured) - not propagating to downstream tasks";
        });
        return false;
    }
    // For Find and Replace readiness counts connections only, two or more, and not whether fields
    // have arrived over them. Join Table leaves the decision to its own rule.
    const bool ready = target.type == "Join Table" ? FieldPropagationRules::isJoinTaskComplete(target, index)
                                                   : target.inputConnections.size() >= 2;
    if (!ready) {
        Print::printLazy([&] { return target.type + " " + target.name + " awaiting all inputs - deferring downstream propagation"; });
    }
    return ready;
}

// Append: rebuilt from all of its inputs whatever changed; never waits for the others.
bool appendStep(AnalyticsTask& target, const FlowIndex& index) {
    Print::printLazy([&] { return "Append task " + target.name + " - automatically rebuilding from input task changes"; });
    // The lists are emptied first because addInputFieldList is called again for every input;
    // otherwise each walk would build on the lists of the one before.
    target.clearInputFieldLists();
    for (const auto& id : target.inputConnections) {
        const AnalyticsTask* input = index.find(id);
        if (input == nullptr) {
            Print::printLazy([&] { return "Warning: Input task " + id + " not found for Append task " + target.name; });
            continue;
        }
        // An input without outputs adds no list, so positions here need not match
        // inputConnections: with inputs a, b, c and b empty, the lists are those of a and c.
        if (input->hasOutputFields()) target.addInputFieldList(input->getOutputFields());
    }
    FieldPropagationManager::applyFieldPropagationRules(target);
    FieldPropagationStatus::updateTaskFieldPropagationStatus(target, index);
    return true;
}

// twoInputStep tests these same names again, so a further type added here also needs its recompute
// branch and its readiness rule there.
bool isTwoInput(const AnalyticsTask& task) {
    return task.type == "Join Table" || task.type == "Find and Replace";
}

// Handles every changed source of one target together. Returns whether the walk goes on below it.
bool handleTarget(AnalyticsTask& target, const std::vector<const AnalyticsTask*>& sources, const FlowIndex& index) {
    if (isTwoInput(target)) return twoInputStep(sources, target, index);
    if (target.type == "Append") return appendStep(target, index);
    bool walksOn = false;
    // The step stands left of the || so that it runs for every source. The other way round, the
    // first true result would short-circuit and later sources would never be stored.
    for (const AnalyticsTask* source : sources) walksOn = singleInputStep(*source, target, index) || walksOn;
    return walksOn;
}

// The tasks reachable from the source along connectors, in discovery order, with the number of
// connectors that reach each of them from inside the reachable part.
struct Reach {
    // Discovery order is not topological order; it serves to count the reachable tasks and to
    // choose where to break a cycle.
    std::vector<AnalyticsTask*> order;
    std::unordered_map<const AnalyticsTask*, int> pendingInputs;
};

// Each connector counts, so two parallel ones to the same target add 2. For S->A, S->B, A->C, B->C
// the counts are A 1, B 1, C 2. Connectors back into the source and those to unknown tasks are
// left out. The release step in walk must go through the same connectors, or a count would never
// reach zero.
Reach reachableFrom(AnalyticsTask& source, const FlowIndex& index) {
    Reach reach;
    std::unordered_set<const AnalyticsTask*> seen{&source};
    std::vector<AnalyticsTask*> stack{&source};
    while (!stack.empty()) {
        AnalyticsTask* task = stack.back();
        stack.pop_back();
        for (const TaskConnection* connection : index.outgoing(task->id)) {
            AnalyticsTask* target = index.find(connection->targetTaskId);
            if (target == nullptr || target == &source) continue;
            ++reach.pendingInputs[target];
            if (seen.insert(target).second) {
                reach.order.push_back(target);
                stack.push_back(target);
            }
        }
    }
    return reach;
}

void walk(AnalyticsTask& source, const FlowIndex& index) {
    if (!source.hasOutputFields()) {
        Print::printLazy([&] { return "No fields to propagate from task " + source.name + " (" + source.id + ")"; });
        return;
    }
    if (index.outgoing(source.id).empty()) {
        Print::printLazy([&] { return "No outgoing connections for task " + source.name; });
        return;
    }

    Reach reach = reachableFrom(source, index);
    // Lists, per target, just the sources whose change is to be handed on. Sources that stopped
    // lower the pending count but do not appear here.
    std::unordered_map<const AnalyticsTask*, std::vector<const AnalyticsTask*>> arrivals;
    std::unordered_set<const AnalyticsTask*> handled{&source};
    std::deque<AnalyticsTask*> ready{&source};
    // Only moves forward. That is enough because a handled task never becomes unhandled, and it
    // keeps the search for stalled tasks linear over the whole walk.
    std::size_t nextStalled = 0;

    // Hands the walk from one task on to its targets, in connector-list order.
    auto release = [&](AnalyticsTask& from, bool walksOn) {
        for (const TaskConnection* connection : index.outgoing(from.id)) {
            AnalyticsTask* target = index.find(connection->targetTaskId);
            if (target == nullptr) {
                if (walksOn) Print::printLazy([&] { return "ERROR: Target task " + connection->targetTaskId + " not found in allTasks list"; });
                continue;
            }
            if (handled.count(target) != 0) {
                // Only a connector cycle leads back to a task already handled in this walk.
                if (!walksOn) continue;
                // The task that closes the cycle, which may be the source itself, still receives
                // the new fields, but release is not called for it, and that ends the loop. In
                // S->A->S, A updates S once and the walk finishes.
                try {
                    handleTarget(*target, {&from}, index);
                } catch (const std::exception& error) {
                    Print::print("ERROR processing connection " + from.id + " -> " + target->id + ": " + error.what());
                }
                Print::printLazy([&] {
                    return "Circular dependency detected: task " + target->name + " (" + target->id +
                           ") already visited. Skipping to prevent infinite recursion.";
                });
                continue;
            }
            // The count falls even when the sender stopped, so a stopped branch does not hold up
            // the other one. In the diamond above, if A stops, C still drops from 2 to 0 and is
            // handled with B as its only arrival.
            if (walksOn) arrivals[target].push_back(&from);
            if (--reach.pendingInputs[target] == 0) ready.push_back(target);
        }
    };

    // The source is in handled from the start, so with 3 reachable tasks the loop runs until
    // handled holds 4.
    while (handled.size() <= reach.order.size()) {
        AnalyticsTask* task = nullptr;
        if (!ready.empty()) {
            task = ready.front();
            ready.pop_front();
        } else {
            // A cycle below the source: take the first task of it that was reached, and treat the
            // connectors that close the cycle as arrivals at a task already handled.
            while (nextStalled < reach.order.size() && handled.count(reach.order[nextStalled]) != 0) ++nextStalled;
            if (nextStalled == reach.order.size()) break;
            task = reach.order[nextStalled];
        }
        if (task == &source) {
            release(source, true);
            continue;
        }
        // Marked before release runs, so a connector from a task to itself is met there as one
        // leading to a handled task.
        if (!handled.insert(task).second) continue;
        bool walksOn = false;
        // No arrivals means that every sender stopped. The task is then left untouched, and
        // release passes the stop further down while still lowering the counts.
        auto found = arrivals.find(task);
        if (found != arrivals.end()) {
            try {
                walksOn = handleTarget(*task, found->second, index);
            } catch (const std::exception& error) {
                // The sources were handled together, so a failure cannot be pinned on one of them
                // and is logged for each. The walk stops below this task but goes on along other
                // branches.
                for (const AnalyticsTask* from : found->second) {
                    Print::print("ERROR processing connection " + from->id + " -> " + task->id + ": " + error.what());
                }
                walksOn = false;
            }
        }
        release(*task, walksOn);
    }
}

}  // namespace

void FieldPropagationEngine::propagateFieldsToConnectedTasksRespectingModifiers(
    AnalyticsTask& source, std::vector<AnalyticsTask>& allTasks, const std::vector<TaskConnection>& connections) {
    // The temporary index lives until the end of this full expression, so it is still valid when
    // the refresh inside propagate uses it.
    propagate(source, FlowIndex(allTasks, connections), connections, true);
}

void FieldPropagationEngine::propagate(AnalyticsTask& source, const FlowIndex& index,
                                       const std::vector<TaskConnection>& connections, bool refreshVariables) {
    // As a destructor, the refresh runs on a normal return, on the early returns of walk and when
    // an exception leaves walk. Destructors are noexcept by default, so afterPropagation has to
    // keep its own exceptions inside.
    struct RefreshOnExit {
        const FlowIndex& index;
        const std::vector<TaskConnection>& connections;
        bool enabled;
        ~RefreshOnExit() {
            if (enabled) {
                VariableRefresh::afterPropagation(index.tasks(), connections, false,
                                                  "⚠️ Variable propagation failed after field propagation: ");
            }
        }
    } refresh{index, connections, refreshVariables};
    walk(source, index);
}

// The listed types are recomputed even with an empty configuration. Every other type waits until
// inputData holds something, which keeps its current outputs until then.
bool FieldPropagationEngine::shouldRecalculateOutputAfterInputUpdate(const AnalyticsTask& task) {
    static const std::unordered_set<std::string_view> alwaysRecomputed{
        "Extract Data", "Sort Data", "Count", "Total", "Statistics", "Benford Analysis", "Comments"};
    return !task.inputData.empty() || alwaysRecomputed.count(task.type) != 0;
}

// Uses the calculator's engine mode, unlike the manager's applyFieldPropagationRules, which uses
// the entry-point mode; the two calls are not interchangeable. The result only decides whether a
// line is logged.
void FieldPropagationEngine::recalculateTaskOutputFields(AnalyticsTask& task) {
    if (OutputFieldCalculator::recalculate(task, OutputRecalculation::engine)) {
        Print::printLazy([&] {
            return "Recalculated output fields for " + task.name + ": " + std::to_string(task.outputFieldList.size()) +
                   " fields";
        });
    }
}

bool FieldPropagationEngine::areFieldListsEqual(const FieldList& a, const FieldList& b) {
    // The size check also guards the indexing of b below. Decimals that are not set differ from
    // decimals set to 0.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].decimals != b[i].decimals) return false;
    }
    return true;
}

}  // namespace fernhollow
