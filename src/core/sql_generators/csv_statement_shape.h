#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace fernhollow {

// A logged CSV import that reads its file by position (the wizard's statement, replayed from the
// command log or a script) held against the file as it is now. The statement names the file's
// whole layout (`columns={...}`, its ignored places under filler names), so the header tells
// what changed. `statement`: the statement to run, its layout reordered for columns that only
// moved or beside new ones (read by name). `message`: a file that lost or renamed a column (without a
// header: another number of columns; a header its chosen UTF-8 reads with U+FFFD), naming the file
// and the columns; the statement is then not
// run and the table stays. Any other statement, or a file that cannot be read, comes back unchanged.
// `note`: the columns a file gained, read past (newColumnsNote), when the import named them all.
struct CsvStatementShape {
    std::string statement;
    std::optional<std::string> message;
    std::string note;
};
CsvStatementShape csvStatementAgainstFile(const std::string& statement);

// The records of a CSV file (as the reader is given it) with fewer fields than `width`, past the
// `skip` lines ignored and the header: how many, and the first one's line in the file and text.
// Empty lines are none: the reader skips them.
struct CsvShortRecords {
    std::int64_t count = 0;
    std::int64_t firstLine = 0;
    std::string firstText;
};
CsvShortRecords countCsvShortRecords(const std::string& path, const std::string& delimiter, char quote, int skip,
                                     bool header, std::size_t width);

// The width the reader expected where its failure (DuckDB's words or the application's) is a
// record with fewer fields; none for another.
std::optional<std::size_t> csvShortRecordWidth(const std::string& engineMessage);

// Every read_csv call of a statement told to read a record's missing trailing fields as NULL (and
// on one thread: the reader pads only so where a quoted field holds a line break).
std::string csvReaderPaddingShortRecords(const std::string& sql);

// "Rows shorter than the header in <file>: 2, the first on line 4 ("4,5"); their missing fields
// were left empty." The same words begin it wherever it is told.
constexpr const char* kCsvShortRecordsNoteStart = "Rows shorter than the header in ";
std::string csvShortRecordsNote(const CsvShortRecords& found, const std::string& file);

// A logged CSV import that read its file by position and failed on records shorter than its
// layout: the statement that reads their missing fields as NULL, and the note that says so. None
// when the statement is not such an import or no record is short (the failure stands).
struct CsvPaddedStatement {
    std::string statement;
    std::string note;
};
std::optional<CsvPaddedStatement> csvStatementPaddingShortRecords(const std::string& statement,
                                                                  const std::string& engineMessage);

}  // namespace fernhollow
