/*
 * Tests reading table layouts from FMT text and matching them with data files in a folder. The
 * content cases run text through the parser and compare the fields as one line each, so a failure
 * shows the whole layout. The folder tests write small layouts and data files, then check which
 * tables are offered and what a single layout yields. Unusable layouts give an empty result in
 * these tests, while oversized numbers and undecodable bytes throw.
 */
#include "core/interchange/arbutus_project_parser.h"

#include <gtest/gtest.h>

#include "core/utils/fernhollow_exception.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::writeFile;

// "NAME TYPEWORD Category start length decimals|- formula|-" per field, one line each.
std::string fieldsText(const std::vector<AclField>& fields) {
    std::string out;
    for (const auto& f : fields) {
        // A missing field type shows as "?" and missing decimals or formula as "-", so an unset
        // value cannot be mistaken for 0 or an empty text.
        out += f.name + " " + f.aclFieldType.value_or("?") + " " + f.type + " " + std::to_string(f.startPosition) +
               " " + std::to_string(f.length) + " " + (f.decimals ? std::to_string(*f.decimals) : "-") + " " +
               f.computedFormula.value_or("-") + "\n";
    }
    return out;
}

// When parsed is false the last three members are not compared.
struct ContentCase {
    const char* label;
    const char* content;
    bool parsed;
    const char* fileName;
    std::int64_t recordLength;
    const char* fields;
};

class FmtContent : public ::testing::TestWithParam<ContentCase> {};

TEST_P(FmtContent, ReadsHeaderAndFields) {
    const auto& c = GetParam();
    const auto document = ArbutusProjectParser::parseFmtContent(c.content);
    // An ASSERT, because the lines below read from the document.
    ASSERT_EQ(document.has_value(), c.parsed);
    if (!c.parsed) return;
    EXPECT_EQ(document->fileName, c.fileName);
    EXPECT_EQ(document->recordLength, c.recordLength);
    EXPECT_EQ(fieldsText(document->fields), c.fields);
}

