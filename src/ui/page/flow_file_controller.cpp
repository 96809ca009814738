/*
 * Moves a flow between the project database, flow files and the open canvas, and asks the user
 * before unsaved work, a flow of the same name or a table is replaced. Database work is posted to
 * the worker, and its answer updates the model, the page state and the undo history in a callback.
 * A load from a project row, a file or an import ends in applyLoadedFlow, which settles the
 * fields, adds the stored runs and then restores the model. A save takes a snapshot of the
 * document and marks the flow saved if the canvas still matches it when the answer arrives.
 * Dialogs and the worker answer later, so the rest of an action travels as a callback. Review
 * items stay with the open flow, and with its id, until the user confirms them before a run.
 */
#include "ui/page/flow_file_controller.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>

#include <QPushButton>
#include <QWidget>

#include "core/cli/batch_workflow_loader.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/flow_document.h"
#include "core/duckdb/flow_names.h"
#include "core/duckdb/flow_storage.h"
#include "core/field_propagation/field_propagation_manager.h"
#include "core/page/flow_file_loader.h"
#include "core/page/flow_review_scan.h"
#include "core/page/stored_run_states.h"
#include "core/page/workflow_import_validator.h"
#include "core/shell/main_page_state.h"
#include "core/sql_executor/replaced_user_tables.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"
#include "ui/dialogs/new_flow_name_dialog.h"
#include "ui/page/page_dialog_parts.h"
#include "ui/page/page_dialogs.h"
#include "ui/page/page_undo_stack.h"
#include "ui/sidebar/sidebar_dialogs.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {
namespace {

using Json = nlohmann::ordered_json;

// The fields of every table an Open Table task of the flow reads, fetched on the worker.
using TableFields = std::map<std::string, FieldList>;

// Needs the manager, so it runs inside a worker job. A table named twice is read twice but leaves
// one entry in the map.
TableFields readTableFields(DuckDbManager& manager, const std::vector<std::string>& tables) {
    TableFields fields;
    for (const auto& table : tables) fields[table] = BatchWorkflowLoader::loadTableFields(manager, table);
    return fields;
}

// For an Open Table task, inputData is the table name. Tasks without a table yet are skipped, and
// repeated names are kept.
std::vector<std::string> openTableNames(const std::vector<AnalyticsTask>& tasks) {
    std::vector<std::string> tables;
    for (const auto& task : tasks) {
        if (task.type == "Open Table" && !task.inputData.empty()) tables.push_back(task.inputData);
    }
    return tables;
}

// The loader holds its own copy of the map, so it can be called after the worker's answer is gone.
// A table that is missing from the map or has no fields leaves the task as it was, so an empty map
// gives a loader that changes nothing.
FieldPropagationManager::OpenTableFieldLoader loaderFrom(const TableFields& fields) {
    return [fields](AnalyticsTask& task) {
        auto it = fields.find(task.inputData);
        if (it != fields.end() && !it->second.empty()) task.setOutputFields(it->second);
    };
}

// The views without a case of their own, such as the data and log views, share one guarded value.
GuardedView guardedView(UiViewMode view) {
    switch (view) {
        case UiViewMode::Blank:
            return GuardedView::blank;
        case UiViewMode::ViewFlow:
            return GuardedView::flow;
        case UiViewMode::ViewCode:
            return GuardedView::code;
        case UiViewMode::ViewVisualization:
            return GuardedView::visualization;
        default:
            return GuardedView::dataLogOrExplorer;
    }
}

// Success leaves the switch and meets the final return, which also covers a value outside the
// listed ones.
NoticeLevel levelOf(UserMessageKind kind) {
    switch (kind) {
        case UserMessageKind::error:
            return NoticeLevel::error;
        case UserMessageKind::warning:
            return NoticeLevel::warning;
        case UserMessageKind::success:
            break;
    }
    return NoticeLevel::success;
}

constexpr const char* kNoProject = "No Fernhollow project is open. Please open or create a project first.";

}  // namespace

FlowFileController::FlowFileController(FlowModel& model, MainPageState& state, PageUndoStack& history,
                                       DatabaseWorker* worker, QWidget* dialogParent, QObject* parent)
    : QObject(parent), model_(model), state_(state), history_(history), worker_(worker), dialogParent_(dialogParent) {
    // The signal's flag is ignored, so each restore it reports takes the same path.
    connect(&history_, &PageUndoStack::stateRestored, this, [this](bool) { restoreRecordedRuns(); });
}

