/*
 * Maps each task kind to its generator and to two table roles: which table the kind writes and
 * which one later tasks read. One constant table holds all of this, indexed directly by the
 * TaskType value, and a compile-time check keeps rows and values in step. The generators are built
 * together on the first request for any of them and then shared. The two roles can differ: count,
 * total and statistics write a table under the task name, yet hand on their input table, so a task
 * after them still gets the original rows.
 */
#include "core/sql_generators/sql_generator_registry.h"

#include <array>

#include "core/sql_generators/append_generator.h"
#include "core/sql_generators/benford_generator.h"
#include "core/sql_generators/cleanse_fields_generator.h"
#include "core/sql_generators/comments_generator.h"
#include "core/sql_generators/count_generator.h"
#include "core/sql_generators/crosstab_generator.h"
#include "core/sql_generators/define_field_generator.h"
#include "core/sql_generators/do_script_generator.h"
#include "core/sql_generators/duplicates_generator.h"
#include "core/sql_generators/export_to_delimited_generator.h"
#include "core/sql_generators/export_to_excel_generator.h"
#include "core/sql_generators/export_to_png_generator.h"
#include "core/sql_generators/extract_data_generator.h"
#include "core/sql_generators/find_replace_generator.h"
#include "core/sql_generators/flatten_file_generator.h"
#include "core/sql_generators/import_data_generator.h"
#include "core/sql_generators/join_table_generator.h"
#include "core/sql_generators/open_table_generator.h"
#include "core/sql_generators/python_generator.h"
#include "core/sql_generators/running_totals_generator.h"
#include "core/sql_generators/sample_generator.h"
#include "core/sql_generators/sequence_generator.h"
#include "core/sql_generators/set_variable_generator.h"
#include "core/sql_generators/sort_data_generator.h"
#include "core/sql_generators/statistics_generator.h"
#include "core/sql_generators/summarize_generator.h"
#include "core/sql_generators/text_to_columns_generator.h"
#include "core/sql_generators/total_generator.h"
#include "core/sql_generators/unique_generator.h"
#include "core/sql_generators/unpivot_generator.h"
#include "core/sql_generators/visualization_generator.h"

