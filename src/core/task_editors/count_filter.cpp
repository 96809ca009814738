/*
 * Splits a stored filter into a record limit and an expression, and joins them again. The join
 * puts the limit first, so a limit stored elsewhere in the text moves to the front.
 */
#include "core/task_editors/count_filter.h"

#include <cctype>

#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

constexpr std::string_view kMarker = "FIRSTX:";

std::size_t digitsAt(const std::string& text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    return end - at;
}

}  // namespace

CountFilter CountFilter::parse(const std::string& stored) {
    CountFilter filter;
    for (std::size_t at = stored.find(kMarker); at != std::string::npos; at = stored.find(kMarker, at + 1)) {
        const std::size_t count = digitsAt(stored, at + kMarker.size());
        // A marker with no digits after it isn't a limit, so the search goes on and the marker
        // stays in the expression.
        if (count == 0) continue;
        filter.hasLimit = true;
        filter.limit = stored.substr(at + kMarker.size(), count);
        break;
    }
    if (!filter.hasLimit) {
        filter.expression = stored;
        return filter;
    }
    // Every occurrence of the same limit goes; a longer number that merely starts the same stays.
    const std::string whole = std::string(kMarker) + filter.limit;
    std::string rest;
    std::size_t from = 0;
    for (std::size_t at = stored.find(whole); at != std::string::npos; at = stored.find(whole, at + 1)) {
        // For "FIRSTX:10 A FIRSTX:100" the limit is 10; the second match is followed by another 0,
        // so the expression becomes "A FIRSTX:100".
        if (digitsAt(stored, at + whole.size()) != 0) continue;
        rest += stored.substr(from, at - from);
        from = at + whole.size();
    }
    rest += stored.substr(from);
    filter.expression = config_text::trim(rest);
    return filter;
}

std::string CountFilter::generate() const {
    const std::string e = config_text::trim(expression);
    if (hasLimit && !limit.empty()) return std::string(kMarker) + limit + (e.empty() ? "" : " " + e);
    return e;
}

}  // namespace fernhollow
