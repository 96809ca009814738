#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// The closed set of text layouts of a date. Each member has a persisted storage id, a picker
// label and a DuckDB strptime pattern (empty for the Excel serial layout).
class TextDateFormat {
public:
    enum Value : int {
        isoYmd,
        isoYmdSlash,
        usMdySlash,
        usMdySlash2,
        euDmySlash,
        usMdyDash,
        euDmyDash,
        ymdCompact,
        ydmCompact,
        dmyCompact,
        mdyCompact,
        excelSerial,
        dMonYy,  // "3-Nov-23"
    };

    constexpr TextDateFormat(Value value) : value_(value) {}  // NOLINT: used like an enum
    constexpr Value value() const { return value_; }
    constexpr operator Value() const { return value_; }  // NOLINT: switch over members

    const std::string& storageId() const;
    const std::string& label() const;
    const std::string& pattern() const;
    const std::string& name() const;
    std::string toString() const;  // "TextDateFormat.<member>"

    static std::optional<TextDateFormat> fromStorageId(const std::optional<std::string>& id);
    static const std::vector<TextDateFormat>& values();

private:
    Value value_;
};

// The closed set of text layouts of a date-time.
class TextDateTimeFormat {
public:
    enum Value : int {
        isoDateTimeMs,
        isoDateTime,
        isoDateTimeTMs,
        isoDateTimeT,
        isoDateTimeSeconds,
        usMdyDateTimeMs,
        usMdyDateTime,
        euDmyDateTimeMinutes,  // "31-01-2024 10:15"
        euDmyDateTime,         // "31-01-2024 10:15:30"
    };

    constexpr TextDateTimeFormat(Value value) : value_(value) {}  // NOLINT
    constexpr Value value() const { return value_; }
    constexpr operator Value() const { return value_; }  // NOLINT

    const std::string& storageId() const;
    const std::string& label() const;
    const std::string& pattern() const;
    const std::string& name() const;
    std::string toString() const;  // "TextDateTimeFormat.<member>"

    static std::optional<TextDateTimeFormat> fromStorageId(const std::optional<std::string>& id);
    static const std::vector<TextDateTimeFormat>& values();

private:
    Value value_;
};

// Fields of a date-time as the ISO-8601 reader yields them, already carried into range and,
// for a text with a zone designator, moved to UTC.
struct IsoDateTimeFields {
    long long year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int microsecond = 0;
};

// The ISO-8601 reader: the whole text must be a year of 4 to 6 digits (optional sign), month
// and day (dashes optional), then optionally " " or "T", hour, minutes, seconds, a fraction and
// a zone. Out-of-range fields carry into the next unit. None when the text does not match.
std::optional<IsoDateTimeFields> readIso8601(std::string_view text);
// The offset from UTC in minutes that ends an ISO date-time ("+05:30", "-0800", "+01"; "Z" is 0),
// which readIso8601 applies to give the instant in UTC; none for a text without one.
std::optional<int> isoDateTimeOffsetMinutes(std::string_view text);

// The fields of the zone-less date-time `micros` microseconds after 1970-01-01 00:00 (negative
// counts back), with no daylight-saving gap or fold.
IsoDateTimeFields dateTimeFieldsFromEpochMicros(long long micros);

// Whole text a floating-point number: optional sign, digits with an optional point (or a point
// and digits), optional exponent; also NaN and Infinity. Leading and trailing blanks allowed.
std::optional<double> parseFloatingPointText(std::string_view text);

// Trim, remove every ",", cut one trailing "." followed only by zeros.
std::string normalizeDateSample(std::string_view sample);

// Calendar check: 1 <= month <= 12 and 1 <= day <= days of that month (Gregorian leap years).
bool isValidYmd(long long year, int month, int day);

std::optional<std::string> parseTextToIsoDate(std::string_view text, TextDateFormat format);
std::optional<std::string> parseTextToIsoDateTime(std::string_view text, TextDateTimeFormat format);

bool textSampleMatchesDateFormat(std::string_view sample, TextDateFormat format);
TextDateFormat inferTextDateFormat(const std::vector<std::string>& samples);
// The format of an import column typed Date: the one that reads the most samples, however few
// they are among other text (a column set to Date by hand), usMdySlash when none reads, ISO for
// no samples.
TextDateFormat dateColumnTextFormat(const std::vector<std::string>& samples);
TextDateTimeFormat inferTextDateTimeFormat(const std::vector<std::string>& samples);
bool sampleLooksLikeDateTime(std::string_view text);

// The samples used for inference: values not blank after trimming, untrimmed, at most 80.
std::vector<std::string> collectTextSamples(const std::vector<std::string>& values);

}  // namespace fernhollow
