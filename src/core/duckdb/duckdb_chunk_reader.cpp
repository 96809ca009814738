/*
 * Turns the chunks of a DuckDB result into blocks that are read in place, and converts their
 * values to DbValue or text. The reader takes column names and types from the result once, into a
 * shared layout; block() then binds every column of a chunk to its vector. A read goes from the
 * block through the bound column to the vector's memory, and the column's type decides how the
 * bytes are read. Each block's data holds both layout and chunk, which keeps the raw pointers in
 * its bound columns valid.
 */
#include "core/duckdb/duckdb_chunk_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/duckdb/duckdb_handles.h"
#include "core/duckdb/statement_info.h"

namespace fernhollow {
namespace {

using int128 = __int128;
using uint128 = unsigned __int128;

// Remainders come out lowest digit first, so 120 is collected as 0, 2, 1 and then reversed. The
// loop would leave zero as an empty string.
std::string uint128Text(uint128 value) {
    if (value == 0) return "0";
    std::string digits;
    while (value > 0) {
        digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return std::string(digits.rbegin(), digits.rend());
}

std::string int128Text(int128 value) {
    // Negating the smallest int128 would overflow, so one is added before the negation and again
    // after the cast to unsigned. For -5 that is -(-4) = 4, then 4 + 1 = 5.
    if (value < 0) return "-" + uint128Text(static_cast<uint128>(-(value + 1)) + 1);
    return uint128Text(static_cast<uint128>(value));
}

// Integers beyond int64 keep their exact digits as text, where a double would round them.
DbValue bigOrSmall(int128 value) {
    if (value >= INT64_MIN && value <= INT64_MAX) return static_cast<int64_t>(value);
    return DbBigInteger{int128Text(value)};
}

// The upper half carries the sign and the lower half is unsigned: upper = -1 with lower = 2^64 - 1
// joins to -1.
int128 fromHuge(duckdb_hugeint h) { return (static_cast<int128>(h.upper) << 64) | static_cast<int128>(h.lower); }
uint128 fromUHuge(duckdb_uhugeint h) { return (static_cast<uint128>(h.upper) << 64) | h.lower; }

// Exact text of a decimal, appended in place: most decimals fit 64 bits, whose digits need no 128-bit division.
void appendDecimalText(std::string& out, int128 unscaled, uint8_t scale) {
    const bool negative = unscaled < 0;
    const uint128 magnitude = negative ? static_cast<uint128>(-(unscaled + 1)) + 1 : static_cast<uint128>(unscaled);
    // A 128-bit magnitude has at most 39 digits. No terminator is written; length says where the
    // digits end.
    char digits[48];
    size_t length;
    if (magnitude <= UINT64_MAX) {
        length = static_cast<size_t>(
            std::to_chars(digits, digits + sizeof digits, static_cast<uint64_t>(magnitude)).ptr - digits);
    } else {
        const std::string wide = uint128Text(magnitude);
        length = wide.size();
        std::memcpy(digits, wide.data(), length);
    }
    if (negative) out += '-';
    if (scale == 0) {
        out.append(digits, length);
    } else if (length <= scale) {
        // Zeros fill the gap when no digit is left for the integer part: unscaled 5 at scale 3 has
        // length 1, so "0." is followed by two zeros and the 5.
        out += "0.";
        out.append(scale - length, '0');
        out.append(digits, length);
    } else {
        // The last scale digits go behind the point: 12345 at scale 2 becomes 123.45.
        out.append(digits, length - scale);
        out += '.';
        out.append(digits + length - scale, scale);
    }
}

std::string decimalText(int128 unscaled, uint8_t scale) {
    std::string text;
    appendDecimalText(text, unscaled, scale);
    return text;
}

std::string stringOf(const duckdb_string_t* value) {
    // A short string's characters sit inside the struct, so the data pointer may lead into this
    // local copy. The text has to be copied out before the function returns.
    duckdb_string_t copy = *value;
    const uint32_t length = duckdb_string_t_length(copy);
    return std::string(duckdb_string_t_data(&copy), length);
}

// Expects a count that is not negative; intervalText takes the sign off first. Hours are not
// wrapped at 24, and a fraction is shown only when there is one: 3661500000 gives 01:01:01.500000.
std::string timeText(int64_t micros) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(micros / 3600000000LL),
                  static_cast<long long>(micros / 60000000LL % 60), static_cast<long long>(micros / 1000000 % 60));
    std::string text = buffer;
    if (micros % 1000000 != 0) {
        std::snprintf(buffer, sizeof buffer, ".%06lld", static_cast<long long>(micros % 1000000));
        text += buffer;
    }
    return text;
}

std::string uuidText(duckdb_hugeint h) {
    // DuckDB stores a UUID as a signed 128-bit integer with the top bit flipped, so that signed
    // order matches text order. Without flipping it back the first digit would be wrong.
    const uint64_t upper = static_cast<uint64_t>(h.upper) ^ (uint64_t(1) << 63);
    const uint64_t lower = h.lower;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08llx-%04llx-%04llx-%04llx-%012llx",
                  static_cast<unsigned long long>(upper >> 32), static_cast<unsigned long long>((upper >> 16) & 0xFFFF),
                  static_cast<unsigned long long>(upper & 0xFFFF), static_cast<unsigned long long>(lower >> 48),
                  static_cast<unsigned long long>(lower & 0xFFFFFFFFFFFFULL));
    return buffer;
}

