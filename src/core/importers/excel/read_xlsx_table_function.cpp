/*
 * Implements the read_xlsx table function, which lets DuckDB query a worksheet like a table.
 * Binding opens the workbook, samples the first rows and fixes column names, types and the first
 * data row in ReadXlsxBind, which is only read from then on. Init starts a thread that streams the
 * sheet again from the file and queues batches of rows in ReadXlsxScan; the scan callback takes
 * those batches and writes them into DuckDB's vectors. The queue, the two flags and the error text
 * are shared between both threads under one mutex. Failures in binding and scanning are reported
 * through DuckDB's error calls.
 */
#include "core/importers/excel/read_xlsx_table_function.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/fernhollow_sql_functions.h"
#include "core/importers/excel/xlsx_archive.h"
#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/importers/excel/xlsx_workbook_parts.h"
#include "core/importers/import_cell_values.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

enum class XlsxColumnType { varchar, number, boolean, date, timestamp };

constexpr std::size_t kSampleRows = 1000;
constexpr std::size_t kBatchRows = 2048;
// Four waiting batches are up to 4 * 2048 = 8192 rows; the batch being filled and the one being
// scanned come on top.
constexpr std::size_t kQueuedBatches = 4;

// The type chosen here sets the memory layout of the result vector, so it must agree with the
// pointer casts in writeCell.
duckdb_type duckDbTypeOf(XlsxColumnType type) {
    switch (type) {
        case XlsxColumnType::number:
            return DUCKDB_TYPE_DOUBLE;
        case XlsxColumnType::boolean:
            return DUCKDB_TYPE_BOOLEAN;
        case XlsxColumnType::date:
            return DUCKDB_TYPE_DATE;
        case XlsxColumnType::timestamp:
            return DUCKDB_TYPE_TIMESTAMP;
        default:
            return DUCKDB_TYPE_VARCHAR;
    }
}

// Names for the error message of a cell that does not fit; keep them in step with duckDbTypeOf.
const char* typeName(XlsxColumnType type) {
    switch (type) {
        case XlsxColumnType::number:
            return "DOUBLE";
        case XlsxColumnType::boolean:
            return "BOOLEAN";
        case XlsxColumnType::date:
            return "DATE";
        case XlsxColumnType::timestamp:
            return "TIMESTAMP";
        default:
            return "VARCHAR";
    }
}

// The type a column's cells of the first rows share; VARCHAR when they differ or there are none.
XlsxColumnType typeOfKinds(bool number, bool boolean, bool date, bool dateTime, bool other) {
    // The flags add up as 0 or 1, with date and dateTime counted as one kind. Number and date give
    // 2 and no cells give 0, so both become VARCHAR; dates mixed with date-times give 1 and become
    // TIMESTAMP.
    if (other || (number + boolean + (date || dateTime)) != 1) return XlsxColumnType::varchar;
    if (number) return XlsxColumnType::number;
    if (boolean) return XlsxColumnType::boolean;
    return dateTime ? XlsxColumnType::timestamp : XlsxColumnType::date;
}

// Filled by bindReadXlsx and then read by the scan and the producer thread without a lock, so
// nothing may change it after binding.
struct ReadXlsxBind {
    std::string path;
    std::string sheetName;
    std::string sheetPart;
    std::shared_ptr<const XlsxCellStyles> styles;
    std::shared_ptr<const std::vector<std::string>> shared;
    bool date1904 = false;
    long long firstDataRow = 0;                           // 0-based sheet row
    // Inclusive and 0-based; the default means no lower edge.
    long long lastRow = std::numeric_limits<long long>::max();
    int firstColumn = 0;
    // Binding always sets this before handing the data over, which is why the scan dereferences it
    // without a test.
    std::optional<int> lastColumn;  // cells right of it are outside the range
    std::vector<XlsxColumnType> types;
    bool stopAtEmpty = false;
};

// All cells lie in one flat vector. Rows 4 and 6 with two and three cells give rows {4, 6} and
// starts {0, 2, 5}; row k owns the cells from starts[k] up to, but not including, starts[k + 1].
struct XlsxRowBatch {
    std::vector<long long> rows;
    std::vector<std::size_t> starts;  // index of each row's first cell; one more at the end
    std::vector<XlsxCell> cells;
    std::size_t size() const { return rows.size(); }
};

