#include "core/importers/odbc/odbc_aside_table_writer.h"

#include <duckdb.h>

#include <mutex>

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/import_aside_tables.h"
#include "core/importers/odbc/odbc_duckdb_importer.h"
#include "core/sql_utils/column_type_utils.h"

namespace fernhollow {

namespace odbc_aside_table_writer_detail {

// Empty or spaces only: DuckDB's cast makes NULL of it for the typed columns, and counts nothing.
bool odbcBlankText(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// One appender with its data chunk.
class OdbcChunkAppender {
public:
    // `catalog` is "temp" for a temporary table, else none: the project's own database.
    OdbcChunkAppender(DuckDbManager& manager, const char* catalog, const std::string& table) : manager_(manager) {
        if (duckdb_appender_create_ext(manager.rawConnection(), catalog, "main", table.c_str(), &appender_) ==
            DuckDBError) {
            const std::string error = appender_ ? duckdb_appender_error(appender_) : "unknown error";
            duckdb_appender_destroy(&appender_);
            throw DuckDbException("Error opening the appender: " + error);
        }
        const idx_t count = duckdb_appender_column_count(appender_);
        for (idx_t c = 0; c < count; ++c) types_.push_back(duckdb_appender_column_type(appender_, c));
        chunk_ = duckdb_create_data_chunk(types_.data(), types_.size());
        capacity_ = duckdb_vector_size();
        refresh();
    }
    ~OdbcChunkAppender() { close(); }
    OdbcChunkAppender(const OdbcChunkAppender&) = delete;
    OdbcChunkAppender& operator=(const OdbcChunkAppender&) = delete;

    duckdb_logical_type type(idx_t column) const { return types_[column]; }
    idx_t row() const { return filled_; }
    template <class T>
    void put(idx_t column, T value) {
        static_cast<T*>(data_[column])[filled_] = value;
    }
    void putText(idx_t column, std::string_view text) {
        duckdb_vector_assign_string_element_len(vectors_[column], filled_, text.data(), text.size());
    }
    void putNull(idx_t column) {
        if (!validity_[column]) {
            duckdb_vector_ensure_validity_writable(vectors_[column]);
            validity_[column] = duckdb_vector_get_validity(vectors_[column]);
        }
        duckdb_validity_set_row_invalid(validity_[column], filled_);
    }
    void endRow() {
        if (++filled_ == capacity_) flush();
    }
    void flush() {
        if (filled_ == 0) return;
        appendChunkAside(appender_, chunk_, filled_);
        filled_ = 0;
        refresh();
        if (manager_.isUserCancelRequested()) throw DuckDbCancelledException();
    }
    void finish() {
        flush();
        if (duckdb_appender_close(appender_) == DuckDBError) {
            throw DuckDbException(std::string("Error appending rows: ") + duckdb_appender_error(appender_));
        }
        close();
    }

private:
    void refresh() {
        vectors_.assign(types_.size(), nullptr);
        data_.assign(types_.size(), nullptr);
        validity_.assign(types_.size(), nullptr);
        for (idx_t c = 0; c < types_.size(); ++c) {
            vectors_[c] = duckdb_data_chunk_get_vector(chunk_, c);
            data_[c] = duckdb_vector_get_data(vectors_[c]);
        }
    }
    void close() {
        if (chunk_) duckdb_destroy_data_chunk(&chunk_);
        if (appender_) duckdb_appender_destroy(&appender_);
        for (auto& type : types_) duckdb_destroy_logical_type(&type);
        types_.clear();
        chunk_ = nullptr;
        appender_ = nullptr;
    }

    DuckDbManager& manager_;
    duckdb_appender appender_ = nullptr;
    duckdb_data_chunk chunk_ = nullptr;
    std::vector<duckdb_logical_type> types_;
    std::vector<duckdb_vector> vectors_;
    std::vector<void*> data_;
    std::vector<uint64_t*> validity_;
    idx_t capacity_ = 0;
    idx_t filled_ = 0;
};

}  // namespace odbc_aside_table_writer_detail

using namespace odbc_aside_table_writer_detail;

struct OdbcAsideTableWriter::Impl {
    DuckDbManager& manager;
    std::unique_lock<std::recursive_mutex> lock;
    std::vector<std::string> names;
    std::vector<OdbcColumnType> types;
    std::vector<DUCKDB_TYPE> decimalStorage;  // per column; the integer width of a decimal
    std::string aside = importAsideTableName("odbc_");
    std::string texts = aside + "_texts";
    std::unique_ptr<OdbcChunkAppender> rows;
    std::unique_ptr<OdbcChunkAppender> textRows;  // made at the first text that needs the cast
    std::vector<bool> castColumns;                // columns with a text kept aside
    std::vector<std::pair<idx_t, std::string_view>> rowTexts;
    std::vector<std::string> numberTexts;  // per column: the text of a number kept aside
    int64_t rowCount = 0;
    bool created = false;
    bool committed = false;

