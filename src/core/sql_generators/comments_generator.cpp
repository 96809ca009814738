#include "core/sql_generators/comments_generator.h"

#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow {

std::string CommentsGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    std::string out;
    if (context.isHighDetail()) {
        out += sqlCommentLine("Task: " + task.name + " - Add comments to script");
        const std::string source = findOriginalTableBeforeInPlaceModifiers(task, context.predecessor, &context.allTasks);
        if (!source.empty()) out += sqlCommentLine("Original source table: " + source);
    }
    if (task.inputData.empty()) {
        out += "-- No comment text specified\n";
        out += "-- Please enter the comment text in the task configuration\n";
        return out;
    }
    // A carriage return would end the comment in DuckDB as a line feed does; sqlCommentLine
    // turns it (and a marker look-alike) harmless.
    for (const std::string& line : gentext::split(task.inputData, '\n')) {
        if (gentext::isBlank(line)) continue;
        std::string text = line;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        out += sqlCommentLine(text);
    }
    return out;
}

}  // namespace fernhollow
