/*
 * Converts decoded ACL records to column values and writes them to a DuckDB table in chunks. The
 * constructor takes the statement lock, opens the appender and notes the kind of each column;
 * append fills one row of the chunk by those kinds and flushes when the chunk is full. close must
 * be called at the end, because it writes the partly filled chunk, whereas the destructor only
 * frees the handles and drops rows still waiting there. The handles, the lock and the row counter
 * live in Impl.
 */
#include "core/interchange/acl_record_appender.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

#include <duckdb.h>

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/sql_utils/sql_utils.h"
#include "core/utils/config_text.h"

namespace fernhollow {
// Taken from the table's actual column type, not from the layout; it decides both the conversion
// and how append writes the cell.
enum class AclAppenderColumnKind { integer, real, text };

namespace {

// Every type other than BIGINT and DOUBLE is treated as text, and append then writes string
// elements, so the remaining columns have to be VARCHAR.
AclAppenderColumnKind kindOf(duckdb_type type) {
    if (type == DUCKDB_TYPE_BIGINT) return AclAppenderColumnKind::integer;
    if (type == DUCKDB_TYPE_DOUBLE) return AclAppenderColumnKind::real;
    return AclAppenderColumnKind::text;
}

const char* kindName(AclAppenderColumnKind kind) {
    switch (kind) {
        case AclAppenderColumnKind::integer:
            return "BIGINT";
        case AclAppenderColumnKind::real:
            return "DOUBLE";
        default:
            return "VARCHAR";
    }
}

std::string withoutNul(const std::string& text) {
    if (text.find('\0') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\0') out += c;
    }
    return out;
}

// A number read from a text as a cast would; none when the text holds something else.
std::optional<double> realFromText(std::string_view text) {
    const std::string trimmed = config_text::trim(std::string(text));
    double value = 0;
    const auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // The whole trimmed text must be used up: " 12.5 " gives 12.5, while "12,5" stops at the comma
    // and gives none. A number too large for a double, such as "1e400", gives none as well.
    if (ec != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
    return value;
}

// What one value becomes in a column of the kind: null, an integer, a real or a text.
struct Cell {
    // Starts as null, so a cell that no conversion fills is stored as NULL.
    enum { null, integer, real, text } kind = null;
    int64_t integer_ = 0;
    double real_ = 0;
    std::string text_;
};

class ConversionError : public FernhollowException {
public:
    ConversionError(const std::string& value, const AclField& field, AclAppenderColumnKind kind)
        : FernhollowException("Could not store the value \"" + value + "\" of field \"" + field.name + "\" as " +
                              kindName(kind)) {}
};

// The number a value gives a number column: none for a blank text (NULL); throws for a value
// that holds no number.
std::optional<double> numberOf(const AclDataValue& value, const AclField& field, AclAppenderColumnKind kind) {
    // A date-time matches none of these branches and a text without a number falls out of the last
    // one, so both reach the throw below.
    if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* s = std::get_if<std::string>(&value)) {
        if (config_text::isBlank(*s)) return std::nullopt;
        if (auto real = realFromText(*s)) return real;
    }
    throw ConversionError(aclDataValueText(value), field, kind);
}

Cell integerCell(const AclDataValue& value, const AclField& field) {
    Cell cell;
    // Integers skip the detour through double, which is exact only up to 2^53: 9007199254740993
    // would come back as 9007199254740992.
    if (const auto* i = std::get_if<int64_t>(&value)) {
        cell.kind = Cell::integer;
        cell.integer_ = *i;
        return cell;
    }
    const auto real = numberOf(value, field, AclAppenderColumnKind::integer);
    if (!real || !std::isfinite(*real)) return cell;
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. A text such as "2.5" arrives
    // here as a real and is rounded the same way.
    const double rounded = std::round(*real);
    // 2^63 itself is out of range; every double below it converts exactly.
    if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
        throw ConversionError(aclDataValueText(value), field, AclAppenderColumnKind::integer);
    cell.kind = Cell::integer;
    // Converting a double outside the int64_t range is undefined behaviour, so the range test has
    // to come first.
    cell.integer_ = static_cast<int64_t>(rounded);
    return cell;
}

Cell realCell(const AclDataValue& value, const AclField& field) {
    Cell cell;
    const auto real = numberOf(value, field, AclAppenderColumnKind::real);
    // Blank text, infinity and NaN leave the cell null; text that is no number has already thrown
    // in numberOf.
    if (!real || !std::isfinite(*real)) return cell;
    cell.kind = Cell::real;
    cell.real_ = *real;
    return cell;
}

Cell textCell(const AclDataValue& value) {
    Cell cell;
    // Set before the value is looked at, so a blank text stays a text here, where the number
    // columns make it NULL.
    cell.kind = Cell::text;
    if (const auto* s = std::get_if<std::string>(&value)) {
        cell.text_ = withoutNul(*s);
    } else if (const auto* i = std::get_if<int64_t>(&value)) {
        cell.text_ = std::to_string(*i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        // Returns a fresh cell because `cell` is already marked as text; the fresh one is null.
        if (!std::isfinite(*d)) return Cell{};
        cell.text_ = sqlDecimalLiteral(*d);
    } else if (const auto* t = std::get_if<AclDateTime>(&value)) {
        cell.text_ = AclRecordAppender::dateTimeText(*t);
    }
    return cell;
}

}  // namespace

// Owns the C handles but has no destructor of its own, so whoever destroys it must call release
// first. The lock is a member and is let go only when Impl is destroyed, after the appender is
// gone.
struct AclRecordAppender::Impl {
    DuckDbManager& manager;
    std::unique_lock<std::recursive_mutex> lock;
    std::vector<AclField> fields;
    std::vector<AclAppenderColumnKind> kinds;
    duckdb_appender appender = nullptr;
    duckdb_data_chunk chunk = nullptr;
    idx_t capacity = 0;
    // The number of rows in the chunk and at the same time the index of the next free row.
    idx_t filled = 0;