// Undo and redo bring settings back: a task not run now whose restored settings are those of its
// last recorded run, and whose table is still that run's, shows that run again.
void FlowFileController::restoreRecordedRuns() {
    const auto flowId = state_.currentFlowId();
    // Recorded runs are looked up by flow id in the project database, so a flow without a row, or
    // a page in ACL mode, has none to show. During a run the task states are left alone.
    if (!worker_ || !state_.projectDbPath() || state_.mode() != AppMode::Fernhollow || !flowId || state_.isRunning())
        return;
    std::vector<AnalyticsTask> tasks = model_.tasks();
    // The callback below changes only tasks that are not processed, so without one the read would
    // be wasted.
    if (std::none_of(tasks.begin(), tasks.end(), [](const AnalyticsTask& t) { return t.status == TaskStatus::notProcessed; }))
        return;
    const std::string path = *state_.projectDbPath();
    const std::vector<TaskConnection> connectors = model_.connections();
    // The settings as text are the key of this request. The same text is built again when the
    // answer arrives, and a difference drops the answer.
    const std::string asked = FlowDocument::settingsText(tasks, connectors);
    worker_->postRead<std::vector<AnalyticsTask>>(
        [path, tasks, connectors, flowId](DuckDbManager& manager) mutable {
            // The restore works on a second copy, so when it reports failure the job can return
            // the list as it was, whatever was already changed in the copy.
            std::vector<AnalyticsTask> read = tasks;
            if (!StoredRunStates::restoreOutcomes(manager, read, connectors, *flowId, path)) return tasks;
            return read;
        },
        this,
        [this, asked, flowId](std::vector<AnalyticsTask> read) {
            // Only for the flow and the settings asked about: a later edit, run or reload wins.
            if (state_.currentFlowId() != flowId || state_.isRunning()) return;
            if (FlowDocument::settingsText(model_.tasks(), model_.connections()) != asked) return;
            // A result is taken over only where the canvas shows a task as not processed and the
            // record shows it as completed. For example, a task already completed on the canvas
            // keeps its counts, and one whose record did not complete stays not processed.
            for (const AnalyticsTask& task : read) {
                const AnalyticsTask* current = model_.task(task.id);
                if (!current || current->status != TaskStatus::notProcessed || task.status != TaskStatus::completed)
                    continue;
                model_.setTaskRecordCounts(task.id, task.inputRecordCount, task.outputRecordCount);
                model_.setTaskStatus(task.id, TaskStatus::completed);
            }
        },
        [](const DatabaseError&) {});
}

void FlowFileController::notice(NoticeLevel level, const std::string& text, int durationMs) {
    emit noticeShown(FlowNotice{level, text, durationMs});
}

// Returns true when the caller has to stop; the user has then been told why. The activity ends the
// sentence, so "opening another flow" gives "Stop it before opening another flow."
bool FlowFileController::blockIfBusy(const std::string& activity) {
    if (!(state_.mode() == AppMode::Fernhollow && state_.isRunning())) return false;
    notice(NoticeLevel::warning, "A flow or SQL script is still running. Stop it before " + activity + ".");
    return true;
}

// --- saving ---------------------------------------------------------------------------------

Json FlowFileController::currentDocument() const {
    // Built anew from the model on each call. The save relies on this: it compares the document it
    // sent with one built when the answer arrives.
    return FlowDocument::build(model_.tasks(), model_.connections(), model_.taskCounter(), liveDataView_.toJson());
}

// Changes the settings in memory and leaves the saved flag alone; persistLiveDataView writes them
// to the row. The ratio is clamped after the copy, so a value out of range from the caller does
// not stay.
void FlowFileController::setLiveDataView(const LiveDataViewSettings& settings) {
    liveDataView_ = settings;
    liveDataView_.splitRatio = LiveDataViewSettings::clampSplitRatio(settings.splitRatio);
    emit liveDataViewChanged();
}

void FlowFileController::followScriptRename(const std::string& oldName, const std::string& newName,
                                            bool storedCopyFollowed) {
    // The ids are collected before any edit, because editTask changes the tasks this loop walks
    // over. Names are compared after trimming, so a task holding " load " follows a rename of
    // "load".
    std::vector<std::string> ids;
    for (const auto& task : model_.tasks()) {
        if (task.type == "Do SCRIPT" && config_text::trim(task.inputData) == oldName) ids.push_back(task.id);
    }
    if (ids.empty()) return;
    // Read before the edits, since these may clear the flag.
    const bool wasSaved = state_.isSaved();
    // The begin and end calls bracket the edits, so a script used by three tasks is renamed in one
    // step and not in three.
    model_.beginStep("Rename script");
    for (const auto& id : ids) model_.editTask(id, [&newName](AnalyticsTask& task) { task.inputData = newName; });
    model_.endStep();
    // The flow counts as saved again only if it was saved before and its stored copy has the new
    // name too. With other unsaved edits, or a stored copy still naming the old script, it stays
    // unsaved.
    if (wasSaved && storedCopyFollowed) state_.setSaved(true);
}

void FlowFileController::persistLiveDataView() {
    // Without a flow id there is no row to write to. The settings are not lost then, because
    // currentDocument puts them into the first save.
    if (model_.mode() != AppMode::Fernhollow || !state_.projectDbPath() || !state_.currentFlowId() || !worker_) return;
    // Quiet: no message, no reload. Only the stored settings change, so canvas edits not yet saved
    // stay unsaved; the worker runs the saves in the order they were started.
    worker_->post<bool>(
        [path = *state_.projectDbPath(), id = *state_.currentFlowId(), settings = liveDataView_.toJson()](DuckDbManager&) {
            return FernhollowWorkflowSaver::saveLiveDataViewSettings(path, id, settings);
        },
        this, [](bool) {}, [](const DatabaseError&) {});
}

// Saves the open flow under its own id and name. A flow read from a file has no id yet, so this
// save gives it a new row.
void FlowFileController::saveFlow(std::function<void(bool)> done) {
    save(SaveRequest{state_.currentFlowId(), state_.currentFlowName(), {}}, std::move(done));
}

