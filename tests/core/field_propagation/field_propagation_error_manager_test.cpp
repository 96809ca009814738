#include "core/field_propagation/field_propagation_error_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "flow_builder.h"

namespace fernhollow {
namespace {

using fernhollow::testing::Flow;
using ::testing::ElementsAre;

TEST(FieldPropagationErrorManager, CountsExactStatusTextOnly) {
    Flow flow;
    flow.add("A", "Sort Data").fieldPropagationStatus = kStatusNeedsAttention;
    flow.add("B", "Sort Data").fieldPropagationStatus = "needs attention";
    flow.add("C", "Sort Data").fieldPropagationStatus = "Needs attention ";
    flow.add("D", "Sort Data").fieldPropagationStatus = kStatusComplete;
    EXPECT_EQ(FieldPropagationErrorManager::getFieldPropagationErrorCount(flow.tasks), 1);
    EXPECT_TRUE(FieldPropagationErrorManager::hasFieldPropagationErrors(flow.tasks));
}

TEST(FieldPropagationErrorManager, ConfirmationIsSkippedWithoutErrorsAndCountsInTheBody) {
    int asked = 0;
    std::string body;
    auto confirm = [&](const ClearFieldErrorsPrompt& prompt) {
        ++asked;
        body = prompt.countLine;
        return true;
    };
    EXPECT_FALSE(FieldPropagationErrorManager::showClearFieldErrorsDialog(confirm, 0));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(FieldPropagationErrorManager::showClearFieldErrorsDialog(confirm, 1));
    EXPECT_EQ(body, "This will clear field propagation errors for 1 task.");
    FieldPropagationErrorManager::showClearFieldErrorsDialog(confirm, 2);
    EXPECT_EQ(body, "This will clear field propagation errors for 2 tasks.");
    EXPECT_FALSE(FieldPropagationErrorManager::showClearFieldErrorsDialog([](const auto&) { return false; }, 3));
}

struct Shown {
    std::vector<MessageBar> bars;
    FieldPropagationErrorManager::ClearingContext context() {
        return {[] { return true; }, [this](const MessageBar& bar) { bars.push_back(bar); }};
    }
};

// The reconcile mends what it can; a task it cannot mend (here a Comments task with no input)
// stays at "Needs attention", and the result and the message bar say so instead of a success.
TEST(FieldPropagationErrorManager, ClearingReportsTasksThatStillNeedAttention) {
    Flow flow;
    flow.source("S", {"A"});
    auto& sort = flow.add("T", "Sort Data");
    flow.connect("S", "T");
    sort.fieldPropagationStatus = kStatusNeedsAttention;
    flow.add("C", "Comments").fieldPropagationStatus = kStatusNeedsAttention;
    Shown shown;
    int completed = 0;

    const auto report = FieldPropagationErrorManager::clearAllFieldPropagationErrors(
        shown.context(), flow.tasks, flow.connections, {}, [&] { ++completed; });

    EXPECT_TRUE(report.reconciled);
    EXPECT_EQ(report.errorsBefore, 3) << "the new source task starts at Needs attention too";
    EXPECT_EQ(report.errorsAfter, 1);
    EXPECT_THAT(report.tasksStillNeedingAttention, ElementsAre("C"));
    EXPECT_FALSE(report.allCleared());
    EXPECT_EQ(completed, 1);
    ASSERT_EQ(shown.bars.size(), 2u);
    EXPECT_EQ(shown.bars.back().kind, MessageBarKind::warning);
    EXPECT_EQ(shown.bars.back().text, "Field propagation re-run, but 1 task still needs attention: C");
}

TEST(FieldPropagationErrorManager, ClearingEverythingShowsTheSuccess) {
    Flow flow;
    flow.source("S", {"A"});
    flow.add("T", "Sort Data").fieldPropagationStatus = kStatusNeedsAttention;
    flow.connect("S", "T");
    Shown shown;
    const auto report = FieldPropagationErrorManager::clearAllFieldPropagationErrors(shown.context(), flow.tasks,
                                                                                     flow.connections, {}, {});
    EXPECT_TRUE(report.allCleared());
    EXPECT_EQ(shown.bars.back().text, "Successfully cleared field propagation errors");
    EXPECT_EQ(shown.bars.back().kind, MessageBarKind::success);
}

TEST(FieldPropagationErrorManager, AFailingReconcileShowsTheErrorAndSkipsTheCompletion) {
    Flow flow;
    flow.add("O", "Open Table", "missing").fieldPropagationStatus = kStatusNeedsAttention;
    Shown shown;
    int completed = 0;
    const auto report = FieldPropagationErrorManager::clearAllFieldPropagationErrors(
        shown.context(), flow.tasks, flow.connections,
        [](AnalyticsTask&) { throw std::runtime_error("table missing not found"); }, [&] { ++completed; });
    EXPECT_FALSE(report.reconciled);
    EXPECT_EQ(report.error, "table missing not found");
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(shown.bars.back().text, "Error clearing field propagation errors: table missing not found");
    EXPECT_EQ(shown.bars.back().kind, MessageBarKind::error);
}

TEST(FieldPropagationErrorManager, NothingHappensWhenTheViewIsGone) {
    Flow flow;
    flow.add("T", "Sort Data").fieldPropagationStatus = kStatusNeedsAttention;
    int completed = 0;
    const auto report = FieldPropagationErrorManager::clearAllFieldPropagationErrors(
        {[] { return false; }, [](const MessageBar&) { FAIL(); }}, flow.tasks, flow.connections, {}, [&] { ++completed; });
    EXPECT_FALSE(report.reconciled);
    EXPECT_EQ(completed, 0);
}

}  // namespace
}  // namespace fernhollow
