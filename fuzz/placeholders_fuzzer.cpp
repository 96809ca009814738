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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fernhollow::fuzz::Input::split(data, size);
    // The text, then after the first NUL the value to write into its first placeholder.
    const std::size_t nul = input.text.find('\0');
    const std::string text = input.text.substr(0, nul);
    const std::string value = nul == std::string::npos ? std::string() : input.text.substr(nul + 1);
    const PlaceholderScanOptions options{(input.selector & 1) != 0};
    const auto mode = (input.selector & 2) != 0 ? TaskVariableResolveMode::plain : TaskVariableResolveMode::sql;
    const auto found = scanPlaceholders(text, options);
    checkOccurrences(text, found);
    if (!found.empty() && !containsPlaceholderPattern(text)) {
        fernhollow::fuzz::fail("containsPlaceholderPattern disagrees with the scanner", text, "");
    }
    if (found.empty() || value.find_first_of("{}") != std::string::npos) return 0;
    std::string written;
    try {
        written = PlaceholderValueFormatter::format(PlaceholderValue{DbValue(value), "VARCHAR"}, mode, found[0].context,
                                                    found[0].innerText);
    } catch (const std::exception&) {
        return 0;  // refused: the value cannot stand there safely
    }
    const std::string substituted = text.substr(0, found[0].start) + written + text.substr(found[0].start + found[0].length);
    const auto after = scanPlaceholders(substituted, options);
    if (after.size() != found.size() - 1) {
        fernhollow::fuzz::fail("a written value changed the placeholders after it", text, substituted);
    }
    // Plain text goes to the interpreted commands, which read quotes and JSON but no SQL comments,
    // so there a bare value may hold "--" or "/*". The resolver writes every later value for the
    // context it had in the original text, so the scanner's new reading changes nothing.
    const std::size_t from = found[0].start == 0 ? 0 : found[0].start - 1;  // with one character on each side
    const std::string around = substituted.substr(from, found[0].start - from + written.size() + 1);
    const bool opensComment = around.find("--") != std::string::npos || around.find("/*") != std::string::npos;
    if (mode == TaskVariableResolveMode::plain && found[0].context == PlaceholderContext::bare && opensComment) return 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i].context != found[i + 1].context || after[i].innerText != found[i + 1].innerText) {
            fernhollow::fuzz::fail("a written value changed the context after it", text, substituted);
        }
    }
    return 0;
}
