#include <algorithm>

#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/models/benford_analysis_definitions.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

namespace {

// The output file in double quotes: the output table name (else the task name), with ".FIL"
// unless it already ends so in any case.
std::string _benfordOutputTableFil(const AnalyticsTaskModel& task) {
    const std::string output = config_text::trim(task.outputTableName);
    const std::string name = output.empty() ? task.name : output;
    const bool hasExtension = config_text::endsWith(config_text::toUpper(name), ".FIL");
    return "\"" + name + (hasExtension ? "" : ".FIL") + "\"";
}

}  // namespace

std::string generateBenfordAnalysisCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                        const std::string& path, const TaskModelList& allTasks,
                                        const std::string& level) {
    const BenfordTaskConfig config = parseBenfordInputData(task.inputData);
    const bool hasField = !config_text::isBlank(config.benfordField);
    const int digits = std::clamp(config.benfordLeadingDigitCount, 1, 3);

    AclTaskText text(level);
    text.headComment(task);
    if (hasField) text.explain("Field: " + config.benfordField + ", leading digits: " + std::to_string(digits));
    // With the task list, pass-through inputs (Define Field, Count, ...) are looked through.
    text.inputTableLines(task, input, &allTasks);

    if (hasField) {
        text.line("BENFORD ON " + config.benfordField + " LEADING " + std::to_string(digits) + " TO " +
                  _benfordOutputTableFil(task) + " OPEN");
        text.statusEchoIfFolder(task, path);
    } else {
        text.comment("No numeric field configured for Benford Analysis");
        text.comment("Please select a numeric field and leading digit count (1, 2, or 3)");
        // Reported as a problem, so the monitor does not take the task as completed.
        if (const auto line = statusEchoLine(task.name, path, " Benford Analysis not configured")) text.line(*line);
    }
    return text.take();
}

}  // namespace fernhollow::acl
