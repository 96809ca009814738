// Rules that stop, refuse or rewrite a CSV import, each tried on values and files where it must
// not fire: date fields saved without a format read in their column's order of day and month,
// fields a file's first line gives find their columns by header text, and the wizard's guesses
// (leading zeros, two-digit years, a header holding U+FFFD) keep every value.
#include <gtest/gtest.h>

#include "core/importers/csv/csv_import_preview_model.h"
#include "core/importers/csv/csv_table_import.h"
#include "core/importers/csv/csv_whole_file_check.h"
#include "core/importers/import_data_output_fields.h"
#include "core/sql_generators/csv_file_head.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/utils/config_text.h"
#include "corpus_sweep_support.h"
#include "query_text.h"

namespace fernhollow {
namespace {

class ImportRulesNotFiringTest : public testing::SweptProject<::testing::Test> {};

// A column of values saved as a Date or Date-time field without a format, as a task written
// elsewhere than in the wizard holds it, and what the table holds of each (NULL: nothing).
struct UnformattedColumnCase {
    const char* what;
    const char* type;  // "Date" or "Datetime"
    std::vector<std::string> values;
    std::vector<std::string> expected;
};

// What the automatic reading of the type (the reading such a field had before its column got
// one order of day and month) makes of a value; NULL where it reads nothing.
std::string automaticReading(DuckDbManager& manager, const std::string& type, const std::string& value) {
    std::string literal = "'";
    literal += config_text::replaceAll(value, "'", "''");
    literal += '\'';
    const std::string expr = type == "Date" ? duckDbStringColumnToDateExpr(literal) : duckDbStringColumnToTimestampExpr(literal);
    return testing::queryText(manager, "SELECT CAST(" + expr + " AS VARCHAR)");
}

// The column reads in the one order of day and month its values show, and a value the automatic
// reading reads is never lost; one it reads in the other order is read in the column's.
TEST_F(ImportRulesNotFiringTest, AFieldSavedWithoutAFormatKeepsEveryValueTheAutomaticReadingReads) {
    static const std::vector<UnformattedColumnCase> cases = {
        {"ISO dates", "Date", {"2020-01-31", "2021-12-01"}, {"2020-01-31", "2021-12-01"}},
        {"ISO dates and a date-time at midnight", "Date", {"2020-01-31", "2020-02-01 00:00:00", "2020-03-05"},
         {"2020-01-31", "2020-02-01", "2020-03-05"}},
        {"day first, one day past 12", "Date", {"31/01/2020", "05/02/2020", "01/03/2020"},
         {"2020-01-31", "2020-02-05", "2020-03-01"}},
        {"month first without padding", "Date", {"1/5/2020", "12/31/2020", "2/3/2021"},
         {"2020-01-05", "2020-12-31", "2021-02-03"}},
        {"ISO dates among day-first ones", "Date", {"31/01/2020", "2020-02-05", "03/02/2020"},
         {"2020-01-31", "2020-02-05", "2020-02-03"}},
        {"dates with a blank", "Date", {"2020-01-31", "", "2020-02-01"}, {"2020-01-31", "NULL", "2020-02-01"}},
        {"date-times, ISO", "Datetime", {"2020-01-31 10:11:12", "2021-12-31 23:59:59"},
         {"2020-01-31 10:11:12", "2021-12-31 23:59:59"}},
        {"date-times with a T and fractions", "Datetime", {"2020-01-31T10:11:12", "2020-02-01T00:00:00.250"},
         {"2020-01-31 10:11:12", "2020-02-01 00:00:00.25"}},
        {"date-times and a date", "Datetime", {"2020-01-31 10:11:12", "2020-02-01"},
         {"2020-01-31 10:11:12", "2020-02-01 00:00:00"}},
        {"month-first date-times without padding", "Datetime", {"5/19/2006 0:00:00", "12/1/2006 13:05:00"},
         {"2006-05-19 00:00:00", "2006-12-01 13:05:00"}},
        {"day-first date-times with dashes, ISO among them", "Datetime",
         {"31-01-2020 10:00", "2020-02-05 11:00:00", "01-02-2020 12:30:00"},
         {"2020-01-31 10:00:00", "2020-02-05 11:00:00", "2020-02-01 12:30:00"}},
    };
    const std::string path = (dir_ / "dated.csv").string();
    for (const UnformattedColumnCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string content = "Id,When\n";
        std::string expected;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            content += std::to_string(i + 1) + "," + c.values[i] + "\n";
            expected += c.expected[i] + "\n";
        }
        testing::writeFile(path, content);
        AnalyticsTask task = testing::wizardImportTask(encodeCsvImportTaskInputData(path, ",", 0), "dated");
        task.setOutputFields({AclField("Id", "Character", 1, 50), AclField("When", c.type, 2, 20)});
        std::string warning;
        ASSERT_EQ(run(task, warning), "");
        const std::string table = testing::queryText(manager_, "SELECT CAST(\"When\" AS VARCHAR) FROM main.dated ORDER BY rowid");
        EXPECT_EQ(table, expected) << warning;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            if (automaticReading(manager_, c.type, c.values[i]) != "NULL\n") {
                EXPECT_NE(c.expected[i], "NULL") << c.values[i] << " reads automatically";
            }
        }
    }
}

