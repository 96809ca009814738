/*
 * Runs delimited files through AclProjectParser and checks what an import leaves behind: a
 * fixed-width .fil data file, a ^LAYOUT block and a ^FORMAT line in the project text. The steps
 * build on each other: cells are formatted for their type, the formatted lengths widen the fields,
 * the positions follow from the widths, and the records are laid out by those positions. Some
 * tests call the widening, writing and cell formatting steps directly, to show what each does
 * alone. Expected values are mostly whole file contents, so each blank and line end counts.
 */
#include <gtest/gtest.h>

#include "acl_project_fixture.h"
#include "core/acl/acl_format_line.h"
#include "core/acl/acl_project_parser.h"

namespace fernhollow {
namespace {

using acl_format_line::padRight;
using testing::AclProjectFixture;
using testing::readFile;
using testing::writeFile;

// The start positions are 0 because the import works them out itself. The lengths are minimums:
// Amount starts at 3 and Posted at 10, both too short for the data below, so the import has to
// widen them.
std::vector<AclField> salesFields() {
    return {AclField("Invoice No", "Character", 0, 5), AclField("Amount", "Numeric", 0, 3, 2),
            AclField("Posted", "Datetime", 0, 10)};
}

// The data covers a quoted cell that contains the delimiter, CRLF line ends, a blank line that
// must give no record, and a word in a numeric column.
const char* const kSalesCsv =
    "Invoice No,Amount,Posted\r\n"
    "A-1,\"$1,234.5\",2024-01-05 13:45\r\n"
    "\r\n"
    "B-22,N/A,2024-02-10\r\n";

// Pads only the name and the type. The numbers are passed as finished text, so the caller must
// line up the start, length and decimals columns itself.
std::string fieldLine(const std::string& name, const std::string& type, const std::string& numbers) {
    return padRight(name, 20) + " " + padRight(type, 12) + " " + numbers;
}

// The table name is turned into a plain identifier: a leading digit gets an underscore before it,
// and the blank and parentheses do not survive. Widths 5 + 7 + 16 give a record length of 28 and
// starts at 1, 6 and 13. Text is filled with blanks on the right and numbers on the left, so "N/A"
// sits at the end of its 7 bytes. Records follow each other without any line end.
TEST(AclCsvImport, ATableBecomesADataFileALayoutAndAFormatLine) {
    AclProjectFixture project("@ACL1800");
    writeFile(project / "sales.csv", kSalesCsv);
    ASSERT_TRUE(AclProjectParser::importCsvToAclProject(project.path(), (project / "sales.csv").string(), ",",
                                                        salesFields(), 0, "2024 Sales (EU)"));
    // Amount widened to 7 for 1234.50, Posted to 16 for the whole date-time cell.
    EXPECT_EQ(readFile(project / "_2024_Sales_EU.fil"),
              std::string("A-1  1234.502024-01-05      ") + "B-22     N/A2024-02-10      ");
    EXPECT_EQ(project.text(),
              "@ACL1800\n"
              "^LAYOUT   " + padRight("_2024_Sales_EU", 71) + " 28 D.T,\n" +
                  fieldLine("Invoice_No", "ASCII", "   1    5") + "\n" +
                  fieldLine("Amount", "PRINT", "   6    7 2") + "\n" +
                  fieldLine("Posted", "DATETIME", "  13   16   PICTURE \"YYYY-MM-DD\"") + "\n" +
                  acl_format_line::build("_2024_Sales_EU", "_2024_Sales_EU", "", "_2024_Sales_EU.fil"));

    // What was written reads back through the project readers.
    const auto table = AclProjectParser::getTable(project.path(), "_2024_Sales_EU");
    // Fatal on purpose: the checks below dereference the optional and index into its fields.
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->recordLength, 28);
    ASSERT_EQ(table->fields.size(), 3u);
    EXPECT_EQ(table->fields[1].decimals, 2);
    EXPECT_EQ(table->fields[2].type, "Datetime");
    EXPECT_FALSE(table->fields[2].decimals.has_value());
    EXPECT_EQ(AclProjectParser::getDataFilePaths(project.path()).at("_2024_Sales_EU"), "_2024_Sales_EU.fil");
}

// A file without a header keeps its first record, whether lines above it are ignored or not;
// with a header the same first line names the fields and is no record.
TEST(AclCsvImport, AFileWithoutAHeaderKeepsItsFirstRecord) {
    struct Case {
        const char* what;
        std::string csv;
        int ignore;
        bool header;
        std::string fil;  // the records as the test reads the file: fields A (4) and B (2)
    };
    const std::vector<Case> cases = {
        {"no header", "x;1\nyy;22\n", 0, false, "x   1 yy  22"},
        {"no header below an ignored title", "Payments\nx;1\nyy;22\n", 1, false, "x   1 yy  22"},
        {"a header line", "x;1\nyy;22\n", 0, true, "yy  22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh project, so a T.fil from the case before cannot satisfy the
        // check.
        AclProjectFixture project("@ACL1800");
        writeFile(project / "t.csv", c.csv);
        const std::vector<AclField> fields{AclField("A", "Character", 0, 4), AclField("B", "Character", 0, 2)};
        // The other import calls in these tests leave out the last argument, and there the first
        // line after the ignored ones is taken as the header.
        ASSERT_TRUE(AclProjectParser::importCsvToAclProject(project.path(), (project / "t.csv").string(), ";", fields,
                                                            c.ignore, "T", c.header));
        EXPECT_EQ(readFile(project / "T.fil"), c.fil);
    }
}

// The second file widens A from 1 to 6 for "longer" and B from 1 to 2 for "22", so B moves to
// position 7 and the record length becomes 8. Layout, format line and data file must all change
// together, since the layout is what gives the bytes in the .fil their meaning.
TEST(AclCsvImport, ImportingAgainReplacesTheTableInPlace) {
    AclProjectFixture project("@ACL1800");
    writeFile(project / "t.csv", "A;B\nx;1\n");
    const std::vector<AclField> fields{AclField("A", "Character", 0, 1), AclField("B", "Numeric", 0, 1)};
    ASSERT_TRUE(AclProjectParser::importCsvToAclProject(project.path(), (project / "t.csv").string(), ";", fields, 0, "T"));
    // The script puts something behind the table. Without it, replacing the table in place and
    // appending it at the end would give the same text.
    ASSERT_TRUE(AclProjectParser::saveScript(project.path(), "After", "OPEN T"));
    writeFile(project / "t.csv", "A;B\nlonger;22\n");
    ASSERT_TRUE(AclProjectParser::importCsvToAclProject(project.path(), (project / "t.csv").string(), ";", fields, 0, "T"));
    EXPECT_EQ(project.text(),
              "@ACL1800\n"
              "^LAYOUT   " + padRight("T", 71) + " 8 D.T,\n" +
                  fieldLine("A", "ASCII", "   1    6") + "\n" + fieldLine("B", "PRINT", "   7    2") + "\n" +
                  acl_format_line::build("T", "T", "", "T.fil") + "\n^BATCH After\nOPEN T");
    EXPECT_EQ(readFile(project / "T.fil"), "longer22");
    EXPECT_EQ(AclProjectParser::getTableNames(project.path()), std::vector<std::string>{"T"});
}

TEST(AclCsvImport, AHeaderOnlyFileGivesAnEmptyDataFile) {
    AclProjectFixture project("");
    // The byte order mark must not become part of the first header name or a record. The literal
    // is split in two because a hex escape takes in all hex digits that follow, and the A would be
    // read as one of them.
    writeFile(project / "empty.csv", "\xEF\xBB\xBF" "A,B\n\n");
    ASSERT_TRUE(AclProjectParser::importCsvToAclProject(project.path(), (project / "empty.csv").string(), ",",
                                                        {AclField("A", "Character", 9, 4), AclField("B", "Logical", 0, 1)},
                                                        0, "Empty"));
    EXPECT_EQ(readFile(project / "Empty.fil"), "");
    const auto fields = AclProjectParser::getTableFields(project.path(), "Empty");
    // With no rows to measure, the fields keep the lengths they were given.
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].startPosition, 1);  // given positions are ignored
    EXPECT_EQ(fields[0].length, 4);
    EXPECT_EQ(fields[1].aclFieldType, "LOGICAL");
}

