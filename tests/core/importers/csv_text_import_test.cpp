/*
 * Writes small delimited text files into a temporary directory with exactly the bytes a case
 * needs, reads them back and compares the result with the cells the case started from. The usual
 * path runs through readCsvFileHead, whose lines feed a CsvImportPreviewModel; the column specs,
 * samples and separator taken from that model then drive runCsvTableImport, and the finished table
 * is queried. Import Data tasks go another way: their settings become SQL that the test executes.
 * The last tests check separator and layout guesses on lines held in memory, with no file or
 * database.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/sql_generators/csv_file_head.h"
#include "core/importers/csv/csv_import_preview_model.h"
#include "core/importers/csv/csv_layout_guess.h"
#include "core/importers/csv/csv_table_import.h"
#include "core/sql_generators/csv_import_task_sql.h"
#include "core/sql_generators/csv_reader_file.h"
#include "query_text.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::writeFile;
using Grid = std::vector<std::vector<std::string>>;

// The test's own writers of the encodings, independent of the reader's: UTF-8 text of the
// characters the fixtures use, to their bytes.
std::string toWindows1252(const std::string& utf8) {
    // Keys are whole UTF-8 characters of two or three bytes, values the single byte each becomes.
    // No complete UTF-8 character is the beginning of another, so the order in which the map is
    // searched cannot change the match.
    static const std::map<std::string, char> high = {
        {"\u20AC", '\x80'}, {"\u2018", '\x91'}, {"\u2019", '\x92'}, {"\u201C", '\x93'}, {"\u201D", '\x94'},
        {"\u2013", '\x96'}, {"\u2014", '\x97'}, {"\u00A3", '\xA3'}, {"\u00E9", '\xE9'}, {"\u00FC", '\xFC'},
        {"\u00DF", '\xDF'}, {"\u00A0", '\xA0'}};
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        // The cast matters where char is signed: a byte such as 0xC3 would then be negative, count
        // as below 0x80 and be copied through unconverted.
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out += utf8[i++];
            continue;
        }
        bool found = false;
        for (const auto& [character, byte] : high) {
            if (utf8.compare(i, character.size(), character) == 0) {
                out += byte;
                i += character.size();
                found = true;
                break;
            }
        }
        // A character outside the map fails the test instead of vanishing from the fixture. The
        // loop still moves on by one byte so that it ends, which means a three-byte character is
        // reported three times.
        if (!found) ADD_FAILURE() << "no Windows-1252 byte for " << utf8.substr(i, 3);
        if (!found) ++i;
    }
    return out;
}

// Decodes each UTF-8 character to its code point and writes it as one or two 16-bit units behind a
// byte-order mark. The input must be well-formed UTF-8, since continuation bytes are taken without
// a check. For example C3 A9 gives 0xE9, written as E9 00 in little-endian order and 00 E9 in
// big-endian.
std::string toUtf16(const std::string& utf8, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    auto unit = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        // The brace form builds a string of exactly two chars, so the zero byte that each ASCII
        // character brings is kept; a C string would end at it.
        out += little ? std::string{lo, hi} : std::string{hi, lo};
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone tells the length: below 0x80 one byte, below 0xE0 two, below 0xF0
        // three, otherwise four. The mask on the next line strips the length bits, and each
        // continuation byte then adds six bits.
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        // Code points past 0xFFFF need a surrogate pair. U+1F600 less 0x10000 is 0xF600; its upper
        // bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

// A record of the grid as a CSV line: cells with the separator, a quote or a line break are quoted.
std::string csvRecord(const std::vector<std::string>& cells, const std::string& separator) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string& cell = cells[i];
        if (i) line += separator;
        // Cells that need no quotes are written bare, so the files mix both forms as real exports
        // do. The separator is searched as a whole string because it may be longer than one
        // character.
        if (cell.find_first_of("\"\r\n") == std::string::npos && cell.find(separator) == std::string::npos) {
            line += cell;
            continue;
        }
        line += '"';
        for (char c : cell) {
            line += c;
            // A quote inside a quoted cell is doubled, otherwise it would end the cell early: line
            // "two" becomes "line ""two""".
            if (c == '"') line += '"';
        }
        line += '"';
    }
    return line;
}

// One file to write and what reading it must give. The defaults describe a plain UTF-8 comma file
// with a header and LF line ends, so a case spells out its members only as far as the last one
// that differs.
struct TextCase {
    const char* what;
    std::vector<std::string> titleLines;  // above the header: the lines to ignore
    Grid grid;                            // the header first, unless the first line is data
    bool header = true;
    std::string separator = ",";
    std::vector<std::string> lineEnds{"\n"};  // taken in turn after each record
    // Kept apart from encodingShown because the two do not map one to one: utf8 and utf8Mark are
    // both reported as "UTF-8", and both byte orders of UTF-16 as "UTF-16".
    enum class Bytes { utf8, utf8Mark, windows1252, utf16le, utf16be } bytes = Bytes::utf8;
    const char* encodingShown = "UTF-8";
};

// Builds the complete text in UTF-8 first and encodes it once at the end, so title lines,
// separators and line ends go through the same encoding as the cells. That is needed for UTF-16,
// where a line end takes two bytes per character as well.
std::string fileBytes(const TextCase& c) {
    std::string text;
    std::size_t record = 0;
    // The counter runs on across title lines and grid records. With the ends CR LF, LF, CR and
    // five records, the fourth gets CR LF again and the fifth LF. Line breaks inside a cell are
    // not touched by this.
    auto add = [&](const std::string& line) { text += line + c.lineEnds[record++ % c.lineEnds.size()]; };
    for (const auto& line : c.titleLines) add(line);
    for (const auto& cells : c.grid) add(csvRecord(cells, c.separator));
    switch (c.bytes) {
        case TextCase::Bytes::utf8Mark:
            return "\xEF\xBB\xBF" + text;
        case TextCase::Bytes::windows1252:
            return toWindows1252(text);
        case TextCase::Bytes::utf16le:
            return toUtf16(text, true);
        case TextCase::Bytes::utf16be:
            return toUtf16(text, false);
        default:
            return text;
    }
}

// Gives each test its own directory and an open project with the schema in place, so tables made
// by one test cannot be seen by another. The schema step needs the open project and therefore
// comes second.
class CsvTextImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager_.openProject((dir_ / "p.qxj").string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager_);
    }
    void TearDown() override { manager_.closeProject(); }

    std::string rowsOf(const std::string& query) { return testing::queryText(manager_, query); }

    // The table's cells as text in file order.
    std::string tableCells(const std::string& table) {
        // Uses the same layout as gridText, with "|" between cells and a line feed after each row,
        // so the two strings can be compared directly. Without ORDER BY the database promises no
        // row order. A null is spelled out as NULL, so that an empty cell stored as null does not
        // pass for empty text.
        std::string out;
        for (const auto& row : manager_.query("SELECT * FROM main.\"" + table + "\" ORDER BY rowid")) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (i) out += '|';
                out += isNull(row.value(i)) ? std::string("NULL") : dbValueText(row.value(i));
            }
            out += "\n";
        }
        return out;
    }

    // Declared before manager_ and so destroyed after it: the directory object outlives the
    // manager whose project file lies in it.
    TempDir dir_;
    DuckDbManager manager_;
};

// Starting at row 1 leaves the header out, starting at 0 takes the grid as it is. A from at or
// past the end gives an empty string.
std::string gridText(const Grid& grid, std::size_t from) {
    std::string out;
    for (std::size_t r = from; r < grid.size(); ++r) {
        for (std::size_t i = 0; i < grid[r].size(); ++i) out += (i ? "|" : "") + grid[r][i];
        out += "\n";
    }
    return out;
}

// Each file is written by the test in its encoding and line ends; the wizard's preview and its
// import both hold every cell the test wrote, as text, with the separator it detected.
TEST_F(CsvTextImportTest, EveryEncodingAndLineEndReadsAsWritten) {
    const Grid ledger = {{"Doc No", "Supplier", "Amount"},
                         {"3000340416", "Caf\u00E9 M\u00FCller", "\u00A323,705"},
                         {"0012", "Stra\u00DFe \u00A0Works", "-\u00A34.50"}};
    // A hundred records of three lines each, plus the header, make 301 physical lines, while the
    // loop below asks the head reader for 200. All hundred rows are still expected in the preview,
    // so the request has to count records and not physical lines.
    Grid multiline = {{"Id", "Note", "Amount"}};
    for (int i = 1; i <= 100; ++i)
        multiline.push_back({std::to_string(i), "line one\nline \"two\"\r\nline three", std::to_string(i) + ".5"});
    const std::vector<TextCase> cases = {
        {"a Latin-1 ledger with a title line", {"Quarterly payments over \u00A3500"}, ledger, true, ",", {"\r\n"},
         TextCase::Bytes::windows1252, "Windows-1252"},
        {"Windows-1252 punctuation, semicolons",
         {},
         {{"Text", "Sum"}, {"\u201CQuoted\u201D \u2013 it\u2019s", "\u20AC 5"}, {"\u2018a\u2019 \u2014 b", "x"}},
         true,
         ";",
         {"\n"},
         TextCase::Bytes::windows1252,
         "Windows-1252"},
        {"UTF-16 little-endian with its mark, tabs and a character beyond the basic plane",
         {},
         {{"\u0418\u043C\u044F", "Emoji"}, {"\u0416\u0443\u043A", "\U0001F600"}, {"caf\u00E9", "x"}},
         true,
         "\t",
         {"\r\n"},
         TextCase::Bytes::utf16le,
         "UTF-16"},
        {"UTF-16 big-endian with its mark", {}, {{"a", "b"}, {"1", "\u00E9"}}, true, "|", {"\n"},
         TextCase::Bytes::utf16be, "UTF-16"},
        {"mixed line ends; a CR LF inside quotes is part of the value",
         {},
         {{"a", "b"}, {"1", "x"}, {"2", "p\r\nq"}, {"3", "z"}, {"4", "w"}},
         true,
         ",",
         {"\r\n", "\n", "\r"},
         TextCase::Bytes::utf8Mark,
         "UTF-8"},
        {"a hundred quoted fields of three lines each", {}, multiline, true, ",", {"\r\n"}, TextCase::Bytes::utf8, "UTF-8"},
        {"no header: the first record is data", {}, {{"7", "first"}, {"8", "second"}}, false, ";", {"\n"},
         TextCase::Bytes::utf8, "UTF-8"},
    };
    // The cases share one path and one table name. The comparison of T at the end therefore also
    // demands that an import replaces the table left by the case before, instead of adding to it.
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir_ / "in.csv").string();
        writeFile(path, fileBytes(c));
        const CsvFileHead head = readCsvFileHead(path, 200);
        EXPECT_EQ(head.encoding, c.encodingShown);

        CsvImportPreviewModel model;
        // The title lines are passed as lines to skip, so that a comma in a title has no say in
        // which separator is proposed.
        const auto proposed = detectCsvSeparator(head.lines, c.titleLines.size());
        // ASSERT leaves the test at once, because the next line reads the optional, which is
        // undefined when it is empty. The remaining cases then do not run.
        ASSERT_TRUE(proposed.has_value());
        model.setSeparator(*proposed);
        EXPECT_EQ(model.activeDelimiter(), c.separator);
        model.setIgnoreRowsText(std::to_string(c.titleLines.size()));
        model.setFirstLineIsHeader(c.header);
        model.setRawLines(head.lines);
        // Each column is set to String by hand. A proposed Numeric or Date type would reformat
        // cells, and the comparison is about characters, not values.
        for (std::size_t i = 0; i < model.headers().size(); ++i)
            model.onColumnTypeChanged(i, CsvPreviewColumnType::stringType);
        // With a header, row 0 of the grid holds names and the data starts at row 1. Without one
        // the first record is data too and must turn up in both the preview and the table.
        const std::size_t firstData = c.header ? 1 : 0;
        EXPECT_EQ(gridText(model.previewDataRows(), 0), gridText(c.grid, firstData));
        if (c.header) {
            EXPECT_EQ(model.headers(), c.grid.front());
        }

        // Nothing is typed in again here except the table name and the header switch: specs,
        // samples, separator and ignored rows come from the model, so the import works from the
        // same choices as the preview just checked.
        runCsvTableImport(manager_, {model.buildColumnImportSpecs(), model.columnImportSamples(),
                                     model.activeDelimiter(), path, model.ignoreFirstRows(), "T", c.header,
                                     model.headers().size()});
        EXPECT_EQ(tableCells("T"), gridText(c.grid, firstData));
    }
}

// The numbers of the Latin-1 ledger keep their value through the import, not only their text.
TEST_F(CsvTextImportTest, ALatin1LedgerKeepsItsAmounts) {
    const std::string path = (dir_ / "ledger.csv").string();
    writeFile(path, toWindows1252("Payments over \u00A3500\r\nDoc No,Amount\r\n3000340416,\"\u00A323,705\"\r\n"
                                  "0000000017,\u00A3(4.50)\r\n"));
    CsvImportPreviewModel model;
    // No separator is set in this test, so the model's initial one has to fit the comma file. The
    // one ignored row is the payments title.
    model.setIgnoreRowsText("1");
    model.setRawLines(readCsvFileHead(path, model.linesWanted()).lines);
    model.onColumnTypeChanged(0, CsvPreviewColumnType::stringType);
    model.onColumnTypeChanged(1, CsvPreviewColumnType::numeric);
    model.onDecimalsChanged(1, 2);
    const ConversionCheck check = runCsvTableImport(
        manager_, {model.buildColumnImportSpecs(), model.columnImportSamples(), model.activeDelimiter(), path, 1, "L", true, model.headers().size()});
    // An empty check means the import reports no value as lost or changed. If it is not empty, the
    // summary is printed with the failure.
    EXPECT_TRUE(check.empty()) << conversionCheckSummary(check);
    EXPECT_EQ(rowsOf("SELECT \"Doc No\", CAST(Amount AS VARCHAR) FROM L ORDER BY rowid"),
              "3000340416|23705.00\n0000000017|-4.50\n");
}

// A file that is UTF-8 in one place and something else in another is refused in words, by the
// preview and by the import, naming the line; nothing is imported.
TEST_F(CsvTextImportTest, TextInTwoEncodingsIsRefusedNamingTheLine) {
    const std::string path = (dir_ / "mixed.csv").string();
    writeFile(path, "Name\nCaf\xC3\xA9\nJos\xE9\n");
    const std::string message =
        "The file mixes UTF-8 text with text in another encoding (line 3): save it in one encoding and import it again.";
    try {
        readCsvFileHead(path, 10);
        // Reached only when the call returns normally; without it a reader that accepts the file
        // would pass unnoticed. An exception of another type is not caught here and fails the test
        // as well.
        ADD_FAILURE() << "no error";
    } catch (const CsvFileReadError& error) {
        EXPECT_EQ(error.what(), message);
    }
    try {
        // The column spec is written by hand because the preview read has thrown and left no lines
        // to build one from. This also shows that the import checks the text itself and does not
        // rely on the preview having run.
        runCsvTableImport(manager_, {{{"Name", "string", std::nullopt, std::nullopt, 0, 1, false}}, {}, ",", path, 0, "M", true, 1});
        ADD_FAILURE() << "no error";
    } catch (const TextDecodingError& error) {
        EXPECT_EQ(error.what(), message);
    }
    // Looks in the catalogue, not in the table, since selecting from a table that does not exist
    // would itself be an error.
    EXPECT_EQ(rowsOf("SELECT count(*) FROM information_schema.tables WHERE table_name = 'M'"), "0\n");
    // Half a UTF-16 character is no text either.
    writeFile(path, std::string("\xFF\xFE" "a\0\n\0\x3D\xD8\n\0", 10));
    // The length 10 is given because the bytes contain zeros that would otherwise end the string.
    // After the mark come "a", a line feed, the unit D83D and another line feed: D83D is the first
    // half of a pair and no second half follows. The literal is split after FE because "a" is a
    // hex digit and would be read into the escape.
    EXPECT_THROW(readCsvFileHead(path, 10), CsvFileReadError);
}

// An Import Data task reads a Windows-1252 file without a header as its wizard showed it.
TEST_F(CsvTextImportTest, AnImportDataTaskReadsTheCopyAndTheFirstRecord) {
    const std::string path = (dir_ / "task.csv").string();
    writeFile(path, toWindows1252("1;Caf\u00E9 \u201Cnoir\u201D\r\n2;\u20AC 5\n3;x\r\n"));
    AnalyticsTaskModel task("t", "Task001", TaskType::importData, {},
                            encodeCsvImportTaskInputData(path, ";", 0, false), Point{0, 0}, "flowed");
    task.availableFields = {AclField("Column 1", "Numeric", 1, 12, 0), AclField("Column 2", "Character", 13, 20)};
    // Filled in by hand with the same path, separator and header switch as the task's inputData.
    // No encoding is given in either place, so it has to be found from the bytes.
    ImportDataSource source;
    source.kind = ImportDataSource::Kind::csv;
    source.path = path;
    source.tableName = "flowed";
    source.csv.delimiter = ";";
    source.csv.header = false;
    const auto staged = buildCsvImportTaskSql(task, source);
    ASSERT_TRUE(staged.has_value());
    // The staged SQL runs in two steps, read before finish, and finish may be empty when there is
    // nothing left to do.
    manager_.execute(staged->read);
    if (!staged->finish.empty()) manager_.execute(staged->finish);
    // The row starting with 1 shows that the first record was kept as data. The columns carry the
    // names given in the task's fields, as the file has none.
    EXPECT_EQ(rowsOf("SELECT CAST(\"Column 1\" AS VARCHAR), \"Column 2\" FROM main.flowed ORDER BY rowid"),
              "1|Caf\u00E9 \u201Cnoir\u201D\n2|\u20AC 5\n3|x\n");
}

// Day-first dates whose first screen has no day past 12: the guess reads the sample past it and
// every date lands on the day the file wrote; a file with no such day at all asks instead of
// guessing, and the user's answer holds.
TEST_F(CsvTextImportTest, DayFirstDatesAreReadPastTheFirstScreenOrAsked) {
    std::string content = "Id,Posted\n";
    std::string expected;
    for (int r = 1; r <= 400; ++r) {
        // The first 200 rows use days 1 to 12 and later rows days 1 to 28, which exist in every
        // month. The first day past 12 is in row 208: 208 % 28 is 12, so the day is 13.
        const int day = r <= 200 ? 1 + r % 12 : 1 + r % 28;  // days past 12 only after row 200
        // The offset of 3 keeps day and month different in the first 200 rows, because r and r + 3
        // never agree modulo 12. Each of those dates therefore has two distinct readings. Row 1 is
        // written 02/05/2024 and means 2024-05-02.
        const int month = 1 + (r + 3) % 12;
        char written[16], iso[16];
        std::snprintf(written, sizeof written, "%02d/%02d/2024", day, month);
        std::snprintf(iso, sizeof iso, "2024-%02d-%02d", month, day);
        content += std::to_string(r) + "," + written + "\n";
        expected += std::to_string(r) + "|" + iso + "\n";
    }
    const std::string path = (dir_ / "posted.csv").string();
    writeFile(path, content);
    CsvImportPreviewModel model;
    model.setRawLines(readCsvFileHead(path, model.linesWanted()).lines);
    // The screen shows previewLineCount rows only, although the model was given more lines; the
    // date guess below must draw on those further lines.
    EXPECT_EQ(model.previewDataRows().size(), CsvImportPreviewModel::previewLineCount);
    EXPECT_EQ(model.resolvedColumnType(1), CsvPreviewColumnType::date);
    EXPECT_EQ(model.resolvedDateFormat(1), TextDateFormat::euDmySlash);
    EXPECT_FALSE(model.ambiguousDateOrder(1).has_value());
    const ConversionCheck check = runCsvTableImport(
        manager_, {model.buildColumnImportSpecs(), model.columnImportSamples(), ",", path, 0, "D", true, model.headers().size()});
    EXPECT_TRUE(check.empty()) << conversionCheckSummary(check);
    // Compares every one of the 400 dates in ISO form. A day and month swapped in any row would
    // show here, even where the swapped date is valid.
    EXPECT_EQ(rowsOf("SELECT CAST(Id AS VARCHAR), CAST(Posted AS VARCHAR) FROM D ORDER BY rowid"), expected);

    // Only the first 200 rows: every date reads both ways.
    model.setRawLines(readCsvFileHead(path, 201).lines);
    // 201 lines are the header and the 200 rows whose days stay within 12, so the evidence that
    // settled the order before is no longer in the sample.
    const auto question = model.ambiguousDateOrder(1);
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->dayFirst, TextDateFormat::euDmySlash);
    EXPECT_EQ(question->monthFirst, TextDateFormat::usMdySlash);
    // Answers the question as the wizard would. The choice has to both silence the question and
    // become the format the column resolves to.
    model.onDateFormatChanged(1, question->dayFirst);
    EXPECT_FALSE(model.ambiguousDateOrder(1).has_value());
    EXPECT_EQ(model.resolvedDateFormat(1), TextDateFormat::euDmySlash);
    // Dates that are the same either way ask nothing.
    CsvImportPreviewModel same;
    // 01/01 and 02/02 give the same day whichever part comes first, so a question would make no
    // difference to the result.
    same.setRawLines({"When", "01/01/2024", "02/02/2024"});
    EXPECT_EQ(same.resolvedColumnType(0), CsvPreviewColumnType::date);
    EXPECT_FALSE(same.ambiguousDateOrder(0).has_value());
}

// The reader's failures reach the user in the application's words, naming the line and what to
// check, never the reader's option dump; the table is not made.
TEST_F(CsvTextImportTest, ReaderFailuresAreSaidInTheApplicationsWords) {
    const std::string path = (dir_ / "ragged.csv").string();
    const std::vector<CsvColumnImportSpec> columns = {{"a", "string", std::nullopt, std::nullopt, 0, 1, false},
                                                      {"b", "string", std::nullopt, std::nullopt, 0, 2, false}};
    const auto failureOf = [&](const std::string& content, int ignoreRows) -> std::string {
        writeFile(path, content);
        try {
            runCsvTableImport(manager_, {columns, {}, ",", path, ignoreRows, "R", true, 2});
        } catch (const std::exception& error) {
            return error.what();
        }
        return "a ragged file imported";
    };
    EXPECT_EQ(failureOf("a,b\n1,2\n3,4\n5,6\n7,8,9\n", 0),
              "Line 5 of the file has 3 fields where the header has 2 (\"7,8,9\"): check the separator (\",\") and the "
              "lines to ignore, or correct that line of the file.");
    EXPECT_EQ(rowsOf("SELECT count(*) FROM information_schema.tables WHERE table_name = 'R'"), "0\n");
    // Below lines to ignore, the line named is still the file's own (the reader counts from them).
    EXPECT_EQ(failureOf("Ledger\nprinted today\n\nby\nsomeone\nat noon\nfor\nyou\na,b\n1,2\n3,4\n7,8,9\n5,6\n", 8),
              "Line 12 of the file has 3 fields where the header has 2 (\"7,8,9\"): check the separator (\",\") and "
              "the lines to ignore, or correct that line of the file.");
    // Called directly with reader messages, without a file. A sniffing error is replaced by a
    // sentence that names the tab as "Tab", since the character itself would be invisible.
    EXPECT_EQ(csvReaderFailureSentence("Invalid Input Error: Error when sniffing file \"x.csv\".\nIt was not possible", "\t"),
              "The file could not be read with the separator Tab: its lines do not all have the same number of fields (a "
              "quote that never closes, or lines of another shape). Check the separator and the lines to ignore.");
    // A failure that has nothing to do with the shape of the lines passes through unchanged, so
    // its cause is not hidden behind advice about separators.
    EXPECT_EQ(csvReaderFailureSentence("IO Error: No files found that match the pattern \"x.csv\"", ","),
              "IO Error: No files found that match the pattern \"x.csv\"");
}

// A file read in the encoding and with the quote the user chose: the preview and the table both
// hold the text the test wrote, where detection alone would read it otherwise (Latin-1 keeps
// 0x80-0x9F as control characters, UTF-16 has no mark, a quote that is not the double one).
TEST_F(CsvTextImportTest, TheChosenEncodingAndQuoteAreHowTheFileIsRead) {
    // The content is given as raw bytes, not as text to encode, because the same bytes mean
    // different text under different shapes. An empty encoding leaves the detection to the reader,
    // and the quote '\0' stands for no quote at all.
    struct Case {
        const char* what;
        std::string bytes;
        CsvTextShape shape;
        Grid expected;  // the header first
    };
    // toUtf16 always writes the two-byte mark first, and substr(2) takes it off, so only the
    // chosen encoding can tell the reader how to pair the bytes.
    std::string utf16NoMark = toUtf16("Name,Sum\nJos\u00E9,5\n", true).substr(2);
    const std::vector<Case> cases = {
        {"Windows-1252 chosen as such", "Name;Note\nCaf\xE9;\x93noir\x94 \x80" "5\n",
         {TextEncoding::windows1252, '"'}, {{"Name", "Note"}, {"Caf\u00E9", "\u201Cnoir\u201D \u20AC5"}}},
        {"Latin-1 keeps the C1 bytes as they are", "Name;Note\nCaf\xE9;a\x85z\n", {TextEncoding::latin1, '"'},
         {{"Name", "Note"}, {"Caf\u00E9", "a\u0085z"}}},
        {"UTF-16 without a byte-order mark", utf16NoMark, {TextEncoding::utf16le, '"'},
         {{"Name", "Sum"}, {"Jos\u00E9", "5"}}},
        {"single quotes enclose separators, double quotes and a line break",
         "Id,Memo,Amount\n1,'a, \"b\"',2\n2,'it''s\nsecond line',3\n", {std::nullopt, '\''},
         {{"Id", "Memo", "Amount"}, {"1", "a, \"b\"", "2"}, {"2", "it's\nsecond line", "3"}}},
        {"no quote: double quotes are text", "Id;Memo\n1;\"a\n2;say \"hi\"\n", {std::nullopt, '\0'},
         {{"Id", "Memo"}, {"1", "\"a"}, {"2", "say \"hi\""}}},
        {"a UTF-8 mark under a chosen UTF-8", "\xEF\xBB\xBFId,V\n1,\xC3\xA9\n", {TextEncoding::utf8, '"'},
         {{"Id", "V"}, {"1", "\u00E9"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir_ / "shaped.csv").string();
        writeFile(path, c.bytes);
        // The head reader needs the quote as well as the encoding: 'it''s\nsecond line' is a
        // single record only if the single quotes are known to enclose the line break.
        const CsvFileHead head = readCsvFileHead(path, 200, c.shape);
        EXPECT_FALSE(head.invalidText);
        CsvImportPreviewModel model;
        model.setQuote(c.shape.quote);
        // Detection has to know the quote too. The record 1,'a, "b"',2 holds three commas, of
        // which two split it, matching the two in the header.
        model.setSeparator(*detectCsvSeparator(head.lines, 0, c.shape.quote));
        model.setRawLines(head.lines);
        for (std::size_t i = 0; i < model.headers().size(); ++i)
            model.onColumnTypeChanged(i, CsvPreviewColumnType::stringType);
        EXPECT_EQ(model.headers(), c.expected.front());
        EXPECT_EQ(gridText(model.previewDataRows(), 0), gridText(c.expected, 1));
        // The shape goes along as the last member, the same one the head was read with. Left out,
        // as in the tests above, the import would fall back to its default shape and could read
        // other text than the preview.
        CsvTableImport import{model.buildColumnImportSpecs(), model.columnImportSamples(), model.activeDelimiter(),
                              path, 0, "S", true, model.headers().size(), c.shape};
        runCsvTableImport(manager_, import);
        EXPECT_EQ(tableCells("S"), gridText(c.expected, 1));
    }
}

// UTF-8 chosen for bytes that are not: the preview shows the replacement character and says so,
// and the import refuses rather than storing something else.
TEST_F(CsvTextImportTest, UtfEightChosenForOtherBytesIsShownAndRefused) {
    const std::string path = (dir_ / "latin.csv").string();
    writeFile(path, "Name\nJos\xE9\n");
    // With UTF-8 chosen explicitly the head reader does not throw, unlike for the mixed file read
    // without a choice: it marks the text as invalid and still returns lines to show.
    const CsvFileHead head = readCsvFileHead(path, 10, {TextEncoding::utf8, '"'});
    EXPECT_TRUE(head.invalidText);
    EXPECT_EQ(head.lines.at(1), "Jos\uFFFD");
    EXPECT_ANY_THROW(runCsvTableImport(
        manager_, {{{"Name", "string", std::nullopt, std::nullopt, 0, 1, false}}, {}, ",", path, 0, "U", true, 1,
                   {TextEncoding::utf8, '"'}}));
    EXPECT_EQ(rowsOf("SELECT count(*) FROM information_schema.tables WHERE table_name = 'U'"), "0\n");

    // Such bytes in the header only: the reader skips that line, so the names would arrive changed.
    writeFile(path, "Empf\xE4nger;W\xE4hrung;Betrag\nAnn;EUR;5\n");
    // The data line of this file is plain ASCII, so checking the records alone would find nothing
    // wrong. Two of the three names hold the byte E4, which is why the message below counts 2 and
    // leaves out Betrag.
    CsvImportPreviewModel model;
    model.setSeparator(CsvSeparator::semicolon);
    model.setRawLines(readCsvFileHead(path, 10, {TextEncoding::utf8, '"'}).lines);
    ASSERT_EQ(model.headers().front(), "Empf\uFFFDnger");
    try {
        runCsvTableImport(manager_, {model.buildColumnImportSpecs(), model.columnImportSamples(), ";", path, 0, "U", true,
                                     model.headers().size(), {TextEncoding::utf8, '"'}});
        ADD_FAILURE() << "imported";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "2 column names hold bytes that are not UTF-8, shown as \uFFFD (\"Empf\uFFFDnger\", \"W\uFFFDhrung\"): "
                  "nothing was imported. Choose the file's encoding.");
    }
    EXPECT_EQ(rowsOf("SELECT count(*) FROM information_schema.tables WHERE table_name = 'U'"), "0\n");
    // Read in its own encoding the same file imports its names as written.
    model.setRawLines(readCsvFileHead(path, 10, {TextEncoding::windows1252, '"'}).lines);
    // The same model is reused: new raw lines replace the damaged names while the semicolon set
    // earlier stays. The empty check says that no value was changed on the way in.
    EXPECT_TRUE(runCsvTableImport(manager_, {model.buildColumnImportSpecs(), model.columnImportSamples(), ";", path, 0,
                                             "U", true, model.headers().size(), {TextEncoding::windows1252, '"'}})
                    .empty());
    // string_agg orders by ordinal_position, so this checks the order of the columns together with
    // their names.
    EXPECT_EQ(rowsOf("SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM information_schema.columns "
                     "WHERE table_name = 'U'"),
              "Empf\u00E4nger,W\u00E4hrung,Betrag\n");
}

// The Import Data task keeps the chosen encoding and quote in its inputData, reads them back, and
// its import follows them; a setting written before they existed reads as it always did.
TEST_F(CsvTextImportTest, AnImportDataTaskKeepsAndFollowsTheFilesShape) {
    struct Case {
        const char* text;
        std::optional<TextEncoding> encoding;
        char quote;
        std::string delimiter;
        int ignore;
        bool header;
    };
    // After the kind and the path comes the separator, then optional settings. A separator may
    // contain "|" itself, as "~|~" does, so the text cannot simply be cut at each bar: a trailing
    // piece counts as a setting only if it is a known one. In the last entry everything after the
    // path's bar, "|quote=x", is the separator.
    const std::vector<Case> decoded = {
        {"CSV|/d/a.csv|;", std::nullopt, '"', ";", 0, true},
        {"CSV|/d/a.csv|~|~|ignoreRows=2|header=false|encoding=Windows-1252|quote='", TextEncoding::windows1252, '\'',
         "~|~", 2, false},
        {"CSV|/d/a.csv|,|encoding=Latin-1", TextEncoding::latin1, '"', ",", 0, true},
        {"CSV|/d/a.csv|,|quote=none", std::nullopt, '\0', ",", 0, true},
        {"CSV|/d/a.csv||quote=x", std::nullopt, '"', "|quote=x", 0, true},  // no such quote: part of the separator
    };
    for (const Case& c : decoded) {
        SCOPED_TRACE(c.text);
        const auto settings = decodeCsvImportTaskInputData(c.text);
        ASSERT_TRUE(settings.has_value());
        EXPECT_EQ(settings->shape.encoding, c.encoding);
        EXPECT_EQ(settings->shape.quote, c.quote);
        EXPECT_EQ(settings->delimiter, c.delimiter);
        EXPECT_EQ(settings->ignoreRows, c.ignore);
        EXPECT_EQ(settings->header, c.header);
        if (std::string(c.text).find("quote=x") == std::string::npos) {
            // Encoding the decoded settings must give the same text back. For the first entry this
            // means that defaults are not written out: no ignoreRows=0, header=true or quote
            // appears, and older settings keep their form.
            EXPECT_EQ(encodeCsvImportTaskInputData(settings->path, settings->delimiter, settings->ignoreRows,
                                                   settings->header, settings->shape),
                      c.text);
        }
    }

    const std::string path = (dir_ / "task.csv").string();
    writeFile(path, "Id;Memo\n1;'x;y'\n2;'caf\xE9'\n");
    const std::string inputData = encodeCsvImportTaskInputData(path, ";", 0, true, {TextEncoding::latin1, '\''});
    AnalyticsTaskModel task("t", "Task001", TaskType::importData, {}, inputData, Point{0, 0}, "shaped");
    task.availableFields = {AclField("Id", "Numeric", 1, 12, 0), AclField("Memo", "Character", 13, 20)};
    // Here the source is derived from the task alone, so the encoding and quote can reach the
    // import only through inputData.
    const ImportDataSource source = resolveImportDataSource(task);
    ASSERT_EQ(source.kind, ImportDataSource::Kind::csv);
    const auto staged = buildCsvImportTaskSql(task, source);
    ASSERT_TRUE(staged.has_value());
    manager_.execute(staged->read);
    if (!staged->finish.empty()) manager_.execute(staged->finish);
    EXPECT_EQ(rowsOf("SELECT CAST(Id AS VARCHAR), Memo FROM main.shaped ORDER BY rowid"), "1|x;y\n2|caf\u00E9\n");
}

TEST(CsvSeparatorProposal, TheSeparatorThatSplitsTheLinesEvenly) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::size_t skip;
        std::optional<CsvSeparator> expected;
    };
    // The cases weigh even splitting against mere presence. In the first, each line has two
    // semicolons but 0, 2 and 1 commas. In the last, both split evenly, one comma and two
    // semicolons per line, and the semicolon must win. The ragged export has uneven commas and
    // still gets the comma, as a separator no line holds would leave one column.
    const std::vector<Case> cases = {
        {"semicolons with decimal commas", {"a;b;c", "1,5;2,5;x", "3;4,25;y"}, 0, CsvSeparator::semicolon},
        {"a comma inside quotes does not split", {"a|b", "\"x,y,z\"|1", "\"p,q\"|2"}, 0, CsvSeparator::pipe},
        {"a title line above is skipped", {"Report, 2024, all", "a\tb", "1\t2"}, 1, CsvSeparator::tab},
        {"one column: the first separator no line holds", {"a", "b"}, 0, CsvSeparator::comma},
        {"one column whose few lines hold a semicolon", {"Code", "A-1", ";", "B;2", "C,3"}, 0, CsvSeparator::tab},
        {"no lines", {}, 0, std::nullopt},
        {"a tie goes to the comma", {"a,b;c"}, 0, CsvSeparator::comma},
        {"a ragged export holds no semicolon", {"id,name", "1,hello world,extra", "2,x", "3,y,z,w", "4,v"}, 0,
         CsvSeparator::comma},
        {"unquoted decimal commas in a semicolon file", {"1;\u00a3" "23,705;x", "2;4,50;y"}, 0, CsvSeparator::semicolon},
    };
    for (const Case& c : cases) EXPECT_EQ(detectCsvSeparator(c.lines, c.skip), c.expected) << c.what;
}

// ignoreLines is the total number of lines above the header or first record, including those in
// skip: two junk lines skipped by the user come back as 2, and a title with a blank line below it
// also gives 2.
TEST(CsvLayoutGuess, TitleLinesAndAFirstRecordThatIsData) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::size_t skip;
        CsvSeparator separator;
        int ignoreLines;
        bool header;
    };
    // Whether the first line is a header depends on the lines below it. It is data when it has the
    // same kinds of value as they do, such as numbers over numbers, or when one of its words
    // recurs further down, like "debit". Text over text without a repeat is taken as names, and so
    // are the years 2023,2024 over words.
    const std::vector<Case> cases = {
        {"a header over numbers", {"Id,Name,Amount", "1,Ann,5", "2,Bo,6.5"}, 0, CsvSeparator::comma, 0, true},
        {"numbers and names from the first line", {"1001,Alice,250.25", "1002,Bob,13.5"}, 0, CsvSeparator::comma, 0,
         false},
        {"dates from the first line", {"2024-01-31;x", "2024-02-01;y"}, 0, CsvSeparator::semicolon, 0, false},
        {"a header of numbers over text is kept", {"2023,2024", "north,south", "east,west"}, 0, CsvSeparator::comma, 0,
         true},
        {"text only: the first line names the columns", {"north,Ann", "south,Bo"}, 0, CsvSeparator::comma, 0, true},
        {"a title line", {"Ledger export", "Id;Amount", "1;2,5", "2;3"}, 0, CsvSeparator::semicolon, 1, true},
        {"a title padded with separators and a blank line",
         {"Ledger export;;", "", "Id;Amount;Memo", "1;2;x", "2;3;y"}, 0, CsvSeparator::semicolon, 2, true},
        {"a title above data without a header", {"Payments", "1;4,50;x", "2;3;y"}, 0, CsvSeparator::semicolon, 1,
         false},
        {"lines the user ignores stay ignored", {"junk", "more, junk, here", "Id,Amount", "1,2"}, 2,
         CsvSeparator::comma, 2, true},
        {"one column", {"Amount", "12", "13"}, 0, CsvSeparator::comma, 0, true},
        {"a headerless export: a date, an amount, a word that recurs",
         {"6/12/15,Transfer,1000.50,debit,Checking", "6/12/15,Transfer back,1500.25,debit,Savings",
          "6/13/15,Transfer on,2000.75,credit,Savings"},
         0, CsvSeparator::comma, 0, false},
        {"one column of words, the first recurring", {"Gen\xC3\xA8ve", "Z\xC3\xBCrich", "Gen\xC3\xA8ve", "Bern"}, 0,
         CsvSeparator::comma, 0, false},
        {"a header of words over words is kept", {"City,Country", "Bern,Switzerland", "Lyon,France"}, 0,
         CsvSeparator::comma, 0, true},
        // A first line without a letter or digit would give made-up names and lose its values.
        {"one sign per line, the first \"!\"", {"!", "\xC3\xA9", "?", "\xC2\xA3"}, 0, CsvSeparator::comma, 0, false},
        {"a line of signs over signs", {"&;*", "%;#", "+;="}, 0, CsvSeparator::semicolon, 0, false},
        {"a header with one sign among names is kept", {"#,Name", "1,Ann", "2,Bo"}, 0, CsvSeparator::comma, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CsvLayoutGuess guess = guessCsvLayout(c.lines, c.skip);
        EXPECT_EQ(guess.separator, c.separator);
        EXPECT_EQ(guess.ignoreLines, c.ignoreLines);
        EXPECT_EQ(guess.header, c.header);
        // The wizard says why only where the line's form settled it.
        if (guess.headerReason) {
            // A reason is optional, but one that is given must be about signs. A guess settled by
            // value types or recurring words that came with some other explanation would fail
            // here.
            EXPECT_NE(guess.headerReason->find("has no letter or digit"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace fernhollow
