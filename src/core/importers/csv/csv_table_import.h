#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/duckdb/import_conversion_check.h"
#include "core/importers/csv/csv_whole_file_check.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_generators/csv_reader_file.h"
#include "core/sql_generators/csv_statement_shape.h"

namespace fernhollow {

class DuckDbManager;

// A wizard's CSV import into the open project: the columns with the preview's samples of each
// (samples[i] for columns[i]), and how the file is read (header false: the first line is data).
struct CsvTableImport {
    std::vector<CsvColumnImportSpec> columns;
    std::vector<std::vector<std::string>> samples;
    std::string delimiter;
    std::string path;
    int ignoreRows = 0;
    std::string table;
    bool header = true;
    std::size_t fileColumns = 0;  // the file's width as the preview reads it; 0: the last column's position
    CsvTextShape shape{};         // the encoding (none: detected) and the quote the file is read with
    // The columns (indices into `columns`) the whole-file check found losing values, for an import
    // made anyway: only they keep the text their casts lose; the counts stay exact whatever it holds.
    std::vector<std::size_t> losing{};
    // The user agreed that records shorter than the header are read with their missing fields empty.
    bool padShortRecords = false;
};

// The file has records shorter than the header and the import was not told to pad them: nothing
// was made, and the user hears how many (CsvTableImport::padShortRecords to import them so).
class CsvShortRecordsError : public std::runtime_error {
public:
    CsvShortRecordsError(const std::string& message, CsvShortRecords found)
        : std::runtime_error(message), found(std::move(found)) {}
    CsvShortRecords found;
};

// Runs the import "csv_import": one pass over the file (or its UTF-8 copy, see csvFileForReader)
// makes the table in one statement that raises where a value would be lost
// (buildCsvStrictImportSql); most files lose nothing, and then the check is done. When a value
// would be lost and `contradictions` is given, the whole file is checked against the columns
// (checkCsvFileAgainstColumns) and, with a column it contradicts, nothing is made: they are
// returned there for the user to choose again. Otherwise the columns seen to lose (the one the
// strict statement named, or `losing`, which skips it) keep the text each cast lost beside them
// while every other column still raises at a loss (buildCsvStrictImportSqlKeepingLosses); when
// another column loses too, the checked statements run: every column read as text and cast, the
// text each cast lost kept beside it. The kept text is set aside and the side columns dropped.
// The import leaves one row in the command log, with the table's rows and
// what did not convert; an attempt that made nothing leaves none. Any other failure is thrown as
// it is, and a Stop never starts the second attempt; a table already stored under the name stays
// as it was unless the new one was made. Returns what the casts lost. A file with records shorter
// than the header throws CsvShortRecordsError, unless padShortRecords reads their missing fields
// as NULL (the logged statements say so, and the log row names them).
// A failure of the reader is thrown in the application's words (csvReaderFailureSentence).
ConversionCheck runCsvTableImport(DuckDbManager& manager, const CsvTableImport& import,
                                  std::vector<CsvColumnContradiction>* contradictions = nullptr);

// The header read as UTF-8 from bytes that are not: the reader skips that line unchecked, so its
// names would arrive holding U+FFFD where the file has other characters. The refusal naming them
// (csvHeaderEncodingRefusal), as a value of such bytes is refused; none when the header reads.
std::optional<std::string> csvHeaderEncodingProblem(const CsvTableImport& import);

// DuckDB's reader failure said in the application's words: the line, what is wrong with it and
// what to check (a row with more or fewer fields than the header, a layout the reader could not
// read with the separator); any other failure as it is. With the file read (`path`, the lines
// `ignoreRows` skipped), the line is the file's own: found by its text, as the reader counts from
// the lines it skipped.
std::string csvReaderFailureSentence(const std::string& engineMessage, const std::string& delimiter,
                                     const std::string& path = "", int ignoreRows = 0);

}  // namespace fernhollow