// createFilFileFromCsv is called without the widening step, so cells longer than their field are
// cut: "short" becomes "shor". Each record is 4 + 1 + 3 = 8 bytes. The accented letter takes two
// bytes in the UTF-8 input but one byte, 0xE9, in the output, and a character with no single-byte
// form there becomes "?".
TEST(AclCsvImport, RowsAreSplitAlignedAndCut) {
    testing::TempDir dir;
    const std::string csv = (dir / "rows.csv").string();
    writeFile(csv,
              "skipped title line\n"
              "Name\tCode\tValue\n"
              "\"a\"\"b\"\tX\t7\n"      // with a tab, a doubled quote gives nothing
              "short\n"                  // fewer cells: the rest stay blank
              "Caf\xC3\xA9\tZ\t8\textra\n"  // more cells: ignored; accented text one byte per character
              "\xE5\x90\x8D\tY\t9\n");
    const std::vector<AclField> fields = AclProjectParser::calculateFieldPositions(
        {AclField("Name", "Character", 0, 4), AclField("Code", "Character", 0, 1), AclField("Value", "Numeric", 0, 3)});
    // The test does not create the "out" folder, so the writer has to do it.
    const std::string fil = (dir / "out" / "rows.fil").string();
    // The delimiter is passed as a backslash and a t, two characters, and is read as a tab. One
    // line is ignored, and the next one is the header.
    ASSERT_TRUE(AclProjectParser::createFilFileFromCsv(csv, "\\t", fields, 1, fil));
    EXPECT_EQ(readFile(fil), std::string("ab  X  7") + "shor   " + " " + "Caf\xE9Z  8" + "?   Y  9");
}