void FlowFileController::resetHistory() { history_.reset(); }

void FlowFileController::saveFlowAs() {
    // In ACL mode the page's own Save As takes over completely, including its question for the
    // name.
    if (model_.mode() != AppMode::Fernhollow && aclSaveAs_) return aclSaveAs_();
    if (!state_.projectDbPath() || state_.projectDbPath()->empty()) {
        notice(NoticeLevel::error, kNoProject);
        return;
    }
    // The box starts with the current name, or empty for a flow that has none.
    askSaveAsName(QString::fromStdString(state_.currentFlowName().value_or("")));
}

// Takes the first text as a parameter, so that declining to replace a flow can bring the box back
// with the name just typed.
void FlowFileController::askSaveAsName(const QString& initial) {
    auto* dialog = new FlowNameDialog({QStringLiteral("Save Workflow As"), QStringLiteral("Enter a name for the workflow:"),
                                       QStringLiteral("Workflow Name"), initial, QStringLiteral("Save"), std::nullopt},
                                      dialogParent_);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { saveAsUnlessNameTaken(dialog->name().toStdString()); });
    page_parts::openDialog(dialog);
    emit dialogOpened(dialog);
}

// Batch runs and the scheduler find a flow by its name and refuse one two flows share, so Save As
// never stores a second flow of a name: a name taken by another flow is replaced, once the user says
// so, or the user picks another. The open flow's own name saves it in its own row.
void FlowFileController::saveAsUnlessNameTaken(const std::string& name) {
    // Taken before the query is posted, so the ids found are compared with the flow that was open
    // when the name was given.
    const std::optional<std::string> openId = state_.currentFlowId();
    // A new row under the new name; the flow that was open keeps its stored content.
    const auto saveCopy = [this, name] { save(SaveRequest{std::nullopt, name, {}}, {}); };
    // Without a worker or a project the name cannot be looked up. The save goes ahead and reports
    // the missing project itself.
    if (!worker_ || !state_.projectDbPath()) return saveCopy();
    worker_->post<std::vector<std::string>>(
        [path = *state_.projectDbPath(), name](DuckDbManager& manager) {
            // A named local, so the hold lasts until the query on the next line has returned.
            const auto held = manager.holdProject(path);
            return FlowNames::idsNamed(manager, name);
        },
        this,
        [this, name, openId, saveCopy](const std::vector<std::string>& named) {
            // Collects the flows of this name other than the open one. With no flow id open, each
            // id found counts as another flow.
            std::vector<std::string> others;
            for (const std::string& id : named)
                if (id != openId) others.push_back(id);
            // True if the loop above left out the open flow's id. With A open and A and B found,
            // others is B and own is true: A's row is saved and B is replaced. With only B found,
            // own is false: the flow gets a new row and B is replaced.
            const bool own = others.size() < named.size();
            // The open flow keeps its row when the name is its own; otherwise the copy gets one.
            const SaveRequest replacing{own ? openId : std::nullopt, name, others};
            // No other flow holds the name, so there is nothing to ask. The open flow is saved in
            // its row if the name is its own, else a copy is made.
            if (others.empty()) return own ? save(replacing, {}) : saveCopy();
            const QString shown = QString::fromStdString(name);
            const QString lead =
                others.size() == 1
                    ? QStringLiteral("Another flow of this project is already named \"%1\".").arg(shown)
                    : QStringLiteral("%1 other flows of this project are already named \"%2\".")
                          .arg(others.size())
                          .arg(shown);
            auto* question = new ConfirmDialog(
                QStringLiteral("Flow Name Taken"),
                lead + QStringLiteral(" Batch runs and the scheduler find a flow by its name and refuse a name two "
                                      "flows share, so a name names one flow. Replace %1 with this one, or cancel "
                                      "to choose another name.")
                           .arg(others.size() == 1 ? QStringLiteral("that flow") : QStringLiteral("them")),
                QStringLiteral("Replace"), true, dialogParent_);
            question->setObjectName(QStringLiteral("flowNameTakenDialog"));
            // Makes Enter mean cancel, so replacing a stored flow takes a deliberate choice.
            if (auto* back = question->findChild<QPushButton*>(QStringLiteral("cancelButton"))) back->setDefault(true);
            connect(question, &QDialog::accepted, this, [this, replacing] {
                for (const std::string& id : replacing.replacedFlowIds) reviewByFlowId_.erase(id);
                save(replacing, {});
            });
            // Declining stores nothing and returns to the name box with the same name, ready to be
            // changed.
            connect(question, &QDialog::rejected, this, [this, shown] { askSaveAsName(shown); });
            page_parts::openDialog(question);
            emit dialogOpened(question);
        },
        // The save that follows says what went wrong with the project.
        [saveCopy](const DatabaseError&) { saveCopy(); });
}

