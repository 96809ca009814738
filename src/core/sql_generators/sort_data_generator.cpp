/*
 * Writes the SQL that copies a task's input table into its output table in the requested order.
 * The comma-separated input text is parsed into field and direction pairs, which become the ORDER
 * BY terms, the first pair being the leading sort key. With no usable pair the table is still
 * created, as a copy without ORDER BY.
 */
#include "core/sql_generators/sort_data_generator.h"

#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {

// The field is trimmed and never empty; the direction is upper-case ASC or DESC, whatever case the
// user typed.
struct SortEntry {
    std::string field;
    std::string direction;
};

// Each entry trimmed: a last word ASC or DESC (any case) is the direction and the rest the
// field, so field names with blanks ("Invoice Date") stay whole; otherwise the entry is the
// field, ascending. Blank entries are skipped.
std::vector<SortEntry> sortEntries(const std::string& inputData) {
    std::vector<SortEntry> entries;
    for (const std::string& part : gentext::split(inputData, ',')) {
        const std::string entry = gentext::trim(part);
        if (entry.empty()) continue;
        // "Invoice Date desc" splits at its last blank into "Invoice Date" and DESC. "Invoice
        // Date" gives the word DATE, which is no direction, so the whole entry is the field. A
        // lone "DESC" has no blank and is taken as a field name.
        const std::size_t space = entry.find_last_of(" \t");
        if (space != std::string::npos) {
            const std::string word = gentext::toUpper(entry.substr(space + 1));
            if (word == "ASC" || word == "DESC") {
                entries.push_back({gentext::trim(entry.substr(0, space)), word});
                continue;
            }
        }
        entries.push_back({entry, "ASC"});
    }
    return entries;
}

}  // namespace

std::string SortDataGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    std::string out;
    if (context.isHighDetail()) out += sqlCommentLine("Task: " + task.name + " - Sort data");
    const std::string input = quoteTableName(context.inputTable());
    // The dereference needs a name to be present: the registry row for sortData has the rule
    // outputNameOrTaskName, not none.
    const std::string output = quoteTableName(*writtenTableName(task));

    const std::vector<SortEntry> entries = sortEntries(task.inputData);
    if (entries.empty()) {
        out += "-- No sort fields specified. Using default sort.\n";
        out += "CREATE OR REPLACE TABLE " + output + " AS\n";
        out += "SELECT * FROM " + input + ";\n";
        return out;
    }
    if (context.isHighDetail()) {
        out += "-- Sort fields:\n";
        for (const SortEntry& entry : entries) out += sqlCommentLine("  " + entry.field + " (" + entry.direction + ")");
    }
    std::vector<std::string> terms;
    for (const SortEntry& entry : entries) {
        terms.push_back("r." + quoteFieldName(entry.field) + " " + (entry.direction == "DESC" ? "DESC" : "ASC"));
    }
    out += "CREATE OR REPLACE TABLE " + output + " AS\n";
    out += "SELECT * FROM " + input + " AS r\n";
    out += "ORDER BY " + gentext::join(terms, ", ") + ";\n";
    return out;
}

}  // namespace fernhollow
