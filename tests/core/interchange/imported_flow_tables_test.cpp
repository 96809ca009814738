#include "core/interchange/imported_flow_tables.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/models/analytics_task.h"
#include "core/models/flow_task_entry.h"
#include "core/models/set_variable_config.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

AnalyticsTask entryTask(const std::string& id, const std::string& type, const std::string& name,
                        const std::string& inputData, const std::string& output) {
    AnalyticsTask task(id, type, "", 0, name, Point{0, 0});
    task.inputData = inputData;
    task.outputTableName = output;
    return task;
}

std::string documentOf(const std::vector<AnalyticsTask>& tasks) {
    Json doc;
    doc["workflowName"] = "Nightly ODBC";
    doc["tasks"] = Json::array();
    for (const auto& task : tasks) doc["tasks"].push_back(FlowTaskEntry::toJson(task));
    doc["connections"] = Json::array();
    return doc.dump();
}

// Every kind of reference a copied flow holds, against a project that has tables of the same
// names: each points at the copy, or at a table of a free name; the flow's own working tables and
// the tables it only reads of the project stay as they are.
TEST(ImportedFlowTables, EveryReferenceFollowsTheCopiesAndNoneWritesTheProjectsTables) {
    AnalyticsTask odbc = entryTask("a", "Import Data", "Task001", "ODBC", "");
    odbc.odbcImportJson = R"({"tableName":"ledger_nightly","query":"SELECT 1"})";
    const std::string nightly = documentOf({
        odbc,
        entryTask("b", "Do SCRIPT", "Task002", "Report", "Task002"),
        entryTask("c", "Open Table", "Task003", "LEDGER_NIGHTLY", "LEDGER_NIGHTLY"),
        [] {
            auto extract = entryTask("d", "Extract Data", "Task004", "", "Task004");
            extract.filter = "amount > (SELECT avg(amount) FROM LEDGER_NIGHTLY) AND note <> 'ledger_nightly' AND id < "
                             "{{ vCount.Task007 }} + getvariable('vCount.task007')";
            return extract;
        }(),
        entryTask("e", "Extract Data", "Task005", "", "big_items"),
        entryTask("f", "Open Table", "Task006", "vendors", "vendors"),
        entryTask("g", "Count", "Task007", "", "Task007"),
        entryTask("h", "Set Variable", "Task008",
                  serializeSetVariableConfig({{"vTop", "(SELECT max(amount) FROM ledger_nightly)", std::nullopt},
                                              {"vNote", "'ledger_nightly'", std::string("Text")}}),
                  ""),
    });
    // A second flow reads what the first writes under its free name.
    const std::string review = documentOf({entryTask("r", "Open Table", "Task001", "big_items", "big_items")});

    ImportedFlowTables tables({"ledger_nightly", "big_items", "vendors", "Task007"}, {{"ledger_nightly", "ledger_nightly_2"}});
    tables.scriptsCopied({{"Report", "Report_2"}});
    tables.reserve(nightly, "Nightly ODBC_2");
    tables.reserve(review, "Review");
    // The Count task's table is shared by the project's flows: the task takes the first free Task<n>.
    std::string redirected;
    for (const ImportRename& rename : tables.redirected())
        redirected += rename.from + ">" + rename.to + " " + rename.flow + "\n";
    EXPECT_EQ(redirected, "big_items>big_items_2 Nightly ODBC_2\nTask007>Task009 Nightly ODBC_2\n");

    const Json copied = Json::parse(tables.retarget(nightly, "Nightly ODBC_2"));
    const Json& tasks = copied["tasks"];
    EXPECT_EQ(tasks[0]["outputTableName"], "ledger_nightly_2");
    EXPECT_EQ(Json::parse(tasks[0]["odbcImportJson"].get<std::string>())["tableName"], "ledger_nightly_2");
    EXPECT_EQ(Json::parse(tasks[0]["odbcImportJson"].get<std::string>())["query"], "SELECT 1");
    EXPECT_EQ(tasks[1]["inputData"], "Report_2");
    EXPECT_EQ(tasks[2]["inputData"], "ledger_nightly_2");
    EXPECT_EQ(tasks[2]["outputTableName"], "ledger_nightly_2");
    EXPECT_EQ(tasks[3]["outputTableName"], "Task004");
    EXPECT_EQ(tasks[4]["outputTableName"], "big_items_2");
    EXPECT_EQ(tasks[5]["inputData"], "vendors");
    EXPECT_EQ(tasks[6]["name"], "Task009");
    EXPECT_EQ(tasks[6]["outputTableName"], "Task009");
    // SQL in the settings names the copy and the renamed Count's variables; the literal keeps its text.
    EXPECT_EQ(tasks[3]["filter"], "amount > (SELECT avg(amount) FROM ledger_nightly_2) AND note <> 'ledger_nightly' "
                                  "AND id < {{ vCount.Task009 }} + getvariable('vCount.Task009')");
    const auto variables = parseSetVariableConfig(tasks[7]["inputData"].get<std::string>());
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_EQ(variables[0].value, "(SELECT max(amount) FROM ledger_nightly_2)");
    EXPECT_EQ(variables[1].value, "'ledger_nightly'");
    EXPECT_EQ(variables[1].dataType, std::optional<std::string>("Text"));
    EXPECT_EQ(tables.retargetSql("SELECT * FROM ledger_nightly JOIN big_items USING (id)"),
              "SELECT * FROM ledger_nightly_2 JOIN big_items_2 USING (id)");
    EXPECT_EQ(copied["workflowName"], "Nightly ODBC");
    EXPECT_EQ(Json::parse(tables.retarget(review, "Review"))["tasks"][0]["inputData"], "big_items_2");

    // Nothing to follow, or no document a run could load: the text comes back as it was.
    const std::string plain = documentOf({entryTask("x", "Open Table", "Task001", "other", "other")});
    EXPECT_EQ(tables.retarget(plain), plain);
    for (const std::string text : {"{}", "not json", R"({"tasks":[{"id":"t1"}]})"}) EXPECT_EQ(tables.retarget(text), text);
}

}  // namespace
}  // namespace fernhollow