// The sheet is streamed on a thread of its own into a few batches of rows, which the scan
// takes in turn: the reader pushes, DuckDB pulls, and memory holds at most those batches.
struct ReadXlsxScan {
    std::thread producer;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<XlsxRowBatch> queue;
    // Set once the producer has ended, whether it succeeded or failed; take() relies on it to stop
    // waiting.
    bool produced = false;
    bool stopping = false;
    std::string error;

    // This field and the three below belong to the scan callback alone once the thread runs, so
    // they need no lock.
    XlsxRowBatch current;
    std::size_t position = 0;
    // The sheet row due next in the output; a batch row beyond it means blank rows lie between.
    long long nextRow = 0;
    bool finished = false;

    ~ReadXlsxScan() {
        {
            // The flag must be set and announced before the join: a producer waiting on a full
            // queue would otherwise sleep on and the join would never return. The lock ends with
            // this block because the producer needs the mutex to finish.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        if (producer.joinable()) producer.join();
    }

    // Runs on the producer thread. Exceptions are kept as text for take() to rethrow, since one
    // leaving a thread's function would end the program.
    void produce(const ReadXlsxBind& bind) {
        try {
            const XlsxArchive archive = XlsxArchive::openFile(bind.path);
            XlsxRowBatch batch;
            // Closes the batch and queues it, waiting while the queue is full. Returns false when
            // the scan is being torn down, which also ends the streaming.
            auto hand = [&]() {
                // The extra offset gives the last row an end, so the scan can read starts[k + 1]
                // for every row.
                batch.starts.push_back(batch.cells.size());
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopping || queue.size() < kQueuedBatches; });
                if (stopping) return false;
                queue.push_back(std::move(batch));
                changed.notify_all();
                // A moved-from batch has no promised contents, so the next rows start in a new
                // one.
                batch = XlsxRowBatch{};
                return true;
            };
            XlsxSheetReader::stream(archive, bind.sheetPart, *bind.styles, bind.date1904,
                                    [&](long long row, std::vector<XlsxCell>& cells) {
                                        // The header and the rows above the range end here. Cells
                                        // outside the column range stay in the batch and are
                                        // skipped by the scan.
                                        if (row < bind.firstDataRow || cells.empty()) return true;
                                        if (row > bind.lastRow) return false;
                                        batch.rows.push_back(row);
                                        batch.starts.push_back(batch.cells.size());
                                        for (XlsxCell& cell : cells) batch.cells.push_back(std::move(cell));
                                        if (batch.size() < kBatchRows) return true;
                                        return hand();
                                    });
            // The last rows rarely fill a batch. After a full one was queued the batch is empty
            // and nothing more is sent.
            if (batch.size() > 0) hand();
        } catch (const std::exception& failure) {
            std::lock_guard lock(mutex);
            error = failure.what();
        }
        // Reached after success and failure alike; without it take() would wait forever on an
        // empty queue. The lock in the handler is already released, so the mutex can be taken
        // again.
        std::lock_guard lock(mutex);
        produced = true;
        changed.notify_all();
    }

    // The next batch, or false at the end; throws the reader's error.
    bool take() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !queue.empty() || produced; });
        // Queued batches go out before the error is looked at, so rows read ahead of a failure
        // still reach the scan first.
        if (!queue.empty()) {
            current = std::move(queue.front());
            queue.pop_front();
            position = 0;
            // Wakes a producer that waits for room in the queue.
            changed.notify_all();
            return true;
        }
        if (!error.empty()) throw std::runtime_error(error);
        return false;
    }
};

// A parameter that was not given and one given as NULL both yield nullopt.
std::optional<std::string> textParameter(duckdb_bind_info info, const char* name) {
    duckdb_value value = duckdb_bind_get_named_parameter(info, name);
    if (!value) return std::nullopt;
    std::optional<std::string> out;
    if (!duckdb_is_null_value(value)) {
        char* text = duckdb_get_varchar(value);
        // The text is copied before it is freed; the buffer from duckdb_get_varchar belongs to the
        // caller.
        out = text;
        duckdb_free(text);
    }
    duckdb_destroy_value(&value);
    return out;
}

