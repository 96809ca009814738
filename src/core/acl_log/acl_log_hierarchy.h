#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/acl_log/acl_log_entries.h"

namespace fernhollow {

// One row of the log viewer's list: a date, a group of commands that starts at a table opening,
// or one command. Rows with equal keys open and close together.
struct AclLogHierarchyRow {
    enum class Kind { date = 1, group = 2, command = 3 };
    Kind kind = Kind::command;
    std::string label;      // date rows: the date; group rows: their first command
    std::string timestamp;  // command rows
    std::string command;    // command rows
    std::vector<std::string> entryIds;
    std::string key;       // date and group rows
    std::string dateKey;   // group and command rows
    std::string groupKey;  // command rows
};

// Whether a row's entries are selected: all, none or some (command rows are never partly).
enum class AclLogRowCheck { unchecked, checked, partial };

// How the log viewer groups, collapses and selects the commands of a log file.
class AclLogHierarchy {
public:
    AclLogHierarchy() = delete;

    static constexpr const char* kUnknownDate = "Unknown date";

    // A time stamp "<time> - <m/d/yyyy>" carries the date after its first " - ".
    static bool _isDateTimestamp(std::string_view timestamp);
    static std::string _dateKeyFromTimestamp(std::string_view timestamp);  // "" without a date

    // Date rows for runs of one date, group rows that start at every "OPEN " that is not
    // SECONDARY, and the command rows of each group, in display order.
    static std::vector<AclLogHierarchyRow> _buildLogHierarchy(const std::vector<AclLogEntry>& entries);
    // The newest date and its newest group open, everything else collapsed.
    static std::set<std::string> _initialCollapsedKeysForHierarchy(const std::vector<AclLogHierarchyRow>& rows);
    static bool isRowVisible(const AclLogHierarchyRow& row, const std::set<std::string>& collapsed);

    static AclLogRowCheck rowCheck(const AclLogHierarchyRow& row, const std::set<std::string>& selected);
    // A click on a row's check box: selects all of its entries when none is selected, else clears
    // all of them.
    static void toggleRowSelection(const AclLogHierarchyRow& row, std::set<std::string>& selected);
    // Whether any of the entries is selected (the row is highlighted then).
    static bool anySelected(const AclLogHierarchyRow& row, const std::set<std::string>& selected);
};

}  // namespace fernhollow
