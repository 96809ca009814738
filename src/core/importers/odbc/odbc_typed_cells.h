#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// The DuckDB column type an ODBC import writes, read from the type text of its column mapping.
struct OdbcColumnType {
    enum class Kind { text, integer, bigint, decimal, real, boolean, date, time, timestamp, timestamptz, blob };
    Kind kind = Kind::text;
    int precision = 18;  // decimal only
    int scale = 3;
    // The type as DuckDB is given it, e.g. "DECIMAL(18, 2)".
    std::string sql() const;
};

// The types a column can be imported as, in the order the mapping offers them: its key (as the
// mapping and saved choices name it), its label, the kind the import writes and DuckDB's name of
// it (a decimal's width is added to it).
struct OdbcImportType {
    const char* key;
    const char* label;
    OdbcColumnType::Kind kind;
    const char* duckType;
};
const std::vector<OdbcImportType>& odbcImportTypes();

// A type text the import does not know stays text; a decimal whose width does not read fails
// with a message that names the column.
OdbcColumnType odbcColumnTypeOf(const std::string& typeText, const std::string& column);

// The value as DuckDB stores it when the driver's text reads as the type exactly in its plain
// form; none when the text needs DuckDB's own cast (spaces, grouping commas, other layouts,
// more digits than fit, rounding), which then also reports what did not convert. Blank texts of
// the number, date and truth types are handled by the caller as NULL.
std::optional<int64_t> odbcPlainInteger(std::string_view text, bool bigint);
// Scaled by 10^scale; only texts with at most `scale` decimals and at most precision - scale
// whole digits.
std::optional<__int128> odbcPlainDecimal(std::string_view text, int precision, int scale);
std::optional<double> odbcPlainReal(std::string_view text);
std::optional<bool> odbcPlainBoolean(std::string_view text);
std::optional<int32_t> odbcPlainDate(std::string_view text);        // days since 1970-01-01
// Microseconds since 1970-01-01; for a TIMESTAMPTZ column the text is the instant's UTC wall time.
std::optional<int64_t> odbcPlainTimestamp(std::string_view text);

}  // namespace fernhollow
