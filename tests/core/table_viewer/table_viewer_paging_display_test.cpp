/*
 * Pins the arithmetic and naming rules behind a paged table view: which rows a slider position or
 * a step shows, how counts and cells read, which table holds a task's data, and how many records
 * went into and out of a task. The inputs are built inside the tests, which share only the task
 * helper, so each can run by itself. The record count test is the one that works on disk, with a
 * small project and data files in a temporary folder. Where std::nullopt is expected it stands for
 * having no answer, which is kept apart from zero and from empty text.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/table_viewer/table_viewer_display.h"
#include "core/table_viewer/table_viewer_navigator.h"
#include "core/table_viewer/task_data_table.h"
#include "core/utils/fernhollow_exception.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using Nav = TableViewerNavigator;
using Window = TableViewerNavigator::Window;

TEST(TableViewerNavigatorTest, RecordsPerScreenFollowTheGridHeight) {
    // The count is held between 3 and 200: a height of 40 gives 3, just as 100 does, and 100000
    // gives 200. A height of zero or infinity yields no count at all rather than the nearest
    // bound.
    EXPECT_EQ(Nav::recordsPerScreen(600), 15);
    EXPECT_EQ(Nav::recordsPerScreen(100), 3);
    EXPECT_EQ(Nav::recordsPerScreen(40), 3);
    EXPECT_EQ(Nav::recordsPerScreen(100000), 200);
    EXPECT_EQ(Nav::recordsPerScreen(0), std::nullopt);
    EXPECT_EQ(Nav::recordsPerScreen(std::numeric_limits<double>::infinity()), std::nullopt);
}

TEST(TableViewerNavigatorTest, StepsAndTheSliderStayInsideTheTable) {
    // The slider runs from 1.0 at the first record down to 0.0 at the last. With 1000 records and
    // 15 on screen the start can be 0 to 985, so 0.5 falls on 492.5 and rounds up to 493. A
    // window's end is one past its last row.
    EXPECT_EQ(Nav::releaseAt(0.0, 1000, 15), (Window{985, 1000}));
    EXPECT_EQ(Nav::releaseAt(1.0, 1000, 15), (Window{0, 15}));
    EXPECT_EQ(Nav::releaseAt(0.5, 1000, 15), (Window{493, 508}));
    // Window starts count from zero and record numbers from one, so start 985 reads as record 986.
    EXPECT_EQ(Nav::recordNumberAt(0.0, 1000, 15), 986);
    EXPECT_EQ(Nav::up(0, 15, 1000), std::nullopt);
    EXPECT_EQ(Nav::up(10, 15, 1000), (Window{9, 24}));
    // A step down is refused once start plus page size reaches the total: 985 + 15 is 1000, while
    // 984 still leaves one row to move to.
    EXPECT_EQ(Nav::down(985, 15, 1000), std::nullopt);
    EXPECT_EQ(Nav::down(984, 15, 1000), (Window{985, 1000}));
    EXPECT_DOUBLE_EQ(Nav::sliderValue(985, 1000, 15), 0.0);
    // Ten records fit on a screen of 15, so there is no distance to scroll and a ratio over 10 -
    // 15 would mean nothing. The slider has to rest at the top.
    EXPECT_DOUBLE_EQ(Nav::sliderValue(0, 10, 15), 1.0);
}

TEST(TableViewerDisplayTest, CountsAndCellsReadAsAnAuditorExpects) {
    EXPECT_EQ(TableViewerDisplay::formatRecordNumber(1234567), "1,234,567");
    // The sign must not count as a digit when the groups of three are formed.
    EXPECT_EQ(TableViewerDisplay::formatRecordNumber(-1000), "-1,000");
    EXPECT_EQ(TableViewerDisplay::formatRecordNumber(999), "999");
    EXPECT_EQ(TableViewerDisplay::rowCountText(std::nullopt, true, 12, 1234567), "Filtered 12 of 1,234,567 rows");
    // A preview text replaces the count outright, even with the filtered flag set.
    EXPECT_EQ(TableViewerDisplay::rowCountText(std::string("Preview max 200 rows"), true, 1, 2), "Preview max 200 rows");

    // Microseconds in a day, 86,400,000,000, which is too large for 32 bits, so the LL suffix is
    // needed. Timestamps count from 1970-01-01, which makes day 19787 the date 2024-03-05.
    constexpr int64_t kDay = 86400LL * 1000000;
    // Date-times as DuckDB writes them, but one at midnight as its date alone: the fraction of a
    // second (at midnight too), the infinite ones by name.
    const std::pair<DbValue, const char*> moments[] = {
        {DbTimestamp{19787 * kDay}, "2024-03-05"},
        {DbTimestamp{-kDay}, "1969-12-31"},
        {DbTimestamp{19787 * kDay + 500}, "2024-03-05 00:00:00.0005"},
        {DbTimestamp{19787 * kDay + 1000000}, "2024-03-05 00:00:01"},
        {DbTimestamp{19787 * kDay + 1500000}, "2024-03-05 00:00:01.5"},
        {DbTimestamp{19787 * kDay + 123456}, "2024-03-05 00:00:00.123456"},
        {DbTimestamp{-1000000}, "1969-12-31 23:59:59"},
        {DbTimestamp{std::numeric_limits<int64_t>::max()}, "infinity"},
        {DbTimestamp{-std::numeric_limits<int64_t>::max()}, "-infinity"},
        {DbDate{19787}, "2024-03-05"},
        {DbDate{std::numeric_limits<int32_t>::max()}, "infinity"},
        {DbDate{-std::numeric_limits<int32_t>::max()}, "-infinity"},
    };
    // Moments before 1970 are negative, so the day must be rounded down, not towards zero:
    // -1000000 is one second before the epoch and belongs to 1969-12-31. The infinite values are
    // the type's largest number and its negation, not its minimum.
    for (const auto& [value, shown] : moments) EXPECT_EQ(TableViewerDisplay::formatCell(value, std::nullopt), shown);
    EXPECT_EQ(TableViewerDisplay::formatCell(DbDecimal{"12.5"}, 3), "12.500");
    // The scale of 12 comes from the type text. With fewer decimals the only nonzero digit would
    // be lost and the cell would read as zero.
    EXPECT_EQ(TableViewerDisplay::formatCell(DbDecimal{"0.000000000001"},
                                             TableViewerDisplay::inferDecimalsFromTypeString("DECIMAL(38,12)")),
              "0.000000000001");
    EXPECT_EQ(TableViewerDisplay::formatCell(DbValue{2.5}, std::nullopt), dbValueText(DbValue{2.5}));
    // A null cell stays blank even when decimals are asked for.
    EXPECT_EQ(TableViewerDisplay::formatCell(DbValue{}, 2), "");
    // This is 2^53 + 1, which a double cannot hold; a detour through floating point would show a
    // last digit of 2.
    EXPECT_EQ(TableViewerDisplay::formatCell(int64_t{9007199254740993}, 0), "9007199254740993");
}

TEST(TableViewerDisplayTest, DecimalsComeFromTheTypeThenTheCallersFields) {
    // INTERVAL begins with INT but is no integer, so a bare prefix match would wrongly give it 0
    // decimals. DECIMAL without a scale falls back to 2, and types with no fixed scale give no
    // answer, leaving the value's own text in charge.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"DECIMAL(18,3)", 3}, {"DECIMAL(38, 12)", 12}, {"DECIMAL", 2}, {"BIGINT", 0}, {"INTEGER", 0},
        {"INT", 0},           {"DOUBLE", std::nullopt}, {"INTERVAL", std::nullopt}, {"N (12)", std::nullopt},
        {"VARCHAR", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [type, decimals] : cases) EXPECT_EQ(TableViewerDisplay::inferDecimalsFromTypeString(type), decimals) << type;
    const std::vector<AclField> fields = {AclField("Amount", "Numeric", 1, 10, 2), AclField("Code", "Numeric", 11, 4),
                                          AclField("Label", "Character", 15, 8)};
    // The field lookup ignores case. A numeric field declared without decimals gives 0, whereas a
    // character field gives no answer.
    EXPECT_EQ(TableViewerDisplay::decimalsFromFields(fields, "amount"), 2);
    EXPECT_EQ(TableViewerDisplay::decimalsFromFields(fields, "Code"), 0);
    EXPECT_EQ(TableViewerDisplay::decimalsFromFields(fields, "Label"), std::nullopt);
    EXPECT_TRUE(TableViewerDisplay::isNumericType("DOUBLE"));
    EXPECT_FALSE(TableViewerDisplay::isNumericType("INTERVAL"));
    EXPECT_FALSE(TableViewerDisplay::isNumericType("VARCHAR"));
}

// Builds a task whose id is "t_" plus its name, so tests that connect tasks must use the id and
// not the name.
AnalyticsTask task(const std::string& type, const std::string& name, const std::string& output = {},
                   const std::string& exportFile = {}, const std::string& inputData = {}) {
    AnalyticsTask t("t_" + name, type, "", 0, name, {});
    t.outputTableName = output;
    t.exportFilename = exportFile;
    t.inputData = inputData;
    return t;
}

TEST(TaskDataViewerHandlerTest, OwnModeNamesTheTableOfEachKind) {
    struct Case {
        AnalyticsTask task;
        std::optional<std::string> table;
    };
    // Count is known by its task name even when an output name is set, while Benford Analysis
    // prefers the output name and falls back to the task name. An Excel export takes its file name
    // without the last extension, so report.final.xlsx gives report.final and a bare .xlsx gives
    // nothing. Open Table answers with its input and ignores its output name.
    const Case cases[] = {
        {task("Count", "Task003", "Custom"), "Task003"},
        {task("Benford Analysis", "Task004", "Benford_out"), "Benford_out"},
        {task("Benford Analysis", "Task004"), "Task004"},
        {task("Export to Excel", "Task005", "", "report.xlsx"), "report"},
        {task("Export to Excel", "Task005", "", "report.final.xlsx"), "report.final"},
        {task("Export to Excel", "Task005", "", ".xlsx"), std::nullopt},
        {task("Export to Delimited", "Task006", "out"), "out"},
        {task("Open Table", "Task001", "x", "", "Sales 2024"), "Sales 2024"},
        {task("Define Field", "Task007"), "Task007"},  // its own table
        {task("Comments", "Task008"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskDataViewerHandler::resolveOutputTableName(AppMode::Fernhollow, c.task), c.table) << c.task.type;
    EXPECT_EQ(TaskDataViewerHandler::noTableMessage(task("Comments", "x")), "Data viewing is not available for Comments tasks");
    EXPECT_EQ(TaskDataViewerHandler::noTableMessage(task("Do SCRIPT", "x")),
              "Do SCRIPT tasks require manual table selection in the data viewer");
    // Returns a fixed answer whatever the task, so seeing it come back proves that ACL mode asked
    // the detector.
    const auto detector = [](const AnalyticsTask&) { return std::optional<std::string>("DETECTED"); };
    EXPECT_EQ(TaskDataViewerHandler::resolveOutputTableName(AppMode::ACL_Analytics, task("Sort Data", "T"), detector),
              "DETECTED");
}

// A table opened on its own takes the formats of the task whose run writes it; the Open Table
// that reads the same table makes nothing.
TEST(TaskDataViewerHandlerTest, TheProducingTaskOfATableIsTheOneThatWritesIt) {
    const std::vector<AnalyticsTask> tasks = {task("Open Table", "Task001", "", "", "Sales"),
                                              task("Sort Data", "Task002", "Sorted"),
                                              task("Extract Data", "Task003"),
                                              task("Count", "Task004"),
                                              task("Comments", "Task005")};
    const std::optional<std::string> flow("F7");
    const auto extractTable = TaskDataViewerHandler::resolveOutputTableName(AppMode::Fernhollow, tasks[2], flow);
    ASSERT_TRUE(extractTable);
    // With a flow given, the generated name differs from the plain task name. The cases below rely
    // on that difference to tell the two lookups apart.
    ASSERT_NE(*extractTable, "Task003");
    struct Case {
        std::string table;
        const AnalyticsTask* producer;
    };
    // The expected producers are addresses inside tasks, so the lookup must return a pointer into
    // the caller's list and not to a copy. Such a pointer lasts only as long as that list is left
    // unchanged.
    const Case cases[] = {
        {"Sorted", &tasks[1]},
        {"SORTED", &tasks[1]},  // DuckDB names ignore case
        {*extractTable, &tasks[2]},
        {"Task003", nullptr},  // a generated name carries the flow
        {"Task004", &tasks[3]},
        {"Sales", nullptr},
        {"Task005", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(TaskDataViewerHandler::producingTask(tasks, c.table, flow), c.producer) << c.table;
}

// View Data in ACL mode: the table by kind, or the message the user gets instead.
TEST(TaskDataViewerHandlerTest, AclViewDataChoosesTheTableByKindOrSaysWhyNot) {
    const auto detector = [](const AnalyticsTask& t) -> std::optional<std::string> {
        // An empty name from the detector must count as no table, which the Blank case below
        // checks.
        if (t.name == "Blank") return std::string();
        return "DET_" + t.name;
    };
    auto withOutput = [](AnalyticsTask t, std::string output) {
        t.outputTableName = std::move(output);
        return t;
    };
    auto withInput = [](AnalyticsTask t, std::string input) {
        t.inputData = std::move(input);
        return t;
    };
    struct Case {
        AnalyticsTask task;
        std::optional<std::string> table;
        std::string message;
    };
    const std::string none = "Could not determine table name for this task";
    // Sort Data trusts the detector over its own output name, but Define Field does the reverse
    // and asks the detector only when no output is set. Flatten File goes by its task name: the
    // expected Task004 lacks the DET_ prefix. Table and message exclude each other, so a found
    // table comes with an empty message.
    const Case cases[] = {
        {withInput(task("Open Table", "Task001"), "Vendors"), "Vendors", ""},
        {withOutput(task("Open Table", "Task001"), "Ignored"), std::nullopt, none},
        {task("Sort Data", "Task002"), "DET_Task002", ""},
        {withOutput(task("Sort Data", "Task002"), "Custom"), "DET_Task002", ""},
        {task("Sort Data", "Blank"), std::nullopt, none},
        {withOutput(task("Define Field", "Task003"), "Defined"), "Defined", ""},
        {task("Define Field", "Task003"), "DET_Task003", ""},
        {task("Flatten File", "Task004"), "Task004", ""},
        {task("Do SCRIPT", "Task005"), std::nullopt, "Do SCRIPT tasks require manual table selection in the data viewer"},
        {task("Comments", "Task006"), std::nullopt, "Data viewing is not available for Comments tasks"},
        {task("Visualization", "Task007"), std::nullopt, "Data viewing is not available for Visualization tasks"},
    };
    for (const Case& c : cases) {
        const auto target = TaskDataViewerHandler::aclViewTarget(c.task, detector);
        EXPECT_EQ(target.table, c.table) << c.task.type << " " << c.task.name;
        EXPECT_EQ(target.message, c.message) << c.task.type << " " << c.task.name;
    }
}

TEST(InputRecordCountCalculatorTest, InputsAddUpByKind) {
    auto a = task("Open Table", "A");
    a.outputRecordCount = 10;
    // B has no count on purpose, to show how an input of unknown size is treated.
    auto b = task("Open Table", "B");
    auto c = task("Open Table", "C");
    c.outputRecordCount = 4;
    std::vector<const AnalyticsTask*> all = {&a, &b, &c};
    auto join = task("Join Table", "J");
    join.inputConnections = {a.id, b.id};
    InputRecordCountCalculator::calculateInputRecordCounts(all, join);
    EXPECT_EQ(join.inputRecordCount, 10);
    auto append = task("Append", "P");
    append.inputConnections = {a.id, b.id, c.id};
    InputRecordCountCalculator::calculateInputRecordCounts(all, append);
    // 10 from A and 4 from C; the uncounted B adds nothing and does not spoil the sum.
    EXPECT_EQ(append.inputRecordCount, 14);
    auto sort = task("Sort Data", "S");
    sort.inputConnections = {b.id};
    // A stale value that has to be cleared, since the only input has no count.
    sort.inputRecordCount = 3;
    InputRecordCountCalculator::calculateInputRecordCounts(all, sort);
    EXPECT_EQ(sort.inputRecordCount, std::nullopt);
    sort.inputConnections = {"gone"};
    // A connection to a task that is not in the list is an error, unlike an input that merely
    // lacks a count.
    EXPECT_THROW(InputRecordCountCalculator::calculateInputRecordCounts(all, sort), FernhollowException);
}

// The records a task wrote are its data file's size in whole records of its table's layout; a
// task the project cannot count keeps what it had.
TEST(TaskRecordCountCalculatorTest, CountsWholeRecordsOfTheLayoutAndSkipsWhatItCannotCount) {
    testing::TempDir dir;
    const std::string project = (dir / "Audit.ACL").string();
    // Ledger's records are 10 bytes long, 4 for Id and 6 for Name, so 1005 bytes hold 100 whole
    // records and the 5 left over are dropped. Empty has a record length of 0, by which no size
    // can be divided.
    testing::writeFile(project,
                       "@ACL1800\n^LAYOUT  Ledger  10  D\nId  ASCII  1  4  \nName  ASCII  5  6  \n"
                       "^LAYOUT  Empty  0  D\nNone  ASCII  1  0  \n");
    struct Case {
        std::string table;
        std::size_t bytes;  // 0: no data file
        std::optional<long long> out;
    };
    const Case cases[] = {{"Ledger", 1000, 100}, {"Ledger", 1005, 100}, {"Empty", 50, std::nullopt},
                          {"Missing", 40, std::nullopt}, {"Ledger", 0, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table + " " + std::to_string(c.bytes));
        // The folder is shared by all cases, so without this the last Ledger case would find the
        // 1005 bytes left by an earlier one.
        std::filesystem::remove(dir / (c.table + ".FIL"));
        if (c.bytes) testing::writeFile(dir / (c.table + ".FIL"), std::string(c.bytes, 'x'));
        auto source = task("Open Table", "Src");
        source.outputRecordCount = 7;
        auto sort = task("Sort Data", "S", c.table);
        sort.inputConnections = {source.id};
        std::vector<std::string> lines;
        TaskRecordCountCalculator::calculateTaskRecordCount(project, {&source, &sort}, sort,
                                                            [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(sort.outputRecordCount, c.out);
        // The records in follow only a count that was made.
        EXPECT_EQ(sort.inputRecordCount, c.out ? std::optional<long long>(7) : std::nullopt);
        // A reason or a result is logged in every case, and back() below needs at least one line.
        ASSERT_FALSE(lines.empty());
        if (c.out) { EXPECT_EQ(lines.back().find("S: " + std::to_string(*c.out) + " records out"), 0u); }
    }
    // Without a project path there is no folder in which to look for the data file.
    EXPECT_EQ(TaskRecordCountCalculator::dataFilePathForTask("", task("Sort Data", "S", "Ledger")), std::nullopt);
}

}  // namespace
}  // namespace fernhollow