// The Memo cell must still be consumed, or Amount would receive its text. Amount is measured after
// formatting: "22" with one decimal is stored as "22.0", so the length becomes 4 although the
// longest raw cell has 3 characters. With Id at 1 byte, Amount starts at 2 and the record length
// is 5.
TEST(AclCsvImport, AnIgnoredColumnIsReadPastAndTheColumnsAfterItKeepTheirFields) {
    AclProjectFixture project("@ACL1800");
    writeFile(project / "t.csv", "Id,Memo,Amount\nA,a long memo,1.5\nB,x,22\n");
    const std::vector<AclField> fields{AclField("Id", "Character", 0, 1), AclField("Memo", "Ignore", 0, 0),
                                       AclField("Amount", "Numeric", 0, 1, 1)};
    ASSERT_TRUE(AclProjectParser::importCsvToAclProject(project.path(), (project / "t.csv").string(), ",", fields, 0, "T"));
    EXPECT_EQ(readFile(project / "T.fil"), std::string("A 1.5") + "B22.0");
    const auto table = AclProjectParser::getTable(project.path(), "T");
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->recordLength, 5);
    ASSERT_EQ(table->fields.size(), 2u);
    EXPECT_EQ(table->fields[1].name, "Amount");
    EXPECT_EQ(table->fields[1].startPosition, 2);
    EXPECT_EQ(table->fields[1].length, 4);
}

