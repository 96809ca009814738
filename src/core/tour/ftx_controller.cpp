/*
 * Runs the guided tour as a small state machine made of an active flag, a current step and a flag
 * telling whether that step's action was done. Screens call the hooks, which set the done flag
 * through one guarded method; the user then moves on, back or past the step. Changes of step are
 * written to the bound settings before listeners are told, so a listener that reads the settings
 * sees the new step. Ending the tour, by completing or cancelling, goes through a single method
 * that clears the stored step.
 */
#include "core/tour/ftx_controller.h"

#include <algorithm>
#include <cctype>

#include "core/models/app_settings.h"

namespace fernhollow {
namespace {

// Names stored by earlier versions.
std::optional<FtxStepId> storedStep(const std::string& name) {
    // Old names are mapped first, so a tour saved as "addFilter" resumes at addExtractTask instead
    // of being dropped as unknown.
    if (name == "exportResults") return FtxStepId::exportRunFlow;
    if (name == "addFilter") return FtxStepId::addExtractTask;
    return FtxStepIdX::fromName(name);
}

}  // namespace

FtxController& FtxController::instance() {
    static FtxController controller;
    return controller;
}

void FtxController::bind(AppSettings* settings, SaveSettings saveSettings) {
    // The pointer is kept, not owned: the settings must outlive their use here or be replaced by
    // another bind. With null settings the tour still runs, but nothing is stored.
    settings_ = settings;
    saveSettings_ = std::move(saveSettings);
}

void FtxController::startWalkthrough() {
    active_ = true;
    stepSucceeded_ = false;
    currentStep_ = FtxStepId::importData;  // the welcome dialog stands in for the welcome step
    if (settings_) {
        // Both end flags must be cleared, because resumeIfNeeded refuses to resume while either is
        // set.
        settings_->ftxSkippedPermanently = false;
        settings_->ftxCompleted = false;
    }
    // Comes after active_ is set, since the in-progress flag is stored from it.
    saveProgress();
    notify();
}

void FtxController::resumeIfNeeded() {
    if (!settings_ || settings_->ftxCompleted || settings_->ftxSkippedPermanently || !settings_->ftxInProgress ||
        settings_->ftxCurrentStep.empty()) {
        return;
    }
    const auto step = storedStep(settings_->ftxCurrentStep);
    // An unknown name, or a step outside the interactive range such as "complete", leaves the tour
    // idle.
    if (!step || !FtxStepIdX::interactiveIndex(*step)) return;
    active_ = true;
    currentStep_ = *step;
    // Whether the action was done is not stored, so after a resume the step waits for its action
    // again.
    stepSucceeded_ = false;
    notify();
}

void FtxController::acknowledgeSuccessAndContinue() {
    if (!stepSucceeded_) return;
    stepSucceeded_ = false;
    // Moving on from exportRunFlow lands on complete with the tour still active; only finish
    // clears active_.
    if (const auto next = FtxStepIdX::next(currentStep_)) {
        currentStep_ = *next;
        saveProgress();
    }
    notify();
}

void FtxController::goToPreviousStep() {
    if (!active_ || !canGoBack()) return;
    // The first Back on a finished step only withdraws its success. The step itself is unchanged,
    // so there is nothing to save; a second Back moves to the step before.
    if (stepSucceeded_) {
        stepSucceeded_ = false;
        notify();
        return;
    }
    const auto index = FtxStepIdX::interactiveIndex(currentStep_);
    if (!index || *index < 1) return;
    currentStep_ = FtxStepIdX::interactiveSteps()[static_cast<size_t>(*index - 1)];
    saveProgress();
    notify();
}

void FtxController::skipCurrentStep() {
    if (!active_) return;
    stepSucceeded_ = false;
    const auto next = FtxStepIdX::next(currentStep_);
    // Skipping the last interactive step ends the tour as completed, not as cancelled.
    if (!next || *next == FtxStepId::complete) {
        completeWalkthrough();
        return;
    }
    currentStep_ = *next;
    saveProgress();
    notify();
}

void FtxController::skipPermanently() { finish(false); }

void FtxController::completeWalkthrough() { finish(true); }

// Sets exactly one of the two end flags and saves once, after all the settings have changed.
// currentStep_ keeps its value, so code that reads it must check active() too.
void FtxController::finish(bool completed) {
    active_ = false;
    stepSucceeded_ = false;
    if (settings_) {
        (completed ? settings_->ftxCompleted : settings_->ftxSkippedPermanently) = true;
        settings_->ftxInProgress = false;
        settings_->ftxCurrentStep.clear();
        if (saveSettings_) saveSettings_();
    }
    notify();
}

bool FtxController::canGoBack() const {
    if (!active_) return false;
    const auto index = FtxStepIdX::interactiveIndex(currentStep_);
    // On the first interactive step, Back is possible only while its success is showing.
    return stepSucceeded_ || (index && *index >= 1);
}

int FtxController::stepNumber() const {
    const auto index = FtxStepIdX::interactiveIndex(currentStep_);
    return index ? *index + 1 : 0;
}

int FtxController::interactiveStepCount() { return static_cast<int>(FtxStepIdX::interactiveSteps().size()); }

bool FtxController::allowsAddTableOnly() const {
    // False only while an active tour waits for the action of a step other than importData. With
    // no tour, or once the step's action is done, adding a table is allowed.
    return !(active_ && !stepSucceeded_ && currentStep_ != FtxStepId::importData);
}

bool FtxController::allowsNewFlow() const {
    return !(active_ && !stepSucceeded_ && currentStep_ != FtxStepId::createFlow);
}

bool FtxController::looksLikeSalaryOver80kFilter(const std::string& text) {
    std::string compact;
    // The unsigned type matters: isspace and tolower are undefined for negative values, which
    // non-ASCII bytes can have as plain char. "[Salary] >= 80000" becomes "[salary]>=80000" and
    // matches.
    for (unsigned char c : text) {
        if (!std::isspace(c)) compact.push_back(static_cast<char>(std::tolower(c)));
    }
    // ">80000" and ">=80000" both contain "80000".
    return compact.find("salary") != std::string::npos && compact.find("80000") != std::string::npos;
}

void FtxController::completeStep(FtxStepId step) {
    // Hooks fire during ordinary work too, so a report for another step, a repeat, or one made
    // without a tour is dropped without notifying.
    if (!active_ || currentStep_ != step || stepSucceeded_) return;
    stepSucceeded_ = true;
    notify();
}

void FtxController::onTableImported(const std::string&) { completeStep(FtxStepId::importData); }
void FtxController::onTableViewed() { completeStep(FtxStepId::viewTable); }
void FtxController::onQuickFilterApplied() { completeStep(FtxStepId::tableQuickFilter); }
void FtxController::onQuickSortApplied() { completeStep(FtxStepId::tableQuickSort); }
void FtxController::onFlowCreated() { completeStep(FtxStepId::createFlow); }
void FtxController::onOpenTablePlacedOnFlow() { completeStep(FtxStepId::addTableToFlow); }
void FtxController::onExtractTaskAdded() { completeStep(FtxStepId::addExtractTask); }
void FtxController::onExtractTaskConnected(const std::string& sourceType, const std::string& targetType) {
    if (sourceType == "Open Table" && targetType == "Extract Data") completeStep(FtxStepId::connectExtractTask);
}
void FtxController::onExtractFilterConfigured(const std::string& filter) {
    if (looksLikeSalaryOver80kFilter(filter)) completeStep(FtxStepId::configureExtractTask);
}
void FtxController::onSortTaskAdded() { completeStep(FtxStepId::addSort); }
void FtxController::onAutoLayoutUsed() { completeStep(FtxStepId::flowAutoLayout); }
void FtxController::onUndoOrRedoUsed() { completeStep(FtxStepId::flowUndoRedo); }
void FtxController::onFlowSaved() { completeStep(FtxStepId::flowSave); }
void FtxController::onViewSqlCodeOpened() { completeStep(FtxStepId::flowViewSql); }
void FtxController::onIndividualTaskRun() { completeStep(FtxStepId::runIndividualTask); }
void FtxController::onTaskDataViewed() { completeStep(FtxStepId::viewTaskData); }
void FtxController::onCommandLogOpened() { completeStep(FtxStepId::viewLog); }
void FtxController::onScriptSavedFromLog() { completeStep(FtxStepId::createScriptFromLog); }
void FtxController::onFlowReopened() { completeStep(FtxStepId::reopenFlow); }
void FtxController::onExportExcelTaskAdded() { completeStep(FtxStepId::exportAddExcel); }
void FtxController::onExportExcelConfigured() { completeStep(FtxStepId::exportConfigureExcel); }
void FtxController::onExportRunCompleted() { completeStep(FtxStepId::exportRunFlow); }

void FtxController::saveProgress() {
    if (!settings_) return;
    settings_->ftxCurrentStep = FtxStepIdX::name(currentStep_);
    settings_->ftxInProgress = active_;
    if (saveSettings_) saveSettings_();  // a failed save logs itself; the tour goes on in memory
}

int FtxController::addListener(std::function<void()> listener) {
    const int id = nextListenerId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void FtxController::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void FtxController::notify() {
    // A listener may add or remove listeners while it runs.
    const auto snapshot = listeners_;
    for (const auto& [id, listener] : snapshot) {
        // Checks the live list, so a listener removed by an earlier one in this round is not
        // called. Ids come from a rising counter, so a newer listener is not mistaken for it.
        const bool stillThere =
            std::any_of(listeners_.begin(), listeners_.end(), [id = id](const auto& entry) { return entry.first == id; });
        if (stillThere) listener();
    }
}

}  // namespace fernhollow