// Keeps "not given" apart from false, which the header switch needs: only without a value is the
// header guessed.
std::optional<bool> booleanParameter(duckdb_bind_info info, const char* name) {
    duckdb_value value = duckdb_bind_get_named_parameter(info, name);
    if (!value) return std::nullopt;
    std::optional<bool> out;
    if (!duckdb_is_null_value(value)) out = duckdb_get_bool(value);
    duckdb_destroy_value(&value);
    return out;
}

// The last column the sheet's <dimension ref="A1:E119"/> names, read from its first bytes.
std::optional<int> dimensionLastColumn(const XlsxArchive& archive, const std::string& part) {
    std::string head;
    // Stops at the start of the row data or after 4096 bytes, since the dimension element comes
    // before the rows.
    archive.streamEntry(part, [&](std::string_view chunk) {
        head.append(chunk);
        return head.size() < 4096 && head.find("<sheetData") == std::string::npos;
    });
    const auto at = head.find("<dimension");
    if (at == std::string::npos) return std::nullopt;
    const auto ref = head.find("ref=\"", at);
    if (ref == std::string::npos) return std::nullopt;
    const auto end = head.find('"', ref + 5);
    if (end == std::string::npos) return std::nullopt;
    // The offset 5 skips the characters of ref=" so that A1:E119 remains, which gives last column
    // 4. A reference to one cell, such as C1, has no last column, so its own column 2 is used.
    const auto range = parseXlsxCellRange(head.substr(ref + 5, end - ref - 5));
    return range ? (range->lastColumn ? range->lastColumn : std::optional<int>(range->firstColumn)) : std::nullopt;
}

// Returns a reference into the cell or the string list, so both must outlive its use.
const std::string& cellText(const XlsxCell& cell, const std::vector<std::string>& shared) {
    if (cell.sharedIndex < 0) return cell.text;
    if (cell.sharedIndex >= static_cast<long long>(shared.size()))
        throw std::runtime_error("a cell refers to shared string " + std::to_string(cell.sharedIndex) +
                                 ", but the workbook has " + std::to_string(shared.size()));
    return shared[static_cast<std::size_t>(cell.sharedIndex)];
}

