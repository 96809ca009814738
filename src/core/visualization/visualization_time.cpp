/*
 * Converts between microseconds since 1970 and the ISO 8601 UTC texts of the visualization JSON,
 * and supplies the current time and new ids. Formatting and parsing both split a time into whole
 * days and a rest within the day, so a formatted text parses back to the same microsecond count.
 */
#include "core/visualization/visualization_time.h"

#include <chrono>
#include <cstdio>

#include "core/sql_utils/duckdb_date_formats.h"
#include "core/utils/civil_date.h"

namespace fernhollow {

namespace {

constexpr int64_t kMicrosPerDay = 86400LL * 1000000LL;

// Rounds towards minus infinity, where plain division rounds towards zero. Times before 1970 need
// it: -1 microsecond gives day -1, not day 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::string formatVisualizationTime(DbTimestamp time) {
    const int64_t days = floorDiv(time.microsSinceEpoch, kMicrosPerDay);
    // Lies between 0 and one day less a microsecond, also for negative times: -1 becomes
    // 86399999999, which prints as 23:59:59.999999.
    const int64_t micros = time.microsSinceEpoch - days * kMicrosPerDay;
    const CivilDate date = civilFromDays(days);
    const int64_t seconds = micros / 1000000;
    const int64_t fraction = micros % 1000000;
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", static_cast<long long>(date.year),
                  date.month, date.day, static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    std::string text = buffer;
    // A fraction of 123000 prints as ".123Z" and 123456 as ".123456Z", so no microseconds are
    // lost.
    if (fraction % 1000 == 0) {
        std::snprintf(buffer, sizeof buffer, ".%03lldZ", static_cast<long long>(fraction / 1000));
    } else {
        std::snprintf(buffer, sizeof buffer, ".%06lldZ", static_cast<long long>(fraction));
    }
    return text + buffer;
}

std::optional<DbTimestamp> parseVisualizationTime(std::string_view text) {
    const auto fields = readIso8601(text);
    if (!fields) return std::nullopt;
    const int64_t days = daysFromCivil(fields->year, static_cast<unsigned>(fields->month),
                                       static_cast<unsigned>(fields->day));
    const int64_t seconds = ((static_cast<int64_t>(fields->hour) * 60 + fields->minute) * 60) + fields->second;
    // The microsecond field counts only what is left beyond the whole milliseconds, so the two are
    // added.
    return DbTimestamp{days * kMicrosPerDay + seconds * 1000000 + fields->millisecond * 1000LL + fields->microsecond};
}

DbTimestamp currentVisualizationTime() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return DbTimestamp{std::chrono::duration_cast<std::chrono::microseconds>(now).count()};
}

std::string newVisualizationId() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace fernhollow
