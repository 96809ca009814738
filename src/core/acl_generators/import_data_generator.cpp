/*
 * Writes the import step of a script for a print report, an Excel worksheet or a delimited file.
 * The entry function picks the kind from the ready print report code, the stored JSON and the
 * configuration text, then writes the report code itself or hands over to the function for that
 * kind. Those functions work out the target table, get the command from the matching import
 * generator and add the status echo. A problem ends the step with an error comment.
 */
#include <filesystem>

#include "core/acl/acl_text.h"
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/acl_generators/csv_acl_import_generator.h"
#include "core/acl_generators/excel_acl_import_generator.h"
#include "core/importers/import_data_output_fields.h"
#include "core/sql_generators/import_data_input.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

namespace {

// An absent text counts as blank, so callers may dereference the optional once this returns false.
bool isBlank(const std::optional<std::string>& text) {
    return !text || config_text::isBlank(*text);
}

void excelImport(AclTaskText& text, const AnalyticsTaskModel& task, const std::string& path) {
    if (isBlank(task.excelImportJson)) {
        text.comment("ERROR: Excel import is not configured");
        return;
    }
    ExcelImportConfig config;
    std::string lines;
    // Nothing is written to the script inside the try block. If parsing, naming or building
    // throws, the error comment is therefore not preceded by half an import.
    try {
        config = ExcelImportConfig::fromJsonString(*task.excelImportJson);
        ImportDataWizardTexts wizard;
        wizard.excelImportJson = task.excelImportJson;
        const std::string target =
            importDataFlowDisplay(task.inputData, task.outputTableName, task.name, wizard).name;
        // The table name worked out from the task replaces the one stored in the configuration; an
        // empty name leaves the stored one in place.
        if (!target.empty() && target != config.tableName) config = config.copyWith(target);
        lines = generateAclImportExcelScriptLines(config);
    } catch (const std::exception& error) {
        text.comment(std::string("ERROR: Failed to generate Excel import ACL: ") + error.what());
        return;
    }
    text.explain("Importing Excel: " + config.filePath);
    text.explain("Target table: " + config.tableName);
    // The lines end with their own line feed, so an empty line follows them.
    text.line(lines);
    text.statusEchoIfFolder(task, path);
}

void delimitedImport(AclTaskText& text, const AnalyticsTaskModel& task, const std::string& path) {
    const ImportDataInput input = parseImportDataInput(task.inputData);
    if (!input.csvPath) {
        // REST API, JSON, Google Sheets and Parquet imports have no ACL form either.
        text.comment("ERROR: No import source configured for Import Data task");
        return;
    }
    const std::string& file = *input.csvPath;
    std::string table = importDataFlowDisplay(task.inputData, task.outputTableName, task.name).name;
    // The output name comes first and the task name is the fallback.
    if (table.empty()) table = task.name;
    // Cleaned before it is shown, because the import generator passes the table name through the
    // same function.
    table = sanitizeFieldName(table);
    std::error_code ignored;
    // This overload reports trouble through the error code instead of throwing, so a path that
    // cannot be examined is treated as a missing file. The check runs while the script is
    // generated, not when ACL runs it.
    if (!std::filesystem::exists(file, ignored)) {
        text.comment("ERROR: CSV file does not exist: " + file);
        return;
    }
    text.explain("Importing delimited file: " + file);
    text.explain("Target table: " + table);
    // A tab would be invisible in the comment, so it is spelled out.
    text.explain("Delimiter: " + (input.delimiter == "\t" ? std::string("tab") : input.delimiter));
    if (input.linesToSkip > 0) text.explain("Ignore first rows: " + std::to_string(input.linesToSkip));
    if (!input.header) text.explain("First line is data");
    text.line(generateAclImportDelimitedScriptLines(input.delimiter, file, input.linesToSkip, table, input.header));
    text.statusEchoIfFolder(task, path);
}

}  // namespace

// An import that has no ACL form writes one "COMMENT ERROR: ..." line and no status line, so the
// monitor never sees the task complete; the script goes on with the next task.
std::string generateImportDataCode(const AnalyticsTaskModel& task, const std::string& path, const std::string& level,
                                   const std::optional<std::string>& printReportCode) {
    AclTaskText text(level);
    text.headComment(task);
    const std::string configuration = config_text::trim(task.inputData);

    // The order of these tests decides between the kinds. Ready print report code wins over
    // everything else. A print report configured without such code ends in an error and does not
    // fall through to the file imports. "EXCEL" without its JSON still goes to excelImport, which
    // reports the gap.
    if (!isBlank(printReportCode)) {
        text.explain("Importing print report");
        text.line(*printReportCode);
        text.statusEchoIfFolder(task, path);
    } else if (!isBlank(task.printReportJson) || configuration == "PRINT_REPORT") {
        text.comment("ERROR: Print report ACL was not generated (check report file path and wizard config)");
    } else if (configuration == "EXCEL" || !isBlank(task.excelImportJson)) {
        excelImport(text, task, path);
    } else {
        delimitedImport(text, task, path);
    }
    return text.take();
}

}  // namespace fernhollow::acl