// Runs the ACL saver or the Fernhollow saver, depending on the model's mode. A request without a
// flow id asks for a new row, and replacedFlowIds names the flows that have to give way to it.
void FlowFileController::save(const SaveRequest& request, std::function<void(bool)> done) {
    lastSaveError_.clear();
    // The common end of a save. A failure that left no message gets a general one, so
    // lastSaveError_ is not empty after it. The signal goes out before done is called, and done
    // may be empty.
    const auto finish = [this, done](bool saved) {
        if (!saved && lastSaveError_.empty()) lastSaveError_ = "The flow was not saved.";
        emit flowSaved(saved);
        if (done) done(saved);
    };
    if (model_.mode() != AppMode::Fernhollow && aclSaver_) return aclSaver_(finish);
    if (model_.mode() != AppMode::Fernhollow) {
        lastSaveError_ = "No ACL project is open. Please link to an ACL project first.";
        notice(NoticeLevel::error, lastSaveError_);
        return finish(false);
    }
    if (!worker_) return finish(false);
    // Carries what the saver reported from the worker job to the callback. Messages are gathered
    // here and not shown at once, because notice emits a signal of this object and belongs on its
    // side. newRow is filled only if the saver reported a stored row through flowSaved.
    struct Outcome {
        bool saved = false;
        std::optional<std::pair<std::string, std::string>> newRow;
        std::vector<std::pair<UserMessageKind, std::string>> messages;
    };
    // A copy of the document as it is now. The job writes this copy, and the callback compares it
    // with the canvas as it is by then.
    FernhollowWorkflowSaver::SaveInput input{state_.projectDbPath(), request.flowId, request.flowName, currentDocument(),
                                             request.replacedFlowIds};
    worker_->post<Outcome>(
        [input](DuckDbManager&) {
            Outcome outcome;
            FernhollowWorkflowSaver::Callbacks callbacks;
            callbacks.flowSaved = [&outcome](const std::string& id, const std::string& name) {
                outcome.newRow = std::make_pair(id, name);
            };
            callbacks.messages = [&outcome](UserMessageKind kind, const std::string& text) {
                outcome.messages.emplace_back(kind, text);
            };
            outcome.saved = FernhollowWorkflowSaver::saveWorkflowFernhollow(input, callbacks);
            return outcome;
        },
        this,
        [this, finish, input](Outcome outcome) {
            if (outcome.newRow) {
                // A new row is a flow that has not run: none of the original's runs is its own.
                const bool copy = input.flowId.has_value() || state_.currentFlowId().has_value();
                // Must come after copy has been worked out, because from here on the state has a
                // flow id in any case. The first save of a flow from a file has no id on either
                // side, so it is no copy and keeps its run states.
                state_.setCurrentFlow(outcome.newRow->first, outcome.newRow->second);
                if (copy) {
                    // Loops over a copy of the list, because forgetTaskRun changes the model's
                    // tasks while the loop is going.
                    for (const AnalyticsTask& task : std::vector<AnalyticsTask>(model_.tasks())) model_.forgetTaskRun(task.id);
                }
                // Saving a flow from outside does not stand for its review: its row keeps it.
                if (!pendingReview_.empty()) reviewByFlowId_[outcome.newRow->first] = pendingReview_;
            }
            if (outcome.saved) {
                // A flow saved in its own row without a name takes the untitled name in the state
                // as well, so the next save passes a name.
                if (!outcome.newRow && !input.flowName) state_.setCurrentFlow(input.flowId, FlowDocument::kUntitledWorkflow);
                // An edit made while the save ran is not in the stored flow: it stays unsaved.
                if (currentDocument()["tasks"] == input.document["tasks"] &&
                    currentDocument()["connections"] == input.document["connections"]) {
                    // Reached when tasks and connections are both unchanged. The live data view is
                    // not compared, so changing it during the save does not leave the flow
                    // unsaved.
                    history_.reset();
                    state_.setSaved(true);
                }
            }
            // Shows the messages in the order the saver gave them. If there are several errors,
            // the last one stays in lastSaveError_. This has to happen before finish, which would
            // otherwise put its general text there.
            for (const auto& [kind, text] : outcome.messages) {
                if (kind == UserMessageKind::error) lastSaveError_ = text;
                notice(levelOf(kind), text);
            }
            finish(outcome.saved);
        },
        [this, finish](const DatabaseError& error) {
            lastSaveError_ = "Error saving workflow: " + error.message;
            notice(NoticeLevel::error, lastSaveError_);
            finish(false);
        });
}

// --- a new flow -----------------------------------------------------------------------------

void FlowFileController::newFlow() {
    // Checked before the unsaved-changes question, so the user is not asked to save or discard for
    // an action that is then refused.
    if (blockIfBusy("starting a new flow")) return;
    checkUnsavedChangesBeforeSwitch([this](GuardAnswer answer) {
        if (answer == GuardAnswer::cancel) return;
        auto* dialog = new NewFlowNameDialog(dialogParent_);
        connect(dialog, &QDialog::accepted, this, [this, dialog] { startNewFlow(dialog->name().toStdString()); });
        page_parts::openDialog(dialog);
        emit dialogOpened(dialog);
    });
}

