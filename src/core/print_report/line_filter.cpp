/*
 * Decides whether a report line passes a filter's test, and gives the printable names of line and
 * match types. LineFilter::matches turns the filter's column and literal into a start and a width
 * in report columns, rejects lines that end before the start, then runs the one test its match
 * type selects. The helpers judge text that has already been cut out.
 */
#include "core/print_report/line_filter.h"

#include <array>
#include <stdexcept>

#include "core/print_report/report_text_columns.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

const char* lineTypeName(LineType type) {
    static constexpr std::array<const char*, 4> names = {"unknown", "header", "data", "footer"};
    return names[static_cast<std::size_t>(type)];
}

const char* matchTypeName(MatchType type) {
    // Indexed by the enumerator's value without a bounds check, so entries must follow the enum's
    // order: numeric has value 3 and finds the fourth name.
    static constexpr std::array<const char*, 9> names = {"exact",    "blank",      "notBlank", "numeric", "text",
                                                         "contains", "startsWith", "endsWith", "regex"};
    return names[static_cast<std::size_t>(type)];
}

namespace {

bool allDigits(const std::string& text) {
    // An empty span is not a number, so a blank field fails the numeric test; so does 12.5, for
    // its point.
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool startsWithLetter(const std::string& text) {
    if (text.empty()) return false;
    const char c = text.front();
    // ASCII letters only: a word that begins with an accented letter fails.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A user's pattern that does not compile matches nothing; PCRE2's match limit bounds the work.
bool regexFinds(const std::string& pattern, std::string_view text) {
    try {
        const ConfigRegex regex(pattern);
        return regex.matches(text);
    } catch (const std::logic_error&) {
        return false;
    }
}

}  // namespace

bool LineFilter::matches(const std::string& line) const {
    // A negative column tests from the line's start rather than failing the whole reading.
    const std::size_t start = column < 0 ? 0 : static_cast<std::size_t>(column);
    const std::size_t length = report_columns::length(line);
    // Applies to each match type, so even the blank test fails on a line too short to reach the
    // column.
    if (start >= length) return false;
    const std::size_t width = report_columns::length(literal);
    // With column 5 and the literal Total, the width is 5 and the line needs at least 10 columns.
    const bool spanFits = length >= start + width;
    const std::string_view rest = report_columns::tail(line, start);
    switch (matchType) {
        case MatchType::exact:
            return spanFits && report_columns::span(line, start, start + width) == literal;
        case MatchType::blank:
            // Only the literal's width counts here, not its characters; the next three tests use
            // it the same way.
            return spanFits && config_text::isBlank(report_columns::span(line, start, start + width));
        case MatchType::notBlank:
            return spanFits && !config_text::isBlank(report_columns::span(line, start, start + width));
        case MatchType::numeric:
            return spanFits && allDigits(config_text::trim(report_columns::span(line, start, start + width)));
        case MatchType::text:
            return spanFits && startsWithLetter(config_text::trim(report_columns::span(line, start, start + width)));
        case MatchType::contains:
            return spanFits && rest.find(literal) != std::string_view::npos;
        case MatchType::startsWith:
            // Sizes here are in bytes, and substr stops at the end of rest, so a shorter remainder
            // compares unequal.
            return rest.substr(0, literal.size()) == literal;
        case MatchType::endsWith:
            // Compares the end of the whole line, so the match may begin before the column.
            return line.size() >= literal.size() && line.compare(line.size() - literal.size(), literal.size(), literal) == 0;
        case MatchType::regex:
            // The pattern sees only the text from the column on, so ^ anchors there.
            return regexFinds(literal, rest);
    }
    return false;
}

}  // namespace fernhollow
