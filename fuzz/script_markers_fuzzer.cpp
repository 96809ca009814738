// Scripts and step markers: the statement splitter and the task tracker's parser on any text,
// and the promises between generator and tracker: a task's marker reads back as its step and
// name, looksLikeStepMarker flags every line the tracker reads as a marker, and a comment line
// made from any text never reads as a marker. The tracker's parser is the judge of that last
// one: looksLikeStepMarker may flag more (it sees the hyphen of the "-- " prefix, too).
#include "core/models/analytics_task_model.h"
#include "core/sql_executor/sql_statement_splitter.h"
#include "core/sql_executor/sql_task_tracker.h"
#include "core/sql_executor/sql_text.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/sql_generator.h"
#include "fuzz_support.h"

using namespace fernhollow;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fernhollow::fuzz::Input::split(data, size);
    const std::string& text = input.text;

    (void)SqlStatementSplitter::splitStatements(text);
    (void)SqlTaskTracker::parseSqlCodeByTasks(text);
    for (const auto& line : sql_text::splitLines(text)) {
        if (SqlTaskTracker::parseStepMarker(line) && !looksLikeStepMarker(line)) {
            fernhollow::fuzz::fail("the tracker reads a marker that looksLikeStepMarker misses", line, "");
        }
    }

    const AnalyticsTaskModel task("id", text, static_cast<TaskType>(input.selector % taskTypeCount), {}, "",
                                  Point{0, 0}, "");
    const int step = 1 + input.selector;
    const std::string marker = SqlGenerator::stepMarkerLine(step, task);
    const auto parsed = SqlTaskTracker::parseStepMarker(marker);
    const std::string name = sql_text::trim(withoutLineBreaks(text));
    if (!parsed || parsed->first != step || parsed->second != name) {
        fernhollow::fuzz::fail("a step marker does not read back as its step and name", marker,
                               parsed ? parsed->second : "<no marker>");
    }

    const std::string comment = sqlCommentLine(text);
    for (const auto& line : sql_text::splitLines(comment)) {
        if (SqlTaskTracker::parseStepMarker(line)) {
            fernhollow::fuzz::fail("a comment line reads as a step marker", text, line);
        }
    }
    return 0;
}
