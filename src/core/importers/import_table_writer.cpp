/*
 * Turns cell texts into values of their column's type and writes them to a DuckDB table, tallying
 * cells that lose something on the way. kindOf picks one storage kind per column; the table
 * definition, the typing and the vector writes all follow it and have to change together. A row
 * passes through ImportCellTyper and appendTypedRow into the current data chunk, and full chunks
 * go to the append thread. importCellFate and importCellTableText read cells with the same value
 * functions but need no table. The constructor creates the table aside, rows follow, and commit()
 * comes last.
 */
#include "core/importers/import_table_writer.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include <duckdb.h>

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/import_aside_tables.h"
#include "core/importers/chunk_append_thread.h"
#include "core/importers/import_cell_values.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/records/db_value.h"
#include "core/utils/config_text.h"

namespace fernhollow {

// A decimal column of more than 8 decimals is DECIMAL(38, d), stored as a 128-bit integer.
enum class ImportWriterKind { text, decimal, wideDecimal, date, timestamp, boolean };

namespace {

// Keys are matched exactly, so "Numeric" with a capital is text. Decimals count only for numeric
// columns, where they choose between 64-bit and 128-bit storage.
ImportWriterKind kindOf(const std::string& typeKey, int decimals) {
    if (typeKey == "numeric")
        return decimals > kMostNarrowDecimals ? ImportWriterKind::wideDecimal : ImportWriterKind::decimal;
    if (typeKey == "date") return ImportWriterKind::date;
    if (typeKey == "datetime") return ImportWriterKind::timestamp;
    if (typeKey == "boolean") return ImportWriterKind::boolean;
    return ImportWriterKind::text;
}

}  // namespace

// The type named here fixes the vector layout that appendTypedRow fills: 64-bit integers for a
// narrow decimal, duckdb_hugeint for a wide one, 32-bit days for a date. A mismatch would write
// elements of the wrong size.
std::string importColumnDuckDbType(const std::string& typeKey, int decimals) {
    switch (kindOf(typeKey, decimals)) {
        case ImportWriterKind::decimal:
        case ImportWriterKind::wideDecimal:
            return duckDbCsvDecimalType(decimals);
        case ImportWriterKind::date:
            return "DATE";
        case ImportWriterKind::timestamp:
            return "TIMESTAMP";
        case ImportWriterKind::boolean:
            return "BOOLEAN";
        default:
            return "VARCHAR";
    }
}

// Entries stay in column order, because the counting methods index them by column position without
// a range check.
ImportConversionTally::ImportConversionTally(const std::vector<ImportColumn>& columns) {
    losses_.reserve(columns.size());
    for (const ImportColumn& column : columns) losses_.push_back({column.name, 0, 0, {}, 0, std::nullopt, 0, 0});
}

void ImportConversionTally::count(std::size_t column, int64_t row, std::string_view cell, ImportCellFate fate) {
    if (fate == ImportCellFate::kept) return;
    ColumnConversionLoss& loss = losses_[column];
    // Only the stored examples are capped; the counters below go on. Lost, cut and reshaped cells
    // share this one list, so many early losses can leave no room for an example of a cut.
    if (loss.examples.size() < static_cast<std::size_t>(kConversionCheckExamples))
        loss.examples.push_back({row, std::string(cell)});
    ++(fate == ImportCellFate::lost ? loss.becameNull : loss.wereCut);
}

void ImportConversionTally::countToUtc(std::size_t column, int64_t row, std::string_view cell) {
    ColumnConversionLoss& loss = losses_[column];
    // The post-increment makes the test true for the first such cell only. Its example has a place
    // of its own and takes none from the shared list.
    if (loss.toUtc++ == 0) loss.firstToUtc = ConversionLossExample{row, std::string(cell)};
}

void ImportConversionTally::countReshaped(std::size_t column, int64_t row, std::string_view cell) {
    ColumnConversionLoss& loss = losses_[column];
    if (loss.examples.size() < static_cast<std::size_t>(kConversionCheckExamples))
        loss.examples.push_back({row, std::string(cell)});
    ++loss.reshaped;
}

ConversionCheck ImportConversionTally::check() const {
    ConversionCheck check;
    for (const ColumnConversionLoss& loss : losses_)
        if (loss.becameNull > 0 || loss.wereCut > 0 || loss.reshaped > 0 || loss.toUtc > 0) check.columns.push_back(loss);
    return check;
}

// Reading is tried before rounding, so a number or date that does not read is lost, not rounded.
// Blank cells are not singled out here; the caller sorts them out first. Text is kept whatever it
// holds.
ImportCellFate importCellFate(const ImportColumn& column, std::string_view cell) {
    bool read = true;
    switch (kindOf(column.typeKey, column.decimals)) {
        case ImportWriterKind::decimal:
        case ImportWriterKind::wideDecimal:
            if (!decimalCellValue(cell, column.decimals)) return ImportCellFate::lost;
            return decimalCellRounds(cell, column.decimals) ? ImportCellFate::rounded : ImportCellFate::kept;
        case ImportWriterKind::date:
            if (!dateCellValue(cell, column.dateFormatId)) return ImportCellFate::lost;
            return dateCellCutsTime(cell) ? ImportCellFate::rounded : ImportCellFate::kept;
        case ImportWriterKind::timestamp:
            read = timestampCellValue(cell, column.dateTimeFormatId).has_value();
            break;
        case ImportWriterKind::boolean:
            read = booleanCellValue(cell).has_value();
            break;
        case ImportWriterKind::text:
            break;
    }
    return read ? ImportCellFate::kept : ImportCellFate::lost;
}

namespace {

// Writes the integer's digits and puts the point back by position. With 2 decimals, 2700 becomes
// "27.00"; -5 gives the digit "5", is padded to three digits, reads "005" and becomes "-0.05".
std::string scaledDecimalText(__int128 scaled, int decimals) {
    const bool negative = scaled < 0;
    using Magnitude = unsigned __int128;
    // The negation is done in unsigned arithmetic because the lowest __int128 has no positive
    // counterpart and negating it as signed would overflow.
    Magnitude magnitude = negative ? Magnitude(0) - static_cast<Magnitude>(scaled) : static_cast<Magnitude>(scaled);
    std::string digits;  // least significant first
    // The body runs at least once, so zero still yields a digit.
    do {
        digits += static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    // Padding to one digit more than the decimals guarantees a digit before the point.
    if (digits.size() <= static_cast<std::size_t>(decimals)) digits.resize(static_cast<std::size_t>(decimals) + 1, '0');
    std::string text(digits.rbegin(), digits.rend());
    if (decimals > 0) text.insert(text.size() - static_cast<std::size_t>(decimals), ".");
    return (negative ? "-" : "") + text;
}

}  // namespace

std::optional<std::string> importCellTableText(const ImportColumn& column, std::string_view cell) {
    if (config_text::isBlank(cell)) return std::nullopt;
    switch (kindOf(column.typeKey, column.decimals)) {
        case ImportWriterKind::decimal:
        case ImportWriterKind::wideDecimal: {
            // One clamped count serves both the reading and the printing, so the point lands at
            // the scale the value was read with, and the casts to size_t never see a negative
            // number.
            const int decimals = std::clamp(column.decimals, 0, kMostCsvDecimals);
            const auto value = decimalCellValue(cell, decimals);
            return value ? std::optional(scaledDecimalText(*value, decimals)) : std::nullopt;
        }
        case ImportWriterKind::date: {
            const auto days = dateCellValue(cell, column.dateFormatId);
            return days ? std::optional(formatDbDate({*days})) : std::nullopt;
        }
        case ImportWriterKind::timestamp: {
            const auto micros = timestampCellValue(cell, column.dateTimeFormatId);
            return micros ? std::optional(formatDbTimestamp({*micros})) : std::nullopt;
        }
        case ImportWriterKind::boolean: {
            const auto value = booleanCellValue(cell);
            return value ? std::optional<std::string>(*value ? "true" : "false") : std::nullopt;
        }
        case ImportWriterKind::text:
            break;
    }
    return std::string(cell);
}

struct ImportTableWriter::Impl {
    DuckDbManager& manager;
    // Held until Impl is destroyed, which is after the writer's destructor body, so the DROP there
    // still runs under it. A mutex belongs to the thread that locked it, so the writer has to be
    // destroyed on the thread that built it.
    std::unique_lock<std::recursive_mutex> lock;
    std::string target;
    std::string aside;
    std::vector<ImportColumn> columns;
    std::vector<ImportWriterKind> kinds;
    duckdb_appender appender = nullptr;
    // Full chunks are appended on a thread of their own while the next ones are filled; enough of
    // them wait to ride out the appender's flushes, which come in bursts.
    ChunkAppendThread::Pool pool;
    ChunkAppendThread appends;  // declared after the pool: stopped before its chunks go
    duckdb_data_chunk chunk = nullptr;
    idx_t capacity = 0;
    idx_t filled = 0;
    bool created = false;
    bool committed = false;
    ImportConversionTally tally;
    ImportCellTyper typer;
    std::vector<ImportTypedCell> typed;  // appendRow's row

