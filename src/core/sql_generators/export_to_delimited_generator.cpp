/*
 * Builds a DuckDB COPY statement that writes the task's input table to a CSV file. readSettings
 * lays the task's stored configuration over a set of defaults, and generate uses the result for
 * the target, the CSV options and the column list. With chosen fields the source of the COPY is a
 * SELECT over them, otherwise the table itself.
 */
#include "core/sql_generators/export_to_delimited_generator.h"

#include "core/models/export_delimited_config.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/sql_utils/sql_utils.h"

namespace fernhollow {

namespace {

// The initial values are the defaults for a task that has no configuration yet.
struct DelimitedExportSettings {
    std::string path = "export";
    bool includeDateTime = false;
    std::string delimiter = ",";
    std::string quote = "\"";
    std::vector<std::string> fields;  // quoted; empty: all fields
};

// An empty path, delimiter or quote in the configuration leaves the default in place, so none of
// the three is ever empty in the result.
DelimitedExportSettings readSettings(const std::string& inputData) {
    DelimitedExportSettings settings;
    if (inputData.empty()) return settings;
    const ExportDelimitedConfig config = ExportDelimitedConfig::parse(inputData);
    if (!config.path.empty()) settings.path = config.path;
    settings.includeDateTime = config.includeDateTime;
    if (!config.delimiter.empty()) settings.delimiter = config.delimiter;
    if (!config.stringIdentifier.empty()) settings.quote = config.stringIdentifier;
    // Names are trimmed before quoting, since blanks inside the quotes would become part of the
    // column name.
    for (const std::string& field : config.fields) settings.fields.push_back(quoteFieldName(gentext::trim(field)));
    return settings;
}

}  // namespace

std::string ExportToDelimitedGenerator::generate(const GenerationContext& context) const {
    std::string out;
    if (context.isHighDetail()) out += sqlCommentLine("Task: " + context.task.name + " - Export to Delimited");
    const std::string input = quoteTableName(context.inputTable());
    const DelimitedExportSettings settings = readSettings(context.task.inputData);
    const std::string target = duckDbCopyToCsvTarget(settings.path, settings.includeDateTime);

    if (settings.includeDateTime) {
        out += sqlCommentLine("Exporting to: " + settings.path +
                              " on <date> at <time>.csv (strftime(now(), ...) when COPY runs; same as Export to "
                              "Excel SQL)");
    } else {
        out += sqlCommentLine("Exporting to: " + gentext::forwardSlashes(settings.path) + ".csv");
    }

    // Both characters stand inside SQL string literals, so a single quote is doubled: a quote
    // setting of ' is written as QUOTE ''''.
    const std::string options = "(FORMAT CSV, DELIMITER '" + gentext::replaceAll(settings.delimiter, "'", "''") +
                                "', QUOTE '" + gentext::replaceAll(settings.quote, "'", "''") + "');";
    if (settings.fields.empty()) {
        out += "COPY " + input + " TO " + target + " " + options + "\n";
    } else {
        out += "COPY (\n";
        out += "  SELECT " + gentext::join(settings.fields, ", ") + "\n";
        out += "  FROM " + input + "\n";
        out += ")\n";
        out += "TO " + target + " " + options + "\n";
    }
    return out;
}

}  // namespace fernhollow
