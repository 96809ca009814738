/*
 * Tests how date and time texts are read, and how a layout is guessed from samples. One group
 * gives a text and a fixed format to the parsers and expects ISO text or no value; another gives
 * sample lists to the inference functions, which pick the format a parser would then use. Storage
 * ids, sample collection and normalization, and the low-level ISO reader are covered as well.
 * Impossible dates must give no value rather than roll over into the next month.
 */
#include "core/sql_utils/duckdb_date_formats.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace fernhollow {
namespace {

using F = TextDateFormat;
using DT = TextDateTimeFormat;

TEST(TextDateFormats, StorageIdsRoundTripAndUnknownIdsGiveNone) {
    // Going through values() brings a newly listed format into the round trip without a change
    // here.
    for (const auto f : TextDateFormat::values()) EXPECT_EQ(TextDateFormat::fromStorageId(f.storageId()), f);
    for (const auto f : TextDateTimeFormat::values()) EXPECT_EQ(TextDateTimeFormat::fromStorageId(f.storageId()), f);
    // The round trip would still pass if an id were renamed on both sides, so one id is spelled
    // out. Ids kept in storage have to stay readable.
    EXPECT_EQ(TextDateFormat::fromStorageId(std::string("us_mdy_slash_2")), F::usMdySlash2);
    // An uppercase id, an empty one and a missing one must all give no format instead of a
    // default.
    for (const std::optional<std::string>& id : {std::optional<std::string>("ISO_YMD"), std::optional<std::string>(""),
                                                std::optional<std::string>()}) {
        EXPECT_FALSE(TextDateFormat::fromStorageId(id).has_value());
        EXPECT_FALSE(TextDateTimeFormat::fromStorageId(id).has_value());
    }
    EXPECT_EQ(TextDateFormat(F::excelSerial).pattern(), "");
    // Two formats can share one pattern, so a pattern is not enough to tell which format was
    // chosen; the storage id is.
    EXPECT_EQ(TextDateTimeFormat(DT::isoDateTimeSeconds).pattern(), TextDateTimeFormat(DT::isoDateTime).pattern());
    EXPECT_EQ(TextDateFormat(F::ydmCompact).toString(), "TextDateFormat.ydmCompact");
}

// An empty expected value means that the text must be refused under that format.
struct DateCase {
    std::string text;
    TextDateFormat format;
    std::optional<std::string> expected;
};

TEST(TextDateFormats, ParseTextToIsoDate) {
    // Two-digit years are split between 69 and 75 in these cases: 69 becomes 2069 and 75 becomes
    // 1975. Serials count days from 1899-12-30, so 1 gives 1899-12-31 and 1,234 loses its comma
    // and gives 1903-05-18. Values below 1, from 1000000 up, or NaN are refused. The same digits
    // depend on the format: 31012024 is a date as day-month-year, but read year first it has month
    // 20 and fails. A time after an ISO date is dropped.
    const std::vector<DateCase> cases = {
        // A layout of four-digit years reads no other, as the import's cast reads none.
        {"1/2/05", F::usMdySlash, std::nullopt},
        {"1/2/75", F::usMdySlash, std::nullopt},
        {"1/2/05", F::usMdySlash2, "2005-01-02"},
        {"1/2/75", F::usMdySlash2, "1975-01-02"},
        {"1/2/69", F::usMdySlash2, "2069-01-02"},
        {"1/2/012", F::usMdySlash, std::nullopt},
        {"1/2/05", F::euDmySlash, std::nullopt},
        {"1/2/2005", F::euDmySlash, "2005-02-01"},
        {"2/30/2024", F::usMdySlash, std::nullopt},
        {"2/29/2024", F::usMdySlash, "2024-02-29"},
        {"2/29/2023", F::usMdySlash, std::nullopt},
        {"4/31/2024", F::usMdySlash, std::nullopt},
        {"45000", F::excelSerial, "2023-03-15"},
        {"45000.75", F::excelSerial, "2023-03-15"},
        {"0.5", F::excelSerial, std::nullopt},
        {"1000000", F::excelSerial, std::nullopt},
        {"NaN", F::excelSerial, std::nullopt},
        {"1,234", F::excelSerial, "1903-05-18"},
        {"1", F::excelSerial, "1899-12-31"},
        {"20240131.0", F::ymdCompact, "2024-01-31"},
        {"31012024", F::ymdCompact, std::nullopt},
        {"15000101", F::ymdCompact, "1500-01-01"},
        {"20243101", F::ydmCompact, "2024-01-31"},
        {"31012024", F::dmyCompact, "2024-01-31"},
        {"01312024", F::mdyCompact, "2024-01-31"},
        {"2024-01-05 13:45:00", F::isoYmd, "2024-01-05"},
        {"2024-02-30", F::isoYmd, std::nullopt},
        {"2024-13-01", F::isoYmd, std::nullopt},
        {" 2024/1/5 ", F::isoYmdSlash, "2024-01-05"},
        {"05-01-2024", F::euDmyDash, "2024-01-05"},
        {"01-05-2024", F::usMdyDash, "2024-01-05"},
        {"01-05-24", F::usMdyDash, std::nullopt},
        {"", F::isoYmd, std::nullopt},
        {"   ", F::excelSerial, std::nullopt},
    };
    for (const auto& c : cases) {
        // The text alone would not identify a failing case, since some texts appear under several
        // formats.
        EXPECT_EQ(parseTextToIsoDate(c.text, c.format), c.expected) << c.text << " " << c.format.toString();
    }
}

struct DateTimeCase {
    std::string text;
    TextDateTimeFormat format;
    std::optional<std::string> expected;
};

TEST(TextDateFormats, ParseTextToIsoDateTime) {
    // An offset is taken out to reach UTC: 07:08:09+02:00 becomes 05:08:09, and 00:30:00-01
    // becomes 01:30:00. Missing seconds are filled with 00. Milliseconds are written when the text
    // has a fraction, whatever the format's name says, with three digits: .5 gives .500 and .0004
    // gives .000. Trailing words or a date without a time are refused.
    const std::vector<DateTimeCase> cases = {
        {"1/5/2024 7:08", DT::usMdyDateTime, "2024-01-05 07:08:00"},
        {"1/5/2024 7:08:09.5", DT::usMdyDateTime, "2024-01-05 07:08:09.500"},
        {"1/5/2024 7:08:09.0004", DT::usMdyDateTimeMs, "2024-01-05 07:08:09.000"},
        {"1/5/24 25:00", DT::usMdyDateTime, std::nullopt},  // out of range: none, never carried on
        {"2/8/15 10:00:00", DT::usMdyDateTime, std::nullopt},  // a four-digit layout reads no two-digit year
        {"13/01/2024 09:15:00", DT::usMdyDateTime, std::nullopt},
        {"2/30/2024 09:15", DT::usMdyDateTime, std::nullopt},
        {"2/29/2024 23:59:59", DT::usMdyDateTime, "2024-02-29 23:59:59"},
        {"2024-01-05 07:08:09", DT::isoDateTimeT, "2024-01-05 07:08:09"},
        {"2024-01-05T07:08:09Z", DT::isoDateTimeT, "2024-01-05 07:08:09"},
        {"2024-01-05T07:08:09+02:00", DT::isoDateTimeT, "2024-01-05 05:08:09"},
        {"2024-01-01T00:30:00-01", DT::isoDateTimeTMs, "2024-01-01 01:30:00"},
        {"2024-01-05 07:08:09.120", DT::isoDateTimeMs, "2024-01-05 07:08:09.120"},
        {"2024-01-05 07:08", DT::isoDateTime, "2024-01-05 07:08:00"},
        {"20240105T070809", DT::isoDateTimeT, "2024-01-05 07:08:09"},
        {"2024-01-05 07:08:09 junk", DT::isoDateTime, std::nullopt},
        {"1/5/2024", DT::usMdyDateTime, std::nullopt},
        {"", DT::isoDateTime, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseTextToIsoDateTime(c.text, c.format), c.expected) << c.text << " " << c.format.toString();
    }
}

TEST(TextDateFormats, InferTextDateFormat) {
    struct Case {
        std::vector<std::string> samples;
        TextDateFormat expected;
    };
    // Seven matches in ten are enough to choose a layout; the next list has six in ten and falls
    // back to usMdySlash.
    std::vector<std::string> sevenIso(7, "2024-01-31");
    sevenIso.insert(sevenIso.end(), 3, "31/01/2024");
    std::vector<std::string> sixIso(6, "2024-01-31");
    sixIso.insert(sixIso.end(), 4, "x");
    // Two defaults are in play: no usable samples give isoYmd, while samples that fit no layout
    // give usMdySlash. A day above 12 in the first place, as in 13/01/2024, rules out month-first.
    // 01/02/2024 fits both orders and goes to month-first.
    const std::vector<Case> cases = {
        {{}, F::isoYmd},
        {{"  ", ""}, F::isoYmd},
        {{"x", "y"}, F::usMdySlash},
        {sevenIso, F::isoYmd},
        {sixIso, F::usMdySlash},
        {{"13/01/2024", "14/02/2024"}, F::euDmySlash},
        {{"01/02/2024"}, F::usMdySlash},
        {{"20240131", "20231201"}, F::ymdCompact},
        {{"45000", "45001.5"}, F::excelSerial},
        {{"15000101"}, F::usMdySlash},  // outside the compact year window and too big for a serial
    };
    for (const auto& c : cases) EXPECT_EQ(inferTextDateFormat(c.samples), c.expected) << c.expected.toString();
    // Matching a sample is stricter than parsing: the parser accepts 15000101 as the year 1500,
    // but as a sample it is not evidence for a compact date.
    EXPECT_FALSE(textSampleMatchesDateFormat("15000101", F::ymdCompact));
    EXPECT_FALSE(textSampleMatchesDateFormat("2024-1-31", F::isoYmd));
}

TEST(TextDateFormats, InferTextDateTimeFormatAndLooksLikeDateTime) {
    // One sample with milliseconds out of two is enough for the millisecond format, so the
    // fraction is not lost to a layout without it.
    EXPECT_EQ(inferTextDateTimeFormat({"2024-01-05 07:08:09.123", "2024-01-05 07:08:09"}), DT::isoDateTimeMs);
    EXPECT_EQ(inferTextDateTimeFormat({"abc"}), DT::isoDateTime);
    EXPECT_EQ(inferTextDateTimeFormat({"2024-01-05T07:08:09", "2024-01-05T07:08:10", "1/5/2024 7:08"}),
              DT::isoDateTimeT);
    EXPECT_EQ(inferTextDateTimeFormat({"1/5/2024 7:08:09.25"}), DT::usMdyDateTimeMs);

    // Both a date and a time are needed. This looks at the shape alone, so a two-digit year with
    // dashes passes.
    const std::vector<std::pair<std::string, bool>> looks = {
        {"2024-01-05", false}, {"1-5-24 7:08", true}, {"2024-01-05T10:00", true}, {"10:00", false}, {"", false},
        {"  2024-01-05 10:00:00Z ", true},
    };
    for (const auto& [text, expected] : looks) EXPECT_EQ(sampleLooksLikeDateTime(text), expected) << text;
}

TEST(TextDateFormats, CollectTextSamplesSkipsBlanksAndStopsAtEighty) {
    std::vector<std::string> values = {"", "  ", " a "};
    // The blanks are skipped, so the 80 samples are \" a \" and then 0 through 78. The first is
    // returned with its spaces, which shows that trimming serves the blank test and does not alter
    // the sample.
    for (int i = 0; i < 200; ++i) values.push_back(std::to_string(i));
    const auto samples = collectTextSamples(values);
    // A fatal check, because front() and back() below must not be called on an empty vector.
    ASSERT_EQ(samples.size(), 80u);
    EXPECT_EQ(samples.front(), " a ");
    EXPECT_EQ(samples.back(), "78");
}

TEST(TextDateFormats, NormalizeDateSample) {
    // Blanks, thousands commas and a fraction of zeros are removed, so a number exported as
    // 20240131.0 can match a compact date. A fraction with other digits stays, as in 1.50.
    EXPECT_EQ(normalizeDateSample(" 1,234.000 "), "1234");
    EXPECT_EQ(normalizeDateSample("20240131.0"), "20240131");
    EXPECT_EQ(normalizeDateSample("2024-01-31"), "2024-01-31");
    EXPECT_EQ(normalizeDateSample("1.50"), "1.50");
}

// A plain "YYYY-MM-DD" is read on a path of its own: it must give what the full reader gives
// the same date at midnight; a day past the month's end or a month 13 is no date on either.
TEST(TextDateFormats, APlainIsoDateReadsAsTheSameDateAtMidnight) {
    const auto same = [](const std::optional<IsoDateTimeFields>& a, const std::optional<IsoDateTimeFields>& b) {
        // If either reading is missing, they agree when both are; returning here also keeps the
        // lines below from dereferencing an empty optional.
        if (!a || !b) return a.has_value() == b.has_value();
        return a->year == b->year && a->month == b->month && a->day == b->day && a->hour == b->hour &&
               a->minute == b->minute && a->second == b->second && a->millisecond == b->millisecond;
    };
    // The dates cover the first and last four-digit years and leap days, including 2000, which is
    // a leap year because it divides by 400. 1900 does not, so its 29 February is in the refused
    // list.
    for (const char* date : {"2024-03-05", "2024-02-29", "2024-12-31", "0000-01-01", "9999-12-31", "2000-02-29"}) {
        const auto plain = readIso8601(date);
        ASSERT_TRUE(plain.has_value()) << date;
        EXPECT_TRUE(same(plain, readIso8601(std::string(date) + "T00:00:00"))) << date;
    }
    for (const char* notADate : {"2023-02-29", "2023-02-31", "2024-13-01", "2024-00-10", "2024-01-00", "1900-02-29",
                                 "2024-01-05T24:00:00", "2024-01-05 12:60:00", "12345678"}) {
        EXPECT_FALSE(readIso8601(notADate).has_value()) << notADate;
        // The second reading counts just for ten-character texts. Cutting 2024-01-05T24:00:00 to
        // ten characters leaves a valid date, which would otherwise fail the check for a bad time.
        EXPECT_FALSE(readIso8601(std::string(notADate).substr(0, 10) + "T00:00:00").has_value() &&
                     std::string(notADate).size() == 10)
            << notADate;
    }
    // The ISO reader wants two-digit parts and dashes and does not trim, so blanks on either side
    // are refused too.
    for (const char* notPlain : {"2024-3-05", "2024-03-5", "2024/03/05", "2024-03-0x", " 2024-03-05", "2024-03-05 "})
        EXPECT_TRUE(same(readIso8601(notPlain), std::nullopt)) << notPlain;
}

}  // namespace
}  // namespace fernhollow