// Years are split off the month count, but days and microseconds are not carried into larger
// units: 14 months and 3 days read "1 year 2 months 3 days".
std::string intervalText(duckdb_interval v) {
    std::string text;
    auto part = [&text](int64_t n, const char* unit) {
        if (n == 0) return;
        if (!text.empty()) text += ' ';
        text += std::to_string(n) + " " + unit + (n == 1 || n == -1 ? "" : "s");
    };
    part(v.months / 12, "year");
    part(v.months % 12, "month");
    part(v.days, "day");
    // A zero time part is left out unless nothing else was written, so an all-zero interval reads
    // 00:00:00 and not an empty text.
    if (v.micros != 0 || text.empty()) {
        if (!text.empty()) text += ' ';
        int64_t micros = v.micros;
        if (micros < 0) {
            text += '-';
            micros = -micros;
        }
        text += timeText(micros);
    }
    return text;
}

void appendQuotedNested(std::string& out, const std::string& text) { out += "'" + text + "'"; }

}  // namespace

// What a column's values are, read once per result from its logical type.
struct DuckDbColumnType {
    duckdb_logical_type type = nullptr;  // owned
    duckdb_type id = DUCKDB_TYPE_INVALID;
    uint8_t scale = 0;
    duckdb_type internal = DUCKDB_TYPE_INVALID;
    std::vector<std::string> enumValues;
    std::vector<std::unique_ptr<DuckDbColumnType>> children;  // LIST/ARRAY: 1, STRUCT/MAP: n
    std::vector<std::string> childNames;
    idx_t arraySize = 0;

    // Takes ownership of the logical type and builds the child types recursively, each owning its
    // own. Null is accepted for the entry type made up for a MAP, which has no handle to destroy.
    explicit DuckDbColumnType(duckdb_logical_type owned)
        : type(owned), id(owned ? duckdb_get_type_id(owned) : DUCKDB_TYPE_INVALID) {
        switch (id) {
        case DUCKDB_TYPE_DECIMAL:
            scale = duckdb_decimal_scale(type);
            internal = duckdb_decimal_internal_type(type);
            break;
        case DUCKDB_TYPE_ENUM: {
            internal = duckdb_enum_internal_type(type);
            const uint32_t size = duckdb_enum_dictionary_size(type);
            for (uint32_t i = 0; i < size; ++i) {
                char* value = duckdb_enum_dictionary_value(type, i);
                enumValues.emplace_back(value ? value : "");
                // DuckDB allocates each label for the caller, so it is freed once copied; the
                // struct field names below work the same way.
                if (value) duckdb_free(value);
            }
            break;
        }
        case DUCKDB_TYPE_LIST:
            children.push_back(std::make_unique<DuckDbColumnType>(duckdb_list_type_child_type(type)));
            break;
        case DUCKDB_TYPE_ARRAY:
            arraySize = duckdb_array_type_array_size(type);
            children.push_back(std::make_unique<DuckDbColumnType>(duckdb_array_type_child_type(type)));
            break;
        case DUCKDB_TYPE_STRUCT: {
            const idx_t count = duckdb_struct_type_child_count(type);
            for (idx_t i = 0; i < count; ++i) {
                char* name = duckdb_struct_type_child_name(type, i);
                childNames.emplace_back(name ? name : "");
                if (name) duckdb_free(name);
                children.push_back(std::make_unique<DuckDbColumnType>(duckdb_struct_type_child_type(type, i)));
            }
            break;
        }
        default:
            break;
        }
        if (id == DUCKDB_TYPE_MAP) {
            // A MAP is a LIST of STRUCT(key, value).
            auto entry = std::make_unique<DuckDbColumnType>(nullptr);
            // Set by hand because there is no handle to read it from. bind() needs STRUCT here to
            // reach the key and value vectors.
            entry->id = DUCKDB_TYPE_STRUCT;
            entry->childNames = {"key", "value"};
            entry->children.push_back(std::make_unique<DuckDbColumnType>(duckdb_map_type_key_type(type)));
            entry->children.push_back(std::make_unique<DuckDbColumnType>(duckdb_map_type_value_type(type)));
            children.push_back(std::move(entry));
        }
    }
    ~DuckDbColumnType() {
        if (type) duckdb_destroy_logical_type(&type);
    }
    DuckDbColumnType(const DuckDbColumnType&) = delete;
    DuckDbColumnType& operator=(const DuckDbColumnType&) = delete;
};