    Impl(DuckDbManager& m, std::vector<std::string> n, std::vector<OdbcColumnType> t)
        : manager(m), lock(m.statementMutex()), names(std::move(n)), types(std::move(t)), castColumns(names.size()),
          numberTexts(names.size()) {}

    std::string asideRef() const { return "main." + sqlQuoteIdentifier(aside); }
    std::string textsRef() const { return "temp.main." + sqlQuoteIdentifier(texts); }
    static std::string textColumn(std::size_t c) { return "t" + std::to_string(c + 1); }

    // False when the text needs DuckDB's cast.
    bool store(idx_t c, std::string_view text) {
        using Kind = OdbcColumnType::Kind;
        const OdbcColumnType& type = types[c];
        if (type.kind == Kind::text) {
            rows->putText(c, text);
            return true;
        }
        if (type.kind == Kind::time || type.kind == Kind::blob) return false;
        if (odbcBlankText(text)) {
            rows->putNull(c);
            return true;
        }
        switch (type.kind) {
            case Kind::integer:
            case Kind::bigint: {
                const auto value = odbcPlainInteger(text, type.kind == Kind::bigint);
                if (!value) return false;
                type.kind == Kind::bigint ? rows->put<int64_t>(c, *value) : rows->put<int32_t>(c, static_cast<int32_t>(*value));
                return true;
            }
            case Kind::decimal: {
                const auto value = odbcPlainDecimal(text, type.precision, type.scale);
                if (!value) return false;
                storeDecimal(c, *value);
                return true;
            }
            case Kind::real: {
                const auto value = odbcPlainReal(text);
                if (value) rows->put<double>(c, *value);
                return value.has_value();
            }
            case Kind::boolean: {
                const auto value = odbcPlainBoolean(text);
                if (value) rows->put<bool>(c, *value);
                return value.has_value();
            }
            case Kind::date: {
                const auto value = odbcPlainDate(text);
                if (value) rows->put<int32_t>(c, *value);
                return value.has_value();
            }
            case Kind::timestamp:
            case Kind::timestamptz: {
                const auto value = odbcPlainTimestamp(text);
                if (value) rows->put<int64_t>(c, *value);
                return value.has_value();
            }
            default:
                return false;
        }
    }

    // An integer the cursor read as a number; false when it needs DuckDB's cast (one too large
    // for its column).
    bool storeNumber(idx_t c, int64_t number) {
        using Kind = OdbcColumnType::Kind;
        switch (types[c].kind) {
            case Kind::integer:
                if (number < INT32_MIN || number > INT32_MAX) return false;
                rows->put<int32_t>(c, static_cast<int32_t>(number));
                return true;
            case Kind::bigint: rows->put<int64_t>(c, number); return true;
            default: return false;
        }
    }

    void storeDecimal(idx_t c, __int128 value) {
        switch (decimalStorage[c]) {
            case DUCKDB_TYPE_SMALLINT: rows->put<int16_t>(c, static_cast<int16_t>(value)); break;
            case DUCKDB_TYPE_INTEGER: rows->put<int32_t>(c, static_cast<int32_t>(value)); break;
            case DUCKDB_TYPE_BIGINT: rows->put<int64_t>(c, static_cast<int64_t>(value)); break;
            default: {
                duckdb_hugeint huge;
                huge.lower = static_cast<uint64_t>(static_cast<unsigned __int128>(value));
                huge.upper = static_cast<int64_t>(value >> 64);
                rows->put<duckdb_hugeint>(c, huge);
            }
        }
    }