// The two modes work in opposite order. In ACL mode the canvas is emptied first and the page's
// hook then gets the name. In Fernhollow mode the row is inserted first and the canvas is emptied
// in the answer, so a failed insert leaves the open flow as it was.
void FlowFileController::startNewFlow(const std::string& name) {
    if (model_.mode() != AppMode::Fernhollow) {
        // The ACL variant stores the empty flow under its name in the ACL project, as the own mode
        // does in its database, so the sidebar lists it at once; a name the project already holds
        // is replaced only after the first save's question.
        flowSource_.reset();
        pendingReview_.clear();
        liveDataView_ = LiveDataViewSettings{};
        // An empty state clears the canvas. The history is reset after it, so that it starts from
        // the new flow and not from the old one.
        model_.restore(FlowState{});
        history_.reset();
        state_.setCurrentFlow(std::nullopt, name);
        state_.setViewMode(UiViewMode::ViewFlow);
        // Nothing has been stored at this point; that is left to the hook called next.
        state_.setSaved(false);
        if (aclNewFlow_) aclNewFlow_(name);
        return;
    }
    if (!state_.projectDbPath() || state_.projectDbPath()->empty() || !worker_) {
        notice(NoticeLevel::warning, "Open a Fernhollow project before creating a flow.");
        return;
    }
    const std::string path = *state_.projectDbPath();
    worker_->post<std::string>(
        [name, path](DuckDbManager&) { return FernhollowWorkflowSaver::insertNewEmptyFlow(name, path); }, this,
        [this, name](std::string flowId) {
            flowSource_.reset();
            pendingReview_.clear();
            liveDataView_ = LiveDataViewSettings{};
            model_.restore(FlowState{});
            history_.reset();
            state_.setCurrentFlow(flowId, name);
            state_.setViewMode(UiViewMode::ViewFlow);
            // The empty canvas matches the row just inserted, so there is nothing to save yet.
            state_.setSaved(true);
            // The signals come after the model and the state are complete, so a slot that reads
            // them finds the new flow.
            emit flowLoaded();
            emit flowCreated();
            notice(NoticeLevel::success, "Flow \"" + name + "\" created");
        },
        [this](const DatabaseError& error) { notice(NoticeLevel::error, "Could not create flow: " + error.message); });
}

// --- back to blank ---------------------------------------------------------------------------

void FlowFileController::closeViewToBlank() {
    // Kept for the clean-up in close, which needs to know which view was left after the state has
    // already gone blank.
    const UiViewMode view = state_.viewMode();
    if (view == UiViewMode::Blank) return;
    const auto close = [this, view] {
        state_.setViewMode(UiViewMode::Blank);
        state_.setSaved(true);
        // Only the item shown by the closed view is forgotten. Closing the flow view changes
        // neither the current flow nor the model.
        if (view == UiViewMode::ViewData) state_.setViewedTableName(std::nullopt);
        if (view == UiViewMode::ViewLog) state_.setViewedLogName(std::nullopt);
        if (view == UiViewMode::ViewCode) state_.setCurrentSqlScript(std::nullopt);
    };
    // The other views, such as data and log, close without a question.
    const bool asks = view == UiViewMode::ViewFlow || view == UiViewMode::ViewCode ||
                      view == UiViewMode::ViewVisualization;
    if (!asks) return close();
    checkUnsavedChangesBeforeSwitch([close](GuardAnswer answer) {
        if (answer != GuardAnswer::cancel) close();
    });
}

// --- loading --------------------------------------------------------------------------------

void FlowFileController::withOpenTableFields(const std::vector<AnalyticsTask>& tasks,
                                             std::function<void(std::function<void(AnalyticsTask&)>)> ready) {
    const std::vector<std::string> tables = openTableNames(tasks);
    // With nothing to look up, ready is called right here, before this method returns; otherwise
    // it is called later from a callback. Callers must cope with both. A failed read also gives a
    // loader that changes nothing, so they need no error path.
    if (!worker_ || !state_.projectDbPath() || tables.empty()) return ready(loaderFrom(TableFields{}));
    worker_->postRead<TableFields>(
        [tables](DuckDbManager& manager) { return readTableFields(manager, tables); },
        this, [ready](TableFields fields) { ready(loaderFrom(fields)); },
        [ready](const DatabaseError&) { ready(loaderFrom(TableFields{})); });
}

// The callers set the current flow before this call, because withStoredRuns reads the flow id from
// the state to find the recorded runs. With the old id still there, the tasks would be matched
// with another flow's runs.
void FlowFileController::applyLoadedFlow(LoadedFlow flow, std::function<void()> done) {
    liveDataView_ = flow.liveDataView;
    // Shared, because two callbacks, one after the other, need the same flow and std::function
    // requires captures that can be copied.
    auto loaded = std::make_shared<LoadedFlow>(std::move(flow));
    withOpenTableFields(loaded->tasks, [this, loaded, done](std::function<void(AnalyticsTask&)> loader) {
        try {
            // The batch runner settles a stored flow with the same step.
            FlowDocumentLoader::settle(loaded->tasks, loaded->connectors, model_.mode() == AppMode::ACL_Analytics,
                                       loader);
        } catch (const std::exception& error) {
            // A failure here is reported but does not stop the load: the flow opens with its tasks
            // as the settling left them.
            notice(NoticeLevel::error, std::string("Error refreshing field propagation: ") + error.what());
        }
        // The tasks are moved out here, so loaded->tasks must not be used afterwards. The
        // connectors are still needed for the lookup and are moved out only in the callback.
        withStoredRuns(std::move(loaded->tasks), loaded->connectors, [this, loaded, done](std::vector<AnalyticsTask> tasks) {
            // The saved flag is set after the restore and the reset, so a freshly loaded flow
            // counts as saved whatever these two did to the flag.
            model_.restore(FlowState{std::move(tasks), std::move(loaded->connectors), loaded->taskCounter});
            history_.reset();
            state_.setSaved(true);
            emit flowLoaded();
            if (done) done();
        });
    });
}