// One column of one chunk: its type and the chunk's vector, read in place.
struct DuckDbBoundColumn {
    const DuckDbColumnType* type;
    duckdb_vector vector = nullptr;
    void* data = nullptr;
    uint64_t* validity = nullptr;
    std::vector<DuckDbBoundColumn> children;

    // Builds children in the same shape as the type, still unbound: no value may be read until
    // bind() has run.
    explicit DuckDbBoundColumn(const DuckDbColumnType& columnType) : type(&columnType) {
        children.reserve(columnType.children.size());
        for (const auto& child : columnType.children) children.emplace_back(*child);
    }

    // Follows the vector down through the nested types, since each child's values lie in a vector
    // of their own. The pointers belong to the chunk and hold only while it lives.
    void bind(duckdb_vector v) {
        vector = v;
        data = duckdb_vector_get_data(v);
        validity = duckdb_vector_get_validity(v);
        if (type->id == DUCKDB_TYPE_LIST || type->id == DUCKDB_TYPE_MAP) {
            children[0].bind(duckdb_list_vector_get_child(v));
        } else if (type->id == DUCKDB_TYPE_ARRAY) {
            children[0].bind(duckdb_array_vector_get_child(v));
        } else if (type->id == DUCKDB_TYPE_STRUCT) {
            for (idx_t i = 0; i < children.size(); ++i) children[i].bind(duckdb_struct_vector_get_child(v, i));
        }
    }

    // Without a mask every row is present. Otherwise row 70 is bit 6 of word 1, and a set bit
    // means present.
    bool valid(idx_t row) const { return !validity || ((validity[row / 64] >> (row % 64)) & 1); }

    // T must match the column's stored type; nothing checks it, and a wrong width would read the
    // bytes of other rows. Null rows have to be ruled out first.
    template <class T>
    const T& at(idx_t row) const {
        return static_cast<const T*>(data)[row];
    }

    // DuckDB chooses the storage width by the decimal's precision, which internal records. The
    // scale is not applied: 123.45 comes back as 12345.
    int128 unscaledDecimal(idx_t row) const {
        switch (type->internal) {
        case DUCKDB_TYPE_SMALLINT: return at<int16_t>(row);
        case DUCKDB_TYPE_INTEGER: return at<int32_t>(row);
        case DUCKDB_TYPE_BIGINT: return at<int64_t>(row);
        default: return fromHuge(at<duckdb_hugeint>(row));
        }
    }

    uint64_t enumIndex(idx_t row) const {
        switch (type->internal) {
        case DUCKDB_TYPE_UTINYINT: return at<uint8_t>(row);
        case DUCKDB_TYPE_USMALLINT: return at<uint16_t>(row);
        default: return at<uint32_t>(row);
        }
    }

