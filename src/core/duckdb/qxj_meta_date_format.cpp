/*
 * Turns a time value into short local-time text, or "N/A" when the value is null or blank. A
 * timestamp goes from microseconds to whole seconds to local time, while other values are turned
 * into text and parsed. Parsed text with a zone becomes an instant first; text without one is
 * printed from its own fields, with no conversion. Text that does not parse is shown trimmed and
 * cut to 16 bytes.
 */
#include "core/duckdb/qxj_meta_date_format.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

#include <cstdio>
#include <ctime>

namespace fernhollow {
namespace {

using config_text::trim;

std::string formatLocal(const std::tm& local) {
    char buffer[64];  // room for any int in each field, as the compiler counts
    std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    return buffer;
}

std::string formatInstant(int64_t epochSeconds) {
    std::time_t seconds = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    localtime_r(&seconds, &local);
    return formatLocal(local);
}

// Rounds down for a positive b, so times before 1970 keep their own minute: -1 microsecond gives
// -((1 + 999999) / 1000000) = -1 second, where plain division would give 0 and show the next
// minute.
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

std::string formatQxjMetaDateTime(const DbValue& value) {
    if (isNull(value)) return "N/A";
    if (auto ts = std::get_if<DbTimestamp>(&value)) return formatInstant(floorDiv(ts->microsSinceEpoch, 1000000));
    return formatQxjMetaDateTime(dbValueText(value));
}

std::string formatQxjMetaDateTime(const std::string& input) {
    const std::string text = trim(input);
    if (text.empty()) return "N/A";
    static const ConfigRegex pattern(
        "(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,]\\d+)?)?)?\\s*(Z|z|[+-]\\d{2}(?::?\\d{2})?)?");
    const auto found = pattern.matchWhole(text);
    if (!found) return text.substr(0, 16);
    std::tm fields{};
    fields.tm_year = std::stoi(*found->group(1)) - 1900;
    fields.tm_mon = std::stoi(*found->group(2)) - 1;
    fields.tm_mday = std::stoi(*found->group(3));
    fields.tm_hour = found->group(4) ? std::stoi(*found->group(4)) : 0;
    fields.tm_min = found->group(5) ? std::stoi(*found->group(5)) : 0;
    fields.tm_sec = found->group(6) ? std::stoi(*found->group(6)) : 0;
    if (fields.tm_mon > 11 || fields.tm_mday < 1 || fields.tm_mday > 31 || fields.tm_hour > 23 || fields.tm_min > 59) {
        return text.substr(0, 16);
    }
    if (!found->group(7)) return formatLocal(fields);  // zone-less text is local time already
    int64_t offset = 0;
    const std::string zone = *found->group(7);
    if (zone != "Z" && zone != "z") {
        std::string digits;
        for (char c : zone) {
            if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
        }
        // The pattern leaves two or four digits here: "+05:30" becomes "0530" and gives 5 * 3600 +
        // 30 * 60 = 19800 seconds.
        offset = (zone[0] == '-' ? -1 : 1) *
                 (std::stoi(digits.substr(0, 2)) * 3600 + (digits.size() >= 4 ? std::stoi(digits.substr(2, 2)) * 60 : 0));
    }
    // timegm reads the fields as UTC, so the offset is taken off afterwards: 12:00 at +05:30 is
    // 06:30 UTC.
    return formatInstant(static_cast<int64_t>(timegm(&fields)) - offset);
}

}  // namespace fernhollow
