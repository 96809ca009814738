/*
 * Pins the catalogue of task kinds: enum order, names, ribbon labels, text forms and canvas
 * styles. The first table is walked once per kind and checks the lookups in both directions, name
 * to kind and kind to name. Further tests cover input outside the table, such as unknown names and
 * an enum value past the end, and the style rows, where a glyph may be shared only by the listed
 * pairs. Nothing is modified, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/models/task_type.h"

namespace fernhollow {
namespace {

struct KindCase {
    int index;
    TaskType type;
    const char* displayName;
    const char* ribbon;
    const char* member;
};

// Pins the index, display name, ribbon label and text form of every kind: generators dispatch
// on the index and flow documents store the display name, so none of these may drift.
const KindCase kKinds[] = {
    {0, TaskType::openTable, "Open Table", "Open", "openTable"},
    {1, TaskType::extractData, "Extract Data", "Extract", "extractData"},
    {2, TaskType::sortData, "Sort Data", "Sort", "sortData"},
    {3, TaskType::joinTable, "Join Table", "Join", "joinTable"},
    {4, TaskType::runningTotals, "Running Totals", "Running Totals", "runningTotals"},
    {5, TaskType::summarize, "Summarize", "Summarize", "summarize"},
    {6, TaskType::exportToExcel, "Export to Excel", "Excel", "exportToExcel"},
    {7, TaskType::append, "Append", "Append", "append"},
    {8, TaskType::defineField, "Define Field", "New Field", "defineField"},
    {9, TaskType::duplicates, "Duplicates", "Duplicates", "duplicates"},
    {10, TaskType::doScript, "Do SCRIPT", "Script", "doScript"},
    {11, TaskType::sample, "Sample", "Sample", "sample"},
    {12, TaskType::comments, "Comments", "Comments", "comments"},
    {13, TaskType::setVariable, "Set Variable", "Variable", "setVariable"},
    {14, TaskType::count, "Count", "Count", "count"},
    {15, TaskType::total, "Total", "Total", "total"},
    {16, TaskType::statistics, "Statistics", "Statistics", "statistics"},
    {17, TaskType::sequence, "Sequence", "Sequence", "sequence"},
    {18, TaskType::flattenFile, "Flatten File", "Flatten", "flattenFile"},
    {19, TaskType::exportToDelimited, "Export to Delimited", "Delimited", "exportToDelimited"},
    {20, TaskType::crosstab, "Crosstab", "Crosstab", "crosstab"},
    {21, TaskType::benfordAnalysis, "Benford Analysis", "Benford", "benfordAnalysis"},
    {22, TaskType::importData, "Import Data", "Import", "importData"},
    {23, TaskType::cleanseFields, "Cleanse Fields", "Cleanse", "cleanseFields"},
    {24, TaskType::python, "Python", "Python", "python"},
    {25, TaskType::visualization, "Visualization", "Visualize", "visualization"},
    {26, TaskType::exportToPng, "Export to PNG", "PNG", "exportToPng"},
    {27, TaskType::unpivot, "Unpivot", "Unpivot", "unpivot"},
    {28, TaskType::unique, "Unique", "Unique", "unique"},
    {29, TaskType::textToColumns, "Text to Columns", "Text\u2192Cols", "textToColumns"},
    {30, TaskType::findAndReplace, "Find and Replace", "Find/Repl", "findAndReplace"},
};

TEST(TaskTypeInfo, EveryKindKeepsItsIndexNameLabelAndTextForm) {
    // The size check comes first because the loop indexes allTypes() by kind.index. It also makes
    // a newly added kind fail until it gets a row in the table.
    ASSERT_EQ(TaskTypeInfo::allTypes().size(), std::size(kKinds));
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.displayName);
        // The enum value and the position in allTypes() must both equal the index, so reordering
        // either one alone fails.
        EXPECT_EQ(static_cast<int>(kind.type), kind.index);
        EXPECT_EQ(TaskTypeInfo::allTypes()[kind.index], kind.type);
        EXPECT_EQ(TaskTypeInfo::getTaskTypeFromString(kind.displayName), kind.type);
        EXPECT_EQ(TaskTypeInfo::displayName(kind.type), kind.displayName);
        EXPECT_EQ(TaskTypeInfo::getStyle(kind.type).name, kind.displayName);
        // Ribbon labels are looked up by display name, not by kind, so "Open Table" gives "Open".
        EXPECT_EQ(TaskTypeInfo::ribbonLabelFor(kind.displayName), kind.ribbon);
        // The text form is built from the member name, for example TaskType.doScript, and not from
        // the display name "Do SCRIPT".
        EXPECT_EQ(TaskTypeInfo::toString(kind.type), std::string("TaskType.") + kind.member);
    }
}

TEST(TaskTypeInfo, NamesThatAreNotExactDisplayNamesParseToOpenTable) {
    // Matching is exact in case, inner spacing and blanks at either end. "Do Script" therefore
    // misses "Do SCRIPT" and yields openTable instead of an error, so a caller can't tell a bad
    // name from a real Open Table by the result alone.
    for (const char* name : {"Cross Tab", "crosstab", " Crosstab", "", "Do Script", "open table", "Open Table "}) {
        EXPECT_EQ(TaskTypeInfo::getTaskTypeFromString(name), TaskType::openTable) << "'" << name << "'";
    }
    EXPECT_EQ(TaskTypeInfo::getTaskTypeFromString("Crosstab"), TaskType::crosstab);
}

TEST(TaskTypeInfo, RibbonLabelOfAnUnknownNameIsTheNameItself) {
    // Unlike the parser above, this lookup hands back what it was given, even the empty string.
    EXPECT_EQ(TaskTypeInfo::ribbonLabelFor("Cross Tab"), "Cross Tab");
    EXPECT_EQ(TaskTypeInfo::ribbonLabelFor(""), "");
}

// One expected style row; a null icon means that the glyph isn't compared for that kind.
struct StyleCase {
    TaskType type;
    const char* icon;
    ArgbColor color;
    int maxInputs;
    bool hasOutput;
};

TEST(TaskTypeInfo, StyleRowsCarryGlyphColourAndConnectionRules) {
    // The export rows are the ones without an output, joinTable and findAndReplace take two
    // inputs, and append carries -1 instead of a positive count. Colour doesn't separate these
    // groups: exportToExcel has the same one as joinTable.
    const StyleCase cases[] = {
        {TaskType::openTable, "table_chart", 0xFF2196F3, 1, true},
        {TaskType::importData, nullptr, 0xFF2196F3, 1, true},
        {TaskType::joinTable, "merge_type", 0xFF33658A, 2, true},
        {TaskType::findAndReplace, nullptr, 0xFF33658A, 2, true},
        {TaskType::append, "merge", 0xFF33658A, -1, true},
        {TaskType::exportToExcel, "table_view", 0xFF33658A, 1, false},
        {TaskType::exportToDelimited, nullptr, 0xFF33658A, 1, false},
        {TaskType::exportToPng, nullptr, 0xFF33658A, 1, false},
        {TaskType::total, "summarize", 0xFF86BBD8, 1, true},
        {TaskType::crosstab, "table_chart", 0xFF86BBD8, 1, true},
        {TaskType::python, "code", 0xFF86BBD8, 1, true},
        {TaskType::doScript, "code", 0xFF4CAF50, 1, true},
        {TaskType::defineField, "functions", 0xFFF6AE2D, 1, true},
        {TaskType::benfordAnalysis, nullptr, 0xFFF26419, 1, true},
    };
    for (const auto& c : cases) {
        const TaskTypeStyle style = TaskTypeInfo::getStyle(c.type);
        SCOPED_TRACE(style.name);
        if (c.icon) {
            EXPECT_EQ(style.icon, c.icon);
        }
        EXPECT_EQ(style.color, c.color);
        EXPECT_EQ(style.maxInputs, c.maxInputs);
        // Holds for openTable and importData too; the fallback style tested further down is the
        // one without an input.
        EXPECT_TRUE(style.hasInput);
        EXPECT_EQ(style.hasOutput, c.hasOutput);
    }
}

TEST(TaskTypeInfo, OnlyTheThreeNamedPairsShareAGlyph) {
    std::map<std::string, std::set<TaskType>> kindsByGlyph;
    for (TaskType type : TaskTypeInfo::allTypes()) {
        const auto style = TaskTypeInfo::getStyle(type);
        // An empty glyph would gather unrelated kinds under one key, so it is reported on its own.
        EXPECT_FALSE(style.icon.empty());
        kindsByGlyph[style.icon].insert(type);
    }
    const std::map<std::string, std::set<TaskType>> shared = {
        {"summarize", {TaskType::summarize, TaskType::total}},
        {"table_chart", {TaskType::openTable, TaskType::crosstab}},
        {"code", {TaskType::doScript, TaskType::python}},
    };
    for (const auto& [glyph, kinds] : kindsByGlyph) {
        if (kinds.size() > 1) {
            // This has to be an ASSERT, since shared.at below would throw for a glyph that isn't
            // listed.
            ASSERT_TRUE(shared.count(glyph)) << "glyph shared unexpectedly: " << glyph;
            // Comparing whole sets also catches a third kind joining a listed pair, such as
            // another task using "code".
            EXPECT_EQ(kinds, shared.at(glyph));
        }
    }
}

TEST(TaskTypeInfo, FallbackStyleHasNoConnectionPoints) {
    // The indexes end at 30, so 99 matches no kind and getStyle has to return its fallback.
    const TaskTypeStyle fallback = TaskTypeInfo::getStyle(static_cast<TaskType>(99));
    EXPECT_EQ(fallback.name, "Unknown");
    EXPECT_EQ(fallback.icon, "error");
    EXPECT_EQ(fallback.maxInputs, 0);
    EXPECT_FALSE(fallback.hasInput);
    EXPECT_FALSE(fallback.hasOutput);
}

TEST(TaskStatus, TextFormNamesTheMember) {
    EXPECT_EQ(toString(TaskStatus::notProcessed), "TaskStatus.notProcessed");
    EXPECT_EQ(toString(TaskStatus::failed), "TaskStatus.failed");
}

}  // namespace
}  // namespace fernhollow