// Row 501 holds the only long cell and lies past the sample, so the width stays 1 and the cell is
// cut to "a" when written. That gives 501 equal bytes. Raising the sample size would change the
// width, the file and this test.
TEST(AclCsvImport, WideningReadsTheFirst500RowsOnly) {
    testing::TempDir dir;
    const std::string csv = (dir / "many.csv").string();
    std::string text = "V\n";
    for (int i = 0; i < 500; ++i) text += "a\n";
    text += "abcdef\n";
    writeFile(csv, text);
    const auto widened = AclProjectParser::widenFieldsFromCsvData(csv, ",", {AclField("V", "Character", 1, 1)}, 0);
    EXPECT_EQ(widened[0].length, 1);
    const std::string fil = (dir / "many.fil").string();
    ASSERT_TRUE(AclProjectParser::createFilFileFromCsv(csv, ",", widened, 0, fil));
    EXPECT_EQ(readFile(fil), std::string(501, 'a'));
    // A field never narrows, and a missing file changes nothing.
    EXPECT_EQ(AclProjectParser::widenFieldsFromCsvData(csv, ",", {AclField("V", "Character", 1, 9)}, 0)[0].length, 9);
    EXPECT_EQ(AclProjectParser::widenFieldsFromCsvData((dir / "none.csv").string(), ",",
                                                       {AclField("V", "Character", 1, 2)}, 0)[0].length,
              2);
}

// The stored text is the cell before padding and cutting, and no decimals is a different case from
// a given number of them.
struct CellCase {
    const char* cell;
    const char* category;
    std::optional<int> decimals;
    const char* stored;
};

// Numeric cells lose "$" and "," before they are parsed: "$1,234.5" becomes 1234.5 and, with two
// decimals, "1234.50". Without decimals the 21-digit cell keeps only the precision of a double and
// gains ".0". A cell that is still no number is kept as text with those characters removed, so "$
// 1,2x" gives " 12x" with its inner blank. Other types are only trimmed.
TEST(AclCsvImport, CellsAreFormattedForTheirType) {
    const CellCase cases[] = {
        {"1000", "Numeric", std::nullopt, "1000"},
        {" -3 ", "Numeric", std::nullopt, "-3"},
        {"1,000.50", "Numeric", std::nullopt, "1000.5"},
        {"1000.0", "Numeric", std::nullopt, "1000.0"},
        {"$1,234.5", "Numeric", 2, "1234.50"},
        {"5", "Numeric", 2, "5.00"},
        {"1e21", "Numeric", std::nullopt, "1e+21"},
        {"123456789012345678901", "Numeric", std::nullopt, "123456789012345680000.0"},
        {"0.0000001", "Numeric", std::nullopt, "1e-7"},
        {"0.000001", "Numeric", std::nullopt, "0.000001"},
        {"N/A", "Numeric", 2, "N/A"},
        {"$ 1,2x", "Numeric", std::nullopt, " 12x"},
        {"0x1F", "Numeric", std::nullopt, "0x1F"},
        {" $1,5 ", "Character", std::nullopt, "$1,5"},
        {" 2024-01-05 13:45 ", "Date", std::nullopt, "2024-01-05 13:45"},
    };
    for (const auto& c : cases) {
        // The length of 10 has no effect at this step: the 21-digit number comes back longer than
        // the field.
        const AclField field("F", c.category, 1, 10, c.decimals);
        EXPECT_EQ(AclProjectParser::_csvCellForAclWidth(c.cell, field), c.stored) << "cell: '" << c.cell << "'";
    }
    // The field's own ACL type decides over its category.
    EXPECT_EQ(AclProjectParser::_csvCellForAclWidth("1,5", AclField("F", "Character", 1, 5, std::nullopt, "numeric")),
              "15");
    EXPECT_EQ(AclProjectParser::_csvCellForAclWidth("1,5", AclField("F", "Numeric", 1, 5, std::nullopt, "ASCII")), "1,5");
}

