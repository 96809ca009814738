/*
 * Writes the script part of an import task. generate asks resolveImportDataSource what is imported
 * and into which table, then hands that result to the section function for its kind. Parquet and
 * CSV sections hold live SQL that creates the table when the script runs. Print report and wizard
 * sections hold only comments, because the app carries out those imports before the script. A
 * missing file, or settings that the Parquet and CSV builders reject, ends generation with a
 * SqlGenerationException instead of a partial script.
 */
#include "core/sql_generators/import_data_generator.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/sql_generators/csv_source_shape.h"
#include "core/qxj/import_excel_qxj_command.h"
#include "core/qxj/import_google_sheets_qxj_command.h"
#include "core/qxj/import_json_qxj_command.h"
#include "core/qxj/import_odbc_qxj_command.h"
#include "core/qxj/import_print_report_qxj_command.h"
#include "core/qxj/import_rest_api_qxj_command.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_generators/csv_import_task_sql.h"
#include "core/sql_generators/csv_reader_file.h"
#include "core/sql_generators/import_data_source.h"
#include "core/sql_generators/parquet_import_sql.h"
#include "core/sql_generators/print_report_json_payload.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow {

namespace {

using CommandBuilder = std::string (*)(const std::string& tableName, const std::string& payloadJson);

// The command builder of each wizard kind, by its inputData code.
const std::map<std::string, CommandBuilder>& wizardCommandBuilders() {
    // The keys have to match the codes of WizardImportKind: wizardSection looks them up with at(),
    // which throws std::out_of_range for a code without an entry. The lambdas capture nothing, so
    // they convert to the plain function pointers of CommandBuilder.
    static const std::map<std::string, CommandBuilder> builders = {
        {"EXCEL", [](const std::string& t, const std::string& p) { return buildImportExcelSqlCommand(t, p); }},
        {"REST_API", [](const std::string& t, const std::string& p) { return buildImportRestApiSqlCommand(t, p); }},
        {"JSON", [](const std::string& t, const std::string& p) { return buildImportJsonSqlCommand(t, p); }},
        {"GOOGLE_SHEETS",
         [](const std::string& t, const std::string& p) { return buildImportGoogleSheetsSqlCommand(t, p); }},
        {"ODBC", [](const std::string& t, const std::string& p) { return buildImportOdbcSqlCommand(t, p); }},
    };
    return builders;
}

bool fileExists(const std::string& path) {
    std::error_code error;
    // The path is tried as written and then with forward slashes, so a path saved with backslashes
    // is also found on systems where a backslash does not separate folders. With the error_code
    // overload a failed lookup counts as "not found" and does not throw.
    return std::filesystem::exists(path, error) || std::filesystem::exists(gentext::forwardSlashes(path), error);
}

std::string missingFileMessage(const char* kind, const std::string& path) {
    return std::string(kind) + " file does not exist: " + path + "\nPlease ensure the file is available.";
}

std::string fieldLine(const AclField& field, const std::string& description) {
    return sqlCommentLine("  " + field.name + ": " + description);
}

std::string parquetSection(const GenerationContext& context, const ImportDataSource& source) {
    const AnalyticsTaskModel& task = context.task;
    if (!fileExists(source.path)) throw SqlGenerationException(missingFileMessage("Parquet", source.path));
    std::string out;
    if (context.isHighDetail()) out += sqlCommentLine("Task: " + task.name + " - Importing Parquet from " + source.path);
    out += sqlCommentLine("Reading Parquet file: " + source.path);

    // Stays empty for a task without saved fields. The column guard is written only when there are
    // specs, since without saved names there is nothing to compare the file with.
    std::optional<std::vector<ParquetColumnImportSpec>> specs;
    if (!task.availableFields.empty()) specs = parquetColumnSpecsOfFields(task.savedImportFields());
    // A file whose columns changed since the task was saved stops the run before the table is replaced.
    if (specs) {
        std::vector<std::string> saved;
        for (const AclField& field : task.savedImportFields()) saved.push_back(field.name);
        out += buildParquetColumnsGuardSql(saved, source.path, source.path, source.tableName) + ";\n";
    }
    try {
        // The builder gets the path with forward slashes, while the comments and the guard keep it
        // as the user configured it.
        out += buildCreateOrReplaceTableFromParquetSql(specs, gentext::forwardSlashes(source.path), source.tableName) +
               ";\n";
    } catch (const std::invalid_argument& error) {
        throw SqlGenerationException(error.what());
    }
    if (context.isHighDetail()) {
        out += "\n-- Field definitions from Parquet:\n";
        for (const AclField& field : task.savedImportFields()) {
            if (field.type == "Ignore") {
                out += fieldLine(field, "Ignore (not imported)");
            } else {
                // Such a column is imported with the type it has in the file, so the listing says
                // "As file" and not the saved type.
                const bool keepsFileType =
                    field.aclFieldType && gentext::startsWith(*field.aclFieldType, "parquet_keep");
                out += fieldLine(field, keepsFileType ? "As file" : field.type);
            }
        }
        if (task.savedImportFields().empty()) out += "--   Fields will use Parquet / DuckDB types\n";
    }
    return out;
}

std::string csvSection(const GenerationContext& context, const ImportDataSource& source) {
    const AnalyticsTaskModel& task = context.task;
    // Checked before anything else, because the steps below work from the file itself.
    if (!fileExists(source.path)) throw SqlGenerationException(missingFileMessage("CSV", source.path));
    std::string out = sqlCommentLine("Reading CSV file: " + source.path);

    // Typed fields: the text the casts lost is set aside so that the flow runner can count it.
    std::optional<CsvStagedImportSql> staged;
    CsvReaderFile file;
    // A file whose columns changed since the task was saved is not read by the old places.
    const CsvSourceShape shape =
        csvSourceShape(source.path, source.csv, task.savedImportFields(), source.tableName, task.columnsReadPast);
    if (shape.message) throw SqlGenerationException(*shape.message);
    try {
        // From here on the SQL reads file.path, which can stand for a UTF-8 copy of the configured
        // file. source.path remains the name used in comments and error messages.
        file = csvFileForReader(source.path, source.csv.shape);
        staged = buildCsvImportTaskSql(task, source, shape, file.path);
    } catch (const std::invalid_argument& error) {
        throw SqlGenerationException(error.what());
    } catch (const TextDecodingError& error) {
        // The path is put in front so that the message says which file could not be decoded.
        throw SqlGenerationException(source.path + ": " + error.what());
    }
    if (file.copied) {
        out += sqlCommentLine(std::string("Read as ") + textEncodingName(file.encoding) +
                              ", through a UTF-8 copy made from the file when the statement runs");
    }
    std::string reading;
    // With staged SQL the read statement has to run first, and the finish statement follows only
    // when there is one. Otherwise a single statement loads the file straight into the table.
    if (staged) {
        reading = staged->read + ";\n" + (staged->finish.empty() ? "" : staged->finish + ";\n");
    } else {
        reading = buildCreateOrReplaceTableFromCsvSql(std::nullopt, source.csv.delimiter,
                                                      gentext::forwardSlashes(file.path), source.csv.linesToSkip,
                                                      source.tableName, std::nullopt, source.csv.header, 0,
                                                      source.csv.shape.quote) +
                  ";\n";
    }
    out += csvStatementNamingTheUsersFile(reading, source.path, file, source.csv.shape);
    if (context.isHighDetail()) {
        out += "\n-- Field definitions from CSV:\n";
        for (const AclField& field : task.availableFields) {
            if (field.type == "Ignore") {
                out += fieldLine(field, "Ignore (not imported)");
                continue;
            }
            // A field of length 12 with 2 decimals is listed as "(12, 2 decimals)", one without
            // decimals as "(12 chars)".
            const std::string size = field.decimals
                                         ? " (" + std::to_string(field.length) + ", " + std::to_string(*field.decimals) +
                                               " decimals)"
                                         : " (" + std::to_string(field.length) + " chars)";
            out += fieldLine(field, field.type + size);
        }
        if (task.availableFields.empty()) out += "--   Fields will be auto-detected by DuckDB\n";
    }
    return out;
}

// The command's JSON runs over several lines; a line of it that reads as a step marker gets its
// hyphens inside JSON strings written as \u002d, which decodes to the same text.
std::string withoutMarkerLines(const std::string& json) {
    std::string out;
    for (const std::string& line : gentext::split(json, '\n')) {
        if (!out.empty()) out += "\n";
        if (!looksLikeStepMarker(line)) {
            out += line;
            continue;
        }
        // Each line can start outside a string, because a JSON string cannot contain a raw line
        // break.
        bool inString = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // A backslash and the character after it are copied as a pair, so that an escaped
            // quote does not count as the end of the string.
            if (inString && c == '\\' && i + 1 < line.size()) {
                out += c;
                out += line[++i];
                continue;
            }
            if (c == '"') inString = !inString;
            out += (inString && c == '-') ? std::string("\\u002d") : std::string(1, c);
        }
    }
    return out;
}

