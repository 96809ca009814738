/*
 * Checks how ODBC cell text and saved type text become DuckDB values and types. The plain readers
 * return an optional: a value when the text is read exactly, an empty one when it is left to the
 * cast. The type tests follow a choice from its key to the saved text, back through a restored
 * config, and on to the SQL the import writes. Most cases sit in tables, with the input text
 * streamed as the failure label.
 */
#include <gtest/gtest.h>

#include "core/importers/odbc/odbc_catalog.h"
#include "core/importers/odbc/odbc_import_config.h"
#include "core/importers/odbc/odbc_sql_rules.h"
#include "core/importers/odbc/odbc_typed_cells.h"
#include "core/importers/odbc/odbc_wizard_session.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

// A text the plain readers refuse goes to DuckDB's cast, so every refusal below is safe; what they
// accept must be the exact value.
TEST(OdbcPlainCells, NumbersReadExactlyOrNotAtAll) {
    // The flag picks the range: false holds the value to 32 bits, true to 64. The same text,
    // 2147483648, is refused under one and read under the other.
    EXPECT_EQ(odbcPlainInteger("-2147483648", false), INT32_MIN);
    EXPECT_EQ(odbcPlainInteger("2147483648", false), std::nullopt);  // past INTEGER: the cast says so
    EXPECT_EQ(odbcPlainInteger("2147483648", true), 2147483648LL);
    EXPECT_EQ(odbcPlainInteger("007", false), 7);
    // Read with the wide range, so only the shape of the text can refuse the first seven. The run
    // of nines is well formed but past the 64-bit maximum of 9223372036854775807.
    for (const char* text : {"12.5", "1,234", " 12", "+5", "-", "", "1e3", "9999999999999999999"}) {
        EXPECT_EQ(odbcPlainInteger(text, true), std::nullopt) << text;
    }

    // The expected value is the unscaled integer, the number times 10^scale: 1234.56 at scale 2 is
    // 123456. It takes 128 bits because 38 digits do not fit in 64.
    struct Decimal {
        const char* text;
        int precision, scale;
        std::optional<__int128> value;
    };
    // 12345678901234567890.1234567890 scaled by 10^10, past what 64 bits hold.
    const __int128 big = (static_cast<__int128>(1234567890123456789LL) * 10) * 10000000000LL + 1234567890LL;
    // A text may have precision minus scale whole digits, leading zeros not counted. So 0000012.1
    // fits (4, 1), with two digits where three are allowed, and 0.5 fits (2, 2), where none are.
    // 123.4 has three where (3, 1) allows two. Missing decimals are filled with zeros, so 7 at
    // scale 2 is 700.
    const Decimal decimals[] = {
        {"1234.56", 12, 2, 123456},
        {"-0.05", 18, 2, -5},
        {"7", 18, 2, 700},
        {"0.5", 2, 2, 50},
        {"0000012.1", 4, 1, 121},
        {"123456789.0123456789", 38, 10, static_cast<__int128>(1234567890123456789LL)},
        {"-12345678901234567890.1234567890", 38, 10, -big},
        {"1.005", 18, 2, std::nullopt},  // would round: the cast rounds and reports it
        {"123.4", 3, 1, std::nullopt},   // too many whole digits
        {"1,234.50", 18, 2, std::nullopt},
        {"1.", 18, 2, std::nullopt},
        {".5", 18, 2, std::nullopt},
        {"1e2", 18, 2, std::nullopt},
        {"NaN", 18, 2, std::nullopt},
    };
    for (const Decimal& d : decimals) {
        EXPECT_EQ(odbcPlainDecimal(d.text, d.precision, d.scale), d.value) << d.text;
    }

    // Compared without a tolerance: the reader must give the very double the compiler gives for
    // the same literal.
    EXPECT_EQ(odbcPlainReal("-1.5e3"), -1500.0);
    EXPECT_EQ(odbcPlainReal("0.1"), 0.1);
    // 1e400 is past the largest double, about 1.8e308, and must come back empty, not as infinity.
    for (const char* text : {"inf", "1e400", "1.", "1,5", "+1", "e5", "1e"}) {
        EXPECT_EQ(odbcPlainReal(text), std::nullopt) << text;
    }
    // Letter case does not matter, and an unknown word is empty, which is distinct from false.
    EXPECT_EQ(odbcPlainBoolean("TRUE"), true);
    EXPECT_EQ(odbcPlainBoolean("No"), false);
    EXPECT_EQ(odbcPlainBoolean("maybe"), std::nullopt);
}