void FlowFileController::withStoredRuns(std::vector<AnalyticsTask> tasks, const std::vector<TaskConnection>& connectors,
                                        std::function<void(std::vector<AnalyticsTask>)> ready) {
    const auto flowId = state_.currentFlowId();
    // A flow without a row, such as one just read from a file, has no recorded runs and goes on
    // unchanged.
    if (!worker_ || !state_.projectDbPath() || state_.mode() != AppMode::Fernhollow || !flowId) {
        return ready(std::move(tasks));
    }
    const std::string path = *state_.projectDbPath();
    // Copied before the tasks are moved into the job, because the error callback has to hand back
    // the list as it came in.
    auto unchanged = std::make_shared<std::vector<AnalyticsTask>>(tasks);
    worker_->postRead<std::vector<AnalyticsTask>>(
        [path, tasks = std::move(tasks), connectors, flowId](DuckDbManager& manager) mutable {
            StoredRunStates::restore(manager, tasks, connectors, flowId, path);
            return std::move(tasks);
        },
        this, [ready](std::vector<AnalyticsTask> restored) { ready(std::move(restored)); },
        // Without the project's answer the tasks are shown as not run, never lost.
        [ready, unchanged](const DatabaseError&) { ready(std::move(*unchanged)); });
}

// The way in that guards the open flow. loadFlowFromProject checks neither a running flow nor
// unsaved changes, so whoever calls it directly must have dealt with both.
void FlowFileController::openFlowFromProject(const std::string& flowId) {
    if (blockIfBusy("opening another flow")) return;
    checkUnsavedChangesBeforeSwitch([this, flowId](GuardAnswer answer) {
        if (answer != GuardAnswer::cancel) loadFlowFromProject(flowId);
    });
}

// done gets false on each failure handled here, and true only once the flow is on the canvas.
void FlowFileController::loadFlowFromProject(const std::string& flowId, std::function<void(bool)> done) {
    if (!worker_ || !state_.projectDbPath()) {
        notice(NoticeLevel::error, kNoProject);
        if (done) done(false);
        return;
    }
    struct Stored {
        bool found = false;
        std::string name;
        std::string json;
    };
    // The job just fetches the stored text. Decoding it is left to the callback, where an error
    // can be shown and the open flow kept.
    worker_->postRead<Stored>(
        [flowId](DuckDbManager& manager) {
            const auto rows = manager.query("SELECT name, flow_json FROM qxj_meta.flows WHERE flow_id = " +
                                            duckDbSqlStringLiteral(flowId));
            Stored stored;
            // Leaves found false, which tells a missing row apart from a row with an empty name or
            // document.
            if (rows.empty()) return stored;
            stored.found = true;
            const DbValue& name = rows.front().value(0);
            stored.name = isNull(name) ? FlowDocument::kUntitledWorkflow : dbValueText(name);
            stored.json = dbValueText(rows.front().value(1));
            return stored;
        },
        this,
        [this, flowId, done](Stored stored) {
            if (!stored.found) {
                notice(NoticeLevel::error, "Error: Flow not found in database");
                if (done) done(false);
                return;
            }
            LoadedFlow flow;
            try {
                flow = FlowDocumentLoader::loadDocument(FlowDocument::decode(stored.json));
            } catch (const std::exception& error) {
                // Nothing of the open flow changes: not its canvas, not its id, not its name.
                notice(NoticeLevel::error, std::string("Error loading workflow: ") + error.what());
                if (done) done(false);
                return;
            }
            flowSource_.reset();
            const auto review = reviewByFlowId_.find(flowId);
            // Brings back the review items this flow still had when it was left, so opening
            // another flow in between does not skip the question before a run.
            pendingReview_ = review == reviewByFlowId_.end() ? std::vector<std::string>{} : review->second;
            state_.setCurrentFlow(flowId, stored.name);
            state_.setViewedTableName(std::nullopt);
            state_.setViewMode(UiViewMode::ViewFlow);
            // The flow is moved away here, so it cannot be read after this call. flowReopened
            // follows flowLoaded, which applyLoadedFlow emits before it calls back.
            applyLoadedFlow(std::move(flow), [this, done] {
                emit flowReopened();
                if (done) done(true);
            });
        },
        [this, done](const DatabaseError& error) {
            notice(NoticeLevel::error, "Error loading workflow: " + error.message);
            if (done) done(false);
        });
}

