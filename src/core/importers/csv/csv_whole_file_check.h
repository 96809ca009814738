#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

class SqlGateway;
struct CsvTableImport;

// The choice that keeps every value of a column the whole file contradicts.
struct CsvColumnFix {
    enum class Kind { text, decimals, dateFormat, dateTimeFormat };
    Kind kind = Kind::text;
    int decimals = 0;      // decimals: as many as the file's numbers hold
    std::string formatId;  // dateFormat, dateTimeFormat: the storage id of a format that reads every value
};

// A column whose chosen type would lose values of the file: how many, the first one (its row, the
// data rows counted from 1 as the report of what did not convert counts them, and its text), and
// the fix.
struct CsvColumnContradiction {
    std::string column;
    int position = 0;  // 1-based column of the file
    int64_t lost = 0;
    int64_t row = 0;
    std::string text;
    CsvColumnFix fix;
    bool rounded = false;  // every value reads as a number, some with more decimals than kept
    // Some are number texts their number writes otherwise: a code's leading zero, a trailing
    // point, a JSON string's zeros past the decimals ("1.0").
    bool leadingZero = false;
    std::size_t index = 0;     // among the import's columns (CsvTableImport::losing)
};


// Reads the whole file against the import's columns in one pass (every cell as text, cast as the
// import casts it): the columns whose cast would turn a cell that is not blank empty, or round it,
// in file order. A failure of the reader is
// thrown as runCsvTableImport throws it.
std::vector<CsvColumnContradiction> checkCsvFileAgainstColumns(SqlGateway& gateway, const CsvTableImport& import);
// The same check on a throw-away in-memory database, for a wizard that stores its choices without
// making the table: no project is read or written.
std::vector<CsvColumnContradiction> checkCsvFileAgainstColumnsInMemory(const CsvTableImport& import);

// "Amount, row 2002: "12.5" would be rounded (4 values). Keeps every value: 1 decimal."
std::string csvContradictionSentence(const CsvColumnContradiction& contradiction);

}  // namespace fernhollow
