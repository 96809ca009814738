/*
 * Compares generated ACL script text with the expected text, character for character, for the
 * commands that open, extract, sort, join, append, define fields and flatten. A table case gives a
 * title, a small flow of tasks, the id of the task to generate, the detail level, the expected
 * text and, where needed, a filter. At the high level the expected text gains COMMENT lines, while
 * the commands follow the same rules as at medium. The script normally closes with the echo line
 * that reports the task to the status log, and the last two tests look at that line alone.
 */
#include <gtest/gtest.h>

#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "generator_case.h"

namespace fernhollow {
namespace {

// The fixtures and case tables of generator_case.h.
using namespace fernhollow::testing;


// A missing table name does not stop the generator: OPEN is written with nothing behind its blank,
// and the echo line still follows. The high level adds only the COMMENT line with the task and its
// table.
TEST(AclTableGenerators, OpenTable) {
    expectAclCases({
        {"medium", {kSales}, "O", "medium", "CLOSE SECONDARY\nOPEN Sales\n" + echoLine("Task001")},
        {"high", {kSales}, "O", "high",
         "COMMENT Task: Task001 - Opening table Sales\nCLOSE SECONDARY\nOPEN Sales\n" + echoLine("Task001")},
        {"no table name", {{"O", TaskType::openTable, "", {}, 0, 0, "Task001"}}, "O", "medium",
         "CLOSE SECONDARY\nOPEN \n" + echoLine("Task001")},
    });
}

// The field list is split at commas, and pieces that are blank are dropped, but the others are not
// trimmed. "Amount, Vendor,, " gives "Amount" and " Vendor", which joined by a blank become
// "Amount  Vendor" with two blanks. The output table takes the task's name, Task002, unless an
// output name is given; that one is trimmed.
TEST(AclTableGenerators, ExtractData) {
    // A FIRSTX token is lifted out of the filter and written as FIRST behind the output table;
    // whatever is left becomes the IF condition. " Amount > 0  FIRSTX:5" thus gives IF Amount > 0
    // in front of TO and FIRST 5 after it. With the token alone, or with blanks alone, no IF is
    // written.
    expectAclCases({
        {"all fields, high", {kSales, task(TaskType::extractData, "")}, "T", "high",
         "COMMENT Task: Task002 - Extract data\n" + kUsesSales +
             "COMMENT Extracting all fields\nEXTRACT FIELDS ALL TO Task002 OPEN\n" + echoLine("Task002")},
        {"chosen fields keep their blanks; blank pieces dropped",
         {task(TaskType::extractData, "Amount, Vendor,, ")}, "T", "high",
         "COMMENT Task: Task002 - Extract data\nCOMMENT Extracting specific fields: Amount  Vendor\n"
         "EXTRACT FIELDS Amount  Vendor TO Task002 OPEN\n" +
             echoLine("Task002")},
        {"trimmed output table name", {kSales, task(TaskType::extractData, "Amount", " Big ")}, "T", "medium",
         kOpenSales + "EXTRACT FIELDS Amount TO Big OPEN\n" + echoLine("Task002")},
        {"filter", {kSales, task(TaskType::extractData, "")}, "T", "medium",
         kOpenSales + "EXTRACT FIELDS ALL IF Amount > 0 TO Task002 OPEN\n" + echoLine("Task002"), "Amount > 0"},
        {"first-records token alone", {kSales, task(TaskType::extractData, "")}, "T", "medium",
         kOpenSales + "EXTRACT FIELDS ALL TO Task002 FIRST 100 OPEN\n" + echoLine("Task002"), "FIRSTX:100"},
        {"condition before the token", {kSales, task(TaskType::extractData, "")}, "T", "medium",
         kOpenSales + "EXTRACT FIELDS ALL IF Amount > 0 TO Task002 FIRST 5 OPEN\n" + echoLine("Task002"),
         " Amount > 0  FIRSTX:5"},
        {"a filter of blanks is no filter", {kSales, task(TaskType::extractData, "")}, "T", "medium",
         kOpenSales + "EXTRACT FIELDS ALL TO Task002 OPEN\n" + echoLine("Task002"), "   "},
    });
}

// A descending key is followed by D, and an ascending one by nothing. Each key brings its own
// trailing blank, and TO brings one in front, hence the two blanks in "SORT ON A D B  TO". Only
// DESC in capitals counts, so "amount desc" sorts ascending. Without keys the fallback is SORT ON
// 1, and its COMMENT line appears at the medium level as well.
TEST(AclTableGenerators, SortData) {
    expectAclCases({
        {"descending then ascending: two blanks before TO", {kSales, task(TaskType::sortData, "A DESC, B", "Out")},
         "T", "medium", kOpenSales + "SORT ON A D B  TO Task002 OPEN\n" + echoLine("Task002")},
        {"only DESC in capitals sorts descending", {kSales, task(TaskType::sortData, "amount desc")}, "T", "medium",
         kOpenSales + "SORT ON amount  TO Task002 OPEN\n" + echoLine("Task002")},
        {"high", {kSales, task(TaskType::sortData, "A DESC,B")}, "T", "high",
         "COMMENT Task: Task002 - Sort data\n" + kUsesSales +
             "COMMENT Sort fields:\nCOMMENT   A (DESC)\nCOMMENT   B (ASC)\nSORT ON A D B  TO Task002 OPEN\n" +
             echoLine("Task002")},
        {"no keys, at every level", {kSales, task(TaskType::sortData, "")}, "T", "medium",
         kOpenSales + "COMMENT No sort fields specified. Using default sort.\nSORT ON 1 TO Task002 OPEN\n" +
             echoLine("Task002")},
    });
}

TEST(AclTableGenerators, JoinTable) {
    // The configuration parts are split by |: primary keys, secondary keys, join type, primary
    // task id, secondary task id, primary fields, secondary fields. P and S are ids of the two
    // opening tasks, whose tables Vendors and Invoices end up in the OPEN lines.
    auto join = [](const std::string& config) {
        return std::vector<TaskSpec>{{"P", TaskType::openTable, "Vendors", {"J"}, 0, 0, "Task001"},
                                     {"S", TaskType::openTable, "Invoices", {"J"}, 200, 0, "Task002"},
                                     {"J", TaskType::joinTable, config, {}, 0, 100, "Task003"}};
    };
    const std::string opened = "CLOSE PRIMARY SECONDARY\nOPEN Vendors\nOPEN Invoices SECONDARY\n";
    const std::string closed = "CLOSE SECONDARY\n" + echoLine("Task003");
    // LEFT becomes PRIMARY, RIGHT becomes SECONDARY and OUTER becomes MANY. INNER and FULL write
    // no option, which leaves two blanks in front of PRESORT. Field parts that are empty or left
    // off turn into ALL, and empty keys are replaced by the word keyfield. When a table cannot be
    // found, the script ends at the COMMENT naming it: there is no JOIN and no echo line, so the
    // status log never reports that task.
    expectAclCases({
        {"left join with chosen fields", join("VendorId|VendorNo|LEFT|P|S|Name,City|Amount"), "J", "medium",
         opened + "JOIN PKEY VendorId FIELDS Name City SKEY VendorNo WITH Amount TO Task003 PRIMARY PRESORT SECSORT "
                  "OPEN\n" +
             closed},
        {"inner join writes no option, all fields", join("A,B|C,D|INNER|P|S||"), "J", "high",
         "COMMENT Task: Task003 - Join tables\n" + opened +
             "COMMENT Join type: INNER\nJOIN PKEY A B FIELDS ALL SKEY C D WITH ALL TO Task003  PRESORT SECSORT OPEN\n" +
             closed},
        {"outer", join("A|B|OUTER|P|S"), "J", "medium",
         opened + "JOIN PKEY A FIELDS ALL SKEY B WITH ALL TO Task003 MANY PRESORT SECSORT OPEN\n" + closed},
        {"right", join("A|B|RIGHT|P|S"), "J", "medium",
         opened + "JOIN PKEY A FIELDS ALL SKEY B WITH ALL TO Task003 SECONDARY PRESORT SECSORT OPEN\n" + closed},
        {"no keys", join("||FULL|P|S"), "J", "medium",
         opened +
             "COMMENT Join operation requires key fields\nCOMMENT Please select primary and secondary key fields\n"
             "JOIN PKEY keyfield FIELDS ALL SKEY keyfield WITH ALL TO Task003  PRESORT SECSORT OPEN\n" +
             closed},
        {"fewer than five parts", join("A|B|INNER|P"), "J", "medium",
         "CLOSE PRIMARY SECONDARY\nCOMMENT Primary table not specified\n"},
        {"empty configuration", join(""), "J", "medium",
         "COMMENT DEBUG: No input data available\nCLOSE PRIMARY SECONDARY\nCOMMENT Primary table not specified\n"},
        {"secondary task not in the flow", join("A|B|INNER|P|ghost"), "J", "medium",
         "CLOSE PRIMARY SECONDARY\nOPEN Vendors\nCOMMENT Secondary table not specified\n"},
    });
}

TEST(AclTableGenerators, Append) {
    // The third input is an extract task, so its table goes by the output name Mar, while the two
    // opening tasks supply the table from their configuration.
    const std::vector<TaskSpec> months = {{"A", TaskType::openTable, "Jan", {"X"}, 0, 0, "Task001"},
                                          {"B", TaskType::openTable, "Feb", {"X"}, 200, 0, "Task002"},
                                          {"E", TaskType::extractData, "", {"X"}, 400, 0, "Task004", "Mar"}};
    auto with = [&](const std::string& config) {
        std::vector<TaskSpec> flow = months;
        flow.push_back({"X", TaskType::append, config, {}, 0, 100, "Task003"});
        return flow;
    };
    // Task ids in the configuration set the order, and connected inputs it does not name come
    // after them: "B,A" gives Feb Jan, then Mar. An empty configuration keeps the order of the
    // connections. If no input yields a table name, no APPEND is written, but the task still
    // reports itself with the echo line.
    expectAclCases({
        {"chosen order and the source-table option", with("B,A|SOURCETABLE"), "X", "medium",
         "APPEND Feb Jan Mar TO Task003 SOURCETABLE OPEN\n" + echoLine("Task003")},
        {"connected order, high", with(""), "X", "high",
         "COMMENT Task: Task003 - Append tables\nCOMMENT Appending tables: Jan, Feb, Mar\n"
         "APPEND Jan Feb Mar TO Task003 OPEN\n" +
             echoLine("Task003")},
        {"inputs with blank tables",
         {{"A", TaskType::comments, "", {"X"}, 0, 0, " "}, {"X", TaskType::append, "", {}, 0, 100, "Task003"}}, "X",
         "high",
         "COMMENT Task: Task003 - Append tables\nCOMMENT No tables specified for append operation\n" +
             echoLine("Task003")},
    });
}

// A plain field is name|formula. In the conditional case the second part is the default value, the
// third is 1, and pairs of condition and value follow. The output turns each pair round, so Amount
// > 100 with "High" becomes "High" IF Amount > 100, and the default comes last without a
// condition. Without a formula there is no DEFINE FIELD, only the hints and the echo line.
TEST(AclTableGenerators, DefineField) {
    expectAclCases({
        {"plain field", {kSales, task(TaskType::defineField, "Net|Amount - Tax")}, "T", "medium",
         kOpenSales + "DEFINE FIELD Net COMPUTED Amount - Tax\n" + echoLine("Task002")},
        {"conditional field", {kSales, task(TaskType::defineField, "Band|\"Low\"|1|Amount > 100|\"High\"|Amount > 50|\"Mid\"")},
         "T", "high",
         "COMMENT Task: Task002 - Define a calculated field\n" + kUsesSales +
             "COMMENT Creating calculated field: Band\nCOMMENT This is a conditional field with 2 conditions\n"
             "DEFINE FIELD Band COMPUTED\n\n \"High\" IF Amount > 100\n \"Mid\" IF Amount > 50\n \"Low\"\n\n" +
             echoLine("Task002")},
        {"missing formula", {kSales, task(TaskType::defineField, "Net|")}, "T", "medium",
         kOpenSales +
             "COMMENT Missing field name or formula\n"
             "COMMENT Please configure the field name and formula in the task settings\n" +
             echoLine("Task002")},
    });
}

TEST(AclTableGenerators, FlattenFile) {
    // Builds the expected loop for a delimiter. A value with n delimiters has n + 1 pieces:
    // "a,b,c" has two commas, so v_end is 3 and the loop runs three times. v_count is raised
    // before SPLIT uses it, so the pieces taken are 1, 2 and 3.
    auto loop = [](const std::string& delimiter) {
        return "GROUP\n"
               " v_count = 0\n"
               " v_end = occurs(Tags,\"" + delimiter + "\") + 1\n"
               "   LOOP WHILE v_count < v_end\n"
               "     v_count =  v_count + 1\n"
               "     EXTRACT FIELDS ALL alltrim(SPLIT(Tags,\"" + delimiter + "\",v_count)) as \"Tags_Flattened\"  TO Task002\n"
               "   END\n"
               "END\n"
               "OPEN Task002\n";
    };
    // The parts are the field, the other fields, the delimiter and the string delimiter. A comma
    // is used when no delimiter is given, and the empty piece in "Id,,Name" is dropped. Without a
    // field to flatten, the script falls back to a plain extract of all fields and still reports
    // itself.
    expectAclCases({
        {"defaults", {kSales, task(TaskType::flattenFile, "Tags")}, "T", "medium", kOpenSales + loop(",") + echoLine("Task002")},
        {"high with all parts", {kSales, task(TaskType::flattenFile, "Tags|Id,,Name|;|'")}, "T", "high",
         "COMMENT Task: Task002 - Flatten file\n" + kUsesSales +
             "COMMENT Flattening field: Tags\nCOMMENT Including other fields: Id, Name\nCOMMENT Delimiter: ;\n"
             "COMMENT String Delimiter: '\n" +
             loop(";") + echoLine("Task002")},
        {"no field", {kSales, task(TaskType::flattenFile, "|Id")}, "T", "medium",
         kOpenSales +
             "COMMENT No field specified for flattening\n"
             "COMMENT Please select a field to flatten in the task configuration\n"
             "EXTRACT FIELDS ALL TO Task002 OPEN\n" +
             echoLine("Task002")},
    });
}

TEST(AclStatusEchoLine, FolderNameAndFailure) {
    const auto tasks = testing::makeFlow({{"O", TaskType::openTable, "Sales", {}, 0, 0, "Sales Summary"}});
    // A native project path keeps its own separator.
    EXPECT_EQ(acl::generateOpenTableCode(tasks[0], "/home/aud/ACL/Audit.ACL", "medium"),
              "CLOSE SECONDARY\nOPEN Sales\n"
              "EXECUTE 'cmd /c echo Status Sales Summary  Complete >> \"/home/aud/ACL/QXJ_Status.log\"' ASYNC\n");
    // The generators that always report fail without a folder.
    EXPECT_THROW(acl::generateOpenTableCode(tasks[0], "Audit.ACL", "medium"), acl::AclGenerationException);
    // The log lies beside the project file, so a path without a folder gives the echo line nowhere
    // to write.
    EXPECT_THROW(acl::generateOpenTableCode(tasks[0], "", "medium"), acl::AclGenerationException);
}

TEST(AclStatusEchoLine, NamesCannotBreakOutOfTheCommand) {
    struct Case {
        // The name as it has to appear in the echo line.
        std::string name;
        std::string reported;
    };
    // The name lands inside a quoted ACL command that the shell runs. A single quote would end the
    // ACL string, a line break would begin a new script line, and & would begin a second shell
    // command. Such characters become _ and the line break becomes a blank, one for one, while
    // brackets, # and backslashes stay.
    for (const Case& c : std::vector<Case>{
             {"Task003", "Task003"},
             {"Sales (2024) #1", "Sales (2024) #1"},
             {"A&B", "A_B"},
             {"x' ASYNC\nDELETE ALL OK", "x_ ASYNC DELETE ALL OK"},
             {"100% \"net\" | more > c:\\x ^ !y!", "100_ _net_ _ more _ c:\\x _ _y_"},
         }) {
        // echoLine ends with a line break that statusEchoLine does not return, so its last
        // character is cut off.
        EXPECT_EQ(acl::statusEchoLine(c.name, testing::kAclProjectPath), echoLine(c.reported).substr(0, echoLine(c.reported).size() - 1))
            << c.name;
    }
}

}  // namespace
}  // namespace fernhollow