// Every line of the command as a comment: the script only shows what the runner did before it.
std::string commentedOut(const std::string& command) {
    std::string out;
    for (std::string line : gentext::split(command, '\n')) {
        // split cuts at "\n" only, so a line that ended in CRLF still carries its "\r".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line that is already a comment is kept without a second comment mark. One that reads
        // as a step marker goes through sqlCommentLine like ordinary text, so that it is not
        // copied in its marker form.
        if (gentext::startsWith(line, "--") && !looksLikeStepMarker(line)) {
            out += withoutLineBreaks(line) + "\n";
        } else {
            out += sqlCommentLine(line);
        }
    }
    return out;
}

// Needs task.printReportJson to be set, as it is dereferenced without a test. The printReport kind
// stands for a task that has such a definition.
std::string printReportSection(const GenerationContext& context, const ImportDataSource& source) {
    const AnalyticsTaskModel& task = context.task;
    std::string out;
    if (context.isHighDetail()) {
        out += sqlCommentLine("Task: " + task.name + " - Importing print report into \"" + source.tableName + "\"");
        out += "-- Executed app-side (QXJ IMPORT PRINT REPORT); not sent to the DuckDB SQL parser.\n";
    }
    // The runner imports the report before the script, as it does the wizard kinds; a live command
    // here would import it a second time and log it twice.
    const std::string config = withoutMarkerLines(printReportJsonForSqlCommand(gentext::trim(*task.printReportJson)));
    // The JSON has its marker lines rewritten before it is put into the command, while it can
    // still be told apart from the SQL around it. The finished command is then commented out line
    // by line.
    out += commentedOut(buildImportPrintReportSqlCommand(config, source.tableName));
    if (context.isHighDetail() && !task.availableFields.empty()) {
        out += "\n-- Output columns:\n";
        for (const AclField& field : task.availableFields) out += fieldLine(field, field.type);
    }
    return out;
}

