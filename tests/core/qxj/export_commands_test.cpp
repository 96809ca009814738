/*
 * Checks the text forms in which export settings are kept. Excel options are built into a
 * multi-line command and parsed back, read from a task's configuration string, and validated on
 * their own; PNG options are stored in a short string and turned into file names. Everything works
 * on strings and option values, so no file is written.
 */
#include <gtest/gtest.h>

#include "core/qxj/export_excel_options.h"
#include "core/qxj/export_excel_qxj_command.h"
#include "core/qxj/export_png_options.h"
#include "core/qxj/qxj_command_grammar.h"

namespace fernhollow {
namespace {

TEST(ExportExcelCommand, BuiltTextParsesBackToTheSameOptions) {
    ExportExcelOptions options;
    options.sourceTableName = "Sales 2026";
    options.outputFolder = "/out/O'Neil";
    options.fileName = "report";
    options.includeDateTime = true;
    options.worksheetNameFromTable = false;
    options.freezeTopRow = true;
    options.groupingMode = ExportGroupingMode::alternatingGroups;
    options.groupField = "Region";
    options.includeAllFields = false;
    options.selectedFieldNames = {"Region", "Amount"};
    const std::string command = buildExportExcelCommand(options);
    // The table and field names are written bare, while the folder and file name are quoted with
    // the apostrophe doubled. GROUP_BY carries the grouping field and comes last, directly before
    // the closing semicolon.
    EXPECT_EQ(command,
              "EXPORT TO EXCEL\nFROM Sales 2026\nOUTPUT:\n  FOLDER = '/out/O''Neil'\n  FILE_NAME = 'report'\n"
              "  INCLUDE_DATETIME = TRUE\n  WORKSHEET_NAME_FROM_TABLE = FALSE\nDATA:\n  INCLUDE_FIELDS = Region, Amount\n"
              "FORMAT:\n  FREEZE_TOP_ROW = TRUE\n  AUTO_FILTER_HEADER_ROW = FALSE\n  AUTO_COLUMN_WIDTHS = FALSE\n"
              "  GROUP_BY = Region;");
    EXPECT_EQ(parseExportExcelCommand(command), options);
    // These three values are set because the parser rejects a command without a table, folder or
    // file name; the other members keep their defaults and must survive the round trip too.
    ExportExcelOptions defaults;
    defaults.sourceTableName = "t";
    defaults.outputFolder = ".";
    defaults.fileName = "export";
    EXPECT_EQ(parseExportExcelCommand(buildExportExcelCommand(defaults)), defaults);
}

// Names ending in ";" once lost it: only the statement's own last ";" ends the command.
TEST(ExportExcelCommand, NamesEndingInASemicolonOrNamedAllSurvive) {
    ExportExcelOptions options;
    // Each name sits in a different place: the table in the middle of the command, the group field
    // right before the statement's own semicolon, where losing one too many would be easiest.
    options.sourceTableName = "Ledger;";
    options.outputFolder = "/out";
    options.fileName = "book;";
    options.includeAllFields = false;
    options.selectedFieldNames = {"Amount;", "Memo"};
    options.groupingMode = ExportGroupingMode::alternatingGroups;
    options.groupField = "Region;";
    EXPECT_EQ(parseExportExcelCommand(buildExportExcelCommand(options)), options);
    // A field that is really called all must come back as a selected field and not switch the
    // export to all fields.
    options.selectedFieldNames = {"all"};
    EXPECT_EQ(parseExportExcelCommand(buildExportExcelCommand(options)), options);
    // With FROM as the last line, the semicolon belongs to the statement and is cut off. It also
    // shows that the lines may come in another order than the builder's.
    EXPECT_EQ(parseExportExcelCommand("EXPORT TO EXCEL\nFOLDER = '/x'\nFILE_NAME = 'y'\nFROM Sales;").sourceTableName,
              "Sales");
}

TEST(ExportExcelCommand, LinesAreReadByKey) {
    // One text gathers the lenient cases: keywords in lower case, mixed line ends, a repeated FROM
    // where the later one wins, a folder without quotes, yes for true, and an unknown key that is
    // passed over.
    const auto options = parseExportExcelCommand(
        "export to excel\r\nFROM a\r\nFROM b\n  FILE_NAME = 'O''Neil report'\nFOLDER = /x\nINCLUDE_DATETIME = yes\n"
        "AUTO_COLUMN_WIDTHS = maybe;\nGROUP_BY =\nWHATEVER = 1");
    EXPECT_EQ(options.sourceTableName, "b");
    EXPECT_EQ(options.fileName, "O'Neil report");
    EXPECT_EQ(options.outputFolder, "/x");
    EXPECT_TRUE(options.includeDateTime);
    // An unknown word such as maybe raises no error and ends as false.
    EXPECT_FALSE(options.autoColumnWidths);
    // GROUP_BY with nothing after it still turns grouping on and leaves the field empty. Parsing
    // accepts that; validate() is the step that refuses it.
    EXPECT_EQ(options.groupingMode, ExportGroupingMode::alternatingGroups);
    EXPECT_EQ(options.groupField, "");
    try {
        options.validate();
        FAIL();
    } catch (const ExportExcelValidationException& error) {
        // toString() puts the class name in front, whereas what() gives the bare message.
        EXPECT_EQ(error.toString(),
                  "ExportExcelValidationException: groupField is required when groupingMode is alternatingGroups");
    }
    // Apart from the first, each text lacks one required part and has the others in order, so the
    // message can be tied to that part. FOLDER without an equals sign counts as missing.
    const std::pair<const char*, const char*> failures[] = {
        {"SELECT 1", "Expected command to start with EXPORT TO EXCEL"},
        {"EXPORT TO EXCEL\nFOLDER = '/x'\nFILE_NAME = f", "Missing or empty FROM clause"},
        {"EXPORT TO EXCEL\nFROM t\nFOLDER '/x'\nFILE_NAME = f", "Missing or empty FOLDER"},
        {"EXPORT TO EXCEL\nFROM t\nFOLDER = '/x'", "Missing or empty FILE_NAME"},
    };
    for (const auto& [text, message] : failures) {
        try {
            parseExportExcelCommand(text);
            ADD_FAILURE() << text;
        } catch (const QxjCommandFormatException& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

TEST(ExportExcelOptionsTest, ValidationMessagesInOrder) {
    // Strings, not one-character literals: GCC 12 at -O3 takes their assignment for an
    // overlapping copy (a false positive).
    using namespace std::string_literals;
    struct Case {
        std::function<void(ExportExcelOptions&)> change;
        const char* message;
    };
    const Case cases[] = {
        {[](ExportExcelOptions& o) { o.sourceTableName = " "s; }, "sourceTableName must not be empty"},
        {[](ExportExcelOptions& o) { o.outputFolder = ""; }, "outputFolder must not be empty"},
        {[](ExportExcelOptions& o) { o.fileName = ""; }, "fileName must not be empty"},
        {[](ExportExcelOptions& o) { o.includeAllFields = false; },
         "selectedFieldNames must not be empty when includeAllFields is false"},
    };
    for (const auto& c : cases) {
        // Each case starts from fresh options that pass validate(), so the exception afterwards
        // must come from the one change made.
        ExportExcelOptions options;
        options.sourceTableName = "t";
        options.outputFolder = "/o"s;
        options.fileName = "f"s;
        options.validate();
        c.change(options);
        try {
            options.validate();
            ADD_FAILURE() << c.message;
        } catch (const ExportExcelValidationException& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(ExportExcelOptionsTest, FromTaskConfiguration) {
    // An empty configuration is valid: the export goes to the current folder under the name
    // export, with all fields.
    const auto plain = ExportExcelOptions::fromExportExcelTask("Sales", "");
    EXPECT_EQ(plain.outputFolder, ".");
    EXPECT_EQ(plain.fileName, "export");
    EXPECT_TRUE(plain.includeAllFields);
    EXPECT_TRUE(plain.worksheetNameFromTable);
    // The parts are separated by |. The path is split at its last separator, with backslashes
    // turned into slashes and the extension kept. In the field list names are trimmed and the
    // blank entry is dropped, so " Region , ,Amount" gives two fields, and a list that is not
    // empty turns includeAllFields off.
    const auto full = ExportExcelOptions::fromExportExcelTask(
        "Sales", "C:\\Out\\report.xlsx| Region , ,Amount|datetime|sheet1|1|1|alternating|Region|1|0");
    EXPECT_EQ(full.outputFolder, "C:/Out");
    EXPECT_EQ(full.fileName, "report.xlsx");
    EXPECT_EQ(full.selectedFieldNames, (std::vector<std::string>{"Region", "Amount"}));
    EXPECT_FALSE(full.includeAllFields);
    EXPECT_TRUE(full.includeDateTime);
    EXPECT_FALSE(full.worksheetNameFromTable);
    EXPECT_TRUE(full.freezeTopRow);
    EXPECT_TRUE(full.autoFilterHeaderRow);
    EXPECT_FALSE(full.autoColumnWidths);
    EXPECT_EQ(full.groupingMode, ExportGroupingMode::alternatingGroups);
    EXPECT_EQ(full.groupField, "Region");
}

TEST(ExportPngOptionsTest, StoredFormAndFileNames) {
    const ExportPngOptions footerOnly{"C:\\Out\\chart", false, true};
    // The date-time flag has the third place and the footer flag the fourth, so a footer alone
    // leaves two empty places before it. With neither flag set, the separators are left out as
    // well.
    EXPECT_EQ(footerOnly.toFieldConfig(), "C:\\Out\\chart|||footer");
    EXPECT_EQ(ExportPngOptions::fromFieldConfig(footerOnly.toFieldConfig()), footerOnly);
    EXPECT_EQ(ExportPngOptions({" /o/a ", false, false}).toFieldConfig(), "/o/a");
    EXPECT_EQ(ExportPngOptions::fromFieldConfig(std::nullopt), ExportPngOptions{});
    EXPECT_EQ(ExportPngOptions::fromFieldConfig("/o/a| |datetime"), (ExportPngOptions{"/o/a", true, false}));

    const LocalDateTime at{2026, 3, 5, 7, 8, 9};
    // An existing .png ending is removed whatever its case and added again after the date. The
    // time uses hyphens because a Windows file name cannot contain a colon.
    EXPECT_EQ(ExportPngOptions::resolveSavePath("C:\\Out\\Chart.PNG", true, at), "C:/Out/Chart on 2026-03-05 at 07-08-09.png");
    EXPECT_EQ(ExportPngOptions::resolveSavePath("chart", false), "chart.png");
    // A blank path stays empty here, while the preview name below falls back to export.
    EXPECT_EQ(ExportPngOptions::resolveSavePath("  ", false), "");
    EXPECT_EQ(ExportPngOptions::previewFileName(" .PNG ", at, false), "export.png");
    EXPECT_EQ(ExportPngOptions::previewFileName("/o/x", at, true), "x on 2026-03-05 at 07-08-09.png");
    using Split = std::pair<std::optional<std::string>, std::string>;
    // A path ending in a slash is a folder without a file name, so the name becomes export. A bare
    // file name gives no folder at all, which differs from an empty one.
    EXPECT_EQ(ExportPngOptions::splitStoredPath("C:/Out/"), (Split{"C:/Out", "export"}));
    EXPECT_EQ(ExportPngOptions::splitStoredPath("chart.png"), (Split{std::nullopt, "chart"}));
    EXPECT_EQ(ExportPngOptions::splitStoredPath(""), (Split{std::nullopt, "export"}));
}

}  // namespace
}  // namespace fernhollow
