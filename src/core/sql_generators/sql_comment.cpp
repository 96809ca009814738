#include "core/sql_generators/sql_comment.h"

#include <regex>

namespace fernhollow {

namespace {

const std::regex& stepMarkerPattern() {
    static const std::regex pattern(R"(--\s*-+\s*Step\s+\d+\s+--\s+(.+?)\s+--\s+\S+)",
                                    std::regex::ECMAScript | std::regex::icase);
    return pattern;
}

// A hyphen that, after optional blanks, is followed by the word step.
const std::regex& hyphenBeforeStep() {
    static const std::regex pattern(R"(-(?=\s*step))", std::regex::ECMAScript | std::regex::icase);
    return pattern;
}

}  // namespace

std::string withoutLineBreaks(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

bool looksLikeStepMarker(std::string_view line) {
    const std::string text(line);
    return std::regex_search(text, stepMarkerPattern());
}

std::string sqlCommentText(std::string_view text) {
    std::string out = withoutLineBreaks(text);
    if (looksLikeStepMarker("-- " + out)) {
        out = std::regex_replace(out, hyphenBeforeStep(), "_");
    }
    return out;
}

std::string sqlCommentLine(std::string_view text) {
    return "-- " + sqlCommentText(text) + "\n";
}

}  // namespace fernhollow
