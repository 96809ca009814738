/*
 * Turns an Export to PNG task into an application command: the line EXPORT TO PNG followed by a
 * JSON payload. The payload describes the task directly upstream, which must be a visualization or
 * a Benford analysis, since the image is of its result. Checks run from the target path to the
 * upstream configuration, and the first that fails ends in a comment with the reason and an empty
 * statement instead of the command.
 */
#include "core/sql_generators/export_to_png_generator.h"

#include "core/models/benford_analysis_definitions.h"
#include "core/qxj/export_png_options.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_generators/visualization_chart_service.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow {

// Only the last four characters are compared, in lower case: "out\Chart.PNG" becomes
// "out/Chart.PNG", while "chart.v2" becomes "chart.v2.png".
std::string normalizePngPath(const std::string& path) {
    std::string p = gentext::trim(path);
    if (p.empty()) return p;
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    // The length check comes first because size() - 4 is unsigned and would wrap round for a
    // shorter path.
    const std::string tail = p.size() >= 4 ? gentext::toLower(p.substr(p.size() - 4)) : "";
    if (tail != ".png") p += ".png";
    return p;
}

std::string ExportToPngGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool comments = context.commentDetailLevel != "none";
    const ExportPngOptions options = ExportPngOptions::fromFieldConfig(task.inputData);
    const std::string path = normalizePngPath(options.path);
    std::string sql;
    if (comments) {
        sql += sqlCommentLine("Export to PNG: " + task.name);
        if (!path.empty()) {
            sql += sqlCommentLine("Target: " + path);
            if (options.includeDateTime) sql += "-- Filename includes date and time at export\n";
            if (options.includeMetadataFooter) sql += "-- Include metadata footer on image\n";
        }
    }
    // Holds sql by reference, so a refusal still begins with the comment lines added above.
    auto refuse = [&](const std::string& line) { return sql + line + "\n" + kEmptyStatementSql; };
    if (path.empty()) return refuse("-- Export to PNG is not configured (missing path/filename).");
    const AnalyticsTaskModel* upstream = context.predecessor;
    if (upstream == nullptr) return refuse("-- Export to PNG requires a Visualization or Benford Analysis input.");
    if (upstream->type != TaskType::visualization && upstream->type != TaskType::benfordAnalysis) {
        return refuse("-- Export to PNG only accepts Visualization or Benford Analysis upstream (got " +
                      TaskTypeInfo::toString(upstream->type) + ").");
    }
    // This is the table the upstream task reads, not one it writes: the name is resolved from the
    // upstream task and its own predecessor.
    const std::string sourceTable =
        getTableNameForTask(*upstream, immediatePredecessorTask(*upstream, context.allTasks), &context.allTasks);
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["path"] = path;
    payload["includeDateTime"] = options.includeDateTime;
    payload["includeMetadataFooter"] = options.includeMetadataFooter;
    payload["sourceTaskId"] = upstream->id;
    payload["sourceTaskName"] = upstream->name;
    if (upstream->type == TaskType::visualization) {
        const std::shared_ptr<VisualizationChartService> service = visualizationChartService();
        // Without a registered service there is no chart, and the task is refused below just as
        // for a configuration that can't be parsed.
        const std::optional<VisualizationTaskChart> chart =
            service ? service->parseTaskConfig(upstream->inputData, sourceTable) : std::nullopt;
        // The test for a missing chart has to stay first, as the other two read through it.
        if (!chart || gentext::isBlank(chart->visualizationName) || !chart->hasRequiredFields) {
            return refuse("-- Upstream Visualization is not fully configured.");
        }
        payload["kind"] = "visualization";
        payload["sourceTable"] = sourceTable;
        payload["visualizationName"] = chart->visualizationName;
        payload["visualizationId"] = visualizationRecordId(*chart, upstream->id);
        payload["config"] = chart->config;
    } else {
        const BenfordTaskConfig benford = parseBenfordInputData(upstream->inputData);
        payload["kind"] = "benford";
        payload["sourceTable"] = sourceTable;
        // A Benford payload names two tables, the one analysed and the one its results are written
        // to, with the task name standing in when there is no written name.
        payload["outputTable"] = writtenTableName(*upstream).value_or(upstream->name);
        payload["field"] = benford.benfordField;
        payload["leadingDigitCount"] = benford.benfordLeadingDigitCount;
    }
    // The -1 keeps the JSON on one line, and the replace handler puts a substitute character for
    // invalid UTF-8, where the default handler would throw.
    return sql + "EXPORT TO PNG\n" + payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace fernhollow