    // Null becomes monostate, integers become int64_t where they fit, and timestamps of each
    // precision are brought to microseconds. Times, intervals, UUIDs, enums and nested values come
    // back as the text that text() builds.
    DbValue value(idx_t row) const {
        if (!valid(row)) return std::monostate{};
        switch (type->id) {
        case DUCKDB_TYPE_BOOLEAN: return at<bool>(row);
        case DUCKDB_TYPE_TINYINT: return static_cast<int64_t>(at<int8_t>(row));
        case DUCKDB_TYPE_SMALLINT: return static_cast<int64_t>(at<int16_t>(row));
        case DUCKDB_TYPE_INTEGER: return static_cast<int64_t>(at<int32_t>(row));
        case DUCKDB_TYPE_BIGINT: return at<int64_t>(row);
        case DUCKDB_TYPE_UTINYINT: return static_cast<int64_t>(at<uint8_t>(row));
        case DUCKDB_TYPE_USMALLINT: return static_cast<int64_t>(at<uint16_t>(row));
        case DUCKDB_TYPE_UINTEGER: return static_cast<int64_t>(at<uint32_t>(row));
        case DUCKDB_TYPE_UBIGINT: return bigOrSmall(static_cast<int128>(at<uint64_t>(row)));
        case DUCKDB_TYPE_HUGEINT: return bigOrSmall(fromHuge(at<duckdb_hugeint>(row)));
        // Compared as unsigned and not through bigOrSmall, because values from 2^127 up would turn
        // negative in an int128.
        case DUCKDB_TYPE_UHUGEINT: {
            const uint128 v = fromUHuge(at<duckdb_uhugeint>(row));
            if (v <= static_cast<uint128>(INT64_MAX)) return static_cast<int64_t>(v);
            return DbBigInteger{uint128Text(v)};
        }
        case DUCKDB_TYPE_FLOAT: return static_cast<double>(at<float>(row));
        case DUCKDB_TYPE_DOUBLE: return at<double>(row);
        case DUCKDB_TYPE_DECIMAL: return DbDecimal{decimalText(unscaledDecimal(row), type->scale)};
        case DUCKDB_TYPE_VARCHAR: return stringOf(&at<duckdb_string_t>(row));
        case DUCKDB_TYPE_BLOB: {
            duckdb_string_t copy = at<duckdb_string_t>(row);
            const uint32_t length = duckdb_string_t_length(copy);
            const auto* bytes = reinterpret_cast<const uint8_t*>(duckdb_string_t_data(&copy));
            return DbBlob{std::vector<uint8_t>(bytes, bytes + length)};
        }
        case DUCKDB_TYPE_DATE: return DbDate{at<duckdb_date>(row).days};
        case DUCKDB_TYPE_TIMESTAMP:
        case DUCKDB_TYPE_TIMESTAMP_TZ: return DbTimestamp{at<duckdb_timestamp>(row).micros};
        case DUCKDB_TYPE_TIMESTAMP_S: return DbTimestamp{at<duckdb_timestamp_s>(row).seconds * 1000000};
        case DUCKDB_TYPE_TIMESTAMP_MS: return DbTimestamp{at<duckdb_timestamp_ms>(row).millis * 1000};
        case DUCKDB_TYPE_TIMESTAMP_NS: return DbTimestamp{at<duckdb_timestamp_ns>(row).nanos / 1000};
        default: return text(row, false);
        }
    }

