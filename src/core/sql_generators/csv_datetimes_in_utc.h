#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/duckdb/import_conversion_check.h"
#include "core/sql_generators/csv_import_sql.h"

namespace fernhollow {

class SqlGateway;

// How a CSV file is read, as the import reads it (`readerPath` from csvFileForReader).
struct CsvUtcReading {
    std::string delimiter;
    std::string readerPath;
    int ignoreRows = 0;
    bool header = true;
    std::size_t fileColumns = 0;
    char quote = '"';
    bool padShortRecords = false;
};

// The date-time columns' values written with an offset from UTC, which the import keeps as their
// instant in UTC: per column, how many and the first, its row numbered as the conversion report
// numbers rows. Only columns holding such values; none without a date-time column, and then the
// file is not read.
std::vector<ColumnConversionLoss> countCsvDateTimesInUtc(SqlGateway& gateway,
                                                         const std::vector<CsvColumnImportSpec>& columns,
                                                         const CsvUtcReading& reading);

// `check` with those columns' notes added (beside a loss of the same column, or on their own).
void addCsvDateTimesInUtc(ConversionCheck& check, const std::vector<ColumnConversionLoss>& inUtc);

}  // namespace fernhollow