// Settles everything DuckDB must know before the first row: the sheet, the range, the column names
// and the types. The bind data stays in a unique_ptr until the end, so an exception on the way
// frees it.
void bindReadXlsx(duckdb_bind_info info) {
    try {
        auto bind = std::make_unique<ReadXlsxBind>();
        {
            duckdb_value value = duckdb_bind_get_parameter(info, 0);
            char* text = duckdb_get_varchar(value);
            bind->path = text;
            duckdb_free(text);
            duckdb_destroy_value(&value);
        }
        const auto sheetName = textParameter(info, "sheet");
        const auto rangeText = textParameter(info, "range");
        const auto header = booleanParameter(info, "header");
        const bool allVarchar = booleanParameter(info, "all_varchar").value_or(false);
        bind->stopAtEmpty = booleanParameter(info, "stop_at_empty").value_or(false);
        XlsxCellRange range;
        // A blank range counts as none and leaves the defaults of XlsxCellRange in place.
        if (rangeText && !config_text::isBlank(*rangeText)) {
            auto parsed = parseXlsxCellRange(config_text::trim(*rangeText));
            if (!parsed) throw std::runtime_error("range \"" + *rangeText + "\" is no cell range (write it as A1:E100)");
            range = *parsed;
        }

        const XlsxArchive archive = XlsxArchive::openFile(bind->path);
        const XlsxWorkbookIndex index = XlsxWorkbookIndex::read(archive);
        if (index.sheetNames.empty()) throw std::runtime_error("the workbook has no worksheets");
        bind->sheetName = sheetName ? *sheetName : index.sheetNames.front();
        const auto found = index.sheetPaths.find(bind->sheetName);
        if (found == index.sheetPaths.end() || !archive.findEntry(found->second))
            throw std::runtime_error("the workbook has no sheet \"" + bind->sheetName + "\"");
        bind->sheetPart = found->second;
        bind->styles = std::make_shared<XlsxCellStyles>(XlsxCellStyles::read(archive, index.stylesPath));
        // All strings are loaded, not just those of the sample, because the scan looks up cells
        // from any later row.
        bind->shared = std::make_shared<std::vector<std::string>>(
            readSharedStrings(archive, index.sharedStringsPath, std::numeric_limits<long long>::max()));
        bind->date1904 = index.date1904;
        bind->firstColumn = range.firstColumn;
        bind->lastColumn = range.lastColumn;
        if (range.lastRow) bind->lastRow = *range.lastRow;

        // The first rows with values inside the range: the header and the types come from them.
        std::vector<std::pair<long long, std::vector<XlsxCell>>> sample;
        XlsxSheetReader::stream(archive, bind->sheetPart, *bind->styles, bind->date1904,
                                [&](long long row, std::vector<XlsxCell>& cells) {
                                    if (row < range.firstRow || cells.empty()) return true;
                                    if (row > bind->lastRow) return false;
                                    std::vector<XlsxCell> inside;
                                    for (XlsxCell& cell : cells) {
                                        if (cell.column < range.firstColumn) continue;
                                        if (range.lastColumn && cell.column > *range.lastColumn) continue;
                                        inside.push_back(std::move(cell));
                                    }
                                    // A row whose values all lie outside the columns of the range
                                    // is no sample row and cannot become the header.
                                    if (inside.empty()) return true;
                                    sample.emplace_back(row, std::move(inside));
                                    // Streaming goes on until 1001 rows are held: one possible
                                    // header and 1000 rows to judge the types by.
                                    return sample.size() <= kSampleRows;
                                });
        int lastColumn = range.lastColumn.value_or(-1);
        if (!range.lastColumn) {
            // The sheet's stated dimension may be missing or too narrow and the sample sees only
            // the first rows, so the wider of the two counts.
            lastColumn = std::max(lastColumn, dimensionLastColumn(archive, bind->sheetPart).value_or(-1));
            for (const auto& [row, cells] : sample)
                for (const XlsxCell& cell : cells) lastColumn = std::max(lastColumn, cell.column);
        }
        // Columns B to E give 4 - 1 + 1 = 4. An empty sheet has last column -1 and gives 0, which
        // is raised to one column.
        const int width = std::max(lastColumn - range.firstColumn + 1, 1);
        bind->lastColumn = range.firstColumn + width - 1;

        // Without a header switch: a first row of text only is the header.
        const bool firstRowIsText =
            !sample.empty() && std::all_of(sample.front().second.begin(), sample.front().second.end(),
                                           [](const XlsxCell& cell) { return cell.kind == XlsxValueKind::text; });
        // Even header := true has no effect on an empty sample, as there is no row to take names
        // from.
        const bool useHeader = header.value_or(firstRowIsText) && !sample.empty();
        std::vector<std::string> names(static_cast<std::size_t>(width));
        // Sheet letters are the fallback, so a column with an absent or blank header cell is still
        // named.
        for (int i = 0; i < width; ++i) names[static_cast<std::size_t>(i)] = excelColumnLetter(range.firstColumn + i);
        std::size_t firstSample = 0;
        if (useHeader) {
            for (const XlsxCell& cell : sample.front().second) {
                const std::string text = config_text::trim(cellText(cell, *bind->shared));
                if (!text.empty()) names[static_cast<std::size_t>(cell.column - range.firstColumn)] = text;
            }
            // Data starts right below the header, so blank rows before the first values count as
            // rows; in the branch without a header, leading blank rows are skipped.
            bind->firstDataRow = sample.front().first + 1;
            firstSample = 1;
        } else {
            bind->firstDataRow = sample.empty() ? range.firstRow : sample.front().first;
        }
        // One name once: a repeat is numbered.
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string base = names[i];
            // Compares without regard to case, as DuckDB does for column names, and only with
            // names already settled on the left. "Name", "name", "NAME" become "Name", "name_1",
            // "NAME_2": the third first tries "NAME_1", which clashes with the second.
            for (int n = 1; std::count_if(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const std::string& other) { return config_text::toLower(other) == config_text::toLower(names[i]); }) > 0;
                 ++n)
                names[i] = base + "_" + std::to_string(n);
        }

        std::vector<std::array<bool, 5>> seen(static_cast<std::size_t>(width));  // number, boolean, date, dateTime, other
        // Starts behind the header row, whose text would otherwise make its columns VARCHAR.
        for (std::size_t r = firstSample; r < sample.size(); ++r) {
            for (const XlsxCell& cell : sample[r].second) {
                auto& kinds = seen[static_cast<std::size_t>(cell.column - range.firstColumn)];
                switch (cell.kind) {
                    case XlsxValueKind::number:
                        kinds[0] = true;
                        break;
                    case XlsxValueKind::boolean:
                        kinds[1] = true;
                        break;
                    case XlsxValueKind::date:
                        kinds[2] = true;
                        break;
                    case XlsxValueKind::dateTime:
                        kinds[3] = true;
                        break;
                    // Text and any kind not listed above force the column to VARCHAR.
                    default:
                        kinds[4] = true;
                }
            }
        }
        for (int i = 0; i < width; ++i) {
            const auto& kinds = seen[static_cast<std::size_t>(i)];
            const XlsxColumnType type =
                allVarchar ? XlsxColumnType::varchar : typeOfKinds(kinds[0], kinds[1], kinds[2], kinds[3], kinds[4]);
            // The position in this list is the column's offset from firstColumn, and the scan
            // indexes it the same way.
            bind->types.push_back(type);
            const DuckDbLogicalType logical(duckDbTypeOf(type));
            duckdb_bind_add_result_column(info, names[static_cast<std::size_t>(i)].c_str(), logical.type);
        }
        // Ownership passes to DuckDB, which calls the deleter when it drops the bind data.
        duckdb_bind_set_bind_data(info, bind.release(), [](void* data) { delete static_cast<ReadXlsxBind*>(data); });
    } catch (const std::exception& error) {
        duckdb_bind_set_error(info, (std::string("read_xlsx: ") + error.what()).c_str());
    }
}

