/*
 * Pins the stored JSON form of the Excel and JSON import configurations, and how raw sheet rows
 * become column headers and data rows. A configuration is built by make or read by fromJsonString,
 * written, read back and written again, and the two texts are compared, so key order counts as
 * well as values. Hand-written texts with nulls, fractions or absent lists show what gets filled
 * in, and malformed ones must throw.
 */
#include <gtest/gtest.h>

#include "core/importers/excel_import_config.h"
#include "core/importers/json_import_config.h"
#include "core/utils/json_reading.h"

namespace fernhollow {
namespace {

TEST(ExcelImportConfig, RoundTripsAndReadsStoredForms) {
    ExcelImportConfig config =
        ExcelImportConfig::make({"Amount", "Name"}, {"numeric", "string"}, "/d/Q1.xlsx", 2, "Sheet1", "Q1", true);
    // No decimals are passed to make, so they come from the types: 2 for numeric, 0 for string.
    EXPECT_EQ(config.columnDecimals, (std::vector<int>{2, 0}));
    EXPECT_FALSE(config.columnDecimalsExplicit);
    EXPECT_EQ(config.toJsonString(),
              R"({"version":1,"filePath":"/d/Q1.xlsx","sheetName":"Sheet1","tableName":"Q1","useFirstRowAsHeader":true,)"
              R"("ignoreFirstRows":2,"columnNames":["Amount","Name"],"columnTypes":["numeric","string"],)"
              R"("columnDateFormats":["",""],"columnDateTimeFormats":["",""],"columnDecimals":[2,0]})");
    EXPECT_EQ(config.toCommandLogJson().count("tableName"), 0u);
    // Writing puts the derived decimals into the text, so the copy counts them as explicit. The
    // flag itself is not written, which is why both texts still match.
    const ExcelImportConfig back = ExcelImportConfig::fromJsonString(config.toJsonString());
    EXPECT_EQ(back.toJsonString(), config.toJsonString());
    EXPECT_TRUE(back.columnDecimalsExplicit);
    EXPECT_EQ(back.copyWith("Other").tableName, "Other");

    const auto stored = ExcelImportConfig::fromJsonString(
        R"({"filePath":"a","sheetName":"s","columnNames":["a","b","c"],"columnTypes":["string","numeric","x"],)"
        R"("ignoreFirstRows":2.9,"columnDecimals":[null,17,-3],"columnDateFormats":["iso_ymd",null,5]})");
    // A null entry becomes 2 even for a string column, where a derived value would be 0; 17 stays
    // and -3 is raised to 0.
    EXPECT_EQ(stored.columnDecimals, (std::vector<int>{2, 17, 0}));
    EXPECT_EQ(stored.ignoreFirstRows, 2);
    EXPECT_EQ(stored.tableName, "");
    EXPECT_EQ(stored.columnDateFormats, (std::vector<std::string>{"iso_ymd", "", "5"}));
    EXPECT_EQ(stored.columnDateTimeFormats, (std::vector<std::string>{"", "", ""}));
    const auto shortDecimals = ExcelImportConfig::fromJsonString(
        R"({"filePath":"a","sheetName":"s","columnNames":["a","b"],"columnTypes":["string","numeric"],"columnDecimals":[4]})");
    // Just the missing entry is derived from its type, numeric to 2; the stored 4 stays although
    // its column is a string.
    EXPECT_EQ(shortDecimals.columnDecimals, (std::vector<int>{4, 2}));

    // In turn: a root that is no object, a missing filePath, a number as column name, a row count
    // given as text, and text that does not parse.
    for (const char* bad : {"[1]", R"({"sheetName":"s","columnNames":[],"columnTypes":[]})",
                            R"({"filePath":"a","sheetName":"s","columnNames":[1],"columnTypes":[]})",
                            R"({"filePath":"a","sheetName":"s","columnNames":[],"columnTypes":[],"ignoreFirstRows":"2"})",
                            "not json"}) {
        EXPECT_ANY_THROW(ExcelImportConfig::fromJsonString(bad)) << bad;
    }
}

// A column renamed in the wizard keeps the sheet's name for it: written only when a column was
// renamed, so a configuration without renames reads and writes as it did; read back as written.
TEST(ExcelImportConfig, KeepsTheSheetsNamesOfRenamedColumns) {
    ExcelImportConfig config = ExcelImportConfig::make({"Key", "Name"}, {"numeric", "string"}, "/d/Q1.xlsx", 0, "Sheet1",
                                                       "Q1", true);
    EXPECT_EQ(config.toJsonString().find("columnSourceNames"), std::string::npos);
    EXPECT_TRUE(ExcelImportConfig::fromJsonString(config.toJsonString()).columnSourceNames.empty());
    config.columnSourceNames = {"Id", ""};
    EXPECT_NE(config.toCommandLogJsonString().find(R"("columnDecimals":[2,0],"columnSourceNames":["Id",""]})"),
              std::string::npos)
        << config.toCommandLogJsonString();
    const ExcelImportConfig back = ExcelImportConfig::fromJsonString(config.toJsonString());
    EXPECT_EQ(back.columnSourceNames, config.columnSourceNames);
    // Key was renamed and gives back Id; the blank entry falls back to the column's own name, as
    // does a wholly empty list.
    EXPECT_EQ(sheetColumnNames(back.columnNames, back.columnSourceNames), (std::vector<std::string>{"Id", "Name"}));
    EXPECT_EQ(sheetColumnNames(back.columnNames, {}), back.columnNames);
    EXPECT_ANY_THROW(ExcelImportConfig::fromJsonString(
        R"({"filePath":"a","sheetName":"s","columnNames":["a"],"columnTypes":["string"],"columnSourceNames":[1]})"));
}

TEST(ExcelImportConfig, GridFunctions) {
    const RawSheetRows rows = {{"Name", " ", ""}, {"a", "b", "c", "d"}};
    // The width is that of the widest row, 4, so the blank cells and the missing fourth header get
    // numbered names counted from 1.
    EXPECT_EQ(previewColumnHeadersForRaw(rows, true),
              (std::vector<std::string>{"Name", "Column 2", "Column 3", "Column 4"}));
    EXPECT_EQ(previewColumnHeadersForRaw(rows, false).back(), "Column 4");
    // The last argument fixes the row width: 3 cuts "d" off, and 5 below pads the three-cell row
    // with two blanks.
    EXPECT_EQ(excelDataRowsForImport(rows, 0, true, 3), (RawSheetRows{{"a", "b", "c"}}));
    EXPECT_EQ(excelDataRowsForImport(rows, 0, false, 5).front(), (std::vector<std::string>{"Name", " ", "", "", ""}));
    // The single row left after the skip is the header; it counts for the width but yields no data
    // rows.
    EXPECT_EQ(excelColumnCountForOptions(rows, 1, true), 4);
    EXPECT_TRUE(previewDataRowsForRaw(rowsAfterSkip(rows, 1), true).empty());
    EXPECT_EQ(excelColumnCountForOptions(rows, 2, true), 0);
    EXPECT_TRUE(excelDataRowsForImport(rows, 5, false, 2).empty());
}

TEST(JsonImportConfig, DefaultsAndFailures) {
    const auto config = JsonImportConfig::fromJsonString(
        R"({"filePath":"/d/a.json","tableName":"T","columnNames":["a","b","c","d"],)"
        R"("columnTypes":["numeric","string","numeric","ignore"],"version":2.9})");
    EXPECT_TRUE(config.recordsPath.empty());
    EXPECT_EQ(config.sourceKeys, config.columnNames);
    EXPECT_EQ(config.columnDecimals, (std::vector<int>{2, 0, 2, 0}));
    EXPECT_FALSE(config.columnDecimalsExplicit);
    EXPECT_EQ(config.version, 2);
    const auto back = JsonImportConfig::fromJsonString(config.toJsonString());
    EXPECT_EQ(back.toJsonString(), config.toJsonString());
    EXPECT_TRUE(back.columnDecimalsExplicit);
    EXPECT_EQ(config.toJsonString().rfind(R"({"version":2,"filePath":"/d/a.json","recordsPath":[],"tableName":"T",)", 0), 0u);

    const auto decimals = JsonImportConfig::fromJsonString(
        R"({"filePath":"f","tableName":"T","columnNames":["a","b","c","d"],"columnTypes":["s","s","s","numeric"],)"
        R"("columnDecimals":[null,25,-3],"columnDateFormats":["iso_ymd",null]})");
    // The null gives 2, 25 is capped at 18, -3 is raised to 0, and the absent fourth entry comes
    // from its numeric type.
    EXPECT_EQ(decimals.columnDecimals, (std::vector<int>{2, 18, 0, 2}));
    // The short list keeps its two entries for four columns, so code indexing it by column must
    // check its size.
    EXPECT_EQ(decimals.columnDateFormats.size(), 2u);
    // tableName is required here, while the Excel configuration reads an absent one as blank.
    EXPECT_THROW(JsonImportConfig::fromJsonString(R"({"filePath":"f","columnNames":[],"columnTypes":[]})"), JsonTypeError);
    EXPECT_THROW(JsonImportConfig::fromJsonString(
                     R"({"filePath":"f","tableName":"T","columnNames":[],"columnTypes":[],"recordsPath":"data"})"),
                 JsonTypeError);
}

}  // namespace
}  // namespace fernhollow
