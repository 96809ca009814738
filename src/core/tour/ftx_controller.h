#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/tour/ftx_step.h"
#include "core/tour/ftx_step_content.h"

namespace fernhollow {

class AppSettings;

// The guided tour's single source of truth: which step is current, whether its action was done,
// moving between steps, and the progress kept in the settings document. The screens that perform
// the steps' actions report them through the hooks; the overlay, the highlight and the CSV coach
// listen. Everything runs on the UI thread; listeners are called synchronously.
//
//   FtxController::instance().onFlowSaved();
class FtxController {
public:
    using SaveSettings = std::function<bool()>;

    FtxController() = default;
    static FtxController& instance();

    // The settings document the tour stores its progress in, and how to persist it.
    void bind(AppSettings* settings, SaveSettings saveSettings);
    const AppSettings* settings() const { return settings_; }

    bool active() const { return active_; }
    FtxStepId currentStep() const { return currentStep_; }
    bool stepSucceeded() const { return stepSucceeded_; }

    void startWalkthrough();
    void resumeIfNeeded();
    void acknowledgeSuccessAndContinue();  // Next
    void goToPreviousStep();               // Back
    void skipCurrentStep();                // Skip step
    void skipPermanently();                // Cancel walkthrough
    void completeWalkthrough();

    bool canGoBack() const;
    // 1..22 on an interactive step, 0 otherwise.
    int stepNumber() const;
    static int interactiveStepCount();
    const FtxStepContent& stepContent() const { return FtxStepContent::of(currentStep_); }
    bool allowsAddTableOnly() const;
    bool allowsNewFlow() const;
    static bool looksLikeSalaryOver80kFilter(const std::string& text);

    // Hooks: each completes its own step while the tour waits on it, and nothing else.
    void onTableImported(const std::string& tableName);
    void onTableViewed();
    void onQuickFilterApplied();
    void onQuickSortApplied();
    void onFlowCreated();
    void onOpenTablePlacedOnFlow();
    void onExtractTaskAdded();
    void onExtractTaskConnected(const std::string& sourceType, const std::string& targetType);
    void onExtractFilterConfigured(const std::string& filter);
    void onSortTaskAdded();
    void onAutoLayoutUsed();
    void onUndoOrRedoUsed();
    void onFlowSaved();
    void onViewSqlCodeOpened();
    void onIndividualTaskRun();
    void onTaskDataViewed();
    void onCommandLogOpened();
    void onScriptSavedFromLog();
    void onFlowReopened();
    void onExportExcelTaskAdded();
    void onExportExcelConfigured();
    void onExportRunCompleted();

    // Called after every visible change; returns an id for removeListener.
    int addListener(std::function<void()> listener);
    void removeListener(int id);

private:
    void completeStep(FtxStepId step);
    void saveProgress();
    // The end states: the flags set, no step stored.
    void finish(bool completed);
    void notify();

    AppSettings* settings_ = nullptr;
    SaveSettings saveSettings_;
    bool active_ = false;
    FtxStepId currentStep_ = FtxStepId::welcome;
    bool stepSucceeded_ = false;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextListenerId_ = 1;
};

}  // namespace fernhollow
