/*
 * Checks that a flow can be put into a run order and how each ordered task is described. Tasks and
 * connectors go in; the result holds either a failure text or rows in order, with an empty flow
 * flagged separately. The description is also tested directly, since it depends on the task's own
 * input and, for a join, on its connected sources.
 */
#include <gtest/gtest.h>

#include "core/page/every_kind_flow.h"
#include "core/page/workflow_order_validator.h"

namespace fernhollow {
namespace {

using testing::placedTask;

std::vector<std::string> orderedNames(const WorkflowOrderCheck& check) {
    std::vector<std::string> names;
    for (const auto& row : check.rows) names.push_back(row.name);
    return names;
}

TEST(WorkflowValidatorTest, StartsCyclesAndOrders) {
    const auto open = placedTask("o", TaskType::openTable, "Open");
    const auto sort = placedTask("s", TaskType::sortData, "Sort");
    const auto extract = placedTask("e", TaskType::extractData, "Extract");
    struct Case {
        std::string name;
        std::vector<AnalyticsTask> tasks;
        std::vector<TaskConnection> connectors;
        std::optional<std::string> failure;
        std::vector<std::string> order;
    };
    // Both failures share this prefix, so the cases tell them apart by the message behind it.
    const std::string start = "Validation error: Exception: " + std::string(WorkflowValidator::kStartMessage);
    const std::string cycle = "Validation error: Exception: " + std::string(WorkflowValidator::kCycleMessage);
    // Without connectors the placed order stands, and one start among the roots is enough, so Sort
    // may come first. Sort as the only root gives the start message, but two tasks feeding each
    // other leave no root and give the cycle message. A connector to a task that is not in the
    // list also ends as a cycle. With a doubled connector Sort still appears once. In the last
    // case the connectors outrank the placing order.
    const std::vector<Case> cases{
        {"two unconnected roots, one a start", {sort, open}, {}, std::nullopt, {"Sort", "Open"}},
        {"only root is no start", {sort, extract}, {TaskConnection("s", "e", 0)}, start, {}},
        {"both ways, nothing else", {sort, extract}, {TaskConnection("s", "e", 0), TaskConnection("e", "s", 0)}, cycle, {}},
        {"cycle below a valid start", {open, sort, extract},
         {TaskConnection("o", "s", 0), TaskConnection("s", "e", 0), TaskConnection("e", "s", 0)}, cycle, {}},
        {"two connectors from one source", {open, sort},
         {TaskConnection("o", "s", 0), TaskConnection("o", "s", 0)}, std::nullopt, {"Open", "Sort"}},
        {"a connector to a missing task", {open, sort}, {TaskConnection("o", "x", 0)}, cycle, {}},
        {"a chain placed backwards", {extract, sort, open},
         {TaskConnection("o", "s", 0), TaskConnection("s", "e", 0)}, std::nullopt, {"Open", "Sort", "Extract"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto check = WorkflowValidator::validateWorkflow(c.connectors, c.tasks);
        EXPECT_EQ(check.failure, c.failure);
        EXPECT_EQ(orderedNames(check), c.order);
    }
    EXPECT_TRUE(WorkflowValidator::validateWorkflow({}, {}).noTasks);
}

TEST(WorkflowValidatorTest, RowDescriptions) {
    auto open = placedTask("o", TaskType::openTable, "Open");
    open.inputData = "Vendors";
    auto other = placedTask("p", TaskType::openTable, "Plain");
    auto third = placedTask("t", TaskType::sortData, "Third");
    auto join = placedTask("j", TaskType::joinTable, "Join");
    // The list holds copies, so later edits to third change what is passed to describe but not
    // this list.
    const std::vector<AnalyticsTask> tasks{open, other, third, join};
    const std::vector<TaskConnection> connectors{TaskConnection("o", "j", 0), TaskConnection("p", "j", 0),
                                                 TaskConnection("t", "j", 0), TaskConnection("gone", "j", 0)};
    // A join names at most two sources, in connector order: Vendors from the first one's input,
    // and Plain from the second one's name, as it has no input. Third is left out.
    EXPECT_EQ(WorkflowValidator::describe(join, connectors, tasks), "Join Table - Vendors, Plain");
    EXPECT_EQ(WorkflowValidator::describe(join, {connectors[1]}, tasks), "Join Table - Plain");
    EXPECT_EQ(WorkflowValidator::describe(join, {}, tasks), "Join Table");
    EXPECT_EQ(WorkflowValidator::describe(open, connectors, tasks), "Open Table - Vendors");
    // The join above falls back to this task's name, but its own description stays at the bare
    // type.
    EXPECT_EQ(WorkflowValidator::describe(other, connectors, tasks), "Open Table");
    // A JSON configuration is shown by the task's name, never as its raw text.
    auto excel = placedTask("x", TaskType::exportToExcel, "Monthly workbook");
    // The leading spaces check that JSON is recognised behind blanks.
    excel.inputData = R"(  {"filePath":"/srv/out.xlsx","sheets":[{"table":"Task002"}]})";
    EXPECT_EQ(WorkflowValidator::describe(excel, connectors, tasks), excel.type + " - Monthly workbook");
    // The delimited settings of an export: the file it writes; of another task: its name.
    excel.inputData = "/srv/out/Vendors.xlsx|||||1|1|none||1|1";
    EXPECT_EQ(WorkflowValidator::describe(excel, connectors, tasks), excel.type + " - /srv/out/Vendors.xlsx");
    // An empty first part leaves no file to show, so the task's name is used.
    excel.inputData = "|||||1|1|none||1|1";
    EXPECT_EQ(WorkflowValidator::describe(excel, connectors, tasks), excel.type + " - Monthly workbook");
    third.inputData = "amount|DESC|1";
    EXPECT_EQ(WorkflowValidator::describe(third, connectors, tasks), third.type + " - Third");
    const auto check = WorkflowValidator::validateWorkflow({}, {open});
    ASSERT_EQ(check.rows.size(), 1u);
    // Positions count from 1, not from the row's index 0.
    EXPECT_EQ(check.rows[0].position, 1);
    EXPECT_EQ(check.rows[0].description, "Open Table - Vendors");
}

}  // namespace
}  // namespace fernhollow