    // DuckDB-like text of any value; nested values quote their strings.
    std::string text(idx_t row, bool nested) const {
        if (!valid(row)) return nested ? "NULL" : "";
        switch (type->id) {
        case DUCKDB_TYPE_TIME: return timeText(at<duckdb_time>(row).micros);
        case DUCKDB_TYPE_TIME_NS: return timeText(at<duckdb_time_ns>(row).nanos / 1000);
        case DUCKDB_TYPE_TIME_TZ: {
            const duckdb_time_tz_struct parts = duckdb_from_time_tz(at<duckdb_time_tz>(row));
            // The offset is in seconds, and minutes are shown only when there are some: 19800
            // gives +05, then 19800 / 60 % 60 = 30 makes it +05:30.
            const int32_t offset = parts.offset;
            char buffer[16];
            const int32_t absolute = offset < 0 ? -offset : offset;
            std::snprintf(buffer, sizeof buffer, "%c%02d", offset < 0 ? '-' : '+', absolute / 3600);
            std::string zone = buffer;
            if (absolute % 3600 != 0) {
                std::snprintf(buffer, sizeof buffer, ":%02d", absolute / 60 % 60);
                zone += buffer;
            }
            const duckdb_time_struct t = parts.time;
            const int64_t micros = ((t.hour * 60LL + t.min) * 60 + t.sec) * 1000000 + t.micros;
            return timeText(micros) + zone;
        }
        case DUCKDB_TYPE_INTERVAL: return intervalText(at<duckdb_interval>(row));
        case DUCKDB_TYPE_UUID: return uuidText(at<duckdb_hugeint>(row));
        case DUCKDB_TYPE_ENUM: {
            const uint64_t index = enumIndex(row);
            // An index outside the dictionary gives an empty text instead of a read past its end.
            const std::string value = index < type->enumValues.size() ? type->enumValues[index] : "";
            if (!nested) return value;
            std::string out;
            appendQuotedNested(out, value);
            return out;
        }
        case DUCKDB_TYPE_LIST:
        case DUCKDB_TYPE_MAP: {
            // A row holds only its place in the child vector that all rows share: offset 5 and
            // length 3 mean child rows 5, 6 and 7. A MAP's key and value are read at the same
            // child row.
            const duckdb_list_entry entry = at<duckdb_list_entry>(row);
            std::string out = type->id == DUCKDB_TYPE_LIST ? "[" : "{";
            for (idx_t i = 0; i < entry.length; ++i) {
                if (i) out += ", ";
                if (type->id == DUCKDB_TYPE_MAP) {
                    const DuckDbBoundColumn& pair = children[0];
                    out += pair.children[0].text(entry.offset + i, true) + "=" +
                           pair.children[1].text(entry.offset + i, true);
                } else {
                    out += children[0].text(entry.offset + i, true);
                }
            }
            return out + (type->id == DUCKDB_TYPE_LIST ? "]" : "}");
        }
        case DUCKDB_TYPE_ARRAY: {
            std::string out = "[";
            for (idx_t i = 0; i < type->arraySize; ++i) {
                if (i) out += ", ";
                // Rows have a fixed number of elements, so no offsets are stored: with arraySize
                // 3, row 2 starts at child row 6.
                out += children[0].text(row * type->arraySize + i, true);
            }
            return out + "]";
        }
        case DUCKDB_TYPE_STRUCT: {
            std::string out = "{";
            for (idx_t i = 0; i < children.size(); ++i) {
                if (i) out += ", ";
                // Fields are parallel vectors, each read at the struct's own row. childNames and
                // children are filled in step, so one index serves both.
                out += "'" + type->childNames[i] + "': " + children[i].text(row, true);
            }
            return out + "}";
        }
        default: break;
        }
        const DbValue v = value(row);
        if (std::holds_alternative<std::string>(v) && !nested) return std::get<std::string>(v);
        // Inside a nested value these types are quoted and numbers stay bare, which tells the
        // string '1' from the number 1.
        if (type->id == DUCKDB_TYPE_VARCHAR || type->id == DUCKDB_TYPE_DATE || type->id == DUCKDB_TYPE_TIMESTAMP ||
            type->id == DUCKDB_TYPE_TIMESTAMP_TZ || type->id == DUCKDB_TYPE_BLOB) {
            std::string out;
            appendQuotedNested(out, dbValueText(v));
            return out;
        }
        if (type->id == DUCKDB_TYPE_BIT || type->id == DUCKDB_TYPE_BIGNUM || type->id == DUCKDB_TYPE_UNION) {
            return "<" + logicalTypeName(type->type) + ">";
        }
        return dbValueText(v);
    }
};

// Names and types of a result's columns, shared by every block read from it.
struct DuckDbResultLayout {
    DbRow::Columns names;
    // One per name, in column order. Held by pointer so that each type keeps the address that
    // bound columns store.
    std::vector<std::unique_ptr<DuckDbColumnType>> types;
};

struct DbRowBlock::Data {
    // Declared first and so destroyed last, because the bound columns point to the types in it.
    std::shared_ptr<const DuckDbResultLayout> layout;
    DuckDbChunkHandle chunk;
    std::vector<DuckDbBoundColumn> columns;
    size_t rows = 0;

    Data(std::shared_ptr<const DuckDbResultLayout> resultLayout, duckdb_data_chunk owned)
        : layout(std::move(resultLayout)), chunk(owned), rows(duckdb_data_chunk_get_size(owned)) {
        columns.reserve(layout->types.size());
        for (idx_t c = 0; c < layout->types.size(); ++c) {
            columns.emplace_back(*layout->types[c]);
            columns.back().bind(duckdb_data_chunk_get_vector(owned, c));
        }
    }
};

// Reads what it needs from the result and keeps no reference to it.
DuckDbChunkReader::DuckDbChunkReader(duckdb_result& result) {
    auto layout = std::make_shared<DuckDbResultLayout>();
    const idx_t count = duckdb_column_count(&result);
    auto names = std::make_shared<std::vector<std::string>>();
    names->reserve(count);
    for (idx_t c = 0; c < count; ++c) {
        const char* name = duckdb_column_name(&result, c);
        names->emplace_back(name ? name : "");
        layout->types.push_back(std::make_unique<DuckDbColumnType>(duckdb_column_logical_type(&result, c)));
    }
    layout->names = std::move(names);
    layout_ = std::move(layout);
}

