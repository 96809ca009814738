#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/records/acl_field.h"

namespace fernhollow {

// One "Summarize On" entry: the field and its date part ("full", "year", "month", "day",
// "weekday", or any other text read from a stored configuration, written back unchanged).
struct SummarizeGroupEntry {
    std::string name;
    std::string mode = "full";
    bool operator==(const SummarizeGroupEntry&) const = default;
};

// What the Summarize editor changes: group entries | subtotal fields | other fields | presort.
class SummarizeEditorState {
public:
    SummarizeEditorState() = default;
    // Nothing is trimmed; empty group tokens are dropped, empty subtotal and other tokens kept.
    static SummarizeEditorState parse(const std::string& config);
    // Always the four parts; a group on its full value is written as the bare name.
    std::string generate() const;

    std::vector<SummarizeGroupEntry> groups;
    std::vector<std::string> subtotals;
    std::vector<std::string> others;
    bool presort = true;

    // What each "Available" column offers: date-time fields stay available for grouping so one
    // field can be grouped by several date parts; the subtotal column offers numeric fields only.
    std::vector<AclField> availableGroupFields(const std::vector<AclField>& inputs) const;
    std::vector<AclField> availableSubtotalFields(const std::vector<AclField>& inputs) const;
    std::vector<AclField> availableOtherFields(const std::vector<AclField>& inputs) const;
    bool isChosen(const std::string& name) const;

    // A date part can be chosen only on a field whose type is DATETIME (any case).
    static bool offersDatePart(const std::string& type);
    // (label, stored value) in the order the drop-down shows them.
    static const std::vector<std::pair<std::string, std::string>>& datePartChoices();
};

}  // namespace fernhollow
