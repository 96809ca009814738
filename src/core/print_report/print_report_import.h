#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/duckdb/import_conversion_check.h"
#include "core/importers/import_table_writer.h"
#include "core/print_report/report_reader_controller.h"

namespace fernhollow {

class DuckDbManager;

// One output column of a stored definition, read without the report.
struct PrintReportDataFieldDef {
    std::optional<int> decimals;  // Number fields only
    std::string fieldType;
    std::string name;
};

// Every named field of the Detail, Header and Footer records in document order (repeated
// names kept); the empty list when the definition does not read.
std::vector<PrintReportDataFieldDef> parsePrintReportDataFieldDefs(const std::string& definition);

// "DECIMAL(18, d)", "DATE", "TIMESTAMP", "BOOLEAN", else "VARCHAR".
std::string sqlTypeForFieldType(const std::string& fieldType, std::optional<int> decimals);

// One value of the controller's rows as the import stores it: its text as the table shows it
// (empty for NULL) and whether it was kept, lost or rounded.
struct PrintReportImportedCell {
    std::string text;
    ImportCellFate fate = ImportCellFate::kept;
    bool reshaped = false;  // a number stored without the leading zero or trailing point of its text
};

// The controller's rows as the import writes them: the table's column names (a repeated field
// name is one column) and, per data line, one cell per column.
struct PrintReportImportedRows {
    std::vector<std::string> names;
    std::vector<std::vector<PrintReportImportedCell>> rows;
};
// `extracted` is what controller.extractedTableRows() gave, so the report is not read again.
PrintReportImportedRows printReportRowsAsImported(const ReportReaderController& controller,
                                                  std::vector<PrintReportRow> extracted);

// Reads the whole report the definition names and loads one row per detail line into
// main.<tableName>. The rows go through DuckDB's appender into a table built aside, which takes
// the old table's place only when every row is in, so a failure leaves the old table whole.
// Records the table's provenance; returns the row count. Values of a typed field that did not
// convert go to `conversionCheck` when given, and to a command-log row under `source`.
int64_t importPrintReportToDuckDb(DuckDbManager& manager, const std::string& definition, const std::string& tableName,
                                  const std::string& source, const std::optional<std::string>& originFlowId,
                                  const std::optional<std::string>& originScriptId = std::nullopt,
                                  ConversionCheck* conversionCheck = nullptr);

// The values of the report's typed fields that an import would not convert, read as the import
// reads them, without writing a table: for imports another program writes.
ConversionCheck checkPrintReportConversion(const std::string& definition);

// Upserts the table's provenance with the replayable command; a failure only prints a warning.
void recordPrintReportImportMetadata(DuckDbManager& manager, const std::string& source, const std::string& definition,
                                     const std::string& tableName, const std::optional<std::string>& originFlowId,
                                     const std::optional<std::string>& originScriptId = std::nullopt);

}  // namespace fernhollow
