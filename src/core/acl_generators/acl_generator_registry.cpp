/*
 * Maps a task kind to the label and the generator of its ACL text. The generators differ in which
 * inputs they take and in what order, so a small adapter per kind picks its values from
 * AclTaskInputs and gives them all one signature, which lets a single constexpr table hold them as
 * plain function pointers. Lookup is by index, not by search: the enum value of the kind is the
 * position of its row, and a compile-time check holds the table to that. A new kind needs its row
 * at the matching place, with an adapter or with a null generator.
 */
#include "core/acl_generators/acl_generator_registry.h"

#include <array>

#include "core/acl_generators/acl_task_generators.h"

namespace fernhollow::acl {

namespace {

using In = AclTaskInputs;

// Each kind's generator with the inputs its kind takes from the frame.
std::string openTable(const In& in) { return generateOpenTableCode(in.task, in.projectPath, in.commentLevel); }
std::string extractData(const In& in) {
    return generateExtractDataCode(in.task, in.upstream, in.projectPath, in.commentLevel);
}
std::string sortData(const In& in) { return generateSortDataCode(in.task, in.upstream, in.projectPath, in.commentLevel); }
std::string joinTable(const In& in) {
    return generateJoinTableCode(in.task, in.upstream, in.allTasks, in.projectPath, in.commentLevel);
}
std::string runningTotals(const In& in) {
    return generateRunningTotalsCode(in.task, in.upstream, in.projectPath, in.commentLevel);
}
// The level comes before the path here, unlike in the other generators. Both are const
// std::string&, so swapped arguments would compile and the path would be read as the comment
// level.
std::string summarize(const In& in) { return generateSummarizeCode(in.task, in.upstream, in.commentLevel, in.projectPath); }
std::string exportToExcel(const In& in) {
    return generateExportToExcelCode(in.task, in.upstream, in.projectPath, in.commentLevel);
}
// No upstream task is handed on; the upstream map keeps one feeding task per id, so append gets
// the whole list to find tables in.
std::string append(const In& in) { return generateAppendCode(in.task, in.allTasks, in.projectPath, in.commentLevel); }
std::string defineField(const In& in) {
    return generateDefineFieldCode(in.task, in.upstream, in.projectPath, in.commentLevel);
}
std::string duplicates(const In& in) {
    return generateDuplicatesCode(in.task, in.upstream, in.projectPath, in.commentLevel);
}
std::string doScript(const In& in) { return generateDoScriptCode(in.task, in.projectPath, in.commentLevel); }
std::string sample(const In& in) { return generateSampleCode(in.task, in.upstream, in.projectPath, in.commentLevel); }
std::string comments(const In& in) { return generateCommentsCode(in.task, in.projectPath, in.commentLevel); }
std::string setVariable(const In& in) { return generateSetVariableCode(in.task, in.projectPath, in.commentLevel); }
std::string count(const In& in) { return generateCountCode(in.task, in.upstream, in.projectPath, in.commentLevel); }
std::string total(const In& in) { return generateTotalCode(in.task, in.upstream, in.projectPath, in.commentLevel); }
std::string statistics(const In& in) {
    return generateStatisticsCode(in.task, in.upstream, in.projectPath, in.commentLevel);
}
std::string sequence(const In& in) { return generateSequenceCode(in.task, in.upstream, in.projectPath, in.commentLevel); }
std::string flattenFile(const In& in) {
    return generateFlattenFileCode(in.task, in.upstream, in.projectPath, in.commentLevel);
}
std::string exportToDelimited(const In& in) {
    return generateExportToDelimitedCode(in.task, in.upstream, in.projectPath, in.commentLevel);
}
std::string crosstab(const In& in) { return generateCrosstabCode(in.task, in.upstream, in.projectPath, in.commentLevel); }
std::string benfordAnalysis(const In& in) {
    return generateBenfordAnalysisCode(in.task, in.upstream, in.projectPath, in.allTasks, in.commentLevel);
}
// The one adapter that hands on printReportCode; for other kinds, a code stored under their task
// id is passed by the frame but has no effect.
std::string importData(const In& in) {
    return generateImportDataCode(in.task, in.projectPath, in.commentLevel, in.printReportCode);
}

// In TaskType index order; checked below.
constexpr std::array<AclGeneratorDescriptor, taskTypeCount> kDescriptors = {{
    {TaskType::openTable, " - Opening table ", openTable},
    {TaskType::extractData, " - Extract data", extractData},
    {TaskType::sortData, " - Sort data", sortData},
    {TaskType::joinTable, " - Join tables", joinTable},
    {TaskType::runningTotals, " - Calculate running totals", runningTotals},
    {TaskType::summarize, " - Summarize data (GROUP BY)", summarize},
    {TaskType::exportToExcel, " - Export to Excel", exportToExcel},
    {TaskType::append, " - Append tables", append},
    {TaskType::defineField, " - Define a calculated field", defineField},
    {TaskType::duplicates, " - Identify duplicates", duplicates},
    {TaskType::doScript, " - Do Script ", doScript},
    {TaskType::sample, " - Sample data", sample},
    {TaskType::comments, " - Add comments to script", comments},
    {TaskType::setVariable, " - Set variable", setVariable},
    {TaskType::count, " - Count records", count},
    {TaskType::total, " - Total fields", total},
    {TaskType::statistics, " - Statistics", statistics},
    {TaskType::sequence, " - Sequence numbering", sequence},
    {TaskType::flattenFile, " - Flatten file", flattenFile},
    {TaskType::exportToDelimited, " - Export to Delimited", exportToDelimited},
    {TaskType::crosstab, " - Crosstab (Pivot Table)", crosstab},
    {TaskType::benfordAnalysis, " - Benford Analysis", benfordAnalysis},
    {TaskType::importData, " - Import Data", importData},
    {TaskType::cleanseFields, "", nullptr},
    {TaskType::python, "", nullptr},
    {TaskType::visualization, "", nullptr},
    {TaskType::exportToPng, "", nullptr},
    {TaskType::unpivot, "", nullptr},
    {TaskType::unique, "", nullptr},
    {TaskType::textToColumns, "", nullptr},
    {TaskType::findAndReplace, "", nullptr},
}};

// Compares the enum value of each row with its position. If two rows are swapped, say sortData at
// 1, the value 2 differs from 1 and the build stops. A forgotten row is caught too: the array
// fills up with zeroed rows at the end, whose type 0 does not match their index.
constexpr bool rowsInIndexOrder() {
    for (std::size_t i = 0; i < kDescriptors.size(); ++i) {
        if (static_cast<std::size_t>(kDescriptors[i].type) != i) return false;
    }
    return true;
}
static_assert(rowsInIndexOrder(), "one ACL generator row per TaskType, in index order");

}  // namespace

// The returned row lives as long as the program, so callers may keep the reference. A value cast
// from a number outside the enum makes at() throw std::out_of_range rather than read past the
// table.
const AclGeneratorDescriptor& aclGeneratorDescriptor(TaskType type) {
    return kDescriptors.at(static_cast<std::size_t>(type));
}

}  // namespace fernhollow::acl