// A task in its own form whose fields are what its file's first line gives (names as split, not
// trimmed), on headers the rules that find columns by their header text must read.
struct HeaderFieldsCase {
    const char* what;
    std::string content;
    std::string expected;  // the table's rows
};

TEST_F(ImportRulesNotFiringTest, FieldsTheFirstLineGivesFindTheirColumns) {
    static const std::vector<HeaderFieldsCase> cases = {
        {"names padded with spaces", "Id, Amount ,Memo\n1, 5 ,a\n2,6,b\n", "1| 5 |a\n2|6|b\n"},
        {"a byte-order mark before the first name", "\xEF\xBB\xBFId,Memo\n1,a\n", "1|a\n"},
        {"a byte-order mark and a blank name", "\xEF\xBB\xBFId,,Memo\n1,x,a\n", "1|x|a\n"},
        {"a quoted name holding the separator", "Id,\"Memo, long\"\n1,a\n", "1|a\n"},
        {"a blank name at the end", "Id,Memo,\n1,a,\n2,b,\n", "1|a|NULL\n2|b|NULL\n"},
        {"line ends CR LF", "Id,Memo\r\n1,a\r\n", "1|a\n"},
        {"names in other letters than the data's header would give", "ID,memo\n1,a\n", "1|a\n"},
    };
    const std::string path = (dir_ / "named.csv").string();
    // A task whose first name kept the file's byte-order mark, as one derived before it was left out.
    testing::writeFile(path, "\xEF\xBB\xBFId,Memo\n1,a\n");
    AnalyticsTask marked = testing::wizardImportTask(encodeCsvImportTaskInputData(path, ",", 0), "marked");
    marked.setOutputFields({AclField("\xEF\xBB\xBFId", "Character", 1, 50), AclField("Memo", "Character", 2, 50)});
    std::string said;
    EXPECT_EQ(run(marked, said), "");
    EXPECT_EQ(testing::queryText(manager_, "SELECT * FROM main.marked"), "1|a\n");
    for (const HeaderFieldsCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing::writeFile(path, c.content);
        AnalyticsTask task = testing::wizardImportTask(encodeCsvImportTaskInputData(path, ",", 0), "named");
        task.setOutputFields(aclFieldsFromCsvPath(path, ","));
        if (c.content.rfind("\xEF\xBB\xBF", 0) == 0) {
            EXPECT_EQ(task.getOutputFields().front().name, "Id");
        }
        std::string warning;
        ASSERT_EQ(run(task, warning), "");
        EXPECT_EQ(warning, "");
        EXPECT_EQ(testing::queryText(manager_, "SELECT * FROM main.named ORDER BY rowid"), c.expected);
    }
}

// A file as the CSV wizard imports it with its own guesses: what it made and what it said it lost.
struct WizardImportCase {
    const char* what;
    std::string content;
    std::string expected;  // the table, as testing::tableText writes it
};