DuckDbChunkReader::~DuckDbChunkReader() = default;

const DbRow::Columns& DuckDbChunkReader::columns() const { return layout_->names; }

// The chunk must come from the result this reader was built from: the layout's types decide how
// its vectors are read, and other types would misread the bytes.
DbRowBlock DuckDbChunkReader::block(duckdb_data_chunk chunk) const {
    return DbRowBlock(std::make_shared<const DbRowBlock::Data>(layout_, chunk));
}

namespace {
// columns() returns a reference, so a block without data needs a lasting object to refer to.
const DbRow::Columns kNoColumns;
}

// A default-constructed block has no data and counts as empty here. value(), row() and the typed
// reads do not check for that, nor for the range of column and row.
size_t DbRowBlock::rowCount() const { return data_ ? data_->rows : 0; }
size_t DbRowBlock::columnCount() const { return data_ ? data_->columns.size() : 0; }
const DbRow::Columns& DbRowBlock::columns() const { return data_ ? data_->layout->names : kNoColumns; }
DbValue DbRowBlock::value(size_t column, size_t row) const { return data_->columns[column].value(row); }

DbRow DbRowBlock::row(size_t row) const {
    std::vector<DbValue> values;
    values.reserve(data_->columns.size());
    for (const DuckDbBoundColumn& column : data_->columns) values.push_back(column.value(row));
    return DbRow(data_->layout->names, std::move(values));
}

duckdb_type DbRowBlock::columnTypeId(size_t column) const { return data_->columns[column].type->id; }
const void* DbRowBlock::columnData(size_t column) const { return data_->columns[column].data; }
bool DbRowBlock::isValid(size_t column, size_t row) const { return data_->columns[column].valid(row); }
const uint64_t* DbRowBlock::columnValidity(size_t column) const { return data_->columns[column].validity; }

// A short string's view points into the vector itself, a long one's to text the chunk holds. A
// null row has no meaningful text, so ask isValid() first.
std::string_view DbRowBlock::varcharAt(size_t column, size_t row) const {
    return varcharIn(data_->columns[column].data, row);
}

// Writes straight into out, without the temporary string that value() makes. The column must be
// DECIMAL, or unscaledDecimal() reads the wrong width.
void DbRowBlock::appendDecimal(size_t column, size_t row, std::string& out) const {
    const DuckDbBoundColumn& bound = data_->columns[column];
    appendDecimalText(out, bound.unscaledDecimal(row), bound.type->scale);
}

duckdb_data_chunk DbRowBlock::chunk() const { return data_ ? data_->chunk.get() : nullptr; }

// Past a block's last row comes row 0 of the next block or, after the last block, exactly the
// position end() gives. An empty block would break this, which is why append() drops them.
DbBlockRows::const_iterator& DbBlockRows::const_iterator::operator++() {
    if (++row_ >= (*blocks_)[block_].rowCount()) {
        ++block_;
        row_ = 0;
    }
    return *this;
}

void DbBlockRows::append(DbRowBlock block) {
    if (block.rowCount() == 0) return;
    // Blocks of 3 and 2 rows give 3 and 5. The count is read before the move below empties block.
    ends_.push_back(size() + block.rowCount());
    blocks_.push_back(std::move(block));
}

DbRow DbBlockRows::at(size_t index) const {
    if (index >= size()) throw std::out_of_range("row " + std::to_string(index) + " of " + std::to_string(size()));
    // Finds the first block whose end lies beyond the index. With ends_ 3 and 5, index 3 is row 3
    // - 3 = 0 of block 1; lower_bound would pick block 0 and run past its rows.
    const size_t block = static_cast<size_t>(std::upper_bound(ends_.begin(), ends_.end(), index) - ends_.begin());
    return blocks_[block].row(index - (block == 0 ? 0 : ends_[block - 1]));
}

DbRows DbBlockRows::toRows() const {
    DbRows rows;
    rows.reserve(size());
    for (const DbRowBlock& block : blocks_) {
        for (size_t r = 0; r < block.rowCount(); ++r) rows.push_back(block.row(r));
    }
    return rows;
}

}  // namespace fernhollow