    // The tally and the typer are built from the member, as the parameter has been moved from by
    // then. This relies on columns being declared before both of them.
    Impl(DuckDbManager& m, std::string t, std::vector<ImportColumn> c)
        : manager(m),
          lock(m.statementMutex()),
          target(std::move(t)),
          aside(importAsideTableName()),
          columns(std::move(c)),
          tally(columns),
          typer(columns) {}

    std::string quoted(const std::string& name) const { return sqlQuoteIdentifier(name); }

    // A chunk is taken only when a row needs one, so a flush at the end of the input does not
    // fetch another.
    duckdb_data_chunk currentChunk() {
        if (!chunk) chunk = appends.take(pool);
        return chunk;
    }

    void flushChunk() {
        if (filled == 0) return;
        // Appender, chunk and row count are captured by value, because the append may run after
        // the members are reset below.
        appends.post([appender = appender, full = chunk, rows = filled] { appendChunkAside(appender, full, rows); },
                     &pool, chunk);
        chunk = nullptr;
        filled = 0;
        // Checked once per posted chunk, not per row. The chunk and the fill count are already
        // reset, so a throw here leaves no half-handed-over chunk behind.
        if (manager.isUserCancelRequested()) throw DuckDbCancelledException();
    }

    // Runs twice for a committed writer, in commit() and again in the destructor. The null
    // appender and the cleared type list keep the second run from destroying them again.
    void close() {
        appends.stop();  // its thread is done with the appender before the appender goes
        if (appender) duckdb_appender_destroy(&appender);
        appender = nullptr;
        for (auto& type : pool.types) duckdb_destroy_logical_type(&type);
        pool.types.clear();
    }
};

ImportTableWriter::ImportTableWriter(DuckDbManager& manager, std::string targetTable, std::vector<ImportColumn> columns)
    : impl_(std::make_unique<Impl>(manager, std::move(targetTable), std::move(columns))) {
    Impl& s = *impl_;
    std::string definitions;
    for (const ImportColumn& column : s.columns) {
        definitions += (definitions.empty() ? "" : ", ") + s.quoted(column.name) + " " +
                       importColumnDuckDbType(column.typeKey, column.decimals);
        s.kinds.push_back(kindOf(column.typeKey, column.decimals));
    }
    manager.execute("CREATE TABLE main." + s.quoted(s.aside) + " (" + definitions + ")");
    s.created = true;
    duckdb_connection connection = manager.rawConnection();
    if (duckdb_appender_create(connection, "main", s.aside.c_str(), &s.appender) == DuckDBError) {
        const std::string error = s.appender ? duckdb_appender_error(s.appender) : "unknown error";
        throw DuckDbException("Error opening the appender: " + error);
    }
    // The chunks are made from these types as they are needed.
    for (idx_t i = 0; i < s.columns.size(); ++i) s.pool.types.push_back(duckdb_appender_column_type(s.appender, i));
    s.capacity = duckdb_vector_size();
    // About 2,100,000 cells waiting in all, but never fewer than three chunks: a wide table holds
    // no more than a narrow one. The appender moves its rows into the table about 200,000 at a
    // time, which takes a while; at ten columns as many rows wait, and filling goes on meanwhile.
    constexpr std::size_t kCellsWaiting = 104 * 2048 * 10;
    // With 2048 rows to a chunk, 10 columns give 2,129,920 / 20,480 = 104 chunks, 100 columns give
    // 10, and 500 columns give 2, raised to 3. Fewer than 10 columns stay at 104. The inner max
    // avoids dividing by zero when there are no columns.
    s.pool.depth = std::clamp<std::size_t>(kCellsWaiting / (s.capacity * std::max<std::size_t>(s.columns.size(), 1)), 3, 104);
}

ImportTableWriter::~ImportTableWriter() {
    Impl& s = *impl_;
    // The append thread and the appender have to be finished with the table before it is dropped.
    s.close();
    if (s.created && !s.committed) {
        // An exception leaving a destructor would end the program, so a failed DROP is swallowed.
        try {
            s.manager.execute("DROP TABLE IF EXISTS main." + s.quoted(s.aside));
        } catch (const std::exception&) {
            // The project stays usable; the leftover table holds no user data that was promised.
        }
    }
}

// Kinds are worked out once here, which spares a string comparison per cell. They are held as int
// because the header does not declare the enum.
ImportCellTyper::ImportCellTyper(const std::vector<ImportColumn>& columns) : columns_(columns) {
    for (const ImportColumn& column : columns_) kinds_.push_back(static_cast<int>(kindOf(column.typeKey, column.decimals)));
}

// The loop runs over the columns, not the cells given: missing cells become NULL, surplus ones are
// ignored, and `out` needs room for every column. The results view the caller's characters, which
// have to outlive them. No member is changed, so threads can share one typer if each has its own
// output.
void ImportCellTyper::type(const std::string_view* cells, std::size_t count, ImportTypedCell* out,
                           const char* writtenAsText) const {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        ImportTypedCell& typed = out[c];
        typed.text = c < count ? cells[c] : std::string_view();
        typed.rounded = false;
        typed.toUtc = false;
        typed.value = 0;
        const ImportColumn& column = columns_[c];
        const auto kind = static_cast<ImportWriterKind>(kinds_[c]);
        // For a text column with keepsEmptyText, "" and "  " are both stored and only a null data
        // pointer is NULL. In the other cases a blank cell is NULL. The text stays in the result
        // even then, so that appendTypedRow can tell a blank cell from one that failed to read.
        typed.valid = column.keepsEmptyText && kind == ImportWriterKind::text ? typed.text.data() != nullptr
                                                                              : !config_text::isBlank(typed.text);
        if (!typed.valid) continue;
        const auto take = [&typed](const auto& value) {
            typed.valid = value.has_value();
            if (value) typed.value = *value;
        };
        switch (kind) {
            case ImportWriterKind::text:
                break;
            case ImportWriterKind::decimal:
            case ImportWriterKind::wideDecimal:
                take(decimalCellValue(typed.text, column.decimals));
                // Besides lost digits, a number whose written form changes counts as rounded, so
                // "007" read as 7 is reported where the column or the cell says its text stands as
                // written. The flags cover only the cells given, hence the test against count.
                typed.rounded = typed.valid && (decimalCellRounds(typed.text, column.decimals) ||
                                                (column.numbersAsWritten && numberTextIsReshaped(typed.text, column.decimals)) ||
                                                (writtenAsText && c < count && writtenAsText[c] &&
                                                 numberTextIsReshaped(config_text::trim(typed.text), column.decimals)));
                break;
            case ImportWriterKind::date:
                take(dateCellValue(typed.text, column.dateFormatId));
                typed.rounded = typed.valid && dateCellCutsTime(typed.text);
                break;
            case ImportWriterKind::timestamp:
                take(timestampCellValue(typed.text, column.dateTimeFormatId));
                // A "Z" or "+00:00" names the zone too: the column then holds instants in UTC.
                if (typed.valid) typed.toUtc = isoDateTimeOffsetMinutes(typed.text).has_value();
                break;
            case ImportWriterKind::boolean:
                take(booleanCellValue(typed.text));
                break;
        }
    }
}

void ImportTableWriter::appendRow(const std::vector<std::string_view>& cells, const char* writtenAsText) {
    Impl& s = *impl_;
    // The buffer is reused from row to row. Its views point into the caller's cells and are used
    // only until this call returns.
    s.typed.resize(s.columns.size());
    s.typer.type(cells.data(), cells.size(), s.typed.data(), writtenAsText);
    appendTypedRow(s.typed.data());
}

// Expects one typed cell per column, in column order. Each goes to the same row index of its
// column's vector, while the report numbers rows over the whole import: counting from 2, the third
// row is reported as 4.
void ImportTableWriter::appendTypedRow(const ImportTypedCell* cells) {
    Impl& s = *impl_;
    const idx_t row = s.filled;
    duckdb_data_chunk chunk = s.currentChunk();
    for (idx_t c = 0; c < s.columns.size(); ++c) {
        duckdb_vector vector = duckdb_data_chunk_get_vector(chunk, c);
        const ImportTypedCell& cell = cells[c];
        if (cell.valid) {
            void* data = duckdb_vector_get_data(vector);
            switch (s.kinds[c]) {
                case ImportWriterKind::text:
                    // DuckDB copies the characters into the vector, so the caller's text may go
                    // once the row is appended.
                    duckdb_vector_assign_string_element_len(vector, row, cell.text.data(), cell.text.size());
                    break;
                case ImportWriterKind::decimal:
                    static_cast<int64_t*>(data)[row] = static_cast<int64_t>(cell.value);
                    break;
                case ImportWriterKind::wideDecimal: {
                    // The 128 bits are split into an unsigned low half and a signed high half,
                    // which carries the sign: -1 becomes a low half of all ones and a high half of
                    // -1.
                    const auto bits = static_cast<unsigned __int128>(cell.value);
                    static_cast<duckdb_hugeint*>(data)[row] = {static_cast<uint64_t>(bits),
                                                               static_cast<int64_t>(cell.value >> 64)};
                    break;
                }
                case ImportWriterKind::date:
                    static_cast<int32_t*>(data)[row] = static_cast<int32_t>(cell.value);
                    break;
                case ImportWriterKind::timestamp:
                    static_cast<int64_t*>(data)[row] = static_cast<int64_t>(cell.value);
                    break;
                case ImportWriterKind::boolean:
                    static_cast<bool*>(data)[row] = cell.value != 0;
                    break;
            }
            if (cell.rounded) s.tally.count(c, firstRowNumber_ + rows_, cell.text, ImportCellFate::rounded);
            if (cell.toUtc) s.tally.countToUtc(c, firstRowNumber_ + rows_, cell.text);
        } else {
            // A blank cell is an expected NULL and goes uncounted; any other text that ends up
            // here failed to read as its column's type.
            if (!config_text::isBlank(cell.text)) s.tally.count(c, firstRowNumber_ + rows_, cell.text, ImportCellFate::lost);
            // A vector may have no validity mask while all its rows are valid, so the mask has to
            // be created before it is fetched and written.
            duckdb_vector_ensure_validity_writable(vector);
            duckdb_validity_set_row_invalid(duckdb_vector_get_validity(vector), row);
        }
    }
    // Raised only after the cells are tallied, since their row numbers are computed from the count
    // before this row.
    ++rows_;
    if (++s.filled == s.capacity) s.flushChunk();
}

ConversionCheck ImportTableWriter::conversionCheck() const { return impl_->tally.check(); }

int64_t ImportTableWriter::commit() {
    Impl& s = *impl_;
    // The order matters: the partly filled chunk is posted, drain() waits for the append thread,
    // and only then is the appender closed from this thread.
    s.flushChunk();
    s.appends.drain();
    // Closing flushes the rows the appender still buffers, so an append error can first appear
    // here, before the target table has been touched.
    if (duckdb_appender_close(s.appender) == DuckDBError) {
        throw DuckDbException(std::string("Error appending rows: ") + duckdb_appender_error(s.appender));
    }
    s.close();
    replaceTableWithAside(s.manager, s.aside, s.target);
    // Set only once the swap has succeeded; if anything above throws, the destructor still drops
    // the table aside.
    s.committed = true;
    return rows_;
}

}  // namespace fernhollow