// Starts the reader thread once per scan. nextRow is set before the thread exists, and the scan
// lives on the heap because the thread keeps its address; deleting it stops and joins the thread.
void initReadXlsx(duckdb_init_info info) {
    const auto* bind = static_cast<const ReadXlsxBind*>(duckdb_init_get_bind_data(info));
    auto* scan = new ReadXlsxScan;
    scan->nextRow = bind->firstDataRow;
    scan->producer = std::thread([scan, bind] { scan->produce(*bind); });
    duckdb_init_set_init_data(info, scan, [](void* data) { delete static_cast<ReadXlsxScan*>(data); });
    // One scan thread keeps the rows in sheet order and lets position and nextRow do without a
    // lock.
    duckdb_init_set_max_threads(info, 1);
}

// Writes one cell into its column; false when its value is not of the column's type.
bool writeCell(duckdb_vector vector, idx_t row, XlsxColumnType type, const XlsxCell& cell, const std::string& text) {
    switch (type) {
        case XlsxColumnType::varchar:
            // A text column takes a cell of any kind, using its text as it stands.
            duckdb_vector_assign_string_element_len(vector, row, text.data(), text.size());
            return true;
        case XlsxColumnType::number: {
            if (cell.kind != XlsxValueKind::number) return false;
            double value = 0;
            const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text must be a number: with "12x" the parse stops at the x, and the cell
            // is refused.
            if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return false;
            static_cast<double*>(duckdb_vector_get_data(vector))[row] = value;
            return true;
        }
        case XlsxColumnType::boolean:
            if (cell.kind != XlsxValueKind::boolean) return false;
            static_cast<bool*>(duckdb_vector_get_data(vector))[row] = text == "TRUE";
            return true;
        case XlsxColumnType::date: {
            // A date-time cell in a DATE column is refused, so its time of day is never dropped
            // silently.
            const auto days = cell.kind == XlsxValueKind::date ? dateCellValue(text, "") : std::nullopt;
            if (!days) return false;
            static_cast<int32_t*>(duckdb_vector_get_data(vector))[row] = *days;
            return true;
        }
        case XlsxColumnType::timestamp: {
            // A plain date fits a TIMESTAMP column, matching typeOfKinds, which picks that type
            // for a mix of both.
            const bool dated = cell.kind == XlsxValueKind::date || cell.kind == XlsxValueKind::dateTime;
            const auto micros = dated ? timestampCellValue(text, "") : std::nullopt;
            if (!micros) return false;
            static_cast<int64_t*>(duckdb_vector_get_data(vector))[row] = *micros;
            return true;
        }
    }
    return false;
}

