/*
 * Compares the exact ACL script text generated for tasks that condense or test a table, from
 * running totals and summaries to samples, statistics and Benford analysis. Each row of a case
 * table holds a flow, a level, the expected text and, where needed, a filter, a project path or a
 * change to the built tasks. expectAclCases builds the flow, applies that change, generates the
 * text of the task with id T and compares whole strings, so one blank or line break more fails a
 * case. At the high level, COMMENT lines describing the task join the commands. The closing test
 * covers the kinds that throw when the project path has no folder.
 */
#include <gtest/gtest.h>

#include "generator_case.h"

namespace fernhollow {
namespace {

// The fixtures and case tables of generator_case.h.
using namespace fernhollow::testing;


// The fields of the Sales table, as the Open Table task hands them on.
void salesFields(std::vector<AnalyticsTaskModel>& tasks) {
    // The list goes on tasks[0], the input, because names and decimals are looked up there. Amount
    // has 0 decimals and Tax has 3, which gives the starting values 0 and 0.000 in the expected
    // scripts. The index relies on a flow from onSales, where the input comes first; in a flow of
    // the tested task alone it would hit that task instead.
    tasks[0].availableFields = {AclField("Amount", "Numeric", 1, 10, 0), AclField("Tax", "Numeric", 11, 10, 3),
                                AclField("Region", "Character", 21, 10), AclField("Branch", "Character", 31, 10)};
}

// With break fields, two assignments with opposite conditions share the work: one adds when every
// break field equals that of the previous record, the other restarts at the record's own value
// when one of them differs. Regions N, N, S with amounts 5, 3, 4 give 5, 8, 4. The conditions must
// stay exact opposites (= joined by and, <> joined by or), or a record would be counted twice or
// not at all.
TEST(AclAggregateGenerators, RunningTotals) {
    // The starting values stand before GROUP because the lines inside it run for each record; a
    // zero set there would wipe the total every time.
    const std::string group = "\nGROUP\n";
    // The EXTRACT inside the group has no OPEN, so the output table is opened by a line of its own
    // after END. The status line follows it as the last step.
    const std::string end = "\nEND\nOPEN Task002\n" + echoLine("Task002");
    // Unknown names such as Ghost are dropped from fields and sort keys alike. If no sort key
    // remains, both the SORT line and the opening of t_temp_Task002 must go, since that table
    // would not exist. In the row with two entries for Amount, desc is replaced by ASC while
    // Amount keeps its place before Region; only a descending key gets a mark, D. If no field to
    // total remains, a plain EXTRACT still creates Task002 for the tasks that follow.
    expectAclCases({
        {"zeros follow the input's decimals", onSales(TaskType::runningTotals, "fields:Amount,Tax"), "T", "medium",
         kOpenSales + "v_RunningTotal_Amount = 0\nv_RunningTotal_Tax = 0.000\n" + group +
             " v_RunningTotal_Amount = v_RunningTotal_Amount + Amount\n"
             " v_RunningTotal_Tax = v_RunningTotal_Tax + Tax\n"
             " EXTRACT FIELDS ALL v_RunningTotal_Amount AS \"RunningTotal_Amount\" v_RunningTotal_Tax AS "
             "\"RunningTotal_Tax\" TO Task002\n" +
             end,
         std::nullopt, testing::kAclProjectPath, salesFields},
        {"presort and break fields", onSales(TaskType::runningTotals,
                                             "fields:Amount;break:Region,Branch;presort:1;sort:Region:desc,Amount,Ghost"),
         "T", "high",
         "COMMENT Task: Task002 - Calculate running totals\n" + kUsesSales +
             "COMMENT Presorting data for running totals on fields: Region DESC, Amount ASC\n"
             "SORT ON Region D Amount TO t_temp_Task002\nOPEN t_temp_Task002\n"
             "COMMENT Calculating running total for fields: Amount\nCOMMENT Breaking on fields: Region, Branch\n"
             "v_RunningTotal_Amount = 0\n" +
             group +
             " v_RunningTotal_Amount = v_RunningTotal_Amount + Amount if Region = RECOFFSET(Region,-1) and Branch = "
             "RECOFFSET(Branch,-1)\n"
             " v_RunningTotal_Amount = Amount if Region <> RECOFFSET(Region,-1) or Branch <> RECOFFSET(Branch,-1)\n"
             " EXTRACT FIELDS ALL v_RunningTotal_Amount AS \"RunningTotal_Amount\" TO Task002\n" +
             end,
         std::nullopt, testing::kAclProjectPath, salesFields},
        {"a later key for the same field sets its direction",
         onSales(TaskType::runningTotals, "fields:Tax;presort:1;sort:Amount:desc,Region;sort:Amount:ASC"), "T",
         "medium",
         kOpenSales + "SORT ON Amount Region TO t_temp_Task002\nOPEN t_temp_Task002\nv_RunningTotal_Tax = 0.000\n" +
             group + " v_RunningTotal_Tax = v_RunningTotal_Tax + Tax\n" +
             " EXTRACT FIELDS ALL v_RunningTotal_Tax AS \"RunningTotal_Tax\" TO Task002\n" + end,
         std::nullopt, testing::kAclProjectPath, salesFields},
        {"presort without a valid sort key sorts nothing",
         onSales(TaskType::runningTotals, "presort:1;sort:Ghost;fields:Tax"), "T", "medium",
         kOpenSales + "v_RunningTotal_Tax = 0.000\n" + group + " v_RunningTotal_Tax = v_RunningTotal_Tax + Tax\n" +
             " EXTRACT FIELDS ALL v_RunningTotal_Tax AS \"RunningTotal_Tax\" TO Task002\n" + end,
         std::nullopt, testing::kAclProjectPath, salesFields},
        {"fields the input lacks are dropped", onSales(TaskType::runningTotals, "fields:Ghost"), "T", "medium",
         kOpenSales +
             "COMMENT No field specified for running total\n"
             "COMMENT Please select one or more numeric fields from the task configuration\n"
             "EXTRACT FIELDS ALL TO Task002 OPEN\n" +
             echoLine("Task002"),
         std::nullopt, testing::kAclProjectPath, salesFields},
        {"without an input: two decimals", {task(TaskType::runningTotals, "fields:Amount")}, "T", "medium",
         "v_RunningTotal_Amount = 0.00\n" + group + " v_RunningTotal_Amount = v_RunningTotal_Amount + Amount\n" +
             " EXTRACT FIELDS ALL v_RunningTotal_Amount AS \"RunningTotal_Amount\" TO Task002\n" + end},
    });
}

// The configuration has four parts split by bars: group fields, subtotal fields, other fields and
// the presort switch. Counted from 0, the switch is part 3, so it needs three bars even when the
// middle parts are empty, as in Region|||0. If it is absent, presort is on.
TEST(AclAggregateGenerators, Summarize) {
    // Unlike salesFields, this fills tasks[1], the Summarize task itself, since the type of a
    // group field is looked up in the task's own list. Posted counts as a date-time there and may
    // take a date part; Region is a character field and loses it.
    auto ownFields = [](std::vector<AnalyticsTaskModel>& tasks) {
        // Booked itself is not in this list, only the derived name Booked_Month. The Booked:month
        // row depends on that: adding Booked here would no longer show that the derived name alone
        // is enough to keep the date part.
        tasks[1].availableFields = {AclField("Posted", "Datetime", 1, 19), AclField("Region", "Character", 20, 10),
                                    AclField("Booked_Month", "Numeric", 30, 2)};
    };
    // Wraps one command line in the text every such row shares, the opened input before it and the
    // status line after it. The lambda refers to ownFields by reference, but each AclCase stores
    // its own copy in a std::function.
    auto summarize = [&](const char* label, const std::string& config, const std::string& command,
                         const std::string& level = "medium") {
        return AclCase{label, onSales(TaskType::summarize, config), "T", level,
                       kOpenSales + command + "\n" + echoLine("Task002"), std::nullopt, testing::kAclProjectPath,
                       ownFields};
    };
    // A date part turns the group field into an expression with a name of its own: Posted:year
    // becomes year(Posted) as "Posted_Year". For weekday the call is CDOW(Posted,9), where 9 is
    // the text length, just enough for Wednesday. An unknown part such as quarter leaves the plain
    // field. The last two rows skip the helper and so have no field list, yet their names still
    // reach the command.
    expectAclCases({
        summarize("date parts of a date-time field; presort with fewer than four parts",
                  "Posted:year,Region|Amount|Name",
                  "SUMMARIZE ON year(Posted) as \"Posted_Year\" Region SUBTOTAL Amount OTHER Name TO Task002 PRESORT "
                  "OPEN"),
        summarize("weekday", "Posted:weekday", "SUMMARIZE ON CDOW(Posted,9) as \"Posted_DayOfWeek\" TO Task002 PRESORT OPEN"),
        summarize("the derived name in the task's own fields makes a date-time", "Booked:month",
                  "SUMMARIZE ON month(Booked) as \"Booked_Month\" TO Task002 PRESORT OPEN"),
        summarize("a character field drops its date part", "Region:year", "SUMMARIZE ON Region TO Task002 PRESORT OPEN"),
        summarize("an unknown date part is dropped", "Posted:quarter", "SUMMARIZE ON Posted TO Task002 PRESORT OPEN"),
        summarize("0 in part 3 clears presort", "Region|||0", "SUMMARIZE ON Region TO Task002 OPEN"),
        summarize("1 in part 3 sets it", "Region|||1", "SUMMARIZE ON Region TO Task002 PRESORT OPEN"),
        {"high", onSales(TaskType::summarize, "Region|Amount,Tax|Name|1"), "T", "high",
         "COMMENT Task: Task002 - Summarize data (GROUP BY)\n" + kUsesSales +
             "COMMENT Group by fields: Region\nCOMMENT Subtotal fields: Amount, Tax\n"
             "COMMENT Other fields included: Name\n"
             "SUMMARIZE ON Region SUBTOTAL Amount Tax OTHER Name TO Task002 PRESORT OPEN\n" +
             echoLine("Task002")},
        {"no group fields", onSales(TaskType::summarize, "|Amount"), "T", "medium",
         kOpenSales +
             "COMMENT No group by fields specified\nCOMMENT Please select at least one field to group by\n"
             "EXTRACT FIELDS ALL TO Task002 OPEN\n" +
             echoLine("Task002")},
    });
}

// The first part of the configuration holds the key fields and the second the fields carried
// along. In Vendor,Invoice|Amount|DR|[] the third and fourth parts leave no trace in the text.
// Without keys, an EXTRACT of all fields takes the place of the command, so a table Task002 exists
// either way.
TEST(AclAggregateGenerators, Duplicates) {
    // With keys only, the command ends in a blank after Task002.fil; with other fields it does
    // not. The comparison is exact, so an editor or a cleanup that trims such blanks in the
    // expected text breaks the row.
    expectAclCases({
        {"keys and other fields", onSales(TaskType::duplicates, "Vendor,Invoice|Amount|DR|[]"), "T", "medium",
         kOpenSales + "DUPLICATES ON Vendor Invoice OTHER Amount PRESORT OPEN TO Task002.fil\n" + echoLine("Task002")},
        {"keys only: a trailing blank", onSales(TaskType::duplicates, "Vendor|"), "T", "high",
         "COMMENT Task: Task002 - Identify duplicates\n" + kUsesSales +
             "COMMENT Checking for duplicates on: Vendor\nDUPLICATES ON Vendor PRESORT OPEN TO Task002.fil \n" +
             echoLine("Task002")},
        {"high with other fields", onSales(TaskType::duplicates, "A,B|C,D"), "T", "high",
         "COMMENT Task: Task002 - Identify duplicates\n" + kUsesSales +
             "COMMENT Checking for duplicates on: A, B\nCOMMENT Including additional fields: C, D\n"
             "DUPLICATES ON A B OTHER C D PRESORT OPEN TO Task002.fil\n" +
             echoLine("Task002")},
        {"no keys", onSales(TaskType::duplicates, ""), "T", "medium",
         kOpenSales +
             "COMMENT No fields specified for duplicate detection\n"
             "COMMENT Please select at least one field to check for duplicates\nEXTRACT FIELDS ALL TO Task002 OPEN\n" +
             echoLine("Task002")},
    });
}

// The first part names the mode and decides how the others are read. Random Rows takes a count and
// a seed, Systematic Sample a start row and an interval, Monetary Unit Sample an amount field, a
// size and a seed. For example, Systematic Sample|5|10 gives INTERVAL 10 FIXED 5, which picks
// records 5, 15, 25 and so on.
TEST(AclAggregateGenerators, Sample) {
    // A configuration that cannot be used yields one COMMENT line where the command would stand,
    // and the status line still follows. That is why the same helper serves valid and invalid
    // rows.
    auto sample = [](const char* label, const std::string& config, const std::string& line) {
        return AclCase{label, onSales(TaskType::sample, config), "T", "medium",
                       kOpenSales + line + "\n" + echoLine("Task002")};
    };
    // The older forms keep their values in other places. In Random|a|b|c|d|e|60|7, counted from 0,
    // part 6 is the count and part 7 the seed; in Fixed Interval, part 2 is the interval, so 7
    // picks records 1, 8, 15. Blanks around the mode and the numbers are trimmed, and a seed of 0
    // writes no RANDOM clause. For the monetary unit sample, TOTAL must run before SAMPLE, because
    // it fills the TOTAL1 that SAMPLE reads as its population.
    expectAclCases({
        sample("empty: 100 random records", "", "SAMPLE ON RECORD NUMBER 100 RECORD TO Task002 OPEN"),
        sample("seed 0 is left out", "Random Rows|25|0", "SAMPLE ON RECORD NUMBER 25 RECORD TO Task002 OPEN"),
        sample("seed", "Random Rows| 25 | 42 ", "SAMPLE ON RECORD NUMBER 25 RANDOM 42 RECORD TO Task002 OPEN"),
        sample("no count", "Random Rows||", "COMMENT Invalid Random Rows config: row_count is required"),
        sample("systematic", "Systematic Sample|5|10", "SAMPLE ON RECORD INTERVAL 10 FIXED 5 RECORD TO Task002 OPEN"),
        sample("systematic without interval", "Systematic Sample|5",
               "COMMENT Invalid Systematic Sample config: start_row and interval are required"),
        sample("older fixed interval starts at record 1", " Fixed Interval |x|7| ",
               "SAMPLE ON RECORD INTERVAL 7 FIXED 1 RECORD TO Task002 OPEN"),
        sample("older random", "Random|a|b|c|d|e|60|7", "SAMPLE ON RECORD NUMBER 60 RANDOM 7 RECORD TO Task002 OPEN"),
        sample("older cell", "Cell|3",
               "COMMENT Random Percent sampling has been removed. Re-open this task and pick Random Rows or Systematic "
               "Sample."),
        sample("monetary unit without size", "Monetary Unit Sample|Amount",
               "COMMENT Invalid Monetary Unit Sample config: amount_field and sample_n are required"),
        sample("unknown mode", "Stratified|x", "COMMENT Unknown or unsupported sampling mode: Stratified"),
        {"monetary unit, high", onSales(TaskType::sample, "Monetary Unit Sample|Amount|30|9"), "T", "high",
         "COMMENT Task: Task002 - Sample data\n" + kUsesSales +
             "COMMENT Sample configuration:\nCOMMENT   Mode: Monetary Unit Sample\n"
             "COMMENT MUS population sourced from TOTAL1 on Amount\nTOTAL FIELDS Amount\n"
             "SAMPLE ON Amount NUMBER 30 POPULATION TOTAL1 RANDOM 9 RECORD TO Task002 OPEN\n" +
             echoLine("Task002")},
    });
}

// ACL puts the results of these commands in variables such as COUNT1 and TOTAL1, and the next
// command of the same kind overwrites them. Copying them at once to a name that ends in the task's
// name keeps them for later steps. With two totalled fields each copy must follow its own TOTAL,
// and the field joins the name: TOTAL1_Amount_Task002, then TOTAL1_Tax_Task002.
TEST(AclAggregateGenerators, CountTotalAndStatisticsStoreTheirResultsUnderTheTaskName) {
    // Shared by the two rows that produce statistics. The order of these lines is part of the
    // comparison, so a new variable has to be added at the place where the generator writes it.
    const std::string statisticsVariables =
        "LOW1_Task002 = LOW1\nHIGH1_Task002 = HIGH1\nRANGE1_Task002 = RANGE1\nABS1_Task002 = ABS1\n"
        "AVERAGE1_Task002 = AVERAGE1\nMIN1_Task002 = MIN1\nMAX1_Task002 = MAX1\nTOTAL1_Task002 = TOTAL1\n"
        "COUNT1_Task002 = COUNT1\n";
    // For COUNT and STATISTICS a FIRSTX:n in the filter leaves the condition and becomes FIRST n.
    // Amount > 0 FIRSTX:50 gives COUNT FIRST 50 IF Amount > 0, whereas STATISTICS puts FIRST after
    // the condition and writes it once even when the marker appears twice. FIRSTX:abc has no
    // digits and stays in the condition as it is. In the list of fields to total, blanks are
    // trimmed and empty entries skipped, so " Amount, ,Tax " gives two commands.
    expectAclCases({
        {"count", onSales(TaskType::count, ""), "T", "medium",
         kOpenSales + "COUNT\nCOUNT1_Task002 = COUNT1\n" + echoLine("Task002")},
        {"count, high", onSales(TaskType::count, ""), "T", "high",
         "COMMENT Task: Task002 - Count records\n" + kUsesSales + "COUNT\nCOUNT1_Task002 = COUNT1\n" +
             echoLine("Task002")},
        {"count of the first records only", onSales(TaskType::count, ""), "T", "medium",
         kOpenSales + "COUNT FIRST 50\nCOUNT1_Task002 = COUNT1\n" + echoLine("Task002"), "FIRSTX:50"},
        {"count with a condition and a limit", onSales(TaskType::count, ""), "T", "medium",
         kOpenSales + "COUNT FIRST 50 IF Amount > 0\nCOUNT1_Task002 = COUNT1\n" + echoLine("Task002"),
         "Amount > 0 FIRSTX:50"},
        {"count takes digits only", onSales(TaskType::count, ""), "T", "medium",
         kOpenSales + "COUNT IF FIRSTX:abc\nCOUNT1_Task002 = COUNT1\n" + echoLine("Task002"), "FIRSTX:abc"},
        {"count without a project folder reports nothing", onSales(TaskType::count, ""), "T", "medium",
         kOpenSales + "COUNT\nCOUNT1_Task002 = COUNT1\n", std::nullopt, "Audit.ACL"},
        {"total of two fields", onSales(TaskType::total, " Amount, ,Tax "), "T", "medium",
         kOpenSales +
             "TOTAL FIELDS Amount IF Region = \"N\" FIRSTX:5\nTOTAL1_Amount_Task002 = TOTAL1\n"
             "TOTAL FIELDS Tax IF Region = \"N\" FIRSTX:5\nTOTAL1_Tax_Task002 = TOTAL1\n" +
             echoLine("Task002"),
         " Region = \"N\" FIRSTX:5 "},
        {"total without fields", onSales(TaskType::total, " "), "T", "medium",
         kOpenSales + "COMMENT No fields configured for Total\n" + echoLine("Task002")},
        {"statistics, high", onSales(TaskType::statistics, " Amount "), "T", "high",
         "COMMENT Task: Task002 - Statistics (Amount)\n" + kUsesSales +
             "STATISTICS ON Amount TO SCREEN IF Amount > 0 FIRST 10\n" + statisticsVariables + echoLine("Task002"),
         "Amount > 0 FIRSTX:10 FIRSTX:10"},
        {"statistics of the first records", onSales(TaskType::statistics, "Amount"), "T", "medium",
         kOpenSales + "STATISTICS ON Amount TO SCREEN FIRST 10\n" + statisticsVariables + echoLine("Task002"),
         "FIRSTX:10"},
        {"statistics without a field", onSales(TaskType::statistics, ""), "T", "high",
         "COMMENT Task: Task002 - Statistics (not configured)\n" + kUsesSales +
             "COMMENT No numeric field configured for Statistics\n" + echoLine("Task002")},
    });
}

// The parts are the fields, a switch and the error limit. The switch counts in either case, true
// or TRUE; when it is false the limit is ignored, even if it holds a number such as 5.
TEST(AclAggregateGenerators, Sequence) {
    // A limit that cannot be read as a number, such as abc, falls back to 100. The extra OPEN
    // Task002 line appears in the rows with a limit and not in the row without one, so the two
    // forms differ by more than the ERRORLIMIT clause.
    expectAclCases({
        {"error limit that is not a number", onSales(TaskType::sequence, "Invoice,Date|true|abc"), "T", "medium",
         kOpenSales + "SEQUENCE ON Invoice Date ERRORLIMIT 100 TO Task002 PRESORT OPEN\nOPEN Task002\n" +
             echoLine("Task002")},
        {"high", onSales(TaskType::sequence, "Invoice|TRUE|5"), "T", "high",
         "COMMENT Task: Task002 - Sequence numbering\n" + kUsesSales +
             "COMMENT Creating sequence on: Invoice\nCOMMENT Including error limit: 5\n"
             "SEQUENCE ON Invoice ERRORLIMIT 5 TO Task002 PRESORT OPEN\nOPEN Task002\n" +
             echoLine("Task002")},
        {"no limit", onSales(TaskType::sequence, "Invoice|false|5"), "T", "medium",
         kOpenSales + "SEQUENCE ON Invoice TO Task002 PRESORT OPEN\n" + echoLine("Task002")},
        {"no fields", onSales(TaskType::sequence, ""), "T", "medium",
         kOpenSales +
             "COMMENT No fields specified for sequence operation\n"
             "COMMENT Please select at least one field to sequence on\nEXTRACT FIELDS ALL TO Task002 OPEN\n" +
             echoLine("Task002")},
    });
}

// The parts are row fields, column fields and value fields. A value such as Qty:sum goes into the
// SUBTOTAL list with its suffix unchanged.
TEST(AclAggregateGenerators, Crosstab) {
    // Without column fields the task is written as a Summarize. Region||Amount then reads as a
    // Summarize configuration, in which the third part holds the other fields, so Amount appears
    // after OTHER and not after SUBTOTAL.
    expectAclCases({
        {"rows, columns and values", onSales(TaskType::crosstab, "Region|Year|Amount,Qty:sum"), "T", "high",
         "COMMENT Task: Task002 - Crosstab (Pivot Table)\n" + kUsesSales +
             "COMMENT Row fields: Region\nCOMMENT Column fields: Year\nCOMMENT Value fields: Amount, Qty:sum\n"
             "CROSSTAB ON Region COLUMNS Year SUBTOTAL Amount Qty:sum TO Task002 OPEN\n" +
             echoLine("Task002")},
        {"no values", onSales(TaskType::crosstab, "Region|Year"), "T", "medium",
         kOpenSales + "CROSSTAB ON Region COLUMNS Year TO Task002 OPEN\n" + echoLine("Task002")},
        // The input opened twice and the status line written twice.
        {"no columns: the Summarize text", onSales(TaskType::crosstab, "Region||Amount"), "T", "medium",
         kOpenSales + kOpenSales + "SUMMARIZE ON Region OTHER Amount TO Task002 PRESORT OPEN\n" + echoLine("Task002") +
             "\n" + echoLine("Task002")},
    });
}

// The configuration is a field and a number of leading digits; with no number, 1 is used. The
// output file is the task's name or the user's output name, with .FIL added unless the name
// already has that extension in either case, so Results.fil stays as it is.
TEST(AclAggregateGenerators, BenfordAnalysis) {
    // Spelled out because echoLine puts Complete after the name. A task without a field must not
    // be logged as complete.
    const std::string notConfigured =
        "EXECUTE 'cmd /c echo Status Task002 Benford Analysis not configured >> \"C:\\ACL\\QXJ_Status.log\"' ASYNC\n";
    // In the pass-through row the data comes through Task003, a Define Field task that makes no
    // table of its own. The comment therefore names Task003, while the OPEN goes back to Sales,
    // the table behind it. In the last row the missing project folder only removes the status line
    // and raises no exception.
    expectAclCases({
        {"field and digits, high", onSales(TaskType::benfordAnalysis, " Amount |2"), "T", "high",
         "COMMENT Task: Task002 - Benford Analysis\nCOMMENT Field: Amount, leading digits: 2\n" + kUsesSales +
             "BENFORD ON Amount LEADING 2 TO \"Task002.FIL\" OPEN\n" + echoLine("Task002")},
        {"an output file name that has the extension", onSales(TaskType::benfordAnalysis, "Amount", " Results.fil "),
         "T", "medium", kOpenSales + "BENFORD ON Amount LEADING 1 TO \"Results.fil\" OPEN\n" + echoLine("Task002")},
        {"through a pass-through input",
         {{"O", TaskType::openTable, "Sales", {"D"}, 0, 0, "Task001"},
          {"D", TaskType::defineField, "Net|Amount", {"T"}, 0, 50, "Task003"},
          task(TaskType::benfordAnalysis, "Net|3")},
         "T", "high",
         "COMMENT Task: Task002 - Benford Analysis\nCOMMENT Field: Net, leading digits: 3\n"
         "COMMENT This task uses data from: Task003\nOPEN Sales\nBENFORD ON Net LEADING 3 TO \"Task002.FIL\" OPEN\n" +
             echoLine("Task002")},
        {"no field: reported as not configured", onSales(TaskType::benfordAnalysis, "|2"), "T", "medium",
         kOpenSales +
             "COMMENT No numeric field configured for Benford Analysis\n"
             "COMMENT Please select a numeric field and leading digit count (1, 2, or 3)\n" +
             notConfigured},
        {"no project folder", onSales(TaskType::benfordAnalysis, "Amount"), "T", "medium",
         kOpenSales + "BENFORD ON Amount LEADING 1 TO \"Task002.FIL\" OPEN\n", std::nullopt, "Audit.ACL"},
    });
}

// The status log lies in the folder of the project file, and Audit.ACL names no folder, so these
// kinds have nowhere to write their line and throw. Count and Benford analysis leave the line out
// instead, as their own rows show.
TEST(AclAggregateGenerators, GeneratorsThatAlwaysReportFailWithoutAProjectFolder) {
    // The empty configuration sends each kind down its path for missing settings, which shows that
    // this path needs the folder too.
    for (TaskType type : {TaskType::runningTotals, TaskType::summarize, TaskType::duplicates, TaskType::sample,
                          TaskType::sequence, TaskType::crosstab}) {
        // The flow is built outside EXPECT_THROW, so an exception from building it cannot pass for
        // the expected one.
        const auto tasks = testing::makeFlow(onSales(type, ""));
        EXPECT_THROW(testing::aclTaskText(tasks, "T", "medium", std::nullopt, "Audit.ACL"), acl::AclGenerationException)
            << TaskTypeInfo::toString(type);
    }
}

}  // namespace
}  // namespace fernhollow