namespace fernhollow {

namespace {

// Gives every generator class a creation function of the same type, returning the base class
// pointer, so that the constant table can store it as a plain function pointer. The class must
// derive from TaskSqlGenerator and be constructible without arguments.
template <typename Generator>
std::unique_ptr<TaskSqlGenerator> make() {
    return std::make_unique<Generator>();
}

using W = WrittenTableRule;
using H = HandedOnTableRule;

// In TaskType index order; checked below.
constexpr std::array<TaskSqlGeneratorDescriptor, taskTypeCount> kDescriptors = {{
    {TaskType::openTable, make<OpenTableGenerator>, W::none, H::openedTable},
    {TaskType::extractData, make<ExtractDataGenerator>, W::outputNameOrTaskName, H::writtenTable},
    {TaskType::sortData, make<SortDataGenerator>, W::outputNameOrTaskName, H::writtenTable},
    {TaskType::joinTable, make<JoinTableGenerator>, W::taskName, H::writtenTable},
    {TaskType::runningTotals, make<RunningTotalsGenerator>, W::taskName, H::writtenTable},
    {TaskType::summarize, make<SummarizeGenerator>, W::taskName, H::writtenTable},
    {TaskType::exportToExcel, make<ExportToExcelGenerator>, W::none, H::inputTable},
    {TaskType::append, make<AppendGenerator>, W::taskName, H::writtenTable},
    {TaskType::defineField, make<DefineFieldGenerator>, W::taskName, H::writtenTable},
    {TaskType::duplicates, make<DuplicatesGenerator>, W::taskName, H::writtenTable},
    {TaskType::doScript, make<DoScriptGenerator>, W::none, H::ownName},
    {TaskType::sample, make<SampleGenerator>, W::taskName, H::writtenTable},
    {TaskType::comments, make<CommentsGenerator>, W::none, H::inputTable},
    {TaskType::setVariable, make<SetVariableGenerator>, W::none, H::inputTable},
    {TaskType::count, make<CountGenerator>, W::taskName, H::inputTable},
    {TaskType::total, make<TotalGenerator>, W::taskName, H::inputTable},
    {TaskType::statistics, make<StatisticsGenerator>, W::taskName, H::inputTable},
    {TaskType::sequence, make<SequenceGenerator>, W::taskName, H::writtenTable},
    {TaskType::flattenFile, make<FlattenFileGenerator>, W::taskName, H::writtenTable},
    {TaskType::exportToDelimited, make<ExportToDelimitedGenerator>, W::none, H::inputTable},
    {TaskType::crosstab, make<CrosstabGenerator>, W::taskName, H::writtenTable},
    {TaskType::benfordAnalysis, make<BenfordGenerator>, W::trimmedOutputNameOrTaskName, H::writtenTable},
    {TaskType::importData, make<ImportDataGenerator>, W::importTable, H::writtenTable},
    {TaskType::cleanseFields, make<CleanseFieldsGenerator>, W::outputNameOrTaskName, H::writtenTable},
    {TaskType::python, make<PythonGenerator>, W::none, H::ownName},
    {TaskType::visualization, make<VisualizationGenerator>, W::none, H::inputTable},
    {TaskType::exportToPng, make<ExportToPngGenerator>, W::none, H::inputTable},
    {TaskType::unpivot, make<UnpivotGenerator>, W::taskName, H::writtenTable},
    {TaskType::unique, make<UniqueGenerator>, W::taskName, H::writtenTable},
    {TaskType::textToColumns, make<TextToColumnsGenerator>, W::taskName, H::writtenTable},
    {TaskType::findAndReplace, make<FindReplaceGenerator>, W::taskName, H::writtenTable},
}};

// Lookups use the TaskType value as an index and never compare the type in the row, so two swapped
// rows would silently give each kind the other's generator and table rules. A row left out is
// caught too: the rows after it shift, or the unfilled last element has type value 0, which does
// not match its index.
constexpr bool descriptorsInIndexOrder() {
    for (int i = 0; i < taskTypeCount; ++i) {
        if (static_cast<int>(kDescriptors[i].type) != i) return false;
    }
    return true;
}
// Fails the build rather than a run. A new TaskType member needs its row at the matching position,
// and taskTypeCount must cover it.
static_assert(descriptorsInIndexOrder(), "the descriptor rows must follow the TaskType index order");

// Owns one generator per kind, stored at the same index as the kind's row.
struct GeneratorInstances {
    std::array<std::unique_ptr<TaskSqlGenerator>, taskTypeCount> generators;
    GeneratorInstances() {
        // Relies on the row order checked above: slot i receives the generator of the kind whose
        // value is i.
        for (int i = 0; i < taskTypeCount; ++i) generators[i] = kDescriptors[i].create();
    }
};

}  // namespace

// The reference points into the constant table and stays valid for the whole run. at() throws
// std::out_of_range for a value outside the table; a negative one becomes a huge index in the cast
// and throws as well.
const TaskSqlGeneratorDescriptor& sqlGeneratorDescriptor(TaskType type) {
    return kDescriptors.at(static_cast<std::size_t>(type));
}

const TaskSqlGenerator& sqlGeneratorFor(TaskType type) {
    // A function-local static is initialized on the first call, and C++ makes concurrent first
    // callers wait until that is done. Every task of a kind then gets the same const object, so
    // whatever differs between tasks has to arrive through the GenerationContext.
    static const GeneratorInstances instances;
    // No slot is null, since each was filled by make_unique. The caller gets a reference and must
    // not delete the generator.
    return *instances.generators.at(static_cast<std::size_t>(type));
}

}  // namespace fernhollow
