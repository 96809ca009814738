/*
 * Turns export options into a SELECT, streams its rows into a sheet and puts the finished file in
 * place. The header row is written before the query runs, and the sink then adds one sheet row per
 * result row while it tracks group shading and text widths. Column widths, the frozen row and the
 * filter follow once the rows are in, because they need the measured texts or the row count.
 * Everything is written under a temporary name, which is renamed to the target at the end or
 * removed on failure.
 */
#include "core/exports/excel_export_service.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/exports/excel_export_rules.h"
#include "core/exports/xlsx_sheet_writer.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/app_paths.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using config_text::trim;

// Only this many leading data rows are measured for automatic widths; a longer text further down
// does not widen its column.
constexpr size_t kWidthSampleRows = 100;

std::string joinColumns(const std::vector<std::string>& columns) {
    std::string out;
    for (const auto& column : columns) {
        if (!out.empty()) out += ", ";
        out += quoteFieldName(column);
    }
    return out;
}

// Fills the sheet while the rows stream. A failure is kept and the stream stopped, so the caller
// sees the writer's own message rather than one wrapped as a query error.
class SheetSink : public DbRowSink {
public:
    // The writer and the widths are held by reference and must outlive the sink. The widths need
    // one entry per column, and the group column must be an index below columnCount.
    SheetSink(XlsxSheetWriter& writer, size_t columnCount, std::optional<size_t> groupColumn, bool autoWidths,
              std::vector<size_t>& widths)
        : writer_(writer), columnCount_(columnCount), groupColumn_(groupColumn), autoWidths_(autoWidths),
          widths_(widths) {}

    void begin(const DbRow::Columns&) override {}
    void row(DbRow&& row) override { write(row.values()); }
    void block(const DbRowBlock& block) override {
        // One buffer serves the whole block: every cell is overwritten before the row is written.
        std::vector<DbValue> values(columnCount_);
        for (size_t r = 0; r < block.rowCount(); ++r) {
            for (size_t c = 0; c < columnCount_; ++c) values[c] = block.value(c, r);
            write(values);
        }
    }

    int64_t rows() const { return rows_; }
    std::exception_ptr failure() const { return failure_; }

private:
    // Thrown only to break off the stream; the real error waits in failure_.
    struct Stop : std::exception {};

    void write(const std::vector<DbValue>& values) {
        try {
            // Sheet row 0 is the header, so data row n goes to sheet row n + 1. The limit is
            // tested before any cell of the row is written.
            if (rows_ + 1 >= XlsxSheetWriter::kMaxRows) {
                throw FernhollowException("The table has more rows than a worksheet holds (at most 1,048,575 data rows).");
            }
            XlsxSheetWriter::Fill fill = XlsxSheetWriter::Fill::none;
            if (groupColumn_) {
                const DbValue& value = values[*groupColumn_];
                // Shading flips whenever the value changes, and the first row starts unshaded: A,
                // A, B, C gives none, none, shaded, none. A value that comes back later counts as
                // a new group, so the rows must arrive sorted by group.
                if (rows_ > 0 && !excel_export::sameGroupValue(previousGroup_, value)) shaded_ = !shaded_;
                previousGroup_ = value;
                fill = shaded_ ? XlsxSheetWriter::Fill::shaded : XlsxSheetWriter::Fill::none;
            }
            for (size_t c = 0; c < columnCount_; ++c) {
                writer_.writeValue(rows_ + 1, static_cast<int>(c), values[c], fill);
                if (autoWidths_ && rows_ < static_cast<int64_t>(kWidthSampleRows)) {
                    widths_[c] = std::max(widths_[c], excel_export::cellDisplayLength(values[c]));
                }
            }
            ++rows_;
        } catch (...) {
            // Catches writer errors as well as the row limit above.
            failure_ = std::current_exception();
            throw Stop();
        }
    }

    XlsxSheetWriter& writer_;
    size_t columnCount_;
    std::optional<size_t> groupColumn_;
    bool autoWidths_;
    std::vector<size_t>& widths_;
    int64_t rows_ = 0;
    bool shaded_ = false;
    DbValue previousGroup_;
    std::exception_ptr failure_;
};

// A name of our own beside the target, so the finished file can replace it in one rename.
fs::path partialPathFor(const fs::path& target) {
    // The process id keeps two running processes from sharing a partial file: "/out/Sales.xlsx" in
    // process 42 gives "/out/.Sales.xlsx.partial-42".
    return target.parent_path() / ("." + target.filename().string() + ".partial-" + std::to_string(::getpid()));
}

}  // namespace