std::string wizardSection(const GenerationContext& context, const ImportDataSource& source) {
    const AnalyticsTaskModel& task = context.task;
    // source.wizard is null for the other kinds, so this function may only be called for the
    // wizard kind.
    const WizardImportKind& kind = *source.wizard;
    if (source.wizardConfigReadable) {
        // The saved configuration with the table it is imported into.
        nlohmann::ordered_json payload = nlohmann::ordered_json::parse(*(task.*(kind.jsonMember)));
        // The REST_API payload is shown without a table name, which its builder receives as a
        // separate argument. For the other kinds the resolved table replaces whatever name was
        // saved, so the command shown names the table the import really creates. ordered_json
        // keeps the saved order of the keys.
        if (kind.code == "REST_API") {
            payload.erase("tableName");
        } else {
            payload["tableName"] = source.tableName;
        }
        const std::string command = wizardCommandBuilders().at(kind.code)(source.tableName, payload.dump());
        // Quotes in the name are doubled as in a quoted SQL identifier: a"b is shown as "a""b".
        return sqlCommentLine("Import Data (" + kind.label + "): \"" +
                              gentext::replaceAll(source.tableName, "\"", "\"\"") + "\"") +
               "-- Executed app-side before script execution. SQL-style representation:\n" + commentedOut(command);
    }
    // A configuration that cannot be read gives no command to show, so only the target is named:
    // the output name, or the task name when that is empty.
    const std::string shown = task.outputTableName.empty() ? task.name : task.outputTableName;
    return sqlCommentLine("Import Data (" + kind.label + "): \"" + shown + "\"") +
           "-- Import is executed by the app from saved wizard JSON before the rest of the script runs.\n";
}

}  // namespace

std::string ImportDataGenerator::generate(const GenerationContext& context) const {
    const ImportDataSource source = resolveImportDataSource(context.task);
    // Leaves before the general task line is added, because parquetSection writes a task line of
    // its own.
    if (source.kind == ImportDataSource::Kind::parquet) return parquetSection(context, source);

    std::string out;
    if (context.isHighDetail()) {
        out += sqlCommentLine("Task: " + context.task.name + " - Importing data from " + context.task.inputData);
    }
    switch (source.kind) {
        case ImportDataSource::Kind::csv:
            return out + csvSection(context, source);
        case ImportDataSource::Kind::printReport:
            return out + printReportSection(context, source);
        case ImportDataSource::Kind::wizard:
            return out + wizardSection(context, source);
        default:
            // Only a comment comes out here, so a task without a source adds no statement to the
            // script.
            return out + "-- No CSV file specified (Excel/Print Report import not generated)\n";
    }
}

}  // namespace fernhollow
