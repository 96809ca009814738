#include "core/importers/odbc/odbc_aside_table_writer.h"

#include <duckdb.h>

#include <mutex>

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/import_aside_tables.h"
#include "core/importers/chunk_append_thread.h"
#include "core/importers/odbc/odbc_duckdb_importer.h"
#include "core/sql_utils/column_type_utils.h"

namespace fernhollow {

namespace odbc_aside_table_writer_detail {

// Empty or spaces only: DuckDB's cast makes NULL of it for the typed columns, and counts nothing.
bool odbcBlankText(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// The chunks an appender may hold, the one being filled among them, and the bytes of those
// waiting for their append: enough that the append thread's slower moments (a row group written
// to the file) seldom make the reading wait, within a bounded memory.
constexpr std::size_t kRowChunksAhead = 128;
constexpr std::size_t kTextChunksAhead = 4;
constexpr std::size_t kMaxHeldChunkBytes = std::size_t{64} << 20;
// The appender writes its rows to the table every this many chunks (a row group of DuckDB's), on
// the append thread, so that little is left to write once the last row is read.
constexpr std::size_t kChunksPerFlush = 60;

// One appender and the chunk being filled for it; full chunks are appended on the import's
// append thread.
class OdbcChunkAppender {
public:
    // `catalog` is "temp" for a temporary table, else none: the project's own database. `depth`
    // is the chunks the appender may hold: one filling, the others waiting for their append.
    OdbcChunkAppender(DuckDbManager& manager, ChunkAppendThread& thread, const char* catalog, const std::string& table,
                      std::size_t depth)
        : manager_(manager), thread_(thread) {
        if (duckdb_appender_create_ext(manager.rawConnection(), catalog, "main", table.c_str(), &appender_) ==
            DuckDBError) {
            const std::string error = appender_ ? duckdb_appender_error(appender_) : "unknown error";
            duckdb_appender_destroy(&appender_);
            throw DuckDbException("Error opening the appender: " + error);
        }
        const idx_t count = duckdb_appender_column_count(appender_);
        for (idx_t c = 0; c < count; ++c) pool_.types.push_back(duckdb_appender_column_type(appender_, c));
        pool_.depth = depth;
        pool_.maxBytes = kMaxHeldChunkBytes;
        capacity_ = duckdb_vector_size();
    }
    ~OdbcChunkAppender() { close(); }
    OdbcChunkAppender(const OdbcChunkAppender&) = delete;
    OdbcChunkAppender& operator=(const OdbcChunkAppender&) = delete;

    duckdb_logical_type type(idx_t column) const { return pool_.types[column]; }
    // Makes sure a chunk is there to fill: the first row of a chunk calls it.
    void startRow() {
        if (!chunk_) refresh(thread_.take(pool_));
    }
    template <class T>
    void put(idx_t column, T value) {
        static_cast<T*>(data_[column])[filled_] = value;
    }
    void putText(idx_t column, std::string_view text) {
        duckdb_vector_assign_string_element_len(vectors_[column], filled_, text.data(), text.size());
        textBytes_ += text.size();
    }
    void putNull(idx_t column) {
        if (!validity_[column]) {
            duckdb_vector_ensure_validity_writable(vectors_[column]);
            validity_[column] = duckdb_vector_get_validity(vectors_[column]);
        }
        duckdb_validity_set_row_invalid(validity_[column], filled_);
    }
    void endRow() {
        if (++filled_ == capacity_) handOver();
    }
    // Hands the rows filled so far to the append thread.
    void handOver() {
        if (filled_ == 0) return;
        duckdb_data_chunk chunk = chunk_;
        const idx_t rows = filled_;
        // Every value takes at most 16 bytes in its vector, beside the characters of its text.
        const std::size_t bytes = rows * pool_.types.size() * 16 + textBytes_;
        chunk_ = nullptr;
        filled_ = 0;
        textBytes_ = 0;
        const bool flush = ++handed_ % kChunksPerFlush == 0;
        thread_.post(
            [appender = appender_, chunk, rows, flush] {
                appendChunkAside(appender, chunk, rows);
                if (flush && duckdb_appender_flush(appender) == DuckDBError) {
                    throw DuckDbException(std::string("Error appending rows: ") + duckdb_appender_error(appender));
                }
            },
            &pool_, chunk, bytes);
        if (manager_.isUserCancelRequested()) throw DuckDbCancelledException();
    }
    // Appends what is left and closes the appender, on the append thread.
    void finish() {
        handOver();
        thread_.post([appender = appender_] {
            if (duckdb_appender_close(appender) == DuckDBError) {
                throw DuckDbException(std::string("Error appending rows: ") + duckdb_appender_error(appender));
            }
        });
    }

private:
    void refresh(duckdb_data_chunk chunk) {
        chunk_ = chunk;
        const std::size_t count = pool_.types.size();
        vectors_.assign(count, nullptr);
        data_.assign(count, nullptr);
        validity_.assign(count, nullptr);
        for (idx_t c = 0; c < count; ++c) {
            vectors_[c] = duckdb_data_chunk_get_vector(chunk_, c);
            data_[c] = duckdb_vector_get_data(vectors_[c]);
        }
    }
    void close() {
        if (appender_) duckdb_appender_destroy(&appender_);
        for (auto& type : pool_.types) duckdb_destroy_logical_type(&type);
        pool_.types.clear();
        appender_ = nullptr;
    }

    DuckDbManager& manager_;
    ChunkAppendThread& thread_;
    duckdb_appender appender_ = nullptr;
    ChunkAppendThread::Pool pool_;
    duckdb_data_chunk chunk_ = nullptr;
    std::vector<duckdb_vector> vectors_;
    std::vector<void*> data_;
    std::vector<uint64_t*> validity_;
    idx_t capacity_ = 0;
    idx_t filled_ = 0;
    std::size_t handed_ = 0;
    std::size_t textBytes_ = 0;  // the characters of the texts in the chunk being filled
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
    ChunkAppendThread appendThread;
    std::unique_ptr<OdbcChunkAppender> rows;
    std::unique_ptr<OdbcChunkAppender> textRows;  // made at the first text that needs the cast
    std::vector<bool> castColumns;                // columns with a text kept aside
    std::vector<std::pair<idx_t, std::string_view>> rowTexts;
    std::vector<std::string> numberTexts;  // per column: the text of a number kept aside
    int64_t rowCount = 0;
    bool created = false;
    bool inTransaction = false;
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
            // The connection is the append thread's until its appends are done.
            appendThread.drain();
            // A temporary table: the source's text never goes to the project file.
            manager.execute("CREATE TEMP TABLE " + sqlQuoteIdentifier(texts) + " (" + definitions + ")");
            textRows = std::make_unique<OdbcChunkAppender>(manager, appendThread, "temp", texts, kTextChunksAhead);
        }
        textRows->startRow();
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
    // In one transaction DuckDB writes each full row group to the file as the appends fill it, so
    // the commit has little left to write and no checkpoint to run.
    manager.execute("BEGIN TRANSACTION");
    s.inTransaction = true;
    s.rows = std::make_unique<OdbcChunkAppender>(manager, s.appendThread, nullptr, s.aside, kRowChunksAhead);
    for (idx_t c = 0; c < s.names.size(); ++c) {
        const bool decimal = duckdb_get_type_id(s.rows->type(c)) == DUCKDB_TYPE_DECIMAL;
        s.decimalStorage.push_back(decimal ? duckdb_decimal_internal_type(s.rows->type(c)) : DUCKDB_TYPE_INVALID);
    }
}

OdbcAsideTableWriter::~OdbcAsideTableWriter() {
    Impl& s = *impl_;
    s.appendThread.stop();
    s.rows.reset();
    s.textRows.reset();
    if (s.inTransaction) {
        try {
            s.manager.execute("ROLLBACK");
        } catch (const std::exception&) {
            // A failed transaction may be gone already.
        }
    }
    if (s.created && !s.committed) s.dropQuietly(s.asideRef());
    s.dropQuietly(s.textsRef());
}

void OdbcAsideTableWriter::append(const OdbcCursor::Cells& cells) {
    Impl& s = *impl_;
    s.rowTexts.clear();
    s.rows->startRow();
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
    if (s.textRows) s.textRows->finish();
    s.appendThread.drain();
    s.manager.execute("COMMIT");
    s.inTransaction = false;
    ConversionCheck losses;
    if (s.textRows) {
        std::vector<ConversionCheckColumn> checked;
        std::string assignments;
        for (std::size_t c = 0; c < s.names.size(); ++c) {
            if (!s.castColumns[c]) continue;
            const std::string text = sqlQuoteIdentifier(Impl::textColumn(c));
            const std::string type = s.types[c].sql();
            const std::string cast = odbcCastExpression(text, type);
            checked.push_back({s.names[c], text, cast, odbcExactExpression(text, type), odbcExactType(type), std::nullopt});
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
