// The guided tour's controller: moving between steps, what its hooks complete, what it keeps in
// the settings document, and the routes of Add Table and New Flow while it runs.
#include <set>

#include <gtest/gtest.h>

#include "core/flow_canvas/flow_model.h"
#include "core/flow_canvas/task_palette.h"
#include "core/models/app_settings.h"
#include "core/tour/ftx_controller.h"
#include "core/tour/ftx_routes.h"

namespace fernhollow {
namespace {

using S = FtxStepId;

// A controller bound to a settings document whose saves are counted, with its notifications counted.
class FtxControllerTest : public ::testing::Test {
protected:
    // The constructor body runs after the members declared below it are initialised, so both
    // callbacks can count through this. The save callback returns true, which stands for a save
    // that worked. Binding and adding a listener must leave both counters at 0, because tests
    // compare them with exact totals.
    FtxControllerTest() {
        tour.bind(&settings, [this] {
            ++saves;
            return true;
        });
        tour.addListener([this] { ++notifications; });
    }
    // Restarts the tour on each call, then skips ahead until the wanted step is current, so it can
    // also reach a step before the present one. Only interactive steps can be reached: skipping
    // the last one ends the tour instead of moving to complete, and the loop would then not find
    // its step. Every start or skip may save and notify, so tests that count do not go through
    // here.
    void goTo(S step) {
        tour.startWalkthrough();
        while (tour.currentStep() != step) tour.skipCurrentStep();
    }

