#pragma once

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

}  // namespace fernhollow
