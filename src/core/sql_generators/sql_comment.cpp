#include "core/sql_generators/sql_comment.h"

#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

// Plain scans, linear in the line: these run over task names and user text of any length.

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipBlanks(std::string_view text, std::size_t i) {
    while (i < text.size() && config_text::isBlankChar(text[i])) ++i;
    return i;
}

// Where "step" (any case) starts after the blanks that follow position i, or npos.
std::size_t stepWordAfter(std::string_view text, std::size_t i) {
    i = skipBlanks(text, i);
    static constexpr std::string_view word = "step";
    if (text.size() - i < word.size()) return std::string_view::npos;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if ((text[i + k] | 0x20) != word[k]) return std::string_view::npos;
    }
    return i;
}

// Whether "-", blanks, "Step", blanks, a number, blanks, "--" and a blank start at position i:
// the head of every marker the tracker reads, whatever name and type follow.
bool markerHeadAt(std::string_view text, std::size_t i) {
    if (text[i] != '-') return false;
    std::size_t j = stepWordAfter(text, i + 1);
    if (j == std::string_view::npos) return false;
    j += 4;
    const std::size_t digits = skipBlanks(text, j);
    if (digits == j || digits >= text.size() || !isDigit(text[digits])) return false;
    j = digits;
    while (j < text.size() && isDigit(text[j])) ++j;
    const std::size_t dashes = skipBlanks(text, j);
    if (dashes == j || text.substr(dashes, 2) != "--") return false;
    return dashes + 2 < text.size() && config_text::isBlankChar(text[dashes + 2]);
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
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (markerHeadAt(line, i)) return true;
    }
    return false;
}

std::string sqlCommentText(std::string_view text) {
    std::string out = withoutLineBreaks(text);
    if (!looksLikeStepMarker("-- " + out)) return out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '-' && stepWordAfter(out, i + 1) != std::string_view::npos) out[i] = '_';
    }
    return out;
}

std::string sqlCommentLine(std::string_view text) {
    return "-- " + sqlCommentText(text) + "\n";
}

}  // namespace fernhollow