TEST(OdbcPlainCells, DatesAndTimestampsCountFromTheEpoch) {
    struct Date {
        const char* text;
        std::optional<int32_t> days;
    };
    // Days are counted from 1970-01-01, negative before it. 2000-03-01 is 30 * 365 days plus 7
    // leap days, then 31 + 29 for January and February: 11017. 1600 has a 29 February because 400
    // divides it; 1900 does not.
    const Date dates[] = {
        {"1970-01-01", 0},          {"1969-12-31", -1},         {"2000-03-01", 11017},
        {"1600-02-29", -135081},    {"0001-01-01", -719162},    {"9999-12-31", 2932896},
        {"1900-02-29", std::nullopt}, {"2023-02-29", std::nullopt}, {"2024-13-01", std::nullopt},
        {"0000-01-01", std::nullopt}, {"2024-1-01", std::nullopt},  {"0044-03-15 BC", std::nullopt},
        {"infinity", std::nullopt},
    };
    for (const Date& d : dates) EXPECT_EQ(odbcPlainDate(d.text), d.days) << d.text;

    struct Stamp {
        const char* text;
        std::optional<int64_t> micros;
    };
    // Microseconds from the epoch, with the fraction always counting forward in time. 23:59:59.5
    // on day -1 is -86400000000 + 86399500000 = -500000. A short fraction is padded on the right,
    // so .25 is 250000 and not 25.
    const Stamp stamps[] = {
        {"1970-01-01 00:00:00", 0},
        {"1969-12-31 23:59:59.5", -500000},
        {"1969-12-31 23:59:59.999999", -1},
        {"2024-02-29 00:00:00.25", (19782LL * 86400) * 1000000 + 250000},
        {"1901-12-13 20:45:52.000001", -2147483648LL * 1000000 + 1},
        {"2024-01-01 24:00:00", std::nullopt},
        {"2024-01-01 12:00:00.1234567", std::nullopt},  // finer than DuckDB keeps: its cast decides
        {"2024-01-01T12:00:00", std::nullopt},
        {"2024-01-01 12:00:00+01", std::nullopt},
        {"2024-01-01 12:00:00.", std::nullopt},
    };
    for (const Stamp& s : stamps) EXPECT_EQ(odbcPlainTimestamp(s.text), s.micros) << s.text;
}

TEST(OdbcColumnTypes, ASavedTypeTextNeverReachesTheStatements) {
    EXPECT_EQ(odbcColumnTypeOf(" decimal(18, 2) ", "amount").sql(), "DECIMAL(18, 2)");
    EXPECT_EQ(odbcColumnTypeOf("NUMERIC", "amount").sql(), "DECIMAL(18, 3)");
    EXPECT_EQ(odbcColumnTypeOf("timestamp", "at").sql(), "TIMESTAMP");
    EXPECT_EQ(odbcColumnTypeOf("SMALLINT", "n").sql(), "VARCHAR");  // unknown types stay text
    // An unknown type name falls back to VARCHAR, but a malformed DECIMAL throws and names the
    // column. 40 is past DuckDB's largest precision of 38, and a scale of 6 does not fit in a
    // precision of 4.
    for (const char* type : {"DECIMAL(18, 2)); DROP TABLE orders; --", "DECIMAL(40, 2)", "DECIMAL(4, 6)"}) {
        try {
            odbcColumnTypeOf(type, "amount");
            ADD_FAILURE() << type;
        } catch (const FernhollowException& error) {
            EXPECT_NE(std::string(error.what()).find("Column \"amount\": the type"), std::string::npos) << error.what();
        }
    }
}

// Each type the mapping offers comes back as itself from the type text it is saved as, so a
// reopened task shows the choice it was saved with and the import writes that type.
TEST(OdbcColumnTypes, EveryOfferedTypeComesBackFromItsSavedText) {
    for (const OdbcImportTypeChoice& choice : odbcImportTypeChoices()) {
        const std::string key = choice.key;
        if (key == "skipped") continue;
        SCOPED_TRACE(key);
        // The numbers are decimals first, then digits before the point. The precision is their
        // sum: 10 + 4 gives DECIMAL(14, 4).
        const std::string saved = odbcImportTypeToDuckDb(key, 4, 10);
        OdbcImportConfig config;
        config.sourceColumns = {"c"};
        config.destinationColumns = {"c"};
        config.columnTypes = {saved};
        // The source type is left blank, so it gives no hint of the choice; the restored key has
        // to come from the saved text in the config.
        std::vector<OdbcSourceColumn> columns{OdbcSourceColumn("c", "")};
        OdbcWizardSession::restoreColumnChoices(config, columns);
        EXPECT_EQ(columns[0].importTypeKey, key);
        EXPECT_EQ(columns[0].duckType(), saved);
        EXPECT_EQ(odbcColumnTypeOf(saved, "c").sql(), saved);
    }
    EXPECT_EQ(odbcImportTypeToDuckDb("decimal", 4, 10), "DECIMAL(14, 4)");
    EXPECT_EQ(odbcColumnTypeOf("timestamp with time zone", "c").sql(), "TIMESTAMPTZ");
}

}  // namespace
}  // namespace fernhollow