    AppSettings settings;
    // Declared after settings, whose address it is given, so it is destroyed first.
    FtxController tour;
    int saves = 0;
    int notifications = 0;
};

TEST(FtxStepId, OrderNamesAndInteractiveSteps) {
    const auto steps = FtxStepIdX::interactiveSteps();
    ASSERT_EQ(steps.size(), 22u);
    // The order matters as much as the count: exportRunFlow is the last interactive step, complete
    // follows it, and nothing follows complete.
    EXPECT_EQ(steps.front(), S::importData);
    EXPECT_EQ(steps.back(), S::exportRunFlow);
    EXPECT_EQ(FtxStepIdX::next(S::exportRunFlow), S::complete);
    EXPECT_EQ(FtxStepIdX::next(S::complete), std::nullopt);
    EXPECT_STREQ(FtxStepIdX::name(S::configureExtractTask), "configureExtractTask");
    // Walks the enum by number, which needs values without gaps from 0 and complete as the last
    // one. Names must survive the round trip because the settings store a step by its name.
    for (int i = 0; i <= static_cast<int>(S::complete); ++i) {
        const auto step = static_cast<S>(i);
        EXPECT_EQ(FtxStepIdX::fromName(FtxStepIdX::name(step)), step);
    }
    EXPECT_EQ(FtxStepIdX::fromName("ConfigureExtractTask"), std::nullopt);  // case matters
}

TEST(FtxStepContent, EveryStepHasItsOwnTitleTargetAndClip) {
    // A set drops duplicates, so 22 entries after the loop mean that no two steps share a title.
    std::set<std::string> titles;
    for (S step : FtxStepIdX::interactiveSteps()) {
        const auto& content = FtxStepContent::of(step);
        EXPECT_EQ(content.id, step);
        titles.insert(content.title);
        EXPECT_FALSE(content.instruction.empty());
        EXPECT_TRUE(content.successText && content.highlightTarget);
        // Has to stop the test when there is no clip, since the next line dereferences it.
        ASSERT_TRUE(content.videoAsset);
        // Searching backwards from position 0 can only match at the very start, so this checks the
        // prefix without scanning the whole path.
        EXPECT_EQ(content.videoAsset->rfind("assets/ftx/FTX_", 0), 0u) << *content.videoAsset;
    }
    EXPECT_EQ(titles.size(), 22u);
    for (S step : {S::addTableToFlow, S::connectExtractTask, S::configureExtractTask, S::viewTaskData,
                   S::exportConfigureExcel}) {
        EXPECT_EQ(FtxStepContent::of(step).highlightTarget, FtxHighlightTarget::flowCanvas);
    }
    for (S step : {S::addExtractTask, S::addSort, S::exportAddExcel}) {
        EXPECT_EQ(FtxStepContent::of(step).highlightTarget, FtxHighlightTarget::taskPalette);
    }
    // The two steps outside the interactive range have nothing to do or point at, so everything
    // optional in them must be unset.
    for (S step : {S::welcome, S::complete}) {
        const auto& content = FtxStepContent::of(step);
        EXPECT_TRUE(content.instruction.empty());
        EXPECT_FALSE(content.highlightTarget || content.videoAsset || content.successText);
    }
    EXPECT_EQ(FtxStepContent::of(S::complete).title, "Complete");
    // The product's own name in the texts.
    EXPECT_NE(FtxStepContent::of(S::viewLog).instruction.find("Every action in Fernhollow"), std::string::npos);
}

TEST_F(FtxControllerTest, StartStoresTheFirstStepAndClearsTheEndFlags) {
    // Both end flags are set first, as if earlier tours had been finished and cancelled for good,
    // to show that a new start clears them.
    settings.ftxCompleted = true;
    settings.ftxSkippedPermanently = true;
    tour.startWalkthrough();
    EXPECT_TRUE(tour.active());
    EXPECT_EQ(tour.currentStep(), S::importData);
    // Step numbers count from 1, not from the enum's value.
    EXPECT_EQ(tour.stepNumber(), 1);
    EXPECT_FALSE(settings.ftxCompleted || settings.ftxSkippedPermanently);
    EXPECT_TRUE(settings.ftxInProgress);
    EXPECT_EQ(settings.ftxCurrentStep, "importData");
    // Several settings change at once, yet the start makes one save and one notification.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(notifications, 1);
}

TEST_F(FtxControllerTest, AHookCompletesOnlyItsOwnStepAndOnlyOnce) {
    tour.onFlowSaved();  // idle: ignored
    EXPECT_EQ(notifications, 0);
    tour.startWalkthrough();
    tour.onTableViewed();  // another step's hook
    EXPECT_FALSE(tour.stepSucceeded());
    tour.onTableImported("Sample_Employees");
    // The repeated import finds the step already done and must not notify again, which keeps the
    // total below at 2.
    tour.onTableImported("Sample_Employees");
    EXPECT_TRUE(tour.stepSucceeded());
    EXPECT_EQ(notifications, 2);  // start, then one completion
    EXPECT_EQ(saves, 1);          // hooks never store
    EXPECT_EQ(settings.ftxCurrentStep, "importData");
}

TEST_F(FtxControllerTest, HooksWithConditions) {
    goTo(S::connectExtractTask);
    tour.onExtractTaskConnected("Extract Data", "Open Table");  // the direction matters
    EXPECT_FALSE(tour.stepSucceeded());
    tour.onExtractTaskConnected("Open Table", "Extract Data");
    EXPECT_TRUE(tour.stepSucceeded());

    // Starts the tour anew, so the success of the step before does not carry over.
    goTo(S::configureExtractTask);
    // The limit is right but the field is not, so the step stays open. The next text passes with
    // >= as well as the right field.
    tour.onExtractFilterConfigured("Amount > 80000");
    EXPECT_FALSE(tour.stepSucceeded());
    tour.onExtractFilterConfigured("Salary >= 80000");
    EXPECT_TRUE(tour.stepSucceeded());
}

TEST(FtxController, SalaryFilterTest) {
    // Case and white space do not count, and >, >= and = are all accepted. "Salary > 8000" fails
    // because it is one zero short, while "Salary > 80 000" passes because it becomes
    // "Salary>80000" before the comparison.
    const std::pair<const char*, bool> cases[] = {
        {"Salary > 80000", true}, {"salary>=80000", true},     {"SALARY = 80000", true},
        {"  Salary\t>\n80000", true}, {"Salary > 8000", false}, {"Amount > 80000", false},
        {"", false},              {"Salary > 80 000", true},   // white space goes first
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(FtxController::looksLikeSalaryOver80kFilter(text), expected) << text;
    }
}

// Back has two meanings. On a step that is done it only takes the success away and shows the
// instruction again; on a step not yet done it moves one step back. The first step has nothing
// before it, so there Back works only once the step is done.
TEST_F(FtxControllerTest, BackReturnsToTheInstructionThenToTheStepBefore) {
    tour.startWalkthrough();
    EXPECT_FALSE(tour.canGoBack());  // importData, not done
    tour.onTableImported("t");
    EXPECT_TRUE(tour.canGoBack());
    // Taken after the start's own save, so that only a save made by Back would show.
    const int savesBefore = saves;
    tour.goToPreviousStep();
    EXPECT_EQ(tour.currentStep(), S::importData);
    EXPECT_FALSE(tour.stepSucceeded());
    EXPECT_EQ(saves, savesBefore);  // the stored step stays

    // A step whose success was taken back can be completed again by the same hook.
    tour.onTableImported("t");
    tour.acknowledgeSuccessAndContinue();
    EXPECT_EQ(tour.currentStep(), S::viewTable);
    EXPECT_TRUE(tour.canGoBack());
    tour.goToPreviousStep();
    EXPECT_EQ(tour.currentStep(), S::importData);
    // Unlike taking back a success, moving to another step does update the stored name.
    EXPECT_EQ(settings.ftxCurrentStep, "importData");
    EXPECT_FALSE(tour.canGoBack());
    // Calling Back although canGoBack is false must leave the step as it is.
    tour.goToPreviousStep();
    EXPECT_EQ(tour.currentStep(), S::importData);
}

// Next asks for a completed step; moving on without one is what skipCurrentStep is for.
TEST_F(FtxControllerTest, NextWithoutSuccessDoesNothing) {
    tour.startWalkthrough();
    tour.acknowledgeSuccessAndContinue();
    EXPECT_EQ(tour.currentStep(), S::importData);
}

TEST_F(FtxControllerTest, NextOnTheLastStepLeadsToCompleteStillInProgress) {
    goTo(S::exportRunFlow);
    EXPECT_EQ(tour.stepNumber(), 22);
    tour.onExportRunCompleted();
    tour.acknowledgeSuccessAndContinue();
    EXPECT_TRUE(tour.active());
    EXPECT_EQ(tour.currentStep(), S::complete);
    // The closing step is not one of the numbered 22, so its number is 0.
    EXPECT_EQ(tour.stepNumber(), 0);
    EXPECT_EQ(settings.ftxCurrentStep, "complete");
    EXPECT_TRUE(settings.ftxInProgress);
    // A restart then resumes nothing.
    FtxController next;
    // The second controller shares the settings document but gets an empty save function. The
    // in-progress flag is still true here, so it is the stored name "complete" that stops the
    // resume.
    next.bind(&settings, {});
    next.resumeIfNeeded();
    EXPECT_FALSE(next.active());

    // Only this call ends the tour after the closing step: it sets the completed flag, drops the
    // in-progress flag and empties the stored name.
    tour.completeWalkthrough();
    EXPECT_FALSE(tour.active());
    EXPECT_TRUE(settings.ftxCompleted);
    EXPECT_FALSE(settings.ftxInProgress);
    EXPECT_EQ(settings.ftxCurrentStep, "");
}

// Next on a finished last step shows the closing step first, whereas Skip marks the tour completed
// at once and leaves it inactive.
TEST_F(FtxControllerTest, SkipOnTheLastStepFinishesWithoutTheCompletionStep) {
    goTo(S::exportRunFlow);
    tour.skipCurrentStep();
    EXPECT_FALSE(tour.active());
    EXPECT_TRUE(settings.ftxCompleted);
    EXPECT_EQ(settings.ftxCurrentStep, "");
}

TEST_F(FtxControllerTest, CancelForGoodStoresNoStep) {
    // Leaves "flowSave" stored, so the empty name after the cancel shows that it was removed.
    goTo(S::flowSave);
    tour.skipPermanently();
    EXPECT_FALSE(tour.active());
    EXPECT_TRUE(settings.ftxSkippedPermanently);
    EXPECT_FALSE(settings.ftxInProgress);
    EXPECT_EQ(settings.ftxCurrentStep, "");
    // Cancelling for good does not block a later start, which takes the flag back.
    tour.startWalkthrough();
    EXPECT_FALSE(settings.ftxSkippedPermanently);
}

TEST(FtxController, ResumeReadsTheStoredStep) {
    // Two stored names lead to a step of another name: "addFilter" to addExtractTask and
    // "exportResults" to exportRunFlow. Welcome and complete are real steps but resume nothing,
    // and "flowsave" fails because names are case-sensitive.
    const std::pair<const char*, std::optional<S>> cases[] = {
        {"configureExtractTask", S::configureExtractTask},
        {"addFilter", S::addExtractTask},
        {"exportResults", S::exportRunFlow},
        {"welcome", std::nullopt},
        {"complete", std::nullopt},
        {"flowsave", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [stored, expected] : cases) {
        // Settings and controller are new for each case, so a tour resumed in one cannot make the
        // next look active.
        AppSettings settings;
        settings.ftxInProgress = true;
        settings.ftxCurrentStep = stored;
        FtxController tour;
        int saves = 0;
        tour.bind(&settings, [&] { return ++saves > 0; });
        tour.resumeIfNeeded();
        EXPECT_EQ(tour.active(), expected.has_value()) << stored;
        if (expected) {
            EXPECT_EQ(tour.currentStep(), *expected) << stored;
        }
        // Resuming only reads: the document already holds the step, so nothing is saved.
        EXPECT_EQ(saves, 0);
    }
    // The completed flag outweighs both the in-progress flag and a stored step that would
    // otherwise resume.
    AppSettings finished;
    finished.ftxInProgress = true;
    finished.ftxCurrentStep = "flowSave";
    finished.ftxCompleted = true;
    FtxController tour;
    tour.bind(&finished, {});
    tour.resumeIfNeeded();
    EXPECT_FALSE(tour.active());
}

// No bind is called, so the controller must manage without a settings document or a save function.
TEST(FtxController, WithoutSettingsItStillMovesAndNotifies) {
    FtxController tour;
    int notifications = 0;
    const int id = tour.addListener([&] { ++notifications; });
    tour.startWalkthrough();
    tour.skipCurrentStep();
    EXPECT_EQ(tour.currentStep(), S::viewTable);
    // After this the cancel must go unheard: the total of 2 is the start and the skip.
    tour.removeListener(id);
    tour.skipPermanently();
    EXPECT_EQ(notifications, 2);
}

TEST(FtxController, AListenerMayRemoveAnotherWhileNotified) {
    FtxController tour;
    int second = 0;
    // Declared before the first listener, which captures it by reference, because the id is known
    // only once the second listener is added.
    int secondId = 0;
    tour.addListener([&] { tour.removeListener(secondId); });
    secondId = tour.addListener([&] { ++second; });
    tour.startWalkthrough();
    // The second listener was registered when the round began, yet it must not be called once it
    // has been removed during that round.
    EXPECT_EQ(second, 0);
}

// Add Table goes to the sample import on importData and to the gate on other steps not yet done,
// and is normal when the tour is idle or, as on viewTable, the step is done. New Flow follows its
// own rule, so the two can differ on the same step.
TEST_F(FtxControllerTest, RoutesOfAddTableAndNewFlow) {
    using R = FtxRoutes::AddTable;
    EXPECT_EQ(FtxRoutes::addTable(tour, true), R::normal);  // idle
    EXPECT_FALSE(FtxRoutes::gatesNewFlow(tour));
    tour.startWalkthrough();
    EXPECT_EQ(FtxRoutes::addTable(tour, true), R::sampleImport);
    // With false as second argument even the import step takes the normal route.
    EXPECT_EQ(FtxRoutes::addTable(tour, false), R::normal);
    EXPECT_TRUE(FtxRoutes::gatesNewFlow(tour));
    tour.onTableImported("t");
    EXPECT_EQ(FtxRoutes::addTable(tour, true), R::sampleImport);  // done, before Next
    tour.acknowledgeSuccessAndContinue();
    EXPECT_EQ(FtxRoutes::addTable(tour, true), R::gate);
    tour.onTableViewed();
    // Completing viewTable lifts both gates before Next is pressed.
    EXPECT_EQ(FtxRoutes::addTable(tour, true), R::normal);
    EXPECT_FALSE(FtxRoutes::gatesNewFlow(tour));
    goTo(S::createFlow);
    // On createFlow the user has to create a flow, so New Flow stays open while Add Table is still
    // gated.
    EXPECT_FALSE(FtxRoutes::gatesNewFlow(tour));
    EXPECT_EQ(FtxRoutes::addTable(tour, true), R::gate);
}

// A tile completes its step only once it is what the step asks for.
TEST_F(FtxControllerTest, TasksReachTheirHooksOnceTheyAreWhatTheStepAsks) {
    // One model serves the whole test: goTo restarts the tour but leaves the tiles, so later parts
    // reuse the open and extract ids.
    FlowModel model;
    goTo(S::addTableToFlow);
    const std::string open = model.addTask(*TaskPalette::find("Open Table"), {20, 40});
    FtxRoutes::notifyTaskReady(tour, model, open);
    EXPECT_FALSE(tour.stepSucceeded());  // no table chosen yet
    // Choosing a table makes the tile ready, but the model does not tell the tour; the step
    // completes only when notifyTaskReady is called again.
    model.editTask(open, [](AnalyticsTask& task) { task.inputData = "employees"; });
    FtxRoutes::notifyTaskReady(tour, model, open);
    EXPECT_TRUE(tour.stepSucceeded());

    goTo(S::addExtractTask);
    const std::string summarize = model.addTask(*TaskPalette::find("Summarize"), {200, 40});
    FtxRoutes::notifyTaskReady(tour, model, open);  // ignored on this step
    // A tile of the wrong kind and an id the model does not hold are both ignored rather than
    // treated as errors.
    FtxRoutes::notifyTaskReady(tour, model, summarize);
    FtxRoutes::notifyTaskReady(tour, model, "missing");
    EXPECT_FALSE(tour.stepSucceeded());
    const std::string extract = model.addTask(*TaskPalette::find("Extract Data"), {200, 140});
    FtxRoutes::notifyTaskReady(tour, model, extract);
    EXPECT_TRUE(tour.stepSucceeded());

    goTo(S::exportAddExcel);
    const std::string excel = model.addTask(*TaskPalette::find("Export to Excel"), {400, 40});
    FtxRoutes::notifyTaskReady(tour, model, excel);
    EXPECT_FALSE(tour.stepSucceeded());  // not connected after a task
    // The connection runs from the first id to the second, so the export is fed by the extract
    // task.
    ASSERT_TRUE(model.connectTasks(extract, excel));
    FtxRoutes::notifyTaskReady(tour, model, excel);
    EXPECT_TRUE(tour.stepSucceeded());

    // A Sort Data tile merely placed is not yet the sort the step asks for.
    goTo(S::addSort);
    const std::string sort = model.addTask(*TaskPalette::find("Sort Data"), {400, 140});
    FtxRoutes::notifyTaskReady(tour, model, sort);
    EXPECT_FALSE(tour.stepSucceeded());
    // The sort needs both the connection from Extract Data and a field to sort by; either alone is
    // not enough.
    ASSERT_TRUE(model.connectTasks(extract, sort));
    model.editTask(sort, [](AnalyticsTask& task) { task.inputData = "Salary DESC"; });
    FtxRoutes::notifyTaskReady(tour, model, sort);
    EXPECT_TRUE(tour.stepSucceeded());
}

TEST(FtxRoutes, TheSortStepWantsASortFedByExtractDataWithAField) {
    struct Case {
        const char* name;
        const char* source;  // the task type feeding the sort, "" for none
        const char* config;
        bool done;
    };
    // Each failing case lacks at least one of three things: a source, a source of the type Extract
    // Data, or a field. The lone comma yields only empty entries, so it counts as no field.
    const Case cases[] = {
        {"placed only", "", "", false},
        {"configured, not connected", "", "Salary DESC", false},
        {"connected, not configured", "Extract Data", "", false},
        {"connected, only empty entries", "Extract Data", ",", false},
        {"fed by another kind", "Open Table", "Salary DESC", false},
        {"connected and configured", "Extract Data", "Salary DESC", true},
    };
    for (const Case& c : cases) {
        FlowModel model;
        const std::string sort = model.addTask(*TaskPalette::find("Sort Data"), {200, 40});
        // Tests the first character, so an empty source adds no second task and leaves the sort
        // unconnected.
        if (*c.source) {
            const std::string source = model.addTask(*TaskPalette::find(c.source), {20, 40});
            ASSERT_TRUE(model.connectTasks(source, sort)) << c.name;
        }
        model.editTask(sort, [&](AnalyticsTask& task) { task.inputData = c.config; });
        EXPECT_EQ(FtxRoutes::isConnectedConfiguredSort(model, sort), c.done) << c.name;
    }
    FlowModel empty;
    // An unknown id answers false instead of failing.
    EXPECT_FALSE(FtxRoutes::isConnectedConfiguredSort(empty, "missing"));
}

}  // namespace
}  // namespace fernhollow
