/*
 * Tests the two reviews that compare the fields a task holds with those arriving from its sources.
 * FieldFlowReview matches the primary input list with the first source's output by name, and
 * accept writes its proposed list back to the task. TwoInputFieldReview works from the pending
 * fields stored per source id and sorts them into unchanged, retyped, removed and added. Tasks
 * come from placedTask, and links are set by hand through inputConnections.
 */
#include <gtest/gtest.h>

#include "core/page/every_kind_flow.h"
#include "core/page/field_update_review.h"

namespace fernhollow {
namespace {

using testing::placedTask;

std::vector<std::string> names(const FieldList& fields) {
    std::vector<std::string> list;
    for (const auto& field : fields) list.push_back(field.name);
    return list;
}

TEST(FieldFlowReviewTest, ComparesThePrimaryInputWithTheFirstSourceByName) {
    std::vector<AnalyticsTask> tasks{placedTask("s", TaskType::openTable, "Source"), placedTask("t", TaskType::sortData, "T")};
    // Skip has type Ignore, so it is neither listed as added nor taken over by accept.
    tasks[0].setOutputFields({AclField("Amount", "Character", 1, 10), AclField("Vendor", "Character", 11, 20),
                              AclField("Skip", "Ignore", 31, 1)});
    tasks[1].inputConnections = {"s"};
    // Amount differs in type from the source but still counts as matching, because the names
    // decide.
    tasks[1].setPrimaryInputFields({AclField("Amount", "Numeric", 1, 12, 2), AclField("Old", "Character", 13, 5)});
    const FieldFlowReview review = FieldFlowReview::build(tasks[1], tasks);
    EXPECT_EQ(names(review.matching), std::vector<std::string>{"Amount"});
    EXPECT_EQ(names(review.removed), std::vector<std::string>{"Old"});
    EXPECT_EQ(names(review.added), std::vector<std::string>{"Vendor"});
    EXPECT_EQ(FieldFlowReview::fieldLine(tasks[1].getPrimaryInputFields()[0]), "Amount (Numeric, 2 decimals)");
    EXPECT_EQ(FieldFlowReview::fieldLine(AclField("A", "Numeric", 1, 1, 0)), "A (Numeric, 0 decimals)");
    // Accepting makes the task follow the source: Old disappears and Vendor is taken in.
    FieldFlowReview::accept(tasks[1], review.proposed, tasks, {TaskConnection("s", "t", 0)});
    EXPECT_EQ(names(tasks[1].getPrimaryInputFields()), (std::vector<std::string>{"Amount", "Vendor"}));
    EXPECT_EQ(tasks[1].getPrimaryInputFields()[0].type, "Character");  // the new type comes along

    // With no source connected, the held field is listed as removed.
    AnalyticsTask lonely = placedTask("l", TaskType::sortData, "L");
    lonely.setPrimaryInputFields({AclField("A", "Character", 1, 1)});
    EXPECT_EQ(names(FieldFlowReview::build(lonely, tasks).removed), std::vector<std::string>{"A"});
}

TEST(TwoInputFieldReviewTest, SectionsSortFieldsIntoTheirCategories) {
    std::vector<AnalyticsTask> tasks{placedTask("a", TaskType::openTable, "Task001"), placedTask("j", TaskType::joinTable, "J")};
    tasks[0].inputData = "Customers";
    tasks[0].setOutputFields({AclField("Id", "Character", 1, 5)});
    // A reference into the vector, so tasks must not grow while join is in use.
    AnalyticsTask& join = tasks[1];
    join.inputConnections = {"a"};
    join.addInputFieldList({AclField("Id", "Character", 1, 5), AclField("Amount", "Numeric", 6, 8, 2),
                            AclField("Gone", "Character", 14, 1), AclField("Flag", "Logical", 15, 1)});
    // Keyed by the source id "a". Against the held list, Amount goes from 2 to 4 decimals, Flag
    // from no decimals to 0, Gone is absent and New is extra.
    join.pendingIncomingFields["a"] = {AclField("Id", "Character", 1, 5), AclField("Amount", "Numeric", 6, 8, 4),
                                       AclField("Flag", "Logical", 15, 1, 0), AclField("New", "Date", 16, 10)};
    const TwoInputFieldReview review = TwoInputFieldReview::build(join, tasks);
    ASSERT_TRUE(review.first);
    EXPECT_FALSE(review.second);
    EXPECT_EQ(review.first->label, "Task001 (Customers)");
    EXPECT_EQ(names(review.first->noChange), std::vector<std::string>{"Id"});
    // A difference in decimals alone counts as a type change. The Flag line reads Logical on both
    // sides because its decimals, unlike those of the Numeric field, aren't printed.
    EXPECT_EQ(review.first->typeChangeLines,
              (std::vector<std::string>{"Amount (Numeric(2) → Numeric(4))", "Flag (Logical → Logical)"}));
    EXPECT_EQ(names(review.first->removed), std::vector<std::string>{"Gone"});
    EXPECT_EQ(names(review.first->added), std::vector<std::string>{"New"});
    EXPECT_EQ(TwoInputFieldReview::sectionTitle(true, true, review.first), "Left Table: Task001 (Customers)");
    // Without a section, the title uses the caption again as its label, which gives the doubled
    // text.
    EXPECT_EQ(TwoInputFieldReview::sectionTitle(false, false, review.second), "Secondary Table: Secondary Table");
}

}  // namespace
}  // namespace fernhollow