// Fills one output chunk per call. A chunk may end inside a batch or a run of blank rows; position
// and nextRow carry the place over to the next call.
void scanReadXlsx(duckdb_function_info info, duckdb_data_chunk output) {
    const auto& bind = *static_cast<const ReadXlsxBind*>(duckdb_function_get_bind_data(info));
    auto& scan = *static_cast<ReadXlsxScan*>(duckdb_function_get_init_data(info));
    const idx_t capacity = duckdb_vector_size();
    const std::size_t width = bind.types.size();
    std::vector<duckdb_vector> vectors(width);
    for (std::size_t c = 0; c < width; ++c) vectors[c] = duckdb_data_chunk_get_vector(output, c);
    auto setNull = [&](std::size_t column, idx_t row) {
        // A vector may have no validity mask until this call creates one, so the mask must be
        // fetched after it.
        duckdb_vector_ensure_validity_writable(vectors[column]);
        duckdb_validity_set_row_invalid(duckdb_vector_get_validity(vectors[column]), row);
    };
    idx_t filled = 0;
    try {
        while (filled < capacity && !scan.finished) {
            // take() is called only when the current batch is used up, and it sets position back
            // to 0.
            if (scan.position >= scan.current.size() && !scan.take()) {
                scan.finished = true;
                break;
            }
            const long long row = scan.current.rows[scan.position];
            if (row > scan.nextRow) {
                // Blank rows between rows with values are rows of the sheet, unless the first ends it.
                if (bind.stopAtEmpty) {
                    scan.finished = true;
                    break;
                }
                // With nextRow 5 and a batch row 8, rows 5, 6 and 7 go out as NULLs one per pass.
                // The position stays put, so row 8 is looked at again until nextRow reaches it,
                // and the capacity test applies to each blank row.
                for (std::size_t c = 0; c < width; ++c) setNull(c, filled);
                ++filled;
                ++scan.nextRow;
                continue;
            }
            // Tracks which columns got a value, since a sparse row lists only the cells it has and
            // the others must be marked NULL.
            std::vector<bool> written(width, false);
            for (std::size_t k = scan.current.starts[scan.position]; k < scan.current.starts[scan.position + 1]; ++k) {
                const XlsxCell& cell = scan.current.cells[k];
                if (cell.column < bind.firstColumn || cell.column > *bind.lastColumn) continue;
                const auto column = static_cast<std::size_t>(cell.column - bind.firstColumn);
                const std::string& text = cellText(cell, *bind.shared);
                if (!writeCell(vectors[column], filled, bind.types[column], cell, text)) {
                    // The place is given as the user sees it in the sheet: column 1 and row 6 are
                    // reported as B7.
                    throw std::runtime_error("cell " + excelColumnLetter(cell.column) + std::to_string(row + 1) +
                                             " of sheet \"" + bind.sheetName + "\" holds \"" + text + "\", not a " +
                                             typeName(bind.types[column]) +
                                             " as the column's first rows; all_varchar := true reads every cell as text");
                }
                written[column] = true;
            }
            for (std::size_t c = 0; c < width; ++c)
                if (!written[c]) setNull(c, filled);
            ++filled;
            ++scan.position;
            scan.nextRow = row + 1;
        }
    } catch (const std::exception& error) {
        duckdb_function_set_error(info, (std::string("read_xlsx: ") + error.what()).c_str());
        // Rows already written in this call are discarded with the error.
        duckdb_data_chunk_set_size(output, 0);
        return;
    }
    // A size of 0 tells DuckDB that the scan is over; finished makes sure that later calls give it
    // again.
    duckdb_data_chunk_set_size(output, filled);
}

