/*
 * Turns a Visualization task into SQL and, on the way, stores its chart record in the project
 * database, so generating has a side effect. The registered chart service decodes the settings,
 * writes the record and builds the query; the code here orders those calls and words the comments
 * around them. A missing service, incomplete settings, a blank database path or a failed save each
 * end generation early with an explanation and the empty statement.
 */
#include "core/sql_generators/visualization_generator.h"

#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/visualization_chart_service.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow {

namespace {

struct ChartLabel {
    const char* type;
    const char* label;
};

const ChartLabel kChartLabels[] = {{"bar", "Bar"},   {"column", "Column"}, {"line", "Line"},
                                   {"area", "Area"}, {"pie", "Pie"},       {"scatter", "Scatter Diagram"}};

std::string chartLabel(const std::string& type) {
    for (const ChartLabel& row : kChartLabels) {
        if (type == row.type) return row.label;
    }
    return type;
}

std::string trimmedEnd(std::string text) {
    while (!text.empty() && gentext::isBlankChar(text.back())) text.pop_back();
    return text;
}

}  // namespace

std::string VisualizationGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    // Governs only the descriptive lines; the lines that explain a failure are written even at
    // "none".
    const bool comments = context.commentDetailLevel != "none";
    const std::string empty = std::string(kEmptyStatementSql) + "\n";
    // Fetched once, since decoding, the record and the header comment must all name the same
    // table.
    const std::string sourceTable = context.inputTable();
    const std::shared_ptr<VisualizationChartService> service = visualizationChartService();
    if (!service) {
        return "-- Visualization charts are not available in this build; chart was not saved.\n" + empty;
    }
    const std::optional<VisualizationTaskChart> parsed = service->parseTaskConfig(task.inputData, sourceTable);
    if (!parsed || gentext::isBlank(parsed->visualizationName) || !parsed->hasRequiredFields) {
        return sqlCommentLine("Visualization task \"" + task.name + "\" is not fully configured.") +
               "-- Set Visualization Name and chart fields before running the flow.\n" + empty;
    }
    // A copy, because the parsed value is const and the id may still have to be filled in.
    VisualizationTaskChart chart = *parsed;
    // A configuration without an id would get a new one at each decoding and so a new record at
    // each generation (the code view included); the task's own id keeps it to one record.
    chart.visualizationId = visualizationRecordId(chart, task.id);
    std::string sql;
    if (comments) {
        sql += sqlCommentLine("Visualization: " + gentext::trim(chart.visualizationName));
        sql += sqlCommentLine("Source table: " + sourceTable);
        sql += "-- Chart: " + chartLabel(chart.chartType) + "\n";
    }
    if (gentext::isBlank(context.databasePath)) {
        return sql + "-- No project database path; visualization was not saved.\n" + empty;
    }
    try {
        const auto stored = service->storeRecord(chart, context.databasePath, task.id, task.name, sourceTable);
        if (comments) {
            sql += sqlCommentLine(std::string(stored.created ? "Created" : "Updated") + " visualization \"" +
                                  stored.recordName + "\".");
        }
    } catch (const std::exception& error) {
        // The header lines gathered so far are kept, but no query is built for a chart that could
        // not be saved.
        return sql + sqlCommentLine(std::string("Failed to save visualization: ") + error.what()) + empty;
    }
    // Has its own try block because the record is already stored here: a failing query leaves that
    // record in place and yields a one-row placeholder SELECT after the error comment.
    try {
        sql += gentext::trim(service->buildChartQuery(chart));
    } catch (const std::exception& error) {
        sql += sqlCommentLine(std::string("Could not build chart query: ") + error.what()) +
               "SELECT 1 AS visualization_ok;";
    }
    return trimmedEnd(sql);
}

}  // namespace fernhollow