// The label becomes part of the test name, so it must be unique and made of letters, digits and
// underscores. An inferred record length is the highest start + length - 1: 15 + 5 - 1 = 19, even
// when that field comes first. Formula lines are trimmed, blank ones dropped and the rest joined
// by a line break until the next field line. A COMPUTED line with positions yields no field, and
// decimals are dropped for ASCII and LOGICAL.
INSTANTIATE_TEST_SUITE_P(
    Cases, FmtContent,
    ::testing::Values(
        ContentCase{"quoted_name_crlf_and_trailing_text",
                    "[Layout]\r\n  FILE_NAME 'SALES.FIL'  \r\nRECORD_LENGTH 40 SKIP 2\r\n\r\n"
                    "ID N 1 8\r\nCUSTOMER ASCII 9 12\r\nAMOUNT PRINT 21 12 2 Invoice amount\r\n"
                    "BOOKED DATE 33 8\r\n",
                    true, "SALES.FIL", 40,
                    "ID N Numeric 1 8 - -\nCUSTOMER ASCII Character 9 12 - -\n"
                    "AMOUNT PRINT Numeric 21 12 2 -\nBOOKED DATE Date 33 8 - -\n"},
        ContentCase{"unquoted_name_lower_case_keywords", "file_name sales.fil\nrecord_length 5\nA ascii 1 5\n", true,
                    "sales.fil", 5, "A ASCII Character 1 5 - -\n"},
        ContentCase{"decimals_only_for_numeric_and_acl_words",
                    "FILE_NAME \"T.FIL\"\nCODE ASCII 1 4 2\nQTY zoned 5 3 1\nRAW ACL 8 6 3\nOK LOGICAL 14 1 0\n", true,
                    "T.FIL", 14,
                    "CODE ASCII Character 1 4 - -\nQTY ZONED Numeric 5 3 1 -\nRAW ACL ACL 8 6 3 -\n"
                    "OK LOGICAL Logical 14 1 - -\n"},
        // The record length is the last byte the fields cover: positions count from 1.
        ContentCase{"no_record_length_is_inferred", "FILE_NAME T.FIL\nA ASCII 1 10\nB N 11 5\n", true, "T.FIL", 15,
                    "A ASCII Character 1 10 - -\nB N Numeric 11 5 - -\n"},
        ContentCase{"record_length_zero_is_inferred_past_a_gap", "FILE_NAME T.FIL\nRECORD_LENGTH 0\nB N 15 5\nA ASCII 1 10\n",
                    true, "T.FIL", 19, "B N Numeric 15 5 - -\nA ASCII Character 1 10 - -\n"},
        ContentCase{"computed_field_with_formula_lines",
                    "FILE_NAME T.FIL\nRECORD_LENGTH 8\nQTY N 1 4\nTOTAL COMPUTED\n   QTY * PRICE\n\t\n  + 1\n\nPRICE N 5 4\n",
                    true, "T.FIL", 8,
                    "QTY N Numeric 1 4 - -\nTOTAL COMPUTED Character 0 0 - QTY * PRICE\n+ 1\nPRICE N Numeric 5 4 - -\n"},
        ContentCase{"computed_without_formula_and_computed_with_positions",
                    "FILE_NAME T.FIL\nA ASCII 1 2\nFLAG computed\nB ASCII 3 2\nC COMPUTED 5 2\n", true, "T.FIL", 4,
                    "A ASCII Character 1 2 - -\nFLAG COMPUTED Character 0 0 - -\nB ASCII Character 3 2 - -\n"},
        ContentCase{"later_file_name_in_header_wins", "FILE_NAME A.FIL\n~ comment\nFILE_NAME B.FIL\nX ASCII 1 1\n", true,
                    "B.FIL", 1, "X ASCII Character 1 1 - -\n"},
        // After the header ends, FILE_NAME lines are no longer read.
        ContentCase{"file_name_after_record_length_is_ignored", "RECORD_LENGTH 4\nFILE_NAME T.FIL\nA ASCII 1 4\n",
                    false, "", 0, ""},
        ContentCase{"file_name_after_first_field_is_ignored", "A ASCII 1 4\nFILE_NAME T.FIL\n", false, "", 0, ""},
        ContentCase{"no_file_name", "RECORD_LENGTH 4\nA ASCII 1 4\n", false, "", 0, ""},
        ContentCase{"no_fields", "FILE_NAME T.FIL\nRECORD_LENGTH 4\nnot a field line\n", false, "", 0, ""},
        ContentCase{"only_computed_fields_still_give_a_document", "FILE_NAME T.FIL\nTOTAL COMPUTED\n  1 + 1\n", true,
                    "T.FIL", 0, "TOTAL COMPUTED Character 0 0 - 1 + 1\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FmtDocument, NumbersTooLargeForALayoutAreErrors) {
    // The first two numbers exceed 32 bits and the third, with 20 digits, exceeds 64. They must
    // throw, not wrap around or make the line pass for something other than a field.
    for (const char* content : {"FILE_NAME T.FIL\nA ASCII 99999999999 4\n", "FILE_NAME T.FIL\nA N 1 4 99999999999\n",
                                "FILE_NAME T.FIL\nRECORD_LENGTH 99999999999999999999\nA ASCII 1 4\n"}) {
        SCOPED_TRACE(content);
        EXPECT_THROW(ArbutusProjectParser::parseFmtContent(content), FernhollowException);
    }
}

TEST(FmtDocument, PhysicalFieldsLeaveComputedOnesOut) {
    const auto document =
        ArbutusProjectParser::parseFmtContent("FILE_NAME T.FIL\nA ASCII 1 2\nTOTAL COMPUTED\n  A\nB N 3 2\n");
    ASSERT_TRUE(document);
    EXPECT_EQ(fieldsText(document->physicalFields()), "A ASCII Character 1 2 - -\nB N Numeric 3 2 - -\n");
}

// A folder of layouts and data files written by the test.
class ArbutusFolder : public ::testing::Test {
protected:
    // Data files may stay empty here, since the tests look at their names and not at their bytes.
    void file(const std::string& name, const std::string& content = "") { writeFile(dir / name, content); }
    // Keeps the order in which discoverTables returns the tables, so a comparison checks the
    // sorting too.
    std::string names() const {
        std::string out;
        for (const auto& t : ArbutusProjectParser::discoverTables(dir.path().string())) {
            out += t.name + "=" + std::filesystem::path(t.filPath).filename().string() + "+" +
                   std::filesystem::path(t.fmtPath).filename().string() + " ";
        }
        return out;
    }
    TempDir dir;
};

TEST_F(ArbutusFolder, OffersTablesWhoseLayoutNamesTheirDataFile) {
    // The layout and the data file differ in case here, and the pair must still be found on a file
    // system that tells case apart.
    file("SALES.FMT", "FILE_NAME 'SALES.FIL'\nRECORD_LENGTH 4\nA ASCII 1 4\n");
    file("sales.fil");
    file("Orders.fmt", "FILE_NAME Orders.FIL\nA ASCII 1 4\n");
    file("Orders.FIL");
    file("Beta.fil");  // found through a listing: layout extension and name in another case
    file("BETA.Fmt", "FILE_NAME beta.fil\nA ASCII 1 4\n");
    // Not offered:
    file("ACLPRE_SALES.FIL");
    // This layout is complete and names its own data file, so the prefix is what keeps the table
    // out.
    file("ACLPRE_SALES.FMT", "FILE_NAME ACLPRE_SALES.FIL\nA ASCII 1 4\n");
    file("Path.FIL");
    // The name must be the bare file name; a path ending in it does not count.
    file("Path.FMT", "FILE_NAME 'C:\\data\\Path.FIL'\nA ASCII 1 4\n");
    file("Late.FIL");
    // RECORD_LENGTH ends the header, so the FILE_NAME after it is not read and the layout names no
    // file.
    file("Late.FMT", "RECORD_LENGTH 4\nFILE_NAME Late.FIL\nA ASCII 1 4\n");
    file("Other.FIL");
    file("Other.FMT", "FILE_NAME Else.FIL\nA ASCII 1 4\n");
    file("Calc.FIL");
    // The layout parses, but with computed fields alone there is nothing to read from the data
    // file.
    file("Calc.FMT", "FILE_NAME Calc.FIL\nT COMPUTED\n  1\n");
    // A data file without a layout; Extra below is the reverse, a layout without its data file.
    file("Alone.FIL");
    file("Extra.FMT", "FILE_NAME Extra.FIL\nA ASCII 1 4\n");
    file("Wrong.FIL");
    file("Wrong.FMT", "FILE_NAME Wrong.FMT\nA ASCII 1 4\n");
    std::filesystem::create_directory(dir / "Folder.FIL");
    // The table's name is the one its layout writes; order by character code puts capitals first.
    EXPECT_EQ(names(), "Orders=Orders.FIL+Orders.fmt SALES=sales.fil+SALES.FMT beta=Beta.fil+BETA.Fmt ");
}

TEST_F(ArbutusFolder, MissingFolderGivesNothingAndAnUnreadableLayoutStopsTheDiscovery) {
    EXPECT_TRUE(ArbutusProjectParser::discoverTables((dir / "absent").string()).empty());
    file("A.FIL");
    // The last two bytes are not valid UTF-8. The lines before them would make a usable table, yet
    // the error ends the whole discovery instead of leaving this table out.
    file("A.FMT", "FILE_NAME A.FIL\nNAME ASCII 1 4\n\xff\xfe\n");
    EXPECT_THROW(ArbutusProjectParser::discoverTables(dir.path().string()), FernhollowException);
}

TEST_F(ArbutusFolder, TableFromLayoutHasThePhysicalFieldsWhenTheNameMatches) {
    // Begins with a UTF-8 byte order mark, which must not hide the FILE_NAME keyword. The literal
    // is split because the F of FILE_NAME would otherwise be read as another digit of the hex
    // escape.
    file("SALES.FMT", "\xEF\xBB\xBF" "FILE_NAME SALES.FIL\nA ASCII 1 4\nT COMPUTED\n  A\nB N 5 3 1\n");
    const std::string fmt = (dir / "SALES.FMT").string();
    // The wanted name is compared without its outer spaces and without regard to case, while the
    // result keeps the layout's spelling, SALES.
    const auto table = ArbutusProjectParser::parseTableFromFmt(fmt, " sales ");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->tableName, "SALES");
    // No RECORD_LENGTH is given, so the length comes from field B: 5 + 3 - 1 = 7.
    EXPECT_EQ(table->recordLength, 7);
    EXPECT_EQ(fieldsText(table->fields), "A ASCII Character 1 4 - -\nB N Numeric 5 3 1 -\n");
    // A different name, a missing layout file and a layout without physical fields all give an
    // empty result and no exception.
    EXPECT_FALSE(ArbutusProjectParser::parseTableFromFmt(fmt, "ORDERS"));
    EXPECT_FALSE(ArbutusProjectParser::parseTableFromFmt((dir / "NONE.FMT").string(), "NONE"));
    file("CALC.FMT", "FILE_NAME CALC.FIL\nT COMPUTED\n  1\n");
    EXPECT_FALSE(ArbutusProjectParser::parseTableFromFmt((dir / "CALC.FMT").string(), "CALC"));
}

}  // namespace
}  // namespace fernhollow