    Impl(DuckDbManager& m, std::vector<AclField> f) : manager(m), lock(m.statementMutex()), fields(std::move(f)) {}

    std::string appenderError() const {
        return appender ? std::string(duckdb_appender_error(appender)) : std::string("unknown error");
    }

    // Hands the filled rows to the appender and makes the chunk ready for reuse. The counter goes
    // back to zero only after success.
    void flush() {
        if (filled == 0) return;
        // Cells are written straight into the vectors, so DuckDB learns the number of valid rows
        // only from this call.
        duckdb_data_chunk_set_size(chunk, filled);
        if (duckdb_append_data_chunk(appender, chunk) == DuckDBError)
            throw DuckDbException("Error appending rows: " + appenderError());
        // Also clears the NULL marks; otherwise a slot that was NULL in this batch would still
        // read as NULL in the next.
        duckdb_data_chunk_reset(chunk);
        filled = 0;
    }

    // Can be called repeatedly, since the handles are set to null: close releases them and the
    // destructor calls this again.
    void release() {
        if (chunk) duckdb_destroy_data_chunk(&chunk);
        if (appender) duckdb_appender_destroy(&appender);
        chunk = nullptr;
        appender = nullptr;
    }
};

AclRecordAppender::AclRecordAppender(DuckDbManager& manager, const std::string& tableName, std::vector<AclField> fields)
    : impl_(std::make_unique<Impl>(manager, std::move(fields))) {
    Impl& s = *impl_;
    if (duckdb_appender_create(manager.rawConnection(), "main", tableName.c_str(), &s.appender) == DuckDBError) {
        // The message belongs to the appender, so it is copied before release destroys it. Release
        // is called by hand because the class's destructor does not run when its constructor
        // throws.
        const std::string error = s.appenderError();
        s.release();
        throw DuckDbException("Error opening the appender: " + error);
    }
    const idx_t columns = duckdb_appender_column_count(s.appender);
    // Fields and columns are paired by position and only their number is compared, so the caller
    // must pass the fields in column order.
    if (columns != s.fields.size()) {
        s.release();
        throw DuckDbException("Table \"" + tableName + "\" has " + std::to_string(columns) + " columns, the layout " +
                              std::to_string(s.fields.size()) + " fields");
    }
    std::vector<duckdb_logical_type> types;
    for (idx_t i = 0; i < columns; ++i) {
        types.push_back(duckdb_appender_column_type(s.appender, i));
        s.kinds.push_back(kindOf(duckdb_get_type_id(types.back())));
    }
    s.chunk = duckdb_create_data_chunk(types.data(), types.size());
    // The types are needed only to create the chunk, and the caller of duckdb_appender_column_type
    // has to destroy them.
    for (auto& type : types) duckdb_destroy_logical_type(&type);
    s.capacity = duckdb_vector_size();
}

AclRecordAppender::~AclRecordAppender() { impl_->release(); }

void AclRecordAppender::append(const AclDataRecord& record) {
    Impl& s = *impl_;
    const idx_t row = s.filled;
    for (idx_t c = 0; c < s.fields.size(); ++c) {
        duckdb_vector vector = duckdb_data_chunk_get_vector(s.chunk, c);
        const AclDataValue* value = record.find(s.fields[c].name);
        Cell cell;
        // A field missing from the record and one present without a value both leave the cell
        // null.
        if (value != nullptr && !std::holds_alternative<std::monostate>(*value)) {
            switch (s.kinds[c]) {
                case AclAppenderColumnKind::integer:
                    cell = integerCell(*value, s.fields[c]);
                    break;
                case AclAppenderColumnKind::real:
                    cell = realCell(*value, s.fields[c]);
                    break;
                case AclAppenderColumnKind::text:
                    cell = textCell(*value);
                    break;
            }
        }
        switch (cell.kind) {
            case Cell::integer:
                static_cast<int64_t*>(duckdb_vector_get_data(vector))[row] = cell.integer_;
                break;
            case Cell::real:
                static_cast<double*>(duckdb_vector_get_data(vector))[row] = cell.real_;
                break;
            case Cell::text:
                // DuckDB copies the bytes, so the cell may go out of scope after this.
                duckdb_vector_assign_string_element_len(vector, row, cell.text_.data(), cell.text_.size());
                break;
            case Cell::null:
                // A vector without NULLs may have no validity mask yet; this creates one, and it
                // must happen before the mask is fetched.
                duckdb_vector_ensure_validity_writable(vector);
                duckdb_validity_set_row_invalid(duckdb_vector_get_validity(vector), row);
                break;
        }
    }
    // The row counts only once all its cells are written. A full chunk goes out at once, so the
    // next append finds row 0 free.
    if (++s.filled == s.capacity) s.flush();
}

void AclRecordAppender::close() {
    Impl& s = *impl_;
    // A second close does nothing.
    if (!s.appender) return;
    // The appender knows nothing of rows still in the chunk, so they are handed over before it is
    // closed.
    s.flush();
    if (duckdb_appender_close(s.appender) == DuckDBError)
        throw DuckDbException("Error appending rows: " + s.appenderError());
    s.release();
}

std::string AclRecordAppender::dateTimeText(const AclDateTime& value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02u:%02u:%02u", static_cast<long long>(value.year),
                  value.month, value.day, value.hour, value.minute, value.second);
    std::string text = buffer;
    // Cuts rather than rounds: 999999 microseconds give ".999", 120000 give ".12", and 400 give no
    // fraction. Since `millis` is above zero below, trimming zeros always stops at a digit.
    const unsigned millis = value.microsecond / 1000;
    if (millis > 0) {
        std::snprintf(buffer, sizeof buffer, ".%03u", millis);
        std::string fraction = buffer;
        while (fraction.back() == '0') fraction.pop_back();
        text += fraction;
    }
    return text;
}

}  // namespace fernhollow
