/*
 * Turns free text into names ACL accepts and cuts delimited lines into cells. The two jobs share
 * no state, so the functions can be called in any order. Line splitting has two scanners, picked
 * by delimiter, because they treat a doubled quote differently.
 */
#include "core/acl/acl_text.h"

#include <chrono>

namespace fernhollow {
namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNameBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::vector<std::string> splitCommaLine(std::string_view line) {
    std::vector<std::string> cells;
    std::string cell;
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // Must be tested before the toggle: "a""b" gives a"b here, and the second quote is
            // skipped by the extra step of i.
            if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (c == ',' && !inQuotes) {
            cells.push_back(std::move(cell));
            // A moved-from string has unspecified content, so it is cleared before the next cell
            // starts.
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.push_back(std::move(cell));
    return cells;
}

std::vector<std::string> splitOtherLine(std::string_view line, std::string_view delimiter) {
    std::vector<std::string> cells;
    std::string cell;
    bool inQuotes = false;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '"') {
            // A doubled quote toggles twice and leaves nothing, so "a""b" gives ab.
            inQuotes = !inQuotes;
            ++i;
        } else if (!inQuotes && !delimiter.empty() && line.substr(i, delimiter.size()) == delimiter) {
            cells.push_back(std::move(cell));
            cell.clear();
            // An empty delimiter is kept out of this branch, since it would match everywhere and
            // move i by nothing, looping without end.
            i += delimiter.size();
        } else {
            cell += c;
            ++i;
        }
    }
    cells.push_back(std::move(cell));
    return cells;
}

}  // namespace

std::string sanitizeFieldName(std::string_view name, std::int64_t nowMs) {
    std::size_t begin = 0;
    std::size_t end = name.size();
    while (begin < end && isNameBlank(name[begin])) ++begin;
    while (end > begin && isNameBlank(name[end - 1])) --end;

    std::string out;
    out.reserve(end - begin + 1);
    for (std::size_t i = begin; i < end; ++i) {
        const char c = name[i];
        // Works on bytes, so a UTF-8 letter of two bytes becomes two underscores, which the next
        // line folds into one.
        const char kept = (isAsciiLetter(c) || isAsciiDigit(c) || c == '_') ? c : '_';
        if (kept == '_' && !out.empty() && out.back() == '_') continue;
        out += kept;
    }
    while (!out.empty() && out.front() == '_') out.erase(out.begin());
    while (!out.empty() && out.back() == '_') out.pop_back();
    // Has to follow the trimming of underscores, which would take this one off again: "2024 Sales"
    // becomes 2024_Sales, then _2024_Sales.
    if (!out.empty() && isAsciiDigit(out.front())) out.insert(out.begin(), '_');
    if (out.empty()) out = "Field_" + std::to_string(nowMs);
    return out;
}

std::string sanitizeFieldName(std::string_view name) {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return sanitizeFieldName(name, now.count());
}

std::vector<std::string> parseCsvLine(std::string_view line, std::string_view delimiter) {
    return delimiter == "," ? splitCommaLine(line) : splitOtherLine(line, delimiter);
}

}  // namespace fernhollow