// The wizard's guesses and its import on values the rules that turn a column to text, stop an
// import or refuse a header are not about: every value arrives as written, and nothing is said
// to be lost.
TEST_F(ImportRulesNotFiringTest, TheWizardsImportKeepsValuesNoRuleIsAbout) {
    static const std::vector<WizardImportCase> cases = {
        {"numbers beginning with a zero that are no codes", "Id,Amount\n1,0\n2,0.5\n3,-0.25\n4,0.0\n5,10\n",
         "Id|DECIMAL(18,0)\nAmount|DECIMAL(18,2)\n1|0.00\n2|0.50\n3|-0.25\n4|0.00\n5|10.00\n"},
        {"a header holding U+FFFD written as UTF-8", "Id,Na\xEF\xBF\xBDme\n1,a\n2,b\n",
         "Id|DECIMAL(18,0)\nNa\uFFFDme|VARCHAR\n1|a\n2|b\n"},
        {"two-digit years, month first", "Id,Booked\n1,2/20/19\n2,12/31/19\n3,1/5/20\n",
         "Id|DECIMAL(18,0)\nBooked|DATE\n1|2019-02-20\n2|2019-12-31\n3|2020-01-05\n"},
        {"two-digit years with dashes, day first", "Id,Booked\n1,20-02-19\n2,31-12-19\n3,05-01-20\n",
         "Id|DECIMAL(18,0)\nBooked|VARCHAR\n1|20-02-19\n2|31-12-19\n3|05-01-20\n"},
        {"two-digit years with dashes, month first", "Id,Booked\n1,02-20-19\n2,12-31-19\n",
         "Id|DECIMAL(18,0)\nBooked|VARCHAR\n1|02-20-19\n2|12-31-19\n"},
        {"two-digit years with a time", "Id,Posted\n1,2/8/15 10:00\n2,12/31/15 23:59\n",
         "Id|DECIMAL(18,0)\nPosted|VARCHAR\n1|2/8/15 10:00\n2|12/31/15 23:59\n"},
        {"day-first date-times with slashes", "Id,Posted\n1,31/01/2024 10:15\n2,05/02/2024 08:00\n",
         "Id|DECIMAL(18,0)\nPosted|VARCHAR\n1|31/01/2024 10:15\n2|05/02/2024 08:00\n"},
        {"four-digit years with a time, month first", "Id,Posted\n1,2/8/2015 10:00:00\n2,12/31/2015 23:59:30\n",
         "Id|DECIMAL(18,0)\nPosted|TIMESTAMP\n1|2015-02-08 10:00:00\n2|2015-12-31 23:59:30\n"},
    };
    const std::string path = (dir_ / "guessed.csv").string();
    for (const WizardImportCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing::writeFile(path, c.content);
        CsvImportPreviewModel model;
        const CsvFileHead head = readCsvFileHead(path, model.linesWanted(), {});
        model.setRawLines(head.lines);
        const CsvTextShape shape{head.readAs, model.quote()};
        std::vector<CsvColumnContradiction> asked;
        const ConversionCheck lost =
            runCsvTableImport(manager_, {model.buildColumnImportSpecs(), model.columnImportSamples(), model.activeDelimiter(),
                                         path, 0, "guessed", true, model.headers().size(), shape},
                              &asked);
        EXPECT_TRUE(asked.empty()) << csvContradictionSentence(asked.front());
        EXPECT_EQ(conversionCheckSummary(lost), "");
        EXPECT_EQ(testing::tableText(manager_, "guessed"), c.expected);
    }
}

// Day-first dates with two-digit years are no month-first dates: the wizard keeps every value,
// and where the user chooses a date anyway the check of the whole file proposes no layout that
// reads them as other dates ("20/02/19" is no year 20), only text.
TEST_F(ImportRulesNotFiringTest, DayFirstTwoDigitYearsAreNotReadMonthFirst) {
    const std::string path = (dir_ / "day_first.csv").string();
    testing::writeFile(path, "Id,Booked\n1,20/02/19\n2,31/12/19\n3,05/01/20\n");
    CsvImportPreviewModel model;
    const CsvFileHead head = readCsvFileHead(path, model.linesWanted(), {});
    model.setRawLines(head.lines);
    CsvTableImport request{model.buildColumnImportSpecs(), model.columnImportSamples(), model.activeDelimiter(), path, 0,
                           "dayfirst", true, model.headers().size(), {head.readAs, model.quote()}};
    std::vector<CsvColumnContradiction> asked;
    const ConversionCheck lost = runCsvTableImport(manager_, request, &asked);
    EXPECT_TRUE(asked.empty()) << csvContradictionSentence(asked.front());
    EXPECT_EQ(conversionCheckSummary(lost), "");
    EXPECT_EQ(testing::queryText(manager_, "SELECT CAST(Booked AS VARCHAR) FROM main.dayfirst ORDER BY rowid"),
              "20/02/19\n31/12/19\n05/01/20\n");
    EXPECT_EQ(model.guessReason(1), "no date layout reads \u201c20/02/19\u201d");

    model.onColumnTypeChanged(1, CsvPreviewColumnType::date);
    request.columns = model.buildColumnImportSpecs();
    const std::vector<CsvColumnContradiction> found = checkCsvFileAgainstColumns(manager_, request);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().lost, 2);
    EXPECT_EQ(found.front().fix.kind, CsvColumnFix::Kind::text) << csvContradictionSentence(found.front());
}

}  // namespace
}  // namespace fernhollow
