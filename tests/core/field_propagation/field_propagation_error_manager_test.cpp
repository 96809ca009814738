/*
 * Checks how tasks at "Needs attention" are counted, explained, confirmed and cleared. Each test
 * builds a Flow in memory and hands its task vector to static functions, which read it or, when
 * clearing, change it in place. Lambdas stand in for the user interface: one records the
 * confirmation prompt, and Shown collects message bars, so wording can be compared without a
 * window. The clearing tests follow one path to its different ends: some tasks left over, full
 * success, a loader that throws, and a view that no longer exists.
 */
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
    // This text differs from the constant by the case of one letter, and the text for C by a
    // trailing space. Neither counts, so the status is matched whole, without trimming or case
    // folding, and the total is 1 rather than 3.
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
    // A count of zero returns false before the callback runs, which is why asked stays at 0
    // although the callback would have agreed.
    EXPECT_FALSE(FieldPropagationErrorManager::showClearFieldErrorsDialog(confirm, 0));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(FieldPropagationErrorManager::showClearFieldErrorsDialog(confirm, 1));
    EXPECT_EQ(body, "This will clear field propagation errors for 1 task.");
    // The noun follows the count: 1 gives "1 task." and 2 gives "2 tasks."
    FieldPropagationErrorManager::showClearFieldErrorsDialog(confirm, 2);
    EXPECT_EQ(body, "This will clear field propagation errors for 2 tasks.");
    // With errors present the answer of the callback is the result, so a refusal gives false even
    // for a count of 3.
    EXPECT_FALSE(FieldPropagationErrorManager::showClearFieldErrorsDialog([](const auto&) { return false; }, 3));
}

// Each task that needs attention is listed with the first thing found wrong with its fields;
// complete tasks are not listed.
TEST(FieldPropagationErrorManager, FieldErrorsNameWhatEachTaskLacks) {
    Flow flow;
    // A new source starts at "Needs attention", so it is set to complete here to keep S itself out
    // of the list.
    flow.source("S", {"A", "B"}).fieldPropagationStatus = kStatusComplete;
    flow.add("Stub", "Comments").fieldPropagationStatus = kStatusNeedsAttention;
    // Adds a sort fed by one task and gives it a stored input list, an output and the attention
    // status. The returned reference lets a caller override that status, as Fed does. References
    // into the vector stay valid because Flow reserves room for 64 tasks up front; growth past the
    // reserve would move the tasks.
    const auto sortAfter = [&](const std::string& id, const std::string& from, FieldList held) -> AnalyticsTask& {
        AnalyticsTask& task = flow.add(id, "Sort Data");
        flow.connect(from, id);
        flow.get(id).inputFieldLists = {std::move(held)};
        flow.get(id).outputFieldList = fernhollow::testing::fields({"A"});
        flow.get(id).fieldPropagationStatus = kStatusNeedsAttention;
        return task;
    };
    sortAfter("Fed", "S", fernhollow::testing::fields({"A", "B"})).fieldPropagationStatus = kStatusComplete;
    // S puts out A and B but this task holds just A, so its stored fields are out of date.
    sortAfter("Stale", "S", fernhollow::testing::fields({"A"}));
    // Stub has an existing connector but no output fields, which gives a different reason from a
    // missing input.
    sortAfter("AfterStub", "Stub", {});
    sortAfter("Held", "S", fernhollow::testing::fields({"A", "B"}));
    // The stored list still equals the output of S, so the stale check finds nothing; the held
    // entry alone supplies the reason.
    flow.get("Held").pendingIncomingFields["S"] = fernhollow::testing::fields({"A", "B", "C"});
    AnalyticsTask& orphan = flow.add("Orphan", "Sort Data");
    // Written straight into the task because Flow::connect looks up both ends, and there is no
    // task named Gone to find.
    orphan.inputConnections = {"Gone"};
    orphan.fieldPropagationStatus = kStatusNeedsAttention;
    flow.add("Alone", "Sort Data").fieldPropagationStatus = kStatusNeedsAttention;

    std::vector<std::string> listed;
    for (const auto& item : FieldPropagationErrorManager::fieldErrors(flow.tasks)) {
        listed.push_back(item.taskId + " | " + item.taskName + ": " + item.reason);
    }
    // Entries come in the order the tasks were added. S and Fed are absent because they are
    // complete.
    EXPECT_THAT(listed, ElementsAre("Stub | Stub: it has no input: connect a table to it",
                                    "Stale | Stale: the fields from S changed since it was set up",
                                    "AfterStub | AfterStub: no fields reach it from Stub (Comments)",
                                    "Held | Held: changed fields from upstream wait to be applied in its settings",
                                    "Orphan | Orphan: its input Gone is not on the canvas",
                                    "Alone | Alone: it has no input: connect a table to it"));
    const ClearFieldErrorsPrompt prompt = FieldPropagationErrorManager::clearFieldErrorsPrompt(flow.tasks);
    EXPECT_EQ(prompt.countLine, "This will clear field propagation errors for 6 tasks.");
    EXPECT_EQ(prompt.errorsHeading, "Tasks that need attention:");
    // Stops the test if the size is wrong, since the next line indexes into the list.
    ASSERT_EQ(prompt.errors.size(), 6u);
    // A prompt line holds the task name and reason without the id, and keeps the same order, so
    // index 2 is the third task listed.
    EXPECT_EQ(prompt.errors[2], "AfterStub: no fields reach it from Stub (Comments)");
}

// Records the message bars a clearing run shows. The first callback of the context answers whether
// the view still exists, the second displays a bar. The second captures this, so a Shown object
// must stay alive and in place for as long as its context is used.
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

    // No loader is given, so S keeps the output it was built with, and T can take its field A from
    // there.
    const auto report = FieldPropagationErrorManager::clearAllFieldPropagationErrors(
        shown.context(), flow.tasks, flow.connections, {}, [&] { ++completed; });

    // A run that finishes counts as reconciled even with tasks left over; allCleared is the
    // separate answer that turns false because C remains.
    EXPECT_TRUE(report.reconciled);
    EXPECT_EQ(report.errorsBefore, 3) << "the new source task starts at Needs attention too";
    EXPECT_EQ(report.errorsAfter, 1);
    EXPECT_THAT(report.tasksStillNeedingAttention, ElementsAre("C"));
    EXPECT_FALSE(report.allCleared());
    // The completion callback belongs to a finished run, not to a perfect one, so it fires once
    // despite the leftover task.
    EXPECT_EQ(completed, 1);
    // Two bars are shown in a finished run, and the outcome is the last of them.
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
    // Both the loader and the completion callback are empty here, and the run must manage without
    // either.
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
    // The exception from the loader must not escape. Its message lands in report.error and, behind
    // a fixed prefix, in the last bar, while the completion callback is skipped.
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
    // The first callback reports that the view is gone. The second fails the test if any bar is
    // shown, so the run has to stop before its first message.
    const auto report = FieldPropagationErrorManager::clearAllFieldPropagationErrors(
        {[] { return false; }, [](const MessageBar&) { FAIL(); }}, flow.tasks, flow.connections, {}, [&] { ++completed; });
    EXPECT_FALSE(report.reconciled);
    EXPECT_EQ(completed, 0);
}

}  // namespace
}  // namespace fernhollow
