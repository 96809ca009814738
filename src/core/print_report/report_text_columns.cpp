/*
 * Turns character positions into byte positions in UTF-8 text, so that a cut falls between whole
 * characters.
 */
#include "core/print_report/report_text_columns.h"

#include "core/utils/utf8_text.h"

namespace fernhollow::report_columns {

namespace {

// UTF-8 continuation bytes have the bits 10xxxxxx; they belong to the character before them and
// are not counted.
bool continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset of the character `n`, or the text's size when it has fewer characters.
std::size_t offsetOf(std::string_view line, std::size_t n) {
    std::size_t i = 0;
    while (i < line.size() && n > 0) {
        ++i;
        while (i < line.size() && continues(line[i])) ++i;
        --n;
    }
    return i;
}

}  // namespace

std::size_t length(std::string_view line) { return utf8Length(line); }

std::string span(std::string_view line, std::size_t start, std::size_t end) {
    if (end <= start) return {};
    const std::size_t from = offsetOf(line, start);
    // Counts on from `from` instead of the line's start: in "aéb" the span 1 to 2 covers bytes 1
    // to 3.
    const std::size_t to = from + offsetOf(line.substr(from), end - start);
    return std::string(line.substr(from, to - from));
}

std::string_view tail(std::string_view line, std::size_t start) { return line.substr(offsetOf(line, start)); }

}  // namespace fernhollow::report_columns
