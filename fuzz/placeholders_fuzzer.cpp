// Placeholders: the scanner on any text, and the value formatter's promise that a value written
// into its place stays one value: every later placeholder keeps the context it had.
#include "core/variables/placeholder_scanner.h"
#include "core/variables/placeholder_value_formatter.h"
#include "fuzz_support.h"

using namespace fernhollow;

namespace {

void checkOccurrences(const std::string& text, const std::vector<PlaceholderOccurrence>& found) {
    std::size_t end = 0;
    for (const auto& occurrence : found) {
        if (occurrence.start < end || occurrence.start + occurrence.length > text.size() ||
            text.compare(occurrence.start, 2, "{{") != 0 ||
            text.compare(occurrence.start + occurrence.length - 2, 2, "}}") != 0 ||
            text.substr(occurrence.start + 2, occurrence.length - 4) != occurrence.innerText) {
            fernhollow::fuzz::fail("an occurrence is not a {{name}} of the text", text, occurrence.innerText);
        }
        end = occurrence.start + occurrence.length;
    }
}

// A value at the start of a quoted literal can hide the "{" that made the literal read as JSON.
// The resolver writes later values for the original reading, JSON-escaped and then SQL-escaped,
// which stays one value in a plain literal too.
bool sameOrSafer(PlaceholderContext before, PlaceholderContext after) {
    if (before == after) return true;
    return after == PlaceholderContext::singleQuoted && (before == PlaceholderContext::jsonStringInSingleQuoted ||
                                                         before == PlaceholderContext::jsonValueInSingleQuoted);
}

// The value as one of the types a variable can hold; the text's bytes give the number.
PlaceholderValue typedValue(const std::string& text, unsigned kind) {
    std::uint64_t bits = 0;
    for (unsigned char c : text) bits = bits * 131 + c;
    const auto number = static_cast<std::int64_t>(bits);
    switch (kind % 8) {
        case 1: return {DbValue(number), "BIGINT"};
        case 2: return {DbValue(static_cast<double>(number) / 1000.0), "DOUBLE"};
        case 3: return {DbValue(text), "DATE"};
        case 4: return {DbValue(text), "TIMESTAMP"};
        case 5: return {DbValue(text), "INTERVAL"};
        case 6: return {DbValue((number & 1) != 0), "BOOLEAN"};
        default: return {DbValue(text), "VARCHAR"};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fernhollow::fuzz::Input::split(data, size);
    // The text, then after the first NUL the value to write into its first placeholder.
    const std::size_t nul = input.text.find('\0');
    const std::string text = input.text.substr(0, nul);
    const std::string value = nul == std::string::npos ? std::string() : input.text.substr(nul + 1);
    const auto mode = (input.selector & 2) != 0 ? TaskVariableResolveMode::plain : TaskVariableResolveMode::sql;
    // The resolver reads top-level JSON in plain mode only.
    const PlaceholderScanOptions options{mode == TaskVariableResolveMode::plain};
    const auto found = scanPlaceholders(text, options);
    checkOccurrences(text, found);
    if (!found.empty() && !containsPlaceholderPattern(text)) {
        fernhollow::fuzz::fail("containsPlaceholderPattern disagrees with the scanner", text, "");
    }
    if (found.empty() || value.find_first_of("{}") != std::string::npos) return 0;
    std::string written;
    try {
        written = PlaceholderValueFormatter::formatAt(typedValue(value, input.selector >> 2), mode, text, found[0],
                                                      found[0].innerText);
    } catch (const std::exception&) {
        return 0;  // refused: the value cannot stand there safely
    }
    const std::string substituted = text.substr(0, found[0].start) + written + text.substr(found[0].start + found[0].length);
    const auto after = scanPlaceholders(substituted, options);
    // An empty value lets the text on both sides meet: "{{a}" and "}" make a new "{{a}}". The
    // resolver never reads its own output again, so that text stays as written.
    const std::size_t seam = found[0].start;
    for (const auto& occurrence : after) {
        if (written.empty() && occurrence.start < seam && occurrence.start + occurrence.length > seam) return 0;
    }
    if (after.size() != found.size() - 1) {
        fernhollow::fuzz::fail("a written value changed the placeholders after it", text, substituted);
    }
    // Plain text goes to the interpreted commands, which read quotes and JSON but no SQL comments,
    // so there a value outside quotes (bare, or a JSON value such as a negative number after a
    // "-") may make "--" or "/*" with the text beside it. The resolver writes every later value for
    // the context it had in the original text, so the scanner's new reading changes nothing.
    const std::size_t from = found[0].start == 0 ? 0 : found[0].start - 1;  // with one character on each side
    const std::string around = substituted.substr(from, found[0].start - from + written.size() + 1);
    const bool opensComment = around.find("--") != std::string::npos || around.find("/*") != std::string::npos;
    const bool outsideQuotes =
        found[0].context == PlaceholderContext::bare || found[0].context == PlaceholderContext::jsonValue;
    if (mode == TaskVariableResolveMode::plain && outsideQuotes && opensComment) return 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (!sameOrSafer(found[i + 1].context, after[i].context) || after[i].innerText != found[i + 1].innerText) {
            fernhollow::fuzz::fail("a written value changed the context after it", text, substituted);
        }
    }
    return 0;
}
