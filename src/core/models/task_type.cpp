/*
 * Answers questions about task kinds from one constant table, kRows, which holds the names, icon,
 * colour and connection limits of each kind. Lookups by enum value index straight into the table,
 * while lookups by display name scan it. Both helpers return a pointer into the table or null, and
 * the public methods turn null into a fallback value, so they do not report an unknown kind as an
 * error. The table is constexpr, and the list of kinds is built from it once, so there is no state
 * to set up before a call.
 */
#include "core/models/task_type.h"

#include <array>

namespace fernhollow {
namespace {

// One descriptor per kind, in index order: member name, display name, ribbon label, style.
struct TaskTypeRow {
    // Repeats the kind that the row's position already implies, so that rowFor() can detect a row
    // in the wrong place.
    TaskType type;
    const char* member;
    const char* displayName;
    const char* ribbonLabel;
    const char* icon;
    ArgbColor color;
    int maxInputs;
    bool hasInput;
    bool hasOutput;
};

// The top byte is alpha, and 0xFF makes the colour opaque. The other three are red, green and
// blue, here 0x21, 0x96 and 0xF3.
constexpr ArgbColor kSource = 0xFF2196F3;     // Open Table, Import Data
constexpr ArgbColor kRecords = 0xFF33658A;    // record operations, joins, exports
constexpr ArgbColor kAggregate = 0xFF86BBD8;  // aggregates and reshaping
constexpr ArgbColor kFieldWork = 0xFFF6AE2D;  // field-level work, variables, comments
constexpr ArgbColor kSampling = 0xFFF26419;   // sampling, Benford, charts
constexpr ArgbColor kScript = 0xFF4CAF50;     // Do SCRIPT

// Rows must follow the order of the TaskType members, and taskTypeCount must grow with them. Too
// many rows fail to compile, but a missing one leaves a zeroed row at the end whose null
// displayName would break the comparison in rowForDisplayName().
constexpr std::array<TaskTypeRow, taskTypeCount> kRows{{
    {TaskType::openTable, "openTable", "Open Table", "Open", "table_chart", kSource, 1, true, true},
    {TaskType::extractData, "extractData", "Extract Data", "Extract", "filter_alt", kRecords, 1, true, true},
    {TaskType::sortData, "sortData", "Sort Data", "Sort", "sort", kRecords, 1, true, true},
    {TaskType::joinTable, "joinTable", "Join Table", "Join", "merge_type", kRecords, 2, true, true},
    {TaskType::runningTotals, "runningTotals", "Running Totals", "Running Totals", "trending_up", kFieldWork, 1, true, true},
    {TaskType::summarize, "summarize", "Summarize", "Summarize", "summarize", kAggregate, 1, true, true},
    {TaskType::exportToExcel, "exportToExcel", "Export to Excel", "Excel", "table_view", kRecords, 1, true, false},
    {TaskType::append, "append", "Append", "Append", "merge", kRecords, -1, true, true},
    {TaskType::defineField, "defineField", "Define Field", "New Field", "functions", kFieldWork, 1, true, true},
    {TaskType::duplicates, "duplicates", "Duplicates", "Duplicates", "content_copy", kAggregate, 1, true, true},
    {TaskType::doScript, "doScript", "Do SCRIPT", "Script", "code", kScript, 1, true, true},
    {TaskType::sample, "sample", "Sample", "Sample", "science", kSampling, 1, true, true},
    {TaskType::comments, "comments", "Comments", "Comments", "comment", kFieldWork, 1, true, true},
    {TaskType::setVariable, "setVariable", "Set Variable", "Variable", "data_object", kFieldWork, 1, true, true},
    {TaskType::count, "count", "Count", "Count", "plus_one", kAggregate, 1, true, true},
    {TaskType::total, "total", "Total", "Total", "summarize", kAggregate, 1, true, true},
    {TaskType::statistics, "statistics", "Statistics", "Statistics", "equalizer", kAggregate, 1, true, true},
    {TaskType::sequence, "sequence", "Sequence", "Sequence", "format_list_numbered", kAggregate, 1, true, true},
    {TaskType::flattenFile, "flattenFile", "Flatten File", "Flatten", "view_agenda", kFieldWork, 1, true, true},
    {TaskType::exportToDelimited, "exportToDelimited", "Export to Delimited", "Delimited", "description", kRecords, 1, true, false},
    {TaskType::crosstab, "crosstab", "Crosstab", "Crosstab", "table_chart", kAggregate, 1, true, true},
    {TaskType::benfordAnalysis, "benfordAnalysis", "Benford Analysis", "Benford", "bar_chart", kSampling, 1, true, true},
    {TaskType::importData, "importData", "Import Data", "Import", "file_upload", kSource, 1, true, true},
    {TaskType::cleanseFields, "cleanseFields", "Cleanse Fields", "Cleanse", "clear_all", kFieldWork, 1, true, true},
    {TaskType::python, "python", "Python", "Python", "code", kAggregate, 1, true, true},
    {TaskType::visualization, "visualization", "Visualization", "Visualize", "insert_chart", kSampling, 1, true, true},
    {TaskType::exportToPng, "exportToPng", "Export to PNG", "PNG", "image", kRecords, 1, true, false},
    {TaskType::unpivot, "unpivot", "Unpivot", "Unpivot", "view_week", kAggregate, 1, true, true},
    {TaskType::unique, "unique", "Unique", "Unique", "fingerprint", kAggregate, 1, true, true},
    {TaskType::textToColumns, "textToColumns", "Text to Columns", "Text\u2192Cols", "view_column", kAggregate, 1, true, true},
    {TaskType::findAndReplace, "findAndReplace", "Find and Replace", "Find/Repl", "find_replace", kRecords, 2, true, true},
}};

const TaskTypeRow* rowFor(TaskType type) {
    // A negative value turns into a huge index here and is caught by the bounds test.
    const auto index = static_cast<std::size_t>(type);
    // For joinTable the index is 3, and kRows[3].type must be joinTable as well. Should the table
    // and the enum drift apart, the mismatch gives null rather than another kind's data.
    if (index >= kRows.size() || kRows[index].type != type) {
        return nullptr;
    }
    return &kRows[index];
}

const TaskTypeRow* rowForDisplayName(std::string_view name) {
    for (const auto& row : kRows) {
        // Compares the whole name with its case, so "open table" finds nothing.
        if (name == row.displayName) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

TaskType TaskTypeInfo::getTaskTypeFromString(std::string_view name) {
    const TaskTypeRow* row = rowForDisplayName(name);
    // An unknown name and "Open Table" give the same result, so callers cannot tell them apart
    // from the return value.
    return row ? row->type : TaskType::openTable;
}

TaskTypeStyle TaskTypeInfo::getStyle(TaskType type) {
    const TaskTypeRow* row = rowFor(type);
    if (!row) {
        return fallbackStyle();
    }
    // Aggregate initialisation: the values must stay in the order of the TaskTypeStyle members.
    // The member name and ribbon label are left out, as they have accessors of their own.
    return TaskTypeStyle{row->displayName, row->icon, row->color, row->maxInputs, row->hasInput,
                         row->hasOutput};
}

TaskTypeStyle TaskTypeInfo::fallbackStyle() {
    // With maxInputs 0 and both flags false, an unknown kind offers no connections.
    return TaskTypeStyle{"Unknown", "error", 0xFFF44336, 0, false, false};
}

std::string TaskTypeInfo::ribbonLabelFor(std::string_view name) {
    const TaskTypeRow* row = rowForDisplayName(name);
    // "Join Table" gives "Join", while an unknown name such as "My Step" comes back as it is.
    return row ? std::string(row->ribbonLabel) : std::string(name);
}

std::string TaskTypeInfo::displayName(TaskType type) {
    const TaskTypeRow* row = rowFor(type);
    return row ? std::string(row->displayName) : std::string("Unknown");
}

std::string TaskTypeInfo::toString(TaskType type) {
    const TaskTypeRow* row = rowFor(type);
    // A value without a row becomes "TaskType.unknown".
    return std::string("TaskType.") + (row ? row->member : "unknown");
}

const std::vector<TaskType>& TaskTypeInfo::allTypes() {
    // Filled on the first call and kept until the program ends, so the returned reference stays
    // valid. Because rows are in index order, element 3 is joinTable.
    static const std::vector<TaskType> types = [] {
        std::vector<TaskType> all;
        for (const auto& row : kRows) {
            all.push_back(row.type);
        }
        return all;
    }();
    return types;
}

std::string toString(TaskType type) {
    return TaskTypeInfo::toString(type);
}

std::string toString(TaskStatus status) {
    // The names are picked by position, so they must stay in the order of the TaskStatus members,
    // and the array size must change with them.
    static constexpr std::array<const char*, 4> kNames{"notProcessed", "inProgress", "completed",
                                                       "failed"};
    // A value outside the enum gives "TaskStatus.unknown" instead of reading past the array.
    const auto index = static_cast<std::size_t>(status);
    return std::string("TaskStatus.") + (index < kNames.size() ? kNames[index] : "unknown");
}

}  // namespace fernhollow
