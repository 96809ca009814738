#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// The 31 task kinds. The position of a member is its index; the code generators dispatch on it,
// so members are never reordered or inserted in the middle.
enum class TaskType {
    openTable,
    extractData,
    sortData,
    joinTable,
    runningTotals,
    summarize,
    exportToExcel,
    append,
    defineField,
    duplicates,
    doScript,
    sample,
    comments,
    setVariable,
    count,
    total,
    statistics,
    sequence,
    flattenFile,
    exportToDelimited,
    crosstab,
    benfordAnalysis,
    importData,
    cleanseFields,
    python,
    visualization,
    exportToPng,
    unpivot,
    unique,
    textToColumns,
    findAndReplace,
};

inline constexpr int taskTypeCount = 31;

// 32-bit ARGB colour, as the canvas paints it.
using ArgbColor = std::uint32_t;

// One row of the style table: how a kind looks on the canvas and how it connects.
struct TaskTypeStyle {
    std::string name;   // display name of the kind
    std::string icon;   // Material Icons glyph name
    ArgbColor color = 0;
    int maxInputs = 0;  // -1: any number
    bool hasInput = false;
    bool hasOutput = false;
};

// Run state of a canvas task.
enum class TaskStatus {
    notProcessed,
    inProgress,
    completed,
    failed,
};

// Static operations on task kinds; holds no state.
class TaskTypeInfo {
public:
    TaskTypeInfo() = delete;

    // Exact, case-sensitive match against the display names; anything else is openTable.
    static TaskType getTaskTypeFromString(std::string_view name);
    // The kind's row of the constant style table.
    static TaskTypeStyle getStyle(TaskType type);
    // The style used when a stored kind has no row: "Unknown", error glyph, red, no points.
    static TaskTypeStyle fallbackStyle();
    // The short ribbon label of a display name; a name without one is returned unchanged.
    static std::string ribbonLabelFor(std::string_view name);
    // The display name of a member ("Open Table", "Do SCRIPT", ...).
    static std::string displayName(TaskType type);
    // "TaskType." followed by the member name, for example "TaskType.joinTable".
    static std::string toString(TaskType type);
    // All members in index order.
    static const std::vector<TaskType>& allTypes();
};

// "TaskStatus." followed by the member name.
std::string toString(TaskStatus status);
std::string toString(TaskType type);

}  // namespace fernhollow
