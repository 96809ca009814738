/*
 * Checks how raw CSV lines become a typed preview and then an import. Lines go into the model
 * through setRawLines, which splits them by the active separator, takes the first line not ignored
 * as the header and guesses a type, decimals and a date format per column. Choices made by the
 * user are held by column position beside those guesses, and the resolved values, the specs and
 * the output fields come from the two together. Several tests feed one model step after step, so
 * the order of their calls is part of what is checked. The later tests start from files on disk,
 * read through readCsvFileHead and readCsvFileSpread, and one runs the resulting SQL in DuckDB.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_generators/csv_file_head.h"
#include "core/importers/csv/csv_import_preview_model.h"
#include "query_text.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using Type = CsvPreviewColumnType;
using testing::TempDir;
using testing::writeFile;

// Leaves every setting of the model at its default, so the lines are split by commas and none is
// ignored. A test that needs another separator sets it on the returned model, which splits the
// same lines again.
CsvImportPreviewModel modelOf(std::vector<std::string> lines) {
    CsvImportPreviewModel model;
    model.setRawLines(std::move(lines));
    return model;
}

// Builds a file of one column, one value per line. The values are not quoted here: one that holds
// the active separator spills into a further column unless the caller quotes it or picks another
// separator.
std::vector<std::string> column(const std::string& header, const std::vector<std::string>& values) {
    std::vector<std::string> lines{header};
    lines.insert(lines.end(), values.begin(), values.end());
    return lines;
}

TEST(CsvImportPreview, QuotedThousandsAndIsoDatesAreTyped) {
    auto model = modelOf({"Id,Amount,Date", "1,\"1,234.56\",2024-01-31"});
    EXPECT_EQ(model.headers(), (std::vector<std::string>{"Id", "Amount", "Date"}));
    EXPECT_EQ(model.resolvedColumnType(0), Type::numeric);
    EXPECT_EQ(model.resolvedColumnType(1), Type::numeric);
    // The quotes keep the comma inside the cell, where it groups thousands: "1,234.56" reads as
    // 1234.56 and so has two decimals.
    EXPECT_EQ(model.resolvedDecimals(1), 2);
    EXPECT_EQ(model.resolvedColumnType(2), Type::date);
    EXPECT_EQ(model.resolvedDateFormat(2), TextDateFormat::isoYmd);
    // New lines replace the old ones on the same model and the guesses are made again: no choice
    // was made above, so nothing holds the earlier two decimals.
    model.setRawLines({"Id,Amount", "1,\"1,234.50\""});
    EXPECT_EQ(model.resolvedDecimals(1), 1);  // trailing zeros do not count
}

// A column is given a type only when a clear majority of its values read as that type.
TEST(CsvImportPreview, ColumnTypeFollowsTheMajorityOfItsValues) {
    struct Case {
        const char* what;
        std::vector<std::string> values;
        Type expected;
    };
    // The rows pin the majority from both sides: 4 dates of 5 values make a date column and 4
    // amounts of 5 a numeric one, while 2 of 4 is not enough. Blanks leave the count, so "5" and
    // "7" among three blanks are 2 of 2. A leading zero overrides the count: "01" to "56" would
    // all read as numbers, but the zero would be lost, so the column stays text.
    const std::vector<Case> cases = {
        {"one date among names", {"Ann", "Bo", "2024-01-31", "Cy", "Di"}, Type::stringType},
        {"one number among names", {"Ann", "12", "Cy"}, Type::stringType},
        {"dates with one typo", {"2024-01-31", "2024-02-01", "2024-02-02", "2024-02-03", "n/a"}, Type::date},
        {"half dates", {"2024-01-31", "x", "2024-02-02", "y"}, Type::stringType},
        {"date-times", {"2024-01-31 10:00:00", "2024-02-01T08:30:00"}, Type::dateTime},
        {"amounts with thousands", {"1,200.50", "3", "-4.25"}, Type::numeric},
        {"short dates", {"1/31/2024", "2/1/2024", "12/5/2023"}, Type::date},
        {"blanks are not counted", {"", " ", "5", "", "7"}, Type::numeric},
        {"nothing but blanks", {"", "  "}, Type::stringType},
        {"currency amounts with one text", {"\u00A3512", "\"\u00A323,705\"", "TBC", "\u00A37", "\u00A37.50"}, Type::numeric},
        {"codes with a leading zero among numbers", {"01", "02", "19", "56", "31"}, Type::stringType},
        {"two-digit-year dates", {"2/20/19", "2/8/15", "12/31/99"}, Type::date},
    };
    for (const auto& c : cases) {
        // A new model per row keeps one row's guesses from reaching the next.
        auto model = modelOf(column("V", c.values));
        EXPECT_EQ(model.resolvedColumnType(0), c.expected) << c.what;
    }
}

// A guess that falls to String though values read otherwise says why; a record wider than the
// first line gets columns of its own, so no value is left out of the grid.
TEST(CsvImportPreview, TheGuessSaysWhyAndNoValueIsLeftOutOfTheGrid) {
    auto model = modelOf(column("V", {"01", "10", "56"}));
    // The reason quotes the value that decided the guess. All three values here read as numbers,
    // so the leading zero alone turns the column to String.
    EXPECT_EQ(model.guessReason(0), "leading zero in \u201C01\u201D");
    model = modelOf(column("V", {"12", "n/a", "x", "7"}));
    EXPECT_EQ(model.resolvedColumnType(0), Type::stringType);
    // The count is of the values that do not fit: "n/a" and "x" are 2 of 4, and the first of them
    // is quoted.
    EXPECT_EQ(model.guessReason(0), "\u201Cn/a\u201D is no number (2 of 4)");
    // The resolved type stays String, but it is now the user's choice. A reason explains a guess
    // only, so it has to go even though the type shown does not change.
    model.onColumnTypeChanged(0, Type::stringType);
    EXPECT_EQ(model.guessReason(0), "");
    EXPECT_EQ(modelOf(column("V", {"12", "7"})).guessReason(0), "");
    // 20 cannot be a month, so the first part is the month; the two-digit year selects the format
    // variant with a short year.
    EXPECT_EQ(modelOf(column("V", {"2/20/19"})).resolvedDateFormat(0), TextDateFormat::usMdySlash2);

    // The second record has three cells against two in the header, so the grid grows to three
    // columns and the new one is named by its position. The shorter last record does not narrow
    // it.
    model = modelOf({"id,name", "1,x", "2,y,hello world", "3"});
    EXPECT_EQ(model.headers(), (std::vector<std::string>{"id", "name", "Column 3"}));
    // Index 1 is the second record after the header, since the header line is not among the data
    // rows.
    EXPECT_EQ(model.previewDataRows()[1].back(), "hello world");
}

TEST(CsvImportPreview, BlankHeadersAreNumberedAndColumnsKeepTheirPositions) {
    // The header has a blank name in the middle and an empty one after the last comma. Both count
    // as columns: dropping either would shift the cells that follow against their names.
    auto model = modelOf({"Name, ,Amount,", "Ann,x,5,"});
    EXPECT_EQ(model.headers(), (std::vector<std::string>{"Name", "Column 2", "Amount", "Column 4"}));
    const auto specs = model.buildColumnImportSpecs();
    ASSERT_EQ(specs.size(), 4u);
    EXPECT_EQ(specs[1].name, "Column 2");
    // Positions count from 1 while the vector counts from 0, so the third column has position 3.
    EXPECT_EQ(specs[2].position, 3);
    const auto fields = model.buildOutputFields();
    EXPECT_EQ(fields[1].name, "Column 2");
    EXPECT_EQ(fields[2].type, "Numeric");
    // For a CSV column the start position is the column's place in the record, not an offset in
    // characters.
    EXPECT_EQ(fields[2].startPosition, 3);
    // A numeric field has the fixed length 24, whatever the width of its values; the only one here
    // is "5".
    EXPECT_EQ(fields[2].length, 24);
}

TEST(CsvImportPreview, LinesToIgnoreMoveTheHeader) {
    auto model = modelOf({"Ledger export", "", "Id;Note", "1;a"});
    model.setSeparator(CsvSeparator::semicolon);
    // The two lines skipped are the title and the blank one, so blank lines count towards the
    // number. "Id;Note" becomes the header and one record remains.
    model.setIgnoreRowsText("2");
    EXPECT_EQ(model.headers(), (std::vector<std::string>{"Id", "Note"}));
    EXPECT_EQ(model.previewDataRows().size(), 1u);
    EXPECT_EQ(model.linesWanted(), 2002u);  // the guesses read far past the first screen
    // The raw view still shows the ignored lines: all four are counted, though only two of them
    // reach the grid.
    EXPECT_EQ(model.rawLinesShown(), 4u);
    // Ignoring more lines than the four there are leaves no header. The model then has no columns
    // and no fields, rather than falling back to the last line.
    model.setIgnoreRowsText("9");
    EXPECT_TRUE(model.headers().empty());
    EXPECT_TRUE(model.buildOutputFields().empty());
    // Text that is no number counts as zero lines to ignore.
    model.setIgnoreRowsText("x");
    EXPECT_EQ(model.ignoreFirstRows(), 0);

    struct Step {
        std::string text;
        int delta;
        std::string expected;
    };
    // Stepping stops at 0 below and at 999999 above, and an empty text counts as 0, so one step up
    // from it gives "1".
    const std::vector<Step> steps = {{"0", -1, "0"}, {"", 1, "1"}, {"3", -1, "2"}, {"999999", 1, "999999"}};
    for (const auto& step : steps) {
        // The text is set anew for each step, so a result does not carry over into the next one.
        model.setIgnoreRowsText(step.text);
        model.adjustIgnoreRows(step.delta);
        EXPECT_EQ(model.ignoreRowsText(), step.expected) << step.text << " " << step.delta;
    }
}

TEST(CsvImportPreview, CustomSeparatorSplitsOnlyWhileValid) {
    // Split by ";" the header has four cells, the second of them empty. Split by ";;" it has two,
    // "a" and "b;c", so the number of headers shows which separator is in force.
    auto model = modelOf({"a;;b;c", "1;;2;3"});
    model.setSeparator(CsvSeparator::semicolon);
    EXPECT_EQ(model.headers().size(), 4u);
    model.setSeparator(CsvSeparator::custom);
    EXPECT_EQ(model.headers().size(), 4u);  // empty custom text: still split by ";"
    // The separator still in force does not hide the problem: validation judges the custom text as
    // entered, which is empty.
    EXPECT_EQ(model.validateDelimiter(), "Enter a custom separator (up to 8 characters).");
    model.setCustomSeparator(";;");
    EXPECT_EQ(model.headers(), (std::vector<std::string>{"a", "b;c"}));
    // Clearing the text keeps the last separator that was valid, now ";;" and no longer ";", so
    // the grid does not collapse while the user is typing.
    model.setCustomSeparator("");
    EXPECT_EQ(model.headers(), (std::vector<std::string>{"a", "b;c"}));
    model.setCustomSeparator("a\nb");
    EXPECT_EQ(model.validateDelimiter(), "Separator must be 1\u20138 characters and cannot contain line breaks.");
    // Text beyond eight characters is cut off when it is set: of the nine digits the last one is
    // dropped.
    model.setCustomSeparator("123456789");
    EXPECT_EQ(model.customSeparator(), "12345678");

    struct Stored {
        std::string stored;
        CsvSeparator separator;
        std::string active;
    };
    // A stored tab is the two characters backslash and t, and it comes back as a real tab
    // character. A stored text that matches a listed separator selects it; "~|~" matches none and
    // becomes the custom one.
    for (const auto& s : std::vector<Stored>{{"\\t", CsvSeparator::tab, "\t"},
                                             {"|", CsvSeparator::pipe, "|"},
                                             {";", CsvSeparator::semicolon, ";"},
                                             {"~|~", CsvSeparator::custom, "~|~"}}) {
        model.applyDelimiterFromStorage(s.stored);
        EXPECT_EQ(model.separator(), s.separator) << s.stored;
        EXPECT_EQ(model.activeDelimiter(), s.active) << s.stored;
    }
}

TEST(CsvImportPreview, ChoicesSurviveSeparatorChangesByPosition) {
    // Three columns split by "," and three split by ";".
    auto model = modelOf({"a;b;c,d,e", "1;2;3,4,31/01/2024"});
    model.onColumnTypeChanged(0, Type::numeric);
    model.onDecimalsChanged(0, 3);
    model.onColumnTypeChanged(2, Type::date);
    model.onDateFormatChanged(2, TextDateFormat::euDmySlash);
    model.setSeparator(CsvSeparator::semicolon);  // the same width: every choice stays
    EXPECT_EQ(model.headers(), (std::vector<std::string>{"a", "b", "c,d,e"}));
    EXPECT_EQ(model.columnType(0), Type::numeric);
    EXPECT_EQ(model.resolvedDecimals(0), 3);
    EXPECT_EQ(model.columnType(2), Type::date);
    EXPECT_EQ(model.resolvedDateFormat(2), TextDateFormat::euDmySlash);
    model.setSeparator(CsvSeparator::pipe);  // one column: only the first choice has a place
    // Going back to commas brings the third column back but not its choice: the one-column split
    // in between dropped it, so the type is automatic again.
    model.setSeparator(CsvSeparator::comma);
    EXPECT_EQ(model.columnType(0), Type::numeric);
    EXPECT_EQ(model.columnType(2), Type::automatic);

    // Choosing Date again re-infers the format; decimals are guessed again after a type round trip.
    model.onColumnTypeChanged(1, Type::date);
    // A format chosen by hand, which the samples would not suggest, so the checks below can tell a
    // fresh inference from a kept choice.
    model.onDateFormatChanged(1, TextDateFormat::mdyCompact);
    model.onColumnTypeChanged(1, Type::date);
    EXPECT_EQ(model.resolvedDateFormat(1), inferTextDateFormat(model.columnSamples(1)));
    EXPECT_NE(model.resolvedDateFormat(1), TextDateFormat::mdyCompact);
    model.onDecimalsChanged(0, 8);
    // Leaving the numeric type discards the 8 decimals set by hand. Coming back starts from a
    // guess, and decimalsSetByUser reports false.
    model.onColumnTypeChanged(0, Type::stringType);
    model.onColumnTypeChanged(0, Type::numeric);
    EXPECT_EQ(model.resolvedDecimals(0), 2);  // "1;2;3" is no number: the default guess
    EXPECT_FALSE(model.decimalsSetByUser(0));
}

// Loading another file empties the preview while it reads; a file of the same shape gets every
// choice back by position, the values of the new file are typed with them.
TEST(CsvImportPreview, ASecondFileOfTheSameShapeKeepsTheChoices) {
    auto model = modelOf({"Doc,Amount,Booked", "0012,5,31/01/2024"});
    model.onColumnTypeChanged(0, Type::stringType);
    model.onColumnTypeChanged(1, Type::numeric);
    model.onDecimalsChanged(1, 3);
    // Only the format is chosen here; the column's type stays the guessed date. A format has to
    // outlast a reload without a chosen type beside it.
    model.onDateFormatChanged(2, TextDateFormat::euDmySlash);
    // Unlike a change to fewer columns, this empties the grid and still keeps the choices for the
    // lines to come.
    model.clearLinesKeepingChoices();
    EXPECT_TRUE(model.headers().empty());
    EXPECT_TRUE(model.previewDataRows().empty());
    // "01/02/2024" reads as a day or a month first, so the new file cannot settle the format by
    // itself; day first can only come from the kept choice. In the same way "0013" stays text by
    // the earlier choice.
    model.setRawLines({"Doc,Amount,Booked", "0013,6,01/02/2024"});
    EXPECT_EQ(model.columnType(0), Type::stringType);
    EXPECT_EQ(model.columnType(1), Type::numeric);
    EXPECT_EQ(model.resolvedDecimals(1), 3);
    EXPECT_EQ(model.resolvedDateFormat(2), TextDateFormat::euDmySlash);
    EXPECT_EQ(model.previewDataRows(), (std::vector<std::vector<std::string>>{{"0013", "6", "01/02/2024"}}));
}

TEST(CsvImportPreview, SavedFieldsApplyByNameOrStandAlone) {
    // The arguments are name, type, start position, length and, for numbers, the decimals. The
    // saved order differs from the file's below, so applying by position would give "Note" the
    // type of "Id".
    const std::vector<AclField> saved = {AclField("Id", "Numeric", 1, 24, 0), AclField("Note", "Character", 2, 255),
                                         AclField("When", "Date", 3, 10)};
    auto model = modelOf({"Note,Id,When,Extra", "hello,7,x,5"});
    model.applySavedOutputFieldsByName(saved);
    EXPECT_EQ(model.resolvedColumnType(0), Type::stringType);
    EXPECT_EQ(model.resolvedColumnType(1), Type::numeric);
    EXPECT_EQ(model.resolvedDecimals(1), 0);
    // Saved decimals count as set by the user, so they are not guessed again, even where the guess
    // would be the same 0.
    EXPECT_TRUE(model.decimalsSetByUser(1));
    // The saved type holds although the only value, "x", is no date; the value gives no format
    // either, and ISO is what remains.
    EXPECT_EQ(model.resolvedColumnType(2), Type::date);
    EXPECT_EQ(model.resolvedDateFormat(2), TextDateFormat::isoYmd);
    EXPECT_EQ(model.resolvedColumnType(3), Type::numeric);  // no namesake: inferred

    // With no lines loaded, the saved fields themselves supply the headers, types and decimals,
    // and there are no data rows. An ignored field still takes its place as a column.
    CsvImportPreviewModel alone;
    alone.applySavedOutputFields({AclField("Id", "Numeric", 1, 24, 4), AclField("Gone", "Ignore", 2, 0)});
    EXPECT_EQ(alone.headers(), (std::vector<std::string>{"Id", "Gone"}));
    EXPECT_TRUE(alone.previewDataRows().empty());
    EXPECT_EQ(alone.resolvedDecimals(0), 4);
    EXPECT_EQ(alone.resolvedColumnType(1), Type::ignore);
}

// A column renamed keeps its header beside the new name, in the specs and the task's fields; a
// name that is empty or that another column has (in any case) is refused with the reason and
// changes nothing; the header itself takes the rename back.
TEST(CsvImportPreview, ARenameKeepsTheHeaderAndRefusesNamesTheTableCannotHold) {
    auto model = modelOf({"Id,Vendor,Amount", "1,Acme,10.5"});
    struct Case {
        std::size_t column;
        std::string name;
        // Holds the whole message when the rename is refused, and no value when it is accepted.
        std::optional<std::string> refused;
        std::vector<std::string> names;  // the names shown after it
    };
    // The rows run in order on one model, each starting from the names the one before left.
    // "Vendor" is free for the first column only because the second already became "Supplier".
    // Names are trimmed before they are compared, a no-break space counts as blank, and "ID"
    // clashes with "Id" because case is ignored.
    const std::vector<Case> cases = {
        {1, " Supplier ", std::nullopt, {"Id", "Supplier", "Amount"}},
        {2, "", "A column name cannot be empty: \"Amount\" keeps its name.", {"Id", "Supplier", "Amount"}},
        {2, " \xC2\xA0", "A column name cannot be empty: \"Amount\" keeps its name.", {"Id", "Supplier", "Amount"}},
        {0, "supplier", "Another column is already named \"Supplier\": choose a name no other column has.",
         {"Id", "Supplier", "Amount"}},
        {2, "ID", "Another column is already named \"Id\": choose a name no other column has.",
         {"Id", "Supplier", "Amount"}},
        {0, "Vendor", std::nullopt, {"Vendor", "Supplier", "Amount"}},  // a header no column shows now
        {2, "Total", std::nullopt, {"Vendor", "Supplier", "Total"}},
        {2, "Amount", std::nullopt, {"Vendor", "Supplier", "Amount"}},  // its own header: not renamed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model.renameColumn(c.column, c.name), c.refused);
        std::vector<std::string> names;
        // columnName gives the name shown, renamed or not, while headers() keeps the file's own
        // names, so the two have to be read separately.
        for (std::size_t i = 0; i < model.headers().size(); ++i) names.push_back(model.columnName(i));
        EXPECT_EQ(names, c.names);
    }
    EXPECT_EQ(model.headers(), (std::vector<std::string>{"Id", "Vendor", "Amount"}));
    // This column was renamed to "Total" and then back to its own header, which removes the rename
    // instead of storing one equal to the header.
    EXPECT_FALSE(model.isRenamed(2));
    const auto specs = model.buildColumnImportSpecs();
    ASSERT_EQ(specs.size(), 3u);
    EXPECT_EQ(specs[0].name, "Vendor");
    // The first column now shows "Vendor" and comes from "Id", while "Vendor" is also the header
    // of the second. sourceName tells them apart; it stays without a value for a column that was
    // not renamed.
    EXPECT_EQ(specs[0].sourceName, "Id");
    EXPECT_EQ(specs[1].name, "Supplier");
    EXPECT_EQ(specs[1].sourceName, "Vendor");
    EXPECT_EQ(specs[2].sourceName, std::nullopt);
    const auto fields = model.buildTaskOutputFields();
    EXPECT_EQ(fields[1].name, "Supplier");
    EXPECT_EQ(fields[1].sourceName, "Vendor");
    EXPECT_EQ(fields[2].sourceName, std::nullopt);
    // The task's list is every column of the header: each field says how many there were.
    for (const AclField& f : fields) EXPECT_EQ(f.sourceWidth, 3) << f.name;

    // A file of the same shape read again keeps the renames where they were.
    model.setRawLines({"Id,Vendor,Amount", "2,Bolt,7"});
    EXPECT_EQ(model.columnName(1), "Supplier");

    // Saved fields find their column by its header, in any order of the file, and bring their names.
    auto reopened = modelOf({"Amount,Vendor,Id", "10.5,Acme,1"});
    // A saved field looks for its source header first. The field named "Vendor" came from "Id", so
    // it lands on the last column here and not on the column headed "Vendor", which belongs to
    // "Supplier". Matching by the shown name would swap the two.
    reopened.applySavedOutputFieldsByName(fields);
    EXPECT_EQ(reopened.columnName(0), "Amount");
    EXPECT_EQ(reopened.columnName(1), "Supplier");
    EXPECT_EQ(reopened.columnName(2), "Vendor");
    EXPECT_EQ(reopened.resolvedColumnType(2), Type::numeric);
    // Without the file: the saved names, each still over its header.
    CsvImportPreviewModel saved;
    saved.applySavedOutputFields(fields);
    EXPECT_EQ(saved.headers(), (std::vector<std::string>{"Id", "Vendor", "Amount"}));
    EXPECT_EQ(saved.columnName(1), "Supplier");
}

TEST(CsvImportPreview, EveryColumnIgnoredLeavesOnlyTheFieldList) {
    auto model = modelOf({"a,b", "1,2"});
    model.onColumnTypeChanged(0, Type::ignore);
    model.onColumnTypeChanged(1, Type::ignore);
    // The specs describe what is imported, so ignored columns are missing and the list is empty.
    // The output fields keep a row of length 0 for each, so the ignore choice itself can be saved.
    EXPECT_TRUE(model.buildColumnImportSpecs().empty());
    const auto fields = model.buildOutputFields();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[1].type, "Ignore");
    EXPECT_EQ(fields[1].length, 0);
    EXPECT_TRUE(model.buildImportedOutputFields().empty());
}

TEST(CsvImportPreview, TableNamesFromPaths) {
    struct Case {
        std::string path;
        std::string expected;
    };
    // The name comes from the last path part, after "/" or "\", without its last extension.
    // Characters a plain name cannot hold become underscores, and those at the ends are dropped:
    // "ledger.v2" gives "ledger_v2" and "---" leaves nothing, so the default name is used. A
    // leading digit gets "t_" in front.
    for (const auto& c : std::vector<Case>{{"/data/2024 Sales-report.csv", "t_2024_Sales_report"},
                                           {"C:\\data\\---.csv", "imported_csv"},
                                           {"/x/ledger.v2.csv", "ledger_v2"},
                                           {"/x/Caf\xC3\xA9.csv", "Caf"}}) {
        EXPECT_EQ(CsvImportPreviewModel::suggestTableNameFromPath(c.path), c.expected) << c.path;
    }
    // A placeholder is a blank name, the default name, or "Task" in any case followed by digits
    // alone. "Task" without a number and "Task7b" count as names somebody gave.
    for (const char* name : {"", "  ", "imported_csv", "Task7", "TASK12"})
        EXPECT_TRUE(CsvImportPreviewModel::isPlaceholderTableName(name)) << name;
    for (const char* name : {"Sales", "Task", "Task7b"})
        EXPECT_FALSE(CsvImportPreviewModel::isPlaceholderTableName(name)) << name;
}

TEST(CsvFileHead, ReadsTheFirstLinesOfAnyLineEnding) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t maxLines;
        std::vector<std::string> lines;
        std::string encoding;
    };
    // CR LF, CR and LF each end a line, and a last line without an end still counts, while an end
    // after the last line adds no empty one. Inside quotes a line break is data and a doubled
    // quote does not close the cell. The byte E9 alone is not valid UTF-8, so that file is read as
    // Windows-1252 and its line returned in UTF-8.
    const std::vector<Case> cases = {
        {"mixed ends", "a\r\nb\rc\nd", 10, {"a", "b", "c", "d"}, "UTF-8"},
        {"blank line kept", "a\n\nb\n", 10, {"a", "", "b"}, "UTF-8"},
        {"stops early", "1\n2\n3\n4\n", 2, {"1", "2"}, "UTF-8"},
        {"byte-order mark", "\xEF\xBB\xBFId,Name\n", 10, {"Id,Name"}, "UTF-8"},
        {"a line break inside quotes stays in its record", "a,\"b\r\nc\"\r\n\"\"\"d\n\",e\n", 10,
         {"a,\"b\r\nc\"", "\"\"\"d\n\",e"}, "UTF-8"},
        {"latin-1", "Name\nJos\xE9\n", 10, {"Name", "Jos\xC3\xA9"}, "Windows-1252"},
    };
    for (const auto& c : cases) {
        const auto path = dir / "f.csv";
        writeFile(path, c.bytes);
        const auto head = readCsvFileHead(path.string(), c.maxLines);
        EXPECT_EQ(head.lines, c.lines) << c.what;
        EXPECT_EQ(head.encoding, c.encoding) << c.what;
    }
    // A CR LF split across the reader's chunks is one line end.
    writeFile(dir / "big.csv", std::string(64 * 1024 - 1, 'x') + "\r\nnext\n");
    // The 65535 letters put the CR in the last byte of the first 64 KiB and the LF in the first
    // byte of the next. Taken as two ends they would add an empty line and give three.
    EXPECT_EQ(readCsvFileHead((dir / "big.csv").string(), 5).lines.size(), 2u);
    // Files that hold nothing to import say so in words.
    struct Failure {
        const char* file;
        std::optional<std::string> bytes;  // none: not written
        const char* message;
    };
    // The zip bytes are built with an explicit length of 10 because they contain zero bytes, at
    // which a plain literal would be cut short.
    const std::vector<Failure> failures = {
        {"missing.csv", std::nullopt, "File not found."},
        {"empty.csv", "", "The file is empty: there is nothing to import."},
        {"zipped.csv", std::string("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) + "ledger.csv",
         "The file is not text (it holds binary data, as a zipped file or a workbook does): choose a CSV or other "
         "text file."},
    };
    for (const Failure& f : failures) {
        if (f.bytes) writeFile(dir / f.file, *f.bytes);
        try {
            readCsvFileHead((dir / f.file).string(), 5);
            // Reached only when the read did not throw; without it a file that is wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << f.file << ": no error";
        } catch (const CsvFileReadError& e) {
            EXPECT_STREQ(e.what(), f.message) << f.file;
        }
    }
}

TEST(CsvImportPreview, SpecsImportUnderTheNamesShown) {
    TempDir dir;
    const auto path = (dir / "s.csv").string();
    writeFile(path, "Id, ,Id,Posted\n1,x,\"1,234.5\",31/01/2024\n2,y,3,01/02/2024\n");
    // The specs are built from the lines as the head reader returns them, while DuckDB reads the
    // file itself, so the two readings of one file have to agree.
    auto model = modelOf(readCsvFileHead(path, 120).lines);
    model.onColumnTypeChanged(3, Type::date);
    model.onDateFormatChanged(3, TextDateFormat::euDmySlash);
    DuckDbManager manager;
    manager.openProject((dir / "p.qxj").string());
    manager.execute(
        buildCreateOrReplaceTableFromCsvSql(model.buildColumnImportSpecs(), model.activeDelimiter(), path, 0, "S"));
    // The second "Id" becomes "Id_2" because a table cannot hold a name twice, and the blank
    // header gets the name the preview shows. "1,234.5" has one decimal, which sets the scale for
    // the whole column.
    EXPECT_EQ(testing::queryText(manager, "SELECT column_name || ' ' || data_type FROM information_schema.columns "
                                          "WHERE table_name = 'S' ORDER BY ordinal_position"),
              "Id DECIMAL(18,0)\nColumn 2 VARCHAR\nId_2 DECIMAL(18,1)\nPosted DATE\n");
    // With a scale of 1 the whole number 3 prints as 3.0. The second date is 1 February only
    // because day first was chosen; month first would give 2 January.
    EXPECT_EQ(testing::queryText(manager, "SELECT * FROM S ORDER BY 1"), "1|x|1234.5|2024-01-31\n2|y|3.0|2024-02-01\n");
    manager.closeProject();
}

}  // namespace
}  // namespace fernhollow

namespace fernhollow {
namespace {

// Each numeric column reads with its own decimal mark, proposed from its cells; the switch for
// all columns and a column's own choice both guess the decimals again, and the task keeps each.
TEST(CsvImportPreview, EachNumericColumnHasItsOwnDecimalMark) {
    CsvImportPreviewModel model;
    model.setSeparator(CsvSeparator::semicolon);
    // The first column can only have a decimal comma and the second only a point. The third is
    // open: "1.234" is 1.234 with a point and 1234 with a comma.
    model.setRawLines({"Betrag;Rate;Menge", "1.234,56;0.5;1.234", "12,00;1.25;5"});
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(model.resolvedColumnType(i), Type::numeric) << i;
    EXPECT_TRUE(model.columnDecimalComma(0));
    EXPECT_FALSE(model.columnDecimalComma(1));
    EXPECT_FALSE(model.columnDecimalComma(2));  // reads either way: the other columns show a point
    EXPECT_EQ(model.resolvedDecimals(0), 2);     // 1234.56, not 1.23456
    EXPECT_EQ(model.resolvedDecimals(2), 3);
    // The proposal for the first column belongs to that column; the switch for all columns stays
    // off.
    EXPECT_FALSE(model.decimalComma());

    model.setDecimalComma(true);
    EXPECT_TRUE(model.decimalComma());
    EXPECT_EQ(model.resolvedDecimals(2), 0);  // 1234
    // A choice on a single column overrides the switch. With the point back, "1.234" has three
    // decimals again, while the first column goes on reading with a comma.
    model.setColumnDecimalComma(2, false);
    model.setColumnDecimalComma(1, false);
    EXPECT_EQ(model.resolvedDecimals(2), 3);
    const auto fields = model.buildTaskOutputFields();
    // The saved field carries the mark only for a column that reads with a comma; having no value
    // there means a point.
    EXPECT_EQ(fields[0].aclFieldType, std::optional<std::string>(kCsvDecimalCommaMark));
    EXPECT_EQ(fields[1].aclFieldType, std::nullopt);
    EXPECT_EQ(fields[2].aclFieldType, std::nullopt);
    const auto specs = model.buildColumnImportSpecs();
    EXPECT_TRUE(specs[0].decimalComma);
    EXPECT_FALSE(specs[2].decimalComma);

    // Reopened on the task's fields, each column reads as saved.
    CsvImportPreviewModel reopened;
    reopened.setSeparator(CsvSeparator::semicolon);
    reopened.setRawLines({"Betrag;Rate;Menge", "1.234,56;0.5;1.234", "12,00;1.25;5"});
    // The switch is set before the saved fields are applied, and the third column must still come
    // back with a point: a saved field without the mark is a choice too and wins over the switch.
    reopened.setDecimalComma(true);
    reopened.applySavedOutputFieldsByName(fields);
    EXPECT_TRUE(reopened.columnDecimalComma(0));
    EXPECT_FALSE(reopened.columnDecimalComma(2));
}

// Amounts with a currency sign are numbers, their decimals read with the column's mark.
TEST(CsvImportPreview, CurrencyAmountsAreNumbers) {
    struct Case {
        const char* what;
        std::vector<std::string> values;
        Type type;
        int decimals;
    };
    // The decimals are the largest number any value needs without its trailing zeros: "(250.00)"
    // needs none and "$12.5" one, so the column gets 1. Spaces count as grouping in "12 500,00"
    // but not between the uneven digit groups of a phone number.
    const std::vector<Case> cases = {
        {"pounds with thousands", {"\u00a3" "23,705", "\u00a3" "1.25"}, Type::numeric, 2},
        {"euros with a decimal comma", {"\u20ac 4,50", "\u20ac 1.000,25"}, Type::numeric, 2},
        {"negative in brackets", {"(250.00)", "$12.5"}, Type::numeric, 1},
        {"codes keep their zeros", {"0012", "0034"}, Type::stringType, 0},
        {"spaces that group thousands", {"1 234,56", "12 500,00"}, Type::numeric, 2},
        {"phone numbers are no amounts", {"+44 20 7946 0958", "+49 30 1234567"}, Type::stringType, 0},
        {"a note among amounts", {"\u00a3" "5", "n/a"}, Type::stringType, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CsvImportPreviewModel model;
        // Semicolons keep a value such as "4,50" in one cell; the default comma would cut it in
        // two.
        model.setSeparator(CsvSeparator::semicolon);
        model.setRawLines(column("V", c.values));
        EXPECT_EQ(model.resolvedColumnType(0), c.type);
        // Decimals mean something for numeric columns only; the 0 in the text rows is a filler and
        // is not compared.
        if (c.type == Type::numeric) {
            EXPECT_EQ(model.resolvedDecimals(0), c.decimals);
        }
    }
}

// The guesses read records from through the whole file, not only its head: amounts that gain
// decimals further down, codes in place of amounts past the first quarter, dates whose days pass
// 12 only past the head.
// The head alone guesses otherwise; the records read stay within a few stretches of the file.
TEST(CsvImportPreview, GuessesReadRecordsSpreadThroughTheWholeFile) {
    // Each case is a generated file: the two functions give the cell for a row, counted from 1,
    // and also get the number of rows, so a change can be placed at a share of the file. The head
    // fields hold what the first lines alone suggest, the others what is expected once the spread
    // records are known.
    struct Case {
        const char* what;
        std::function<std::string(int row, int rows)> amount;
        std::function<std::string(int row, int rows)> date;
        Type amountType;
        int decimals;
        std::optional<TextDateFormat> format;  // none: the day-or-month question stays
        Type headAmountType;
        int headDecimals;
    };
    const auto whole = [](int row, int) { return std::to_string(row % 977); };
    // Both leading parts stay at 12 or less: row 1 gives "02/11/2024", which can be 2 November or
    // 11 February. Such a column is a date whose order stays open.
    const auto lowDays = [](int row, int) {
        return std::string("0").append(std::to_string(row % 9 + 1)).append("/1").append(std::to_string(row % 3)).append("/2024");
    };
    // With 200000 rows the decimals begin after row 100000 and the codes after row 50000. In the
    // last case the second part runs from 10 to 28, so it has to be the day and the month comes
    // first.
    const std::vector<Case> cases = {
        {"amounts gain two decimals past the first half",
         [](int row, int rows) { return std::to_string(row % 977) + (row > rows / 2 ? ".25" : ""); }, lowDays,
         Type::numeric, 2, std::nullopt, Type::numeric, 0},
        {"codes past the first quarter",
         [](int row, int rows) { return row > rows / 4 ? "A-" + std::to_string(row % 97) : std::to_string(row); },
         lowDays, Type::stringType, 0, std::nullopt, Type::numeric, 0},
        {"days pass 12 only past the head", whole,
         [](int row, int) {
             return std::string("0").append(std::to_string(row % 9 + 1)).append("/").append(std::to_string(10 + row % 19)).append("/2024");
         },
         Type::numeric, 0, TextDateFormat(TextDateFormat::usMdySlash), Type::numeric, 0},
    };
    TempDir dir;
    const std::string path = (dir.path() / "spread.csv").string();
    constexpr int kRows = 200000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string content = "Id,Amount,Posted\n";
        for (int r = 1; r <= kRows; ++r) {
            // The head's days stay up to 12 in every case.
            content += std::to_string(r) + "," + c.amount(r, kRows) + "," + (r <= 5000 ? lowDays(r, kRows) : c.date(r, kRows)) + "\n";
        }
        writeFile(path, content);
        CsvImportPreviewModel model;
        const CsvFileHead head = readCsvFileHead(path, model.linesWanted());
        // The case has a point only if the file goes on past the head; a head that held everything
        // would leave nothing for the spread to add.
        ASSERT_FALSE(head.wholeFile);
        model.setRawLines(head.lines);
        EXPECT_EQ(model.resolvedColumnType(1), c.headAmountType);
        if (c.headAmountType == Type::numeric) { EXPECT_EQ(model.resolvedDecimals(1), c.headDecimals); }
        EXPECT_TRUE(model.ambiguousDateOrder(2).has_value());

        // The spread is read the way the head was, and it is told how many bytes the head took.
        const std::vector<std::string> spread = readCsvFileSpread(path, head.readAs, '"', head.bytesRead);
        std::size_t bytes = 0;
        // The line break is not part of a record, so one byte is added back for each.
        for (const auto& record : spread) bytes += record.size() + 1;
        // The limit is 16 stretches of 16 KiB, 262144 bytes in all, against a file of roughly four
        // million bytes.
        EXPECT_LE(bytes, std::size_t{16} * 16 * 1024);
        ASSERT_FALSE(spread.empty());
        // The last record has to be the last row, complete, so the spread reaches the end of the
        // file and does not return a record cut in half.
        EXPECT_EQ(spread.back(), std::to_string(kRows) + "," + c.amount(kRows, kRows) + "," + c.date(kRows, kRows));
        // The spread records are handed over before the head's lines are set again, and the checks
        // that follow look at the guesses made with both.
        model.setSpreadLines(spread);
        model.setRawLines(head.lines);
        EXPECT_EQ(model.resolvedColumnType(1), c.amountType);
        if (c.amountType == Type::numeric) { EXPECT_EQ(model.resolvedDecimals(1), c.decimals); }
        EXPECT_EQ(model.resolvedColumnType(2), Type::date);
        // The question of day or month goes away only when a record settles it; where every date
        // fits both orders it stays open even after the spread.
        EXPECT_EQ(model.ambiguousDateOrder(2).has_value(), !c.format.has_value());
        if (c.format) { EXPECT_EQ(model.resolvedDateFormat(2), *c.format); }
        // The preview shows the head's first records, not those read further down.
        ASSERT_EQ(model.previewDataRows().size(), CsvImportPreviewModel::previewLineCount);
        EXPECT_EQ(model.previewDataRows().front().front(), "1");
    }
}

}  // namespace
}  // namespace fernhollow
