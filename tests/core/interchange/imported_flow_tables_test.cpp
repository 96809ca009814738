#include "core/interchange/imported_flow_tables.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/models/analytics_task.h"
#include "core/models/flow_task_entry.h"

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
        entryTask("d", "Extract Data", "Task004", "", "Task004"),
        entryTask("e", "Extract Data", "Task005", "", "big_items"),
        entryTask("f", "Open Table", "Task006", "vendors", "vendors"),
        entryTask("g", "Count", "Task007", "", "Task007"),
    });
    // A second flow reads what the first writes under its free name.
    const std::string review = documentOf({entryTask("r", "Open Table", "Task001", "big_items", "big_items")});

    ImportedFlowTables tables({"ledger_nightly", "big_items", "vendors", "Task007"}, {{"ledger_nightly", "ledger_nightly_2"}},
                              {{"Report", "Report_2"}});
    tables.reserve(nightly, "Nightly ODBC_2");
    tables.reserve(review, "Review");
    ASSERT_EQ(tables.redirected().size(), 1u);
    EXPECT_EQ(tables.redirected()[0].from, "big_items");
    EXPECT_EQ(tables.redirected()[0].to, "big_items_2");
    EXPECT_EQ(tables.redirected()[0].flow, "Nightly ODBC_2");

    const Json copied = Json::parse(tables.retarget(nightly));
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
    EXPECT_EQ(tasks[6]["outputTableName"], "Task007");
    EXPECT_EQ(copied["workflowName"], "Nightly ODBC");
    EXPECT_EQ(Json::parse(tables.retarget(review))["tasks"][0]["inputData"], "big_items_2");

    // Nothing to follow, or no document a run could load: the text comes back as it was.
    const std::string plain = documentOf({entryTask("x", "Open Table", "Task001", "other", "other")});
    EXPECT_EQ(tables.retarget(plain), plain);
    for (const std::string text : {"{}", "not json", R"({"tasks":[{"id":"t1"}]})"}) EXPECT_EQ(tables.retarget(text), text);
}

}  // namespace
}  // namespace fernhollow