TEST(AclCsvImport, AFailedImportLeavesTheProjectAndTheOldDataFile) {
    // The bytes 0xE9 and 0xE0 stand alone here and form no valid UTF-8. The text must come back
    // byte for byte, which also rules out a silent conversion.
    const std::string text = "^LAYOUT T 1 D.T,\nA ASCII 1 1\nD\xE9j\xE0 vu\n";
    AclProjectFixture project(text);
    writeFile(project / "T.fil", "old");
    writeFile(project / "t.csv", "A\nnew\n");
    const std::vector<AclField> fields{AclField("A", "Character", 0, 1)};
    // The project file is not UTF-8: nothing is written.
    EXPECT_FALSE(AclProjectParser::importCsvToAclProject(project.path(), (project / "t.csv").string(), ",", fields, 0, "T"));
    EXPECT_EQ(project.text(), text);
    EXPECT_EQ(readFile(project / "T.fil"), "old");
    EXPECT_FALSE(std::filesystem::exists(project / "T.fil.fernhollow-saving"));

    // A delimited file that is not UTF-8 stops before the project is touched.
    AclProjectFixture second("@ACL1800");
    writeFile(second / "T.fil", "old");
    // The bad bytes come after a good row, so the import fails only once it already has a valid
    // record, and even then the old T.fil must stay.
    writeFile(second / "t.csv", "A\nok\nD\xE9j\xE0\n");
    EXPECT_FALSE(AclProjectParser::importCsvToAclProject(second.path(), (second / "t.csv").string(), ",", fields, 0, "T"));
    EXPECT_EQ(second.text(), "@ACL1800");
    EXPECT_EQ(readFile(second / "T.fil"), "old");

    // Missing delimited file or project file.
    EXPECT_FALSE(AclProjectParser::importCsvToAclProject(second.path(), (second / "none.csv").string(), ",", fields, 0, "T"));
    // The delimited file is valid and only the project is missing, so the last check shows that no
    // data file is created without a project to describe it.
    testing::TempDir empty;
    writeFile(empty / "t.csv", "A\nx\n");
    EXPECT_FALSE(AclProjectParser::importCsvToAclProject((empty / "None.ACL").string(), (empty / "t.csv").string(), ",",
                                                         fields, 0, "T"));
    EXPECT_FALSE(std::filesystem::exists(empty / "T.fil"));
}

// A new format line goes after the blank line that ends block A and before the next ^LAYOUT
// header, so it stays with its own table. Table B already has a format line, and after saving
// again its path reads back as B2.fil.
TEST(AclCsvImport, FormatLinesGoAfterTheirLayoutBlock) {
    AclProjectFixture project("^LAYOUT A 1 D.T,\nx ASCII 1 1\n\n^LAYOUT B 1 D.T,\ny ASCII 1 1\n^FORMAT B B \"\" \"B.fil\"");
    ASSERT_TRUE(AclProjectParser::saveTableFormat(project.path(), "A", "A.fil"));
    EXPECT_EQ(project.text(), "^LAYOUT A 1 D.T,\nx ASCII 1 1\n\n" + acl_format_line::build("A", "A", "", "A.fil") +
                                  "\n^LAYOUT B 1 D.T,\ny ASCII 1 1\n^FORMAT B B \"\" \"B.fil\"");
    ASSERT_TRUE(AclProjectParser::saveTableFormat(project.path(), "B", "B2.fil"));
    EXPECT_EQ(AclProjectParser::getDataFilePaths(project.path()).at("B"), "B2.fil");
    // Table C has no layout in this project, and its path contains a double quote, the character
    // that encloses paths in a format line. The call returns false.
    EXPECT_FALSE(AclProjectParser::saveTableFormat(project.path(), "C", "C\".fil"));
    // The layout writer replaces a block together with the blank lines before the next header.
    ASSERT_TRUE(AclProjectParser::saveTableLayout(project.path(), "A", {AclField("z", "Numeric", 1, 3, 1)}));
    // A's own format line follows its layout, so cutting at the first ^FORMAT leaves just the
    // rewritten block. The blank line that stood after the old block is gone.
    EXPECT_EQ(project.text().substr(0, project.text().find("^FORMAT")),
              "^LAYOUT   " + padRight("A", 71) + " 3 D.T,\n" + fieldLine("z", "PRINT", "   1    3 1") + "\n");
}

}  // namespace
}  // namespace fernhollow