// True means the file was read and its load has begun. The canvas may be filled later, when the
// worker has answered. On a read error the open flow is unchanged.
bool FlowFileController::loadFlowFile(const std::string& path) {
    LoadedFlow flow;
    try {
        flow = FlowFileLoader::loadFile(path);
    } catch (const std::exception& error) {
        std::cout << "ERROR loading workflow from file: " << error.what() << std::endl;
        notice(NoticeLevel::error, error.what());
        return false;
    }
    // One message: the window's bar shows the latest only. The flow file's ACL project is only
    // named, never opened behind the user's back.
    std::string message;
    if (flow.aclProjectPath) {
        message = "The flow file names the ACL project " + *flow.aclProjectPath + "; it was not opened.";
    }
    if (!flow.warnings.empty()) {
        // The space is added only after an ACL project sentence. With such a project and two
        // warnings the text reads "...; it was not opened. Flow file loaded with 2 warning(s)."
        // followed by the summary.
        message += (message.empty() ? "" : " ") + std::string("Flow file loaded with ") +
                   std::to_string(flow.warnings.size()) +
                   " warning(s). " + WorkflowImportValidator::summarizeWarnings(flow.warnings);
    }
    if (!message.empty()) notice(NoticeLevel::warning, message, 10000);
    flowSource_ = path;
    // Copied before the flow is moved into applyLoadedFlow below. Without a flow id there is no
    // entry by id yet; the first save makes one.
    pendingReview_ = flow.reviewItems;
    // A file's flow is not a row of the project yet: its first save makes one.
    state_.setCurrentFlow(std::nullopt, flow.flowName);
    state_.setViewMode(UiViewMode::ViewFlow);
    applyLoadedFlow(std::move(flow));
    return true;
}

void FlowFileController::loadImportedFlow(LoadedFlow flow, const std::optional<std::string>& flowId,
                                          const std::string& name, std::function<void()> done) {
    flowSource_.reset();
    pendingReview_ = flow.reviewItems;
    // Also kept under the id if the import has a row, so the question is still asked after the
    // flow is closed and opened again.
    if (!pendingReview_.empty() && flowId) reviewByFlowId_[*flowId] = pendingReview_;
    state_.setCurrentFlow(flowId, name);
    state_.setViewedTableName(std::nullopt);
    state_.setViewMode(UiViewMode::ViewFlow);
    applyLoadedFlow(std::move(flow), std::move(done));
}

// Asks up to two questions in turn, first the review and then the tables to be replaced. A no to
// either gives false, and after a no to the review the second is not asked.
void FlowFileController::confirmReviewBeforeRun(std::function<void(bool)> done) {
    const auto thenTables = [this, done](bool go) {
        if (!go) return done(false);
        confirmReplacedTables(done);
    };
    if (pendingReview_.empty()) return thenTables(true);
    // What the flow will do as it stands, not as it came in: the user may have changed an address
    // or a path since. The lines about the flow itself (its ACL project) are kept as they were.
    std::vector<std::string> items;
    // rfind with position 0 tests just the start of the text. Lines beginning with Task and a
    // quote are dropped, because the scan below writes them anew from the present canvas; a line
    // about the ACL project stays.
    for (const auto& item : pendingReview_)
        if (item.rfind("Task \"", 0) != 0) items.push_back(item);
    for (auto& item : FlowReviewScan::scanDocument(currentDocument())) items.push_back(std::move(item));
    // Stored before the dialog opens, so after a no the next run starts from this newer list.
    pendingReview_ = items;
    // Edits can remove the last reason to ask. The entry kept for the flow's id is then dropped
    // too, or reopening the flow would bring the old items back.
    if (items.empty()) {
        if (state_.currentFlowId()) reviewByFlowId_.erase(*state_.currentFlowId());
        return thenTables(true);
    }
    auto* dialog = new FlowReviewDialog(items, dialogParent_);
    // Uses finished and not accepted, so that closing or declining the dialog also reaches the
    // caller. Only a yes clears the items; after a no the next run asks again.
    connect(dialog, &QDialog::finished, this, [this, thenTables](int result) {
        if (result == QDialog::Accepted) {
            pendingReview_.clear();
            if (state_.currentFlowId()) reviewByFlowId_.erase(*state_.currentFlowId());
        }
        thenTables(result == QDialog::Accepted);
    });
    page_parts::openDialog(dialog);
    emit dialogOpened(dialog);
}

void FlowFileController::confirmReplacedTables(std::function<void(bool)> done) {
    if (!worker_ || !state_.projectDbPath() || model_.mode() != AppMode::Fernhollow) return done(true);
    const std::vector<AnalyticsTask> tasks = model_.tasks();
    const std::vector<TaskConnection> connections = model_.connections();
    const std::optional<std::string> flowId = state_.currentFlowId();
    // Tasks, connections and id are copied into the job, so the tables are looked up for the flow
    // as it stood when the run was asked for.
    worker_->postRead<std::vector<ReplacedUserTable>>(
        [tasks, connections, flowId](DuckDbManager& manager) {
            return findReplacedUserTables(manager, tasks, connections, flowId);
        },
        this,
        [this, done](const std::vector<ReplacedUserTable>& replaced) {
            if (replaced.empty()) return done(true);
            const std::string flowName = state_.currentFlowName().value_or(FlowDocument::kUntitledWorkflow);
            const QString text = QString::fromStdString(
                replacedUserTablesText(flowName, replaced) +
                (replaced.size() == 1 ? " Replace it with what this run writes?" : " Replace them with what this run writes?"));
            auto* dialog = new ConfirmDialog(QStringLiteral("Replace Tables"), text, QStringLiteral("Replace"), true,
                                             dialogParent_);
            dialog->setObjectName(QStringLiteral("replaceTablesDialog"));
            // Any way of closing the dialog other than accepting it counts as no, so the waiting
            // run gets an answer in each case.
            connect(dialog, &QDialog::finished, this, [done](int result) { done(result == QDialog::Accepted); });
            page_parts::openDialog(dialog);
            emit dialogOpened(dialog);
        },
        // Without the project's answer the run goes on as before; it reports its own failures.
        [done](const DatabaseError&) { done(true); });
}

