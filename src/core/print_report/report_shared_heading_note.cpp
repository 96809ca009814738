#include "core/print_report/report_shared_heading_note.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/print_report/report_text_columns.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

struct SharedHeadingWords {
    LineType type;
    const char* fields;  // the note's first words
    const char* kind;
    const char* side;  // where the nearest line stands
};

constexpr std::array<SharedHeadingWords, 2> kSharedHeadingWords = {{
    {LineType::header, "Heading fields ", "heading", "above"},
    {LineType::footer, "Footer fields ", "footer", "below"},
}};

// Two lines of the type, of different tests, with no data line between: `hidden` is the one
// farther from the rows, whose text no row takes.
struct StackedLines {
    int hidden = -1;
    int nearer = -1;
};

// The first such pair whose lines some data line takes its values from (the rows below a header,
// above a footer).
std::optional<StackedLines> firstStackedLines(const ReportReaderController& controller, LineType type) {
    const std::vector<ReportLine>& lines = controller.lines();
    const int count = static_cast<int>(lines.size());
    const bool down = type == LineType::header;
    int last = -1;  // the nearest line of the type since the last data line
    std::optional<StackedLines> pending;
    for (int step = 0; step < count; ++step) {
        const int i = down ? step : count - 1 - step;
        const LineType lineType = lines[static_cast<std::size_t>(i)].type;
        if (lineType == LineType::data) {
            if (pending) return pending;
            last = -1;
        } else if (lineType == type) {
            if (last >= 0 && !pending && controller.typingFilter(last) != controller.typingFilter(i))
                pending = StackedLines{last, i};
            last = i;
        }
    }
    return std::nullopt;
}

std::string quotedLine(const ReportReaderController& controller, int index) {
    constexpr std::size_t kShown = 60;
    const std::string& text = controller.lines()[static_cast<std::size_t>(index)].text;
    std::string shown = config_text::trim(report_columns::span(text, 0, kShown));
    if (report_columns::length(text) > kShown) shown += "...";
    return "line " + std::to_string(index + 1) + " (\"" + shown + "\")";
}

}  // namespace

std::string sharedHeadingFieldsNote(const ReportReaderController& controller) {
    std::string note;
    for (const SharedHeadingWords& words : kSharedHeadingWords) {
        std::vector<LineFilter> tests;
        for (const LineFilter& filter : controller.filters()) {
            if (filter.lineType == words.type && std::find(tests.begin(), tests.end(), filter) == tests.end())
                tests.push_back(filter);
        }
        if (tests.size() < 2) continue;
        std::vector<std::string> shared;
        for (const PrintReportFieldDefinition& field : controller.fields()) {
            if (field.rowType != words.type || controller.sourceTestOf(field)) continue;
            if (std::find(shared.begin(), shared.end(), field.name) == shared.end()) shared.push_back(field.name);
        }
        if (shared.empty()) continue;
        std::string names;
        for (const std::string& name : shared) names += (names.empty() ? "\"" : ", \"") + name + "\"";
        const std::optional<StackedLines> stacked = firstStackedLines(controller, words.type);
        if (!stacked) continue;
        note += std::string(note.empty() ? "" : " ") + words.fields + names + " share one " + words.kind +
                " type: each row takes them all from the nearest " + words.kind + " line " + words.side +
                " it, whichever of the type's " + std::to_string(tests.size()) + " tests typed it, so " +
                quotedLine(controller, stacked->nearer) + " overwrites " + quotedLine(controller, stacked->hidden) +
                " in every one of them. Mark each field again on its own " + words.kind + " line in the report reader.";
    }
    // One line, whatever a name holds: the run's summary reads its first line as the note.
    std::replace_if(note.begin(), note.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return note;
}

}  // namespace fernhollow