std::vector<std::string> ExcelExportService::orderedColumnNames(DuckDbManager& manager, const std::string& tableName) {
    std::string bare;
    for (char c : tableName) {
        if (c != '"') bare += c;
    }
    bare = trim(bare);
    DbRows rows = manager.query(
        "SELECT column_name FROM information_schema.columns WHERE table_catalog = current_database() AND "
        "table_schema = 'main' AND lower(table_name) = lower(" +
        duckDbSqlStringLiteral(bare) + ") ORDER BY ordinal_position");
    // Asked only when the catalog lookup, limited to the main schema of the current database,
    // finds nothing. The name column is then searched under two labels, with the first column as
    // the last resort.
    if (rows.empty()) rows = manager.query("DESCRIBE " + quoteTableName(bare));
    std::vector<std::string> names;
    for (const DbRow& row : rows) {
        if (row.empty()) continue;
        const DbValue* value = row.find("column_name");
        if (!value) value = row.find("Column Name");
        if (!value) value = &row.value(0);
        names.push_back(dbValueText(*value));
    }
    return names;
}

std::string ExcelExportService::execute(const ExportExcelOptions& options, DuckDbManager& manager) {
    options.validate();

    std::vector<std::string> columns =
        options.includeAllFields ? orderedColumnNames(manager, options.sourceTableName) : options.selectedFieldNames;
    if (columns.empty()) throw ExportExcelValidationException("No columns to export");

    const std::string groupField = options.groupField ? trim(*options.groupField) : std::string();
    // A blank group field turns grouping off instead of failing.
    const bool grouping = options.groupingMode == ExportGroupingMode::alternatingGroups && !groupField.empty();
    std::optional<size_t> groupColumn;
    if (grouping) {
        // The index counts within the exported columns, because the sink picks the group value out
        // of the row by that position. A group field that is not exported is therefore refused.
        groupColumn = excel_export::groupColumnIndex(columns, groupField);
        if (!groupColumn) {
            throw ExportExcelValidationException("Alternating row groups requires \"" + groupField +
                                                 "\" to be included in the exported fields.");
        }
    }

    std::string sql = "SELECT " + joinColumns(columns) + " FROM " + quoteTableName(options.sourceTableName);
    // Sorting brings equal group values together, which the shading relies on. Without grouping,
    // no order is requested.
    if (grouping) sql += " ORDER BY " + quoteFieldName(groupField);

    const fs::path target = fs::path(app_paths::normalizeSeparators(app_paths::join(
                                         options.outputFolder, excel_export::outputFileName(options, LocalDateTime::now()))))
                                .lexically_normal();
    // A bare file name has no parent, and there is no folder to create.
    if (!target.parent_path().empty()) fs::create_directories(target.parent_path());
    const fs::path partial = partialPathFor(target);

    std::vector<size_t> widths(columns.size(), 0);
    int64_t dataRows = 0;
    try {
        XlsxSheetWriter writer(partial.string(), excel_export::sheetName(options));
        for (size_t c = 0; c < columns.size(); ++c) {
            writer.writeHeader(static_cast<int>(c), columns[c], options.freezeTopRow);
            // Each width starts from the header, so the sampled rows can only raise it.
            widths[c] = excel_export::headerWidthText(columns[c], options.autoFilterHeaderRow);
        }
        SheetSink sink(writer, columns.size(), groupColumn, options.autoColumnWidths, widths);
        try {
            manager.stream(sql, &sink);
        } catch (...) {
            // The stream may have replaced Stop with an error of its own, so the kept failure is
            // checked first. Without one, the query itself failed and its error passes on.
            if (sink.failure()) std::rethrow_exception(sink.failure());
            throw;
        }
        dataRows = sink.rows();
        if (options.autoColumnWidths) {
            for (size_t c = 0; c < columns.size(); ++c) {
                writer.setColumnWidth(static_cast<int>(c), excel_export::columnWidth(widths[c]));
            }
        }
        if (options.freezeTopRow) writer.freezeTopRow();
        if (options.autoFilterHeaderRow) writer.autoFilter(dataRows, static_cast<int>(columns.size() - 1));
        // The file must be complete before the rename, which replaces an older file of the same
        // name in one step.
        writer.close();
        fs::rename(partial, target);
    } catch (...) {
        // The error code overload keeps a failed removal from hiding the error that is rethrown.
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw;
    }
    logInfo("[ExcelExportService] Wrote " + target.string() + " (" + std::to_string(dataRows) + " data rows, " +
                 std::to_string(columns.size()) + " columns)");
    return target.string();
}

}  // namespace fernhollow