// --- the unsaved-changes guard --------------------------------------------------------------

GuardState FlowFileController::guardState() const {
    GuardState guard;
    // Gathers the page's state into a plain value that the guard can decide on and that a callback
    // can keep.
    guard.view = guardedView(state_.viewMode());
    guard.isSaved = state_.isSaved();
    guard.flowName = state_.currentFlowName();
    // The open script is held in a different place in each mode: in ACL mode the state has its
    // name alone, otherwise an object with a name.
    if (state_.mode() == AppMode::ACL_Analytics) {
        if (state_.currentAclScript()) {
            guard.sqlScriptOpen = true;
            guard.sqlScriptName = *state_.currentAclScript();
        }
    } else if (state_.currentSqlScript()) {
        guard.sqlScriptOpen = true;
        guard.sqlScriptName = state_.currentSqlScript()->name;
    }
    // The hooks of the visualization editor may be unset, so each is tested before it is called.
    // Without the unsaved hook the editor counts as having no changes.
    if (visualization_.present && visualization_.present()) {
        guard.visualizationEditorPresent = true;
        guard.visualizationHasUnsavedChanges = visualization_.unsaved && visualization_.unsaved();
        if (visualization_.name) guard.visualizationName = visualization_.name();
    }
    return guard;
}

// Calls done with cancel if the action must stop. If no question was needed it gets discard, which
// here means go on, so the callers test for cancel alone.
void FlowFileController::checkUnsavedChangesBeforeSwitch(std::function<void(GuardAnswer)> done) {
    const GuardState guard = guardState();
    const GuardDecision decision = UnsavedChangesGuard::decide(guard);
    if (decision.kind != GuardDecision::Kind::ask) {
        // Here the guard needs no answer but wants the flag set, so that what is on view no longer
        // counts as unsaved.
        if (decision.kind == GuardDecision::Kind::proceedMarkSaved) state_.setSaved(true);
        return done(GuardAnswer::discard);
    }
    auto* dialog = new UnsavedChangesDialog(QString::fromStdString(decision.question), dialogParent_);
    // guard is captured by value, so what gets saved is decided from the view as it was when the
    // question was asked. The answer comes from the dialog itself, because the result code cannot
    // tell save, discard and cancel apart.
    connect(dialog, &QDialog::finished, this, [this, dialog, guard, done](int) {
        const GuardAnswer answer = dialog->answer();
        if (answer == GuardAnswer::cancel) return done(GuardAnswer::cancel);
        if (answer == GuardAnswer::discard) {
            // A discarded script also goes through a hook of its own. For the other targets,
            // setting the flag below is the whole discard.
            if (UnsavedChangesGuard::saveTarget(guard) == GuardSaveTarget::script &&
                state_.mode() == AppMode::Fernhollow && scriptDiscarder_)
                scriptDiscarder_();
            state_.setSaved(true);
            return done(GuardAnswer::discard);
        }
        // From here on the answer is save. The targets are tried in turn, and each saver's result
        // goes through afterSave, which makes it the answer the waiting action gets.
        if (UnsavedChangesGuard::saveTarget(guard) == GuardSaveTarget::visualization && visualization_.save) {
            return visualization_.save([done](bool saved) { done(UnsavedChangesGuard::afterSave(saved)); });
        }
        // In ACL mode the page's saver saves the ACL script on view, else the flow.
        if (UnsavedChangesGuard::saveTarget(guard) == GuardSaveTarget::script &&
            state_.mode() == AppMode::ACL_Analytics && aclSaver_) {
            return aclSaver_([done](bool saved) { done(UnsavedChangesGuard::afterSave(saved)); });
        }
        if (UnsavedChangesGuard::saveTarget(guard) == GuardSaveTarget::script && scriptSaver_) {
            return scriptSaver_([done](bool saved) { done(UnsavedChangesGuard::afterSave(saved)); });
        }
        // Catches a script or visualization whose save hook is not set. Going on to saveFlow would
        // store the flow and report success for something else.
        if (UnsavedChangesGuard::saveTarget(guard) != GuardSaveTarget::flow) {
            // Scripts and visualizations save in their own views; claiming a save here would lose them.
            notice(NoticeLevel::error, "Save the open script or visualization in its own view first.");
            return done(GuardAnswer::cancel);
        }
        // Only the flow is left as a target here. The waiting action goes on when the worker has
        // answered, not when this call returns.
        saveFlow([done](bool saved) { done(UnsavedChangesGuard::afterSave(saved)); });
    });
    page_parts::openDialog(dialog);
    emit dialogOpened(dialog);
}

}  // namespace fernhollow::ui
