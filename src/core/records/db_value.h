#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fernhollow {

// Integers that do not fit in 64 signed bits (HUGEINT, UHUGEINT, large UBIGINT), as exact decimal text.
struct DbBigInteger {
    std::string digits;
    bool operator==(const DbBigInteger&) const = default;
};

// DECIMAL values keep their exact text ("12.50"), never a double.
struct DbDecimal {
    std::string text;
    bool operator==(const DbDecimal&) const = default;
};

struct DbDate {
    int32_t daysSinceEpoch = 0;
    bool operator==(const DbDate&) const = default;
};

// A point in time in UTC. TIMESTAMP WITH TIME ZONE arrives as the same instant.
struct DbTimestamp {
    int64_t microsSinceEpoch = 0;
    bool operator==(const DbTimestamp&) const = default;
};

struct DbBlob {
    std::vector<uint8_t> bytes;
    bool operator==(const DbBlob&) const = default;
};

// One value read from DuckDB. Types without a member here (TIME, INTERVAL, UUID, ENUM, nested types)
// arrive as their DuckDB text form.
using DbValue = std::variant<std::monostate, bool, int64_t, DbBigInteger, double, DbDecimal, std::string,
                             DbDate, DbTimestamp, DbBlob>;

inline bool isNull(const DbValue& value) { return std::holds_alternative<std::monostate>(value); }

// The value's text form: "" for null, "true"/"false", decimal integers, DuckDB's forms for dates
// ("2026-12-14") and timestamps ("2026-12-14 04:17:30.123456", fraction only when not zero).
std::string dbValueText(const DbValue& value);

// Integer value of an integer, big integer in range, or integer text; none otherwise.
std::optional<int64_t> dbValueInteger(const DbValue& value);

std::string formatDbDate(DbDate date);
std::string formatDbTimestamp(DbTimestamp timestamp);

// One result row: an ordered list of columns. Duplicate column names are all kept (a join's SELECT *).
class DbRow {
public:
    using Columns = std::shared_ptr<const std::vector<std::string>>;

    DbRow() = default;
    DbRow(Columns columns, std::vector<DbValue> values)
        : columns_(std::move(columns)), values_(std::move(values)) {}

    size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    const std::string& columnName(size_t index) const { return (*columns_)[index]; }
    const DbValue& value(size_t index) const { return values_[index]; }
    const std::vector<DbValue>& values() const { return values_; }
    const Columns& columns() const { return columns_; }

    // First column with exactly this name; nullptr when there is none.
    const DbValue* find(std::string_view name) const;
    // Exact name first, else the first column whose name equals it ignoring ASCII case.
    const DbValue* findIgnoringCase(std::string_view name) const;
    // The value under the name, or null when absent.
    const DbValue& get(std::string_view name) const;

private:
    Columns columns_;
    std::vector<DbValue> values_;
};

using DbRows = std::vector<DbRow>;

// Builds a row from name/value pairs (tests, callers that assemble rows by hand).
DbRow makeDbRow(std::vector<std::pair<std::string, DbValue>> entries);

}  // namespace fernhollow
