#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/duckdb/db_row_sink.h"
#include "core/records/db_value.h"

namespace fernhollow {

// SHA-256 of the canonical JSON text of result rows, fed row by row while they stream:
// a compact JSON array of objects whose members are sorted by column name (UTF-16 code units).
// Values without a plain JSON form are written as follows so that every result has a hash:
// DATE as "YYYY-MM-DD", TIMESTAMP as "YYYY-MM-DDTHH:MM:SS[.ffffff]Z" (JSON strings), DECIMAL and big
// integers as their exact number text, NaN and infinities as the strings "NaN", "Infinity", "-Infinity",
// BLOB as an array of byte numbers.
class ResultHasher : public DbRowSink {
public:
    ResultHasher();
    ~ResultHasher() override;

    void begin(const DbRow::Columns& columns) override;
    void row(DbRow&& row) override;
    // A whole chunk, read from its vectors in place: the same text as its rows fed one by one.
    void block(const DbRowBlock& block) override;
    void add(const DbRow& row);

    int64_t rowCount() const { return rows_; }
    // 64 lower-case hex digits; none when no row was fed.
    std::optional<std::string> finish();

    // Canonical text of one value (as placed inside the JSON), for tests.
    static void appendJsonValue(std::string& out, const DbValue& value);
    static void appendJsonString(std::string& out, std::string_view text);
    // ECMAScript number-to-text of a finite double, with ".0" added to whole numbers without exponent.
    static std::string formatReal(double value);

private:
    void startRow();
    void endRow();
    struct State;
    std::unique_ptr<State> state_;
    int64_t rows_ = 0;
    std::string buffer_;
};

}  // namespace fernhollow
