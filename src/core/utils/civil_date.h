#pragma once

#include <cstdint>

namespace fernhollow {

// Proleptic Gregorian dates and days since 1970-01-01 (Howard Hinnant's algorithms).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day);

struct CivilDate {
    int64_t year = 1970;
    unsigned month = 1;
    unsigned day = 1;
};
CivilDate civilFromDays(int64_t days);

}  // namespace fernhollow
