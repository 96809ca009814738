/*
 * Feeds small project texts to the layout readers and pins down where their results differ. Names
 * and fields need just a table name in the header, while getAllTables and parseAclFile also need a
 * record length before D.T. getAllTables merges repeated tables, whereas parseAclFile keeps
 * repeated blocks apart and also builds computed fields. Callers pass the .ACL path, and the
 * readers switch to the .AC working copy when one exists, where other rules for repeats and
 * encoding apply. A change to the shared line parsing can therefore shift several readers at once.
 */
#include <gtest/gtest.h>

#include "acl_project_fixture.h"
#include "core/acl/acl_project_parser.h"

namespace fernhollow {
namespace {

using testing::AclProjectFixture;

// Keeps the order of the fields, so comparing the result checks the reading order as well as the
// names.
std::vector<std::string> namesOf(const std::vector<AclField>& fields) {
    std::vector<std::string> names;
    for (const auto& field : fields) names.push_back(field.name);
    return names;
}

std::vector<std::string> tableNamesOf(const std::vector<AclTable>& tables) {
    std::vector<std::string> names;
    for (const auto& table : tables) names.push_back(table.tableName);
    return names;
}

const char* const kSales =
    "@ACL1800\n"
    "^LAYOUT   Sales                                                                    30 D.T,\n"
    "Invoice              ASCII           1   10\n"
    "Amount               PRINT          11   12 2   PICTURE \"9,999.99\"\n"
    "Posted               DATETIME       23    8 4\n"
    "^FORMAT   Sales Sales \"\" \"Sales.fil\" 0 ASCII\n";

TEST(AclProjectLayouts, HeaderRecognisersFollowTheirPatterns) {
    EXPECT_TRUE(AclProjectParser::_isLayoutLine("^LAYOUT Sales 30 D.T,"));
    // "^^AYOUT" is a second accepted spelling of the header. The two spellings are equal for
    // recognition but not for repeated tables, as the tests on repeats show.
    EXPECT_TRUE(AclProjectParser::_isLayoutLine("^^AYOUT Sales"));
    EXPECT_FALSE(AclProjectParser::_isLayoutLine("^layout Sales 30 D.T,"));
    EXPECT_FALSE(AclProjectParser::_isLayoutLine("^FORMAT Sales"));

    EXPECT_EQ(AclProjectParser::_parseLayoutLineForTableName("^LAYOUT   Sales  extra"), "Sales");
    EXPECT_EQ(AclProjectParser::_parseLayoutLineForTableName("^^AYOUT\tAP_Trans 1 D.T"), "AP_Trans");
    EXPECT_FALSE(AclProjectParser::_parseLayoutLineForTableName("^LAYOUT").has_value());
    // White space must follow the keyword; without it "Sales" is part of a longer word and no name
    // is found.
    EXPECT_FALSE(AclProjectParser::_parseLayoutLineForTableName("^LAYOUTSales 30 D.T").has_value());

    // The text holds two numbers. 12 is followed by "words" and is passed over, while 130 stands
    // right before D.T and becomes the record length.
    const auto header = AclProjectParser::_parseLayoutLine("^LAYOUT   Sales   12 words 130 D.T,");
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->tableName, "Sales");
    EXPECT_EQ(header->recordLength, 130);  // the first run directly followed by white space and D.T
    EXPECT_FALSE(AclProjectParser::_parseLayoutLine("^LAYOUT Sales 30").has_value());
    // Twenty nines do not fit in 64 bits. This case throws instead of returning nothing, so a
    // reader that calls this function has to handle both outcomes.
    EXPECT_THROW(AclProjectParser::_parseLayoutLine("^LAYOUT Sales 99999999999999999999 D.T"), AclLayoutNumberError);
}

TEST(AclProjectLayouts, FieldLinesGiveTypesCategoriesAndDecimals) {
    AclProjectFixture project(
        "^LAYOUT T 60 D.T,\n"
        "A   DATETIME 1 10 2\n"  // a fifth number on a date field is no decimals
        "B   print    11 8 2\n"
        "C   ACL      19 6 3\n"
        "D   ASCII    25 5 1 AS \"Title\"\n"
        "E   ASCII    30\n"  // one number only: no field line
        "\n"
        "* a remark\n"
        "F   PACKED   31 6\n");
    const auto fields = AclProjectParser::getTableFields(project.path(), "T");
    // E, the blank line and the remark are skipped without ending the block, which is why F after
    // them is still found.
    ASSERT_EQ(namesOf(fields), (std::vector<std::string>{"A", "B", "C", "D", "F"}));
    EXPECT_EQ(fields[0].type, "Datetime");
    EXPECT_EQ(fields[0].aclFieldType, "DATETIME");
    EXPECT_FALSE(fields[0].decimals.has_value());
    // The type word is matched without regard to case and stored in upper case: "print" in the
    // text becomes "PRINT".
    EXPECT_EQ(fields[1].aclFieldType, "PRINT");
    EXPECT_EQ(fields[1].type, "Numeric");
    // For B the numbers 11 8 2 are read in the order start, length, decimals.
    EXPECT_EQ(fields[1].decimals, 2);
    EXPECT_EQ(fields[1].startPosition, 11);
    EXPECT_EQ(fields[1].length, 8);
    EXPECT_EQ(fields[2].type, "ACL");
    EXPECT_EQ(fields[2].decimals, 3);
    // D has a third number too, but a character field takes no decimals from it; the 1 before AS
    // is dropped.
    EXPECT_FALSE(fields[3].decimals.has_value());
    EXPECT_EQ(fields[4].type, "Numeric");
    EXPECT_FALSE(fields[4].computedFormula.has_value());
}

TEST(AclProjectLayouts, ReadersTakeTheWorkingCopyWhenItExists) {
    AclProjectFixture project(kSales);
    // No working copy has been written yet, so the project path comes back unchanged.
    EXPECT_EQ(AclProjectParser::getActiveAclFilePath(project.path()), project.path());
    EXPECT_EQ(AclProjectParser::getTableNames(project.path()), std::vector<std::string>{"Sales"});

    project.writeWorkingCopy("^LAYOUT Vendors 20 D.T,\nName ASCII 1 20\n");
    // The extension is compared without regard to case, and the answer is the existing .AC file
    // whichever way the caller spells .ACL.
    for (const char* spelling : {"Audit.ACL", "Audit.acl", "Audit.Acl"}) {
        const std::string path = (project / spelling).string();
        EXPECT_EQ(AclProjectParser::getActiveAclFilePath(path), project.workingCopyPath()) << spelling;
    }
    EXPECT_EQ(AclProjectParser::getTableNames(project.path()), std::vector<std::string>{"Vendors"});
    EXPECT_EQ(tableNamesOf(AclProjectParser::getAllTables(project.path())), std::vector<std::string>{"Vendors"});
    EXPECT_EQ(tableNamesOf(AclProjectParser::parseAclFile(project.path())), std::vector<std::string>{"Vendors"});
    // Sales is still in the project file, but the working copy replaces that file for reading; the
    // two are not merged.
    EXPECT_TRUE(AclProjectParser::getTableFields(project.path(), "Sales").empty());
    // A path that does not end in .acl is its own active file.
    const std::string other = (project / "Audit.txt").string();
    EXPECT_EQ(AclProjectParser::getActiveAclFilePath(other), other);
}

TEST(AclProjectLayouts, TableNamesAreSortedOnceWithoutAclPreTables) {
    AclProjectFixture project(
        "^LAYOUT beta 1 D.T,\nx ASCII 1 1\n"
        "^^AYOUT Alpha\n"  // no record length: still a name
        "^LAYOUT AclPre_Temp 1 D.T,\nx ASCII 1 1\n"
        "^LAYOUT alpha 1 D.T,\nx ASCII 1 1\n"
        "^LAYOUT beta 1 D.T,\nx ASCII 1 1\n");
    // The sort is by character code, so upper case comes first, and names that differ in case stay
    // separate. The repeated beta is listed once.
    EXPECT_EQ(AclProjectParser::getTableNames(project.path()), (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    // AclPre_ tables are read by the field reader and kept by parseAclFile.
    EXPECT_EQ(AclProjectParser::getTableFields(project.path(), "AclPre_Temp").size(), 1u);
    // This list keeps the order of the file. Alpha is missing because its header has no record
    // length, and the second beta is folded into the first.
    EXPECT_EQ(tableNamesOf(AclProjectParser::getAllTables(project.path())), (std::vector<std::string>{"beta", "alpha"}));
    // No filter and no merging here: both beta blocks and the AclPre_ table come back. Callers
    // that want unique tables have to sort that out themselves.
    EXPECT_EQ(tableNamesOf(AclProjectParser::parseAclFile(project.path())),
              (std::vector<std::string>{"beta", "AclPre_Temp", "alpha", "beta"}));
}

TEST(AclProjectLayouts, RepeatedTablesInTheProjectFile) {
    // First ^LAYOUT wins for the field reader; a later ^^AYOUT replaces it for getAllTables.
    AclProjectFixture project(
        "^LAYOUT Sales 10 D.T,\nOld ASCII 1 10\n"
        "^LAYOUT Sales 10 D.T,\nDuplicate ASCII 1 10\n"
        "^^AYOUT Sales 12 D.T,\nNewer ASCII 1 12\n");
    // The field reader stops at the first ^LAYOUT block for the name, so neither Duplicate nor
    // Newer shows up.
    EXPECT_EQ(namesOf(AclProjectParser::getTableFields(project.path(), "Sales")), std::vector<std::string>{"Old"});
    const auto tables = AclProjectParser::getAllTables(project.path());
    ASSERT_EQ(tables.size(), 1u);
    // The second ^LAYOUT is ignored because Sales is already known. The ^^AYOUT block then
    // replaces the whole entry, so the fields and the record length (10 becomes 12) change
    // together.
    EXPECT_EQ(namesOf(tables[0].fields), std::vector<std::string>{"Newer"});
    EXPECT_EQ(tables[0].recordLength, 12);
    // getTable agrees with getAllTables and not with getTableFields, so for a repeated table the
    // two ways of asking for fields give different answers.
    EXPECT_EQ(namesOf(AclProjectParser::getTable(project.path(), "Sales")->fields), std::vector<std::string>{"Newer"});
    EXPECT_EQ(AclProjectParser::parseAclFile(project.path()).size(), 3u);
}

TEST(AclProjectLayouts, RepeatedTablesInTheWorkingCopy) {
    // The project file is empty, so whatever the readers return comes from the working copy.
    AclProjectFixture project("");
    project.writeWorkingCopy(
        "^LAYOUT Sales 10 D.T,\nFirst ASCII 1 10\n"
        "^LAYOUT Sales 10 D.T,\nSecond ASCII 1 10\n"
        "^^AYOUT Sales 12 D.T,\nLatest ASCII 1 12\nTax COMPUTED\n*N 2 12\nAmount * 0.07\n");
    // The last ^^AYOUT block, physical fields only (the computed name and formula lines do not match).
    EXPECT_EQ(namesOf(AclProjectParser::getTableFields(project.path(), "Sales")), std::vector<std::string>{"Latest"});
    // Two ^LAYOUT blocks are both added; the ^^AYOUT after a ^LAYOUT is added too.
    const auto tables = AclProjectParser::getAllTables(project.path());
    ASSERT_EQ(tables.size(), 3u);
    // With three entries of the same name, getTable returns the first one, while getTableFields
    // above took the last ^^AYOUT block.
    EXPECT_EQ(namesOf(AclProjectParser::getTable(project.path(), "Sales")->fields), std::vector<std::string>{"First"});

    project.writeWorkingCopy(
        "^^AYOUT Sales 10 D.T,\nA ASCII 1 10\n"
        "^LAYOUT Sales 10 D.T,\nSkipped ASCII 1 10\n"
        "^^AYOUT Sales 10 D.T,\nB ASCII 1 10\n");
    const auto replaced = AclProjectParser::getAllTables(project.path());
    // Here the first block is a ^^AYOUT, and that changes the outcome. A is stored, the following
    // ^LAYOUT is skipped because the table is known, and the last ^^AYOUT replaces A with B, so
    // one entry remains instead of three.
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(namesOf(replaced[0].fields), std::vector<std::string>{"B"});
}

TEST(AclProjectLayouts, AnEmptyFirstBlockHidesTheTableFromTheReaders) {
    AclProjectFixture project("^LAYOUT X 10 D.T,\n\n^LAYOUT X 10 D.T,\nA ASCII 1 10\n");
    // The first ^LAYOUT wins even though it has no field lines. The second block, which does have
    // a field, is not used as a fallback, and a table without fields is left out of the result.
    EXPECT_TRUE(AclProjectParser::getAllTables(project.path()).empty());
    EXPECT_TRUE(AclProjectParser::getTableFields(project.path(), "X").empty());
    // Names are collected from the headers alone, so a listed name does not guarantee that
    // getTable finds the table.
    EXPECT_EQ(AclProjectParser::getTableNames(project.path()), std::vector<std::string>{"X"});
    EXPECT_FALSE(AclProjectParser::getTable(project.path(), "X").has_value());
}

TEST(AclProjectLayouts, AHeaderWithoutRecordLengthIsKnownOnlyToNamesAndFields) {
    AclProjectFixture project("^LAYOUT Plain\nA ASCII 1 10\n");
    EXPECT_EQ(AclProjectParser::getTableNames(project.path()), std::vector<std::string>{"Plain"});
    EXPECT_EQ(AclProjectParser::getTableFields(project.path(), "Plain").size(), 1u);
    // Without a number before D.T the header does not parse for the two whole-table readers, and
    // they pass over the block together with its valid field line.
    EXPECT_TRUE(AclProjectParser::getAllTables(project.path()).empty());
    EXPECT_TRUE(AclProjectParser::parseAclFile(project.path()).empty());
}

TEST(AclProjectLayouts, ComputedFieldsInTheForwardScan) {
    AclProjectFixture project(
        "^LAYOUT Sales 22 D.T,\n"
        "Amount ASCII 1 10\n"
        "Tax COMPUTED\n"
        "*N 2 12\n"
        "Amount * 0.07\n"
        "\n"
        "* 1.1\n"
        "Label computed 5 6\n"  // the type word COMPUTED: a name line even with numbers
        "*C 20 99\n"
        "Flag Computed\n"
        "*N\n"
        "Bad Computed\n"
        "*? nothing\n"
        "Code ASCII 11 12\n"
        "^FORMAT Sales\n");
    const auto fields = AclProjectParser::getTableFields(project.path(), "Sales");
    // Bad is missing: the line after its name is no valid metadata line, so the pending name is
    // dropped.
    ASSERT_EQ(namesOf(fields), (std::vector<std::string>{"Amount", "Tax", "Label", "Flag", "Code"}));
    const AclField& tax = fields[1];
    EXPECT_EQ(tax.type, "Numeric");
    // In "*N 2 12" the letter gives the category, then come the decimals and the length.
    EXPECT_EQ(tax.decimals, 2);
    EXPECT_EQ(tax.length, 12);
    // A computed field has no place in the record, so its start stays 0.
    EXPECT_EQ(tax.startPosition, 0);
    EXPECT_EQ(tax.aclFieldType, "COMPUTED");
    // "* 1.1" begins with a star but has no type letter after it, so it counts as formula text and
    // not as metadata. The next computed name line, Label, ends the formula.
    EXPECT_EQ(tax.computedFormula, "Amount * 0.07\n* 1.1");  // the blank line is dropped
    EXPECT_EQ(fields[2].type, "Character");
    // For a character field the first number is the length. "*C 20 99" gives 20, and the 99 is not
    // taken as decimals.
    EXPECT_EQ(fields[2].length, 20);
    EXPECT_FALSE(fields[2].decimals.has_value());
    // The line after Label's metadata already starts the next field, so no formula lines were
    // collected and the value stays unset instead of becoming an empty string.
    EXPECT_FALSE(fields[2].computedFormula.has_value());
    // "*N" without numbers is still valid metadata: the field is made, with length 0 and no
    // decimals.
    EXPECT_EQ(fields[3].length, 0);
    EXPECT_FALSE(fields[3].decimals.has_value());
    // After the metadata line that did not match, the field line is read as a field again.
    EXPECT_EQ(fields[4].startPosition, 11);
}

TEST(AclProjectLayouts, ComputedFieldsInParseAclFileRunToTheEndOfTheBlock) {
    AclProjectFixture project(
        "^LAYOUT Sales 22 D.T,\n"
        "Amount ASCII 1 10\n"
        "Tax COMPUTED\n"
        "*9\n"  // no type letter: the name stays pending
        "*N 2 12\n"
        "a\n"
        "\n"
        "b\n"
        "Code ASCII 11 12\n"
        "Other COMPUTED\n"
        "*C 5\n"
        "x\n"
        "\n"
        "^LAYOUT Next 5 D.T,\n"
        "N ASCII 1 5\n");
    const auto tables = AclProjectParser::parseAclFile(project.path());
    ASSERT_EQ(tables.size(), 2u);
    // Code and Other are not fields here. Once Tax has its metadata, the lines up to the next
    // header belong to its formula, even those that look like fields.
    ASSERT_EQ(namesOf(tables[0].fields), (std::vector<std::string>{"Amount", "Tax"}));
    // Blank lines inside the formula are kept and the one before the next header is trimmed. The
    // forward scan of getTableFields drops inner blank lines, so the two readers can give
    // different formulas for one field.
    EXPECT_EQ(tables[0].fields[1].computedFormula, "a\n\nb\nCode ASCII 11 12\nOther COMPUTED\n*C 5\nx");
    EXPECT_EQ(tables[0].fields[1].decimals, 2);
    EXPECT_EQ(tables[1].recordLength, 5);
    // getAllTables never makes computed fields.
    EXPECT_EQ(namesOf(AclProjectParser::getAllTables(project.path())[0].fields),
              (std::vector<std::string>{"Amount", "Code"}));
}

TEST(AclProjectLayouts, NumbersTooLargeForAFieldAreErrorsWithoutStoppingTheRead) {
    AclProjectFixture project(
        "^LAYOUT T 30 D.T,\n"
        "A ASCII 1 10\n"
        "B ASCII 11 99999999999999999999\n"
        "C ASCII 21 10\n"
        "^LAYOUT U 5 D.T,\n"
        "D ASCII 1 5\n");
    // The field reader skips just the line whose number does not fit and goes on, so C after it is
    // kept.
    EXPECT_EQ(namesOf(AclProjectParser::getTableFields(project.path(), "T")), (std::vector<std::string>{"A", "C"}));
    const auto all = AclProjectParser::getAllTables(project.path());
    ASSERT_EQ(all.size(), 2u);
    // getAllTables gives up on the block at the bad line. A, read before it, is kept and C is
    // lost, yet the next header starts afresh and U is complete.
    EXPECT_EQ(namesOf(all[0].fields), std::vector<std::string>{"A"});
    EXPECT_EQ(namesOf(all[1].fields), std::vector<std::string>{"D"});
    EXPECT_EQ(AclProjectParser::parseAclFile(project.path()).size(), 2u);

    AclProjectFixture hugeRecord("^LAYOUT T 99999999999999999999 D.T,\nA ASCII 1 10\n");
    // An oversized record length costs the whole table, because the header itself cannot be
    // parsed, but the error does not reach the caller.
    EXPECT_TRUE(AclProjectParser::getAllTables(hugeRecord.path()).empty());
    EXPECT_TRUE(AclProjectParser::parseAclFile(hugeRecord.path()).empty());
    // The field reader takes just the name from the header, so the huge record length does not
    // disturb it.
    EXPECT_EQ(AclProjectParser::getTableFields(hugeRecord.path(), "T").size(), 1u);
}

TEST(AclProjectLayouts, EncodingsAndLineEnds) {
    // A single-byte code page: the tolerant readers work, the strict ones give nothing.
    AclProjectFixture latin1("^LAYOUT Ventes 10 D.T,\nD\xE9signation ASCII 1 10\n");
    EXPECT_EQ(AclProjectParser::getTableNames(latin1.path()), std::vector<std::string>{"Ventes"});
    const auto tolerant = AclProjectParser::getTableFields(latin1.path(), "Ventes");
    ASSERT_EQ(tolerant.size(), 1u);
    // A lone E9 byte is not valid UTF-8. The tolerant reader puts the replacement character U+FFFD
    // (bytes EF BF BD) in its place, so the name no longer matches the bytes in the file.
    EXPECT_EQ(tolerant[0].name, "D\xEF\xBF\xBDsignation");
    EXPECT_TRUE(AclProjectParser::getAllTables(latin1.path()).empty());
    EXPECT_TRUE(AclProjectParser::parseAclFile(latin1.path()).empty());
    latin1.writeWorkingCopy("^^AYOUT Ventes 10 D.T,\nD\xE9signation ASCII 1 10\n");
    // The same function is strict when it reads a working copy: the byte it tolerated in the
    // project file now gives an empty result.
    EXPECT_TRUE(AclProjectParser::getTableFields(latin1.path(), "Ventes").empty());

    // A byte-order mark and CR LF line ends do no harm; CR-only ends are lines only to the streaming readers.
    AclProjectFixture crlf("\xEF\xBB\xBF^LAYOUT S 10 D.T,\r\nA ASCII 1 10\r\n");
    // The header is found although the byte-order mark stands directly before its caret.
    EXPECT_EQ(AclProjectParser::getAllTables(crlf.path()).size(), 1u);
    AclProjectFixture crOnly("^LAYOUT S 10 D.T,\rA ASCII 1 10\r^LAYOUT R 5 D.T,\rB ASCII 1 5\r");
    // Both headers are found in a text without a single line feed; S comes first in the file, and
    // R is first here because of the sort.
    EXPECT_EQ(AclProjectParser::getTableNames(crOnly.path()), (std::vector<std::string>{"R", "S"}));
    EXPECT_EQ(AclProjectParser::getTableFields(crOnly.path(), "S").size(), 1u);
    EXPECT_TRUE(AclProjectParser::getAllTables(crOnly.path()).empty());  // one header line, no field lines
}

TEST(AclProjectLayouts, MissingFilesGiveEmptyResults) {
    testing::TempDir dir;
    const std::string missing = (dir / "None.ACL").string();
    // A file that is not there looks the same as a project without tables; none of these readers
    // throws for it.
    EXPECT_TRUE(AclProjectParser::getTableNames(missing).empty());
    EXPECT_TRUE(AclProjectParser::getTableFields(missing, "T").empty());
    EXPECT_TRUE(AclProjectParser::getAllTables(missing).empty());
    EXPECT_FALSE(AclProjectParser::getTable(missing, "T").has_value());
    EXPECT_TRUE(AclProjectParser::parseAclFile(missing).empty());
}

}  // namespace
}  // namespace fernhollow