    void keepTexts() {
        if (!textRows) {
            std::string definitions = "r BIGINT";
            for (std::size_t c = 0; c < names.size(); ++c) definitions += ", " + textColumn(c) + " VARCHAR";
            // A temporary table: the source's text never goes to the project file.
            manager.execute("CREATE TEMP TABLE " + sqlQuoteIdentifier(texts) + " (" + definitions + ")");
            textRows = std::make_unique<OdbcChunkAppender>(manager, "temp", texts);
        }
        textRows->put<int64_t>(0, rowCount);
        std::size_t next = 0;
        for (idx_t c = 0; c < names.size(); ++c) {
            if (next < rowTexts.size() && rowTexts[next].first == c) {
                textRows->putText(c + 1, rowTexts[next++].second);
                castColumns[c] = true;
            } else {
                textRows->putNull(c + 1);
            }
        }
        textRows->endRow();
    }

    void dropQuietly(const std::string& table) {
        try {
            manager.execute("DROP TABLE IF EXISTS " + table);
        } catch (const std::exception&) {
            // The project stays usable; a leftover table aside is dropped at the next open.
        }
    }
};

OdbcAsideTableWriter::OdbcAsideTableWriter(DuckDbManager& manager, std::vector<std::string> names,
                                           std::vector<OdbcColumnType> types)
    : impl_(std::make_unique<Impl>(manager, std::move(names), std::move(types))) {
    Impl& s = *impl_;
    std::string definitions;
    for (std::size_t c = 0; c < s.names.size(); ++c) {
        definitions += (c ? ", " : "") + sqlQuoteIdentifier(s.names[c]) + " " + s.types[c].sql();
    }
    manager.execute("CREATE TABLE " + s.asideRef() + " (" + definitions + ")");
    s.created = true;
    s.rows = std::make_unique<OdbcChunkAppender>(manager, nullptr, s.aside);
    for (idx_t c = 0; c < s.names.size(); ++c) {
        const bool decimal = duckdb_get_type_id(s.rows->type(c)) == DUCKDB_TYPE_DECIMAL;
        s.decimalStorage.push_back(decimal ? duckdb_decimal_internal_type(s.rows->type(c)) : DUCKDB_TYPE_INVALID);
    }
}

OdbcAsideTableWriter::~OdbcAsideTableWriter() {
    Impl& s = *impl_;
    s.rows.reset();
    s.textRows.reset();
    if (s.created && !s.committed) s.dropQuietly(s.asideRef());
    s.dropQuietly(s.textsRef());
}

void OdbcAsideTableWriter::append(const OdbcCursor::Cells& cells) {
    Impl& s = *impl_;
    s.rowTexts.clear();
    for (idx_t c = 0; c < s.names.size(); ++c) {
        if (c >= cells.size() || cells[c].null) {
            s.rows->putNull(c);
        } else if (cells[c].isNumber) {
            if (s.storeNumber(c, cells[c].number)) continue;
            s.rows->putNull(c);
            s.numberTexts[c] = std::to_string(cells[c].number);
            s.rowTexts.emplace_back(c, s.numberTexts[c]);
        } else if (!s.store(c, cells[c].text)) {
            s.rows->putNull(c);
            s.rowTexts.emplace_back(c, cells[c].text);
        }
    }
    if (!s.rowTexts.empty()) s.keepTexts();
    s.rows->endRow();
    ++s.rowCount;
}

ConversionCheck OdbcAsideTableWriter::commit(const std::string& target) {
    Impl& s = *impl_;
    s.rows->finish();
    ConversionCheck losses;
    if (s.textRows) {
        s.textRows->finish();
        std::vector<ConversionCheckColumn> checked;
        std::string assignments;
        for (std::size_t c = 0; c < s.names.size(); ++c) {
            if (!s.castColumns[c]) continue;
            const std::string text = sqlQuoteIdentifier(Impl::textColumn(c));
            const std::string type = s.types[c].sql();
            const std::string cast = odbcCastExpression(text, type);
            checked.push_back({s.names[c], text, cast, odbcExactExpression(text, type)});
            const std::string column = sqlQuoteIdentifier(s.names[c]);
            assignments += std::string(assignments.empty() ? "" : ", ") + column + " = CASE WHEN f." + text +
                           " IS NULL THEN a." + column + " ELSE " + odbcCastExpression("f." + text, type) + " END";
        }
        losses = runConversionCheck(s.manager, s.textsRef(), checked, "r + 1");
        s.manager.execute("UPDATE " + s.asideRef() + " AS a SET " + assignments + " FROM " + s.textsRef() +
                          " AS f WHERE a.rowid = f.r");
    }
    replaceTableWithAside(s.manager, s.aside, target);
    s.committed = true;
    s.dropQuietly(s.textsRef());
    return losses;
}

}  // namespace fernhollow
