/*
 * Turns the flat command list of an ACL log into display rows on three levels, and works out which
 * rows show and how their check boxes stand. _buildLogHierarchy makes the rows; the other row
 * functions work from them plus two sets the caller keeps, the collapsed row keys and the selected
 * entry ids. No state is held here. Rows refer to their date and group by key text, not by
 * position, so the key format must stay the same across all rows of one build.
 */
#include "core/acl_log/acl_log_hierarchy.h"

#include <algorithm>
#include <regex>

#include "core/acl/acl_project_lines.h"

namespace fernhollow {
namespace {

namespace lines = acl_project_lines;

std::string upper(std::string_view text) {
    std::string result(text);
    // The cast to unsigned char is needed because std::toupper is undefined for negative char
    // values, which non-ASCII bytes can be.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

// A table opening starts a group; opening a secondary table belongs to the group of its primary.
bool startsGroup(const AclLogEntry& entry) {
    // Upper-casing makes the test ignore case. The blank after OPEN keeps out longer words such as
    // "OPENED", and SECONDARY counts wherever it stands in the command, even inside a table name.
    const std::string command = upper(lines::trimmed(entry.command));
    return command.rfind("OPEN ", 0) == 0 && command.find("SECONDARY") == std::string::npos;
}

}  // namespace

// Cuts at the first " - " and accepts the rest only if it is wholly a date: "10:15:00 - 3/7/2024"
// gives "3/7/2024", while "10:15:00 - March 7" gives "". Only the digit counts are checked, so
// "99/99/99" passes too. The date stays text and is compared as such, which makes "3/7/2024" and
// "03/07/2024" two dates.
std::string AclLogHierarchy::_dateKeyFromTimestamp(std::string_view timestamp) {
    std::string_view text = lines::trimmed(timestamp);
    const std::size_t dash = text.find(" - ");
    if (dash == std::string_view::npos) return {};
    const std::string date(lines::trimmed(text.substr(dash + 3)));
    static const std::regex kDate(R"(^\d{1,2}/\d{1,2}/\d{2,4}$)");
    return std::regex_match(date, kDate) ? date : std::string();
}

bool AclLogHierarchy::_isDateTimestamp(std::string_view timestamp) { return !_dateKeyFromTimestamp(timestamp).empty(); }

std::vector<AclLogHierarchyRow> AclLogHierarchy::_buildLogHierarchy(const std::vector<AclLogEntry>& entries) {
    using Row = AclLogHierarchyRow;
    std::vector<Row> rows;
    std::string currentDate = kUnknownDate;
    std::size_t start = 0;
    while (start < entries.size()) {
        // An entry without a date inherits the date before it; kUnknownDate therefore covers only
        // entries ahead of the first dated one.
        if (const std::string date = _dateKeyFromTimestamp(entries[start].timestamp); !date.empty()) currentDate = date;
        std::size_t end = start + 1;
        while (end < entries.size()) {
            const std::string date = _dateKeyFromTimestamp(entries[end].timestamp);
            // Only a different date ends the run. Stamps dated 3/7, none, 3/7, 3/8 give one run of
            // three entries and one of a single entry.
            if (!date.empty() && date != currentDate) break;
            ++end;
        }
        Row dateRow;
        dateRow.kind = Row::Kind::date;
        dateRow.label = dateRow.key = currentDate;
        for (std::size_t i = start; i < end; ++i) dateRow.entryIds.push_back(entries[i].id);
        rows.push_back(dateRow);

        std::size_t groupStart = start;
        bool firstGroup = true;
        while (groupStart < end) {
            // Starting one past groupStart puts the run's first entry in a group even if it opens
            // no table, and guarantees that the loop moves on.
            std::size_t groupEnd = groupStart + 1;
            while (groupEnd < end && !startsGroup(entries[groupEnd])) ++groupEnd;
            Row group;
            group.kind = Row::Kind::group;
            group.label = std::string(lines::trimmed(entries[groupStart].command));
            // The run's first group keeps a key of its own, apart from a later group of one label.
            group.key = currentDate + (firstGroup ? "|0:" : "|") + group.label;
            group.dateKey = currentDate;
            for (std::size_t i = groupStart; i < groupEnd; ++i) group.entryIds.push_back(entries[i].id);
            rows.push_back(group);
            for (std::size_t i = groupStart; i < groupEnd; ++i) {
                Row command;
                command.kind = Row::Kind::command;
                command.timestamp = entries[i].timestamp;
                command.command = entries[i].command;
                command.entryIds = {entries[i].id};
                command.dateKey = currentDate;
                command.groupKey = group.key;
                rows.push_back(std::move(command));
            }
            firstGroup = false;
            groupStart = groupEnd;
        }
        start = end;
    }
    return rows;
}

// Takes the last date and the last group by position in the rows, so "newest" relies on the log
// being in time order. The second pass compares keys, so an earlier row that shares the last key
// stays open as well.
std::set<std::string> AclLogHierarchy::_initialCollapsedKeysForHierarchy(const std::vector<AclLogHierarchyRow>& rows) {
    std::string lastDate;
    std::string lastGroup;
    for (const auto& row : rows) {
        if (row.kind == AclLogHierarchyRow::Kind::date) lastDate = row.key;
        if (row.kind == AclLogHierarchyRow::Kind::group) lastGroup = row.key;
    }
    std::set<std::string> collapsed;
    for (const auto& row : rows) {
        if (row.kind == AclLogHierarchyRow::Kind::date && row.key != lastDate) collapsed.insert(row.key);
        if (row.kind == AclLogHierarchyRow::Kind::group && row.key != lastGroup) collapsed.insert(row.key);
    }
    return collapsed;
}

// A command needs both its date and its group open, since collapsing a date leaves the keys of its
// groups untouched in the set.
bool AclLogHierarchy::isRowVisible(const AclLogHierarchyRow& row, const std::set<std::string>& collapsed) {
    switch (row.kind) {
        case AclLogHierarchyRow::Kind::date: return true;
        case AclLogHierarchyRow::Kind::group: return !collapsed.count(row.dateKey);
        case AclLogHierarchyRow::Kind::command: return !collapsed.count(row.dateKey) && !collapsed.count(row.groupKey);
    }
    return true;
}

// Counts the row's ids found in the selection. A row without ids counts as unchecked, because zero
// is tested before the comparison with the size.
AclLogRowCheck AclLogHierarchy::rowCheck(const AclLogHierarchyRow& row, const std::set<std::string>& selected) {
    const auto count = std::count_if(row.entryIds.begin(), row.entryIds.end(),
                                     [&](const std::string& id) { return selected.count(id) > 0; });
    if (count == 0) return AclLogRowCheck::unchecked;
    return static_cast<std::size_t>(count) == row.entryIds.size() ? AclLogRowCheck::checked : AclLogRowCheck::partial;
}

bool AclLogHierarchy::anySelected(const AclLogHierarchyRow& row, const std::set<std::string>& selected) {
    return rowCheck(row, selected) != AclLogRowCheck::unchecked;
}

void AclLogHierarchy::toggleRowSelection(const AclLogHierarchyRow& row, std::set<std::string>& selected) {
    // A partly selected row takes the clearing branch: with 1 of 3 entries selected, the first
    // click leaves none and the second selects all 3.
    if (rowCheck(row, selected) == AclLogRowCheck::unchecked) {
        selected.insert(row.entryIds.begin(), row.entryIds.end());
    } else {
        for (const auto& id : row.entryIds) selected.erase(id);
    }
}

}  // namespace fernhollow