// Turns a 1-based row number into a 0-based one: "7" gives 6. "0", signs and blanks are refused,
// and the limit of seven digits keeps the sum far from overflow.
std::optional<long long> rowNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 7) return std::nullopt;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kXlsxMaxRows) return std::nullopt;
    return value - 1;
}

// "B7" -> column 1, row 6; "B" -> column 1 only. False for anything else.
bool readCellReference(std::string_view text, std::optional<int>& column, std::optional<long long>& row) {
    std::size_t letters = 0;
    while (letters < text.size() && std::isalpha(static_cast<unsigned char>(text[letters]))) ++letters;
    if (letters == 0 || letters > 3) return false;
    long long value = 0;
    // Letters count in base 26 with A as 1: "AB" is 1 * 26 + 2 = 28, which becomes index 27 below.
    for (std::size_t i = 0; i < letters; ++i) value = value * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
    if (value > kXlsxMaxColumns) return false;
    column = static_cast<int>(value - 1);
    // A bare column leaves the row unset, which the caller reads as open.
    if (letters == text.size()) return true;
    row = rowNumber(text.substr(letters));
    return row.has_value();
}

}  // namespace

// Accepts "B7", "B", "A1:E100", "B:D" and mixtures such as "B5:D". Anything malformed gives
// nullopt, never a partly filled range.
std::optional<XlsxCellRange> parseXlsxCellRange(const std::string& text) {
    const auto colon = text.find(':');
    const std::string_view first = std::string_view(text).substr(0, colon);
    std::optional<int> firstColumn, lastColumn;
    std::optional<long long> firstRow, lastRow;
    if (!readCellReference(first, firstColumn, firstRow)) return std::nullopt;
    XlsxCellRange range;
    range.firstColumn = *firstColumn;
    range.firstRow = firstRow.value_or(0);
    // One reference alone is a starting corner, not a single cell: without a last column or row
    // the range stays open to the right and downwards.
    if (colon == std::string::npos) return range;
    if (!readCellReference(std::string_view(text).substr(colon + 1), lastColumn, lastRow)) return std::nullopt;
    // Corners must run left to right and top to bottom, so "E1:A9" is refused rather than swapped.
    if (*lastColumn < range.firstColumn || (lastRow && *lastRow < range.firstRow)) return std::nullopt;
    range.lastColumn = lastColumn;
    range.lastRow = lastRow;
    return range;
}

// Declares the file path as the one positional parameter, which binding reads as number 0, and the
// rest as named ones. Their names must match those bindReadXlsx asks for.
void registerReadXlsxTableFunction(duckdb_connection connection) {
    duckdb_table_function function = duckdb_create_table_function();
    duckdb_table_function_set_name(function, kReadXlsxSqlFunction);
    const DuckDbLogicalType text(DUCKDB_TYPE_VARCHAR);
    const DuckDbLogicalType flag(DUCKDB_TYPE_BOOLEAN);
    duckdb_table_function_add_parameter(function, text.type);
    duckdb_table_function_add_named_parameter(function, "sheet", text.type);
    duckdb_table_function_add_named_parameter(function, "range", text.type);
    duckdb_table_function_add_named_parameter(function, "header", flag.type);
    duckdb_table_function_add_named_parameter(function, "all_varchar", flag.type);
    duckdb_table_function_add_named_parameter(function, "stop_at_empty", flag.type);
    duckdb_table_function_set_bind(function, bindReadXlsx);
    duckdb_table_function_set_init(function, initReadXlsx);
    duckdb_table_function_set_function(function, scanReadXlsx);
    const duckdb_state state = duckdb_register_table_function(connection, function);
    // Destroyed before the result is tested, so the handle is released when registration fails and
    // this throws.
    duckdb_destroy_table_function(&function);
    if (state != DuckDBSuccess) throw DuckDbException(std::string("Could not register ") + kReadXlsxSqlFunction);
}

namespace {
// Every connection the application opens has read_xlsx beside the system's other functions.
[[maybe_unused]] const bool readXlsxRegistered = addSqlFunctionRegistrar(&registerReadXlsxTableFunction);
}  // namespace

}  // namespace fernhollow
