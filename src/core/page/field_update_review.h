#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow {

// The comparison behind "Update Field Flow": the task's primary input against the fields its
// first source offers, by name alone.
struct FieldFlowReview {
    FieldList current;
    FieldList proposed;
    FieldList matching;  // current fields whose name the source still offers
    FieldList removed;
    FieldList added;

    static FieldFlowReview build(const AnalyticsTask& task, const std::vector<AnalyticsTask>& tasks);
    // "<name> (<type>)" or "<name> (<type>, <decimals> decimals)".
    static std::string fieldLine(const AclField& field);
    // Takes the proposed fields as the primary input, recomputes the task and carries the change
    // downstream.
    static void accept(AnalyticsTask& task, const FieldList& proposed, std::vector<AnalyticsTask>& tasks,
                       const std::vector<TaskConnection>& connectors);
};

// One input of a two-input task (Join Table, Find and Replace) in the field update review.
struct TwoInputSection {
    std::string sourceTaskId;
    std::string label;  // the upstream's name; "<name> (<table>)" for an Open Table
    FieldList noChange;
    FieldList typeChanged;                    // the proposed fields
    std::vector<std::string> typeChangeLines;  // "<name> (<old> → <new>)"
    FieldList removed;
    FieldList added;

    bool onlyUnchanged() const { return !noChange.empty() && typeChanged.empty() && removed.empty() && added.empty(); }
};

struct TwoInputFieldReview {
    std::optional<TwoInputSection> first;
    std::optional<TwoInputSection> second;

    // The inputs of the task's first two connections whose upstream task exists.
    static TwoInputFieldReview build(const AnalyticsTask& task, const std::vector<AnalyticsTask>& tasks);
    // "Left Table" / "Right Table" in the own mode, "Primary Table" / "Secondary Table" in ACL mode.
    static std::string sectionTitle(bool first, bool ownMode, const std::optional<TwoInputSection>& section);
    static std::string typeWithDecimals(const AclField& field);
};

}  // namespace fernhollow
