#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

class DuckDbManager;

// One typed column of a staged import: the staged text it came from and the expression that
// typed it, both over the staging table's own columns.
struct ConversionCheckColumn {
    std::string name;      // as the user sees it
    std::string textExpr;  // the staged text, e.g. "Amount"
    std::string castExpr;  // the typed value made from it
    // The exact reading of the text when the cast may round it (a number with fewer decimals
    // than the text has): a value that differs from the cast was cut.
    std::optional<std::string> exactExpr;
    // The exact reading's type, when it is a wider decimal than the cast's: the cast is brought
    // to it before they are compared (DuckDB compares two decimals too wide for one common
    // decimal as doubles, which cannot tell 1.0000000000000001 from 1).
    std::optional<std::string> exactType;
    // True where the text holds more digits than the exact reading keeps: cut however they compare.
    std::optional<std::string> pastExactExpr;
};

struct ConversionLossExample {
    int64_t row = 0;  // 1-based data row of the staged text
    std::string text;
};

struct ColumnConversionLoss {
    std::string column;
    int64_t becameNull = 0;  // non-blank text that typed as NULL
    int64_t wereCut = 0;     // text that typed as a different (rounded) value
    std::vector<ConversionLossExample> examples;
    // Date-times written with an offset from UTC, kept as their instant in UTC (no loss, but the
    // table shows other clock times than the text): how many, and the first.
    int64_t toUtc = 0;
    std::optional<ConversionLossExample> firstToUtc;
    int64_t absent = 0;  // records of a JSON source without a member for the column: empty, nothing lost
    // Numbers written as codes ("0108") or with a trailing point ("5."): kept as the number,
    // without the zero or the point.
    int64_t reshaped = 0;
};

// The columns that lost or changed values, in the order they were asked about, and what the
// import read past (`sourceNote`: columns the source gained, named); empty when neither.
struct ConversionCheck {
    std::vector<ColumnConversionLoss> columns;
    std::string sourceNote;
    // The columns of the source the import read past, as the check of its columns names them: what
    // the task's next run knows was there (AnalyticsTask::columnsReadPast).
    std::vector<std::string> columnsReadPast;
    bool empty() const { return columns.empty() && sourceNote.empty(); }
    int64_t total() const;
    // Only what a run warns of: the lost values and the source's new columns, without what merely
    // says how values are held (date-times as UTC, records without a member).
    ConversionCheck warnings() const;
};

// How many examples of each column a check keeps.
constexpr int kConversionCheckExamples = 3;

// Counts, per column, the cells of `stageTable` (a table of the import's text, in file order)
// whose text was not blank and whose cast is NULL or differs from its exact reading; for those
// that did, the first examples in file order. One scan for the counts, and one short one per
// column that lost anything. `rowNumberExpr` gives an example's row when the staged rows are not
// all the file's rows.
ConversionCheck runConversionCheck(DuckDbManager& manager, const std::string& stageTable,
                                   const std::vector<ConversionCheckColumn>& columns,
                                   const std::string& rowNumberExpr = "rowid + 1");

// A typed column whose import kept, beside it in the same table, the text the cast lost: `side`
// holds the cell's text where the cast gave NULL or a rounded value, NULL everywhere else.
struct ConversionSideColumn {
    std::string name;   // as the user sees it
    std::string typed;  // the typed column, quoted
    std::string side;   // the side column, quoted
};

// The statement that sets the lost cells of `table` (quoted, with its schema) aside in the
// temporary table `stageTable`, one row per cell, for runConversionLossStage; the table's rows
// are its rowids, so it must hold the rows in file order. Each side column is scanned alone, and
// they are mostly NULL: cheap beside a pass over the data.
std::string conversionLossStageSql(const std::string& stageTable, const std::string& table,
                                   const std::vector<ConversionSideColumn>& columns);

// The check read from a table made by conversionLossStageSql: the same counts and examples
// runConversionCheck gives over the text.
ConversionCheck runConversionLossStage(DuckDbManager& manager, const std::string& stageTable);

// The user's text of a check: "3 values did not convert:" then one line per column, e.g.
// "Amount: 2 became empty (row 4 "£23,705", row 9 "n/a")", after the source's note on a line of
// its own. Empty for a clean check.
std::string conversionCheckSummary(const ConversionCheck& check);
// The first words of each note a source note may hold, on one line: the columns a source gained
// (newColumnsNote), a report's heading or footer fields that overwrite each other.
inline constexpr std::array<std::string_view, 3> kSourceNoteStarts = {"New columns in ", "Heading fields ",
                                                                      "Footer fields "};
// A summary's two parts back: the source's note (its first line, when it is one) and whether
// values were lost.
std::string sourceNoteOfSummary(const std::string& summary);
bool summaryTellsLostValues(const std::string& summary);

}  // namespace fernhollow
