/*
 * Predicts the output fields of an Append task from its input lists. One pass collects the fields
 * and remembers where each name was placed; an optional source column is added, and the result is
 * sorted last so that this column takes its place among the others.
 */
#include <algorithm>
#include <unordered_map>

#include "core/field_propagation/output_field_rules.h"
#include "core/field_propagation/propagation_diagnostics.h"
#include "core/utils/config_text.h"

namespace fernhollow {

using namespace output_rule_support;

// The union of all input lists, first field of a name wins, sorted by name (plain character
// codes). Reads the task's own input lists; the list passed in is not used.
FieldList calculateAppendOutputFields(const AnalyticsTask& task, const FieldList&) {
    if (task.type != "Append" || task.inputFieldLists.empty()) return {};

    FieldList output;
    // Holds positions, not pointers, because output may reallocate as it grows. They are valid
    // only until the sort below.
    std::unordered_map<std::string, std::size_t> positionByName;
    for (const auto& list : task.inputFieldLists) {
        for (const auto& field : list) {
            auto [it, inserted] = positionByName.try_emplace(field.name, output.size());
            if (inserted) {
                output.push_back(field);
                continue;
            }
            const AclField& first = output[it->second];
            // Types are compared without case, so "Numeric" and "NUMERIC" agree. A conflict is
            // only printed; the result does not change.
            if (config_text::toUpper(first.type) != config_text::toUpper(field.type)) {
                PropagationDiagnostics::printLazy([&] {
                    return "Append " + task.name + ": type conflict for " + field.name + ": " +
                           config_text::toUpper(first.type) + " vs " + config_text::toUpper(field.type) +
                           " (keeping the first)";
                });
            }
        }
    }

    const auto pieces = config_text::split(task.inputData, '|');
    // The second '|' piece asks for the source column. An input field already called SOURCETABLE
    // is kept instead of adding a second one.
    if (pieces.size() >= 2 && config_text::trim(pieces[1]) == "SOURCETABLE" &&
        positionByName.find("SOURCETABLE") == positionByName.end()) {
        output.push_back(madeField("SOURCETABLE", "Character", 50, std::nullopt));
    }
    // Uppercase sorts before lowercase: "Zeta" comes before "alpha".
    std::stable_sort(output.begin(), output.end(),
                     [](const AclField& a, const AclField& b) { return a.name < b.name; });
    return output;
}

}  // namespace fernhollow
