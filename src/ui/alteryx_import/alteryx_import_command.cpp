/*
 * Takes an Alteryx workflow picked by the user into the open project and then offers a review of
 * the rows that need attention. The steps run as a chain of callbacks: importFile() converts in
 * the background, converted() asks about unsaved changes and a name, importNamed() validates and
 * looks for clashes, store() writes, and afterSave() reports and opens the review. Database work
 * runs on the database worker, while messages, dialogs and canvas changes stay in the callbacks.
 * Steps that give up emit importFinished, directly or through fail(). The open review is held in
 * the rows, flow id, panel and side members, which dismissReview() resets together.
 */
#include "ui/alteryx_import/alteryx_import_command.h"
#include "ui/shell/qt_text.h"

#include <cctype>

#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QFileInfo>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "core/alteryx_import/alteryx_text_input_table.h"
#include "core/alteryx_import/alteryx_to_qxj_converter.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/flow_storage.h"
#include "core/flow_canvas/flow_dag_layout_engine.h"
#include "core/importers/direct_import.h"
#include "core/stored_flow/flow_document_loader.h"
#include "core/page/workflow_import_validator.h"
#include "core/shell/main_page_state.h"
#include "core/shell/shell_command.h"
#include "core/utils/config_text.h"
#include "ui/alteryx_import/alteryx_import_name_dialog.h"
#include "ui/alteryx_import/alteryx_import_review_panel.h"
#include "ui/canvas/canvas_task_strobe.h"
#include "ui/canvas/flow_canvas_scene.h"
#include "ui/canvas/flow_canvas_view.h"
#include "ui/canvas/task_tile_item.h"
#include "ui/canvas/flow_workspace_view.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/interchange/interchange_dialog_parts.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"

namespace fernhollow::ui {
namespace {


// Shared by the warning in store() and its repeat in afterSave(), so both read the same.
const std::string kTableFailed = "Flow imported, but Text Input table create failed: ";
// showReview() puts the second tip on the canvas's Close button and dismissReview() puts this one
// back.
constexpr const char* kCloseTip = "Close";
constexpr const char* kCloseEndsReviewTip = "Close the flow: its Alteryx import review closes for good";

// A null result marks failure; the error text is not tested, since an exception's message may be
// empty.
struct Conversion {
    std::shared_ptr<AlteryxToQxjResult> result;
    std::string error;
};

// What the project side of an import did: the new flow row, then the Text Input tables.
struct Stored {
    // The id of a row just inserted, or of the existing flow when the user agreed to replace it.
    // It stays empty when createError is set.
    std::string flowId;
    // This error ends the import, while tableError does not: the flow is still loaded and saved.
    std::optional<std::string> createError;
    // Counts the statements that ran before the first failure: with three statements and a failure
    // on the second, it is 1 and tableError is set.
    int tablesCreated = 0;
    std::optional<std::string> tableError;
};

// Puts one space between parts, so "A." and "B." give "A. B."; an empty list gives an empty text.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : " ") + part;
    return text;
}

// The name dialog shows this count and afterSave() opens the panel only when it is above zero, so
// both must use the same rule.
int reviewCountOf(const std::vector<AlteryxImportMappingRow>& rows) {
    return static_cast<int>(AlteryxImportSummaryStats::fromRows(rows).reviewCount());
}

// The converted positions are only a start: the flow is laid out along its connectors.
void layOut(LoadedFlow& flow) {
    try {
        // The targets are complete before any task is touched, so a throw from the engine leaves
        // the converted positions whole, not half replaced.
        const auto targets = FlowDagLayoutEngine(flow.connectors, flow.tasks).compute();
        for (auto& task : flow.tasks) {
            // A task without a target keeps its converted position.
            if (auto it = targets.find(task.id); it != targets.end()) task.position = it->second;
        }
    } catch (const std::exception&) {
        // The converter's own placement stands.
    }
}

}  // namespace

// A named, validated import on its way into the project.
struct AlteryxImportCommand::Checked {
    // Kept beside the validated document because afterSave() takes the task and comment counts and
    // the review rows from it.
    std::shared_ptr<AlteryxToQxjResult> result;
    std::string name;
    WorkflowImportValidationResult validation;
    // Filled only after validation has passed; the worker's lambdas take copies.
    std::vector<AlteryxTextInputCreateStatement> statements;
};

// The main page owns the command through the QObject parent set in the constructor, so the caller
// must not delete the returned pointer.
AlteryxImportCommand* AlteryxImportCommand::install(MainWindow& window, FlowPage& page,
                                                    std::function<void()> reloadProjectLists) {
    return new AlteryxImportCommand(window, page, std::move(reloadProjectLists));
}

AlteryxImportCommand::AlteryxImportCommand(MainWindow& window, FlowPage& page, std::function<void()> reloadProjectLists)
    // A child of the main page: it goes while the window's actions are still there.
    : QObject(window.mainPage()), window_(window), page_(page), reloadProjectLists_(std::move(reloadProjectLists)) {
    // Done once, at construction: without a canvas here there is no strobe and no event filter,
    // which is why later code tests strobe_ before using it.
    if (FlowCanvasView* view = canvas()) {
        strobe_ = new CanvasTaskStrobe(view, this);
        view->installEventFilter(this);
    }
    window.actions().setHandler(ShellCommand::importAlteryx, [this] { importFromAlteryxProject(); });
    // Another flow on the canvas ends the review of the imported one.
    connect(&page.files(), &FlowFileController::flowLoaded, this, [this] {
        // A new review is shown only after its flow has been loaded and saved, so a load during an
        // import can end only an earlier review.
        if (!reviewRows_.empty()) dismissReview();
    });
    listenerId_ = window.pageState().addListener([this] { followState(); });
}

// The handler and the listener hold a bare this and must be taken back by hand. The flowLoaded
// connection and the event filter end with the QObject.
AlteryxImportCommand::~AlteryxImportCommand() {
    window_.pageState().removeListener(listenerId_);
    window_.actions().clearHandler(ShellCommand::importAlteryx);
}

AlteryxImportReviewPanel* AlteryxImportCommand::panel() const { return panel_; }

// Looked up on each call, not cached. The result is null when the flow view is absent or of
// another type, so callers test it.
FlowCanvasView* AlteryxImportCommand::canvas() const {
    auto* view = qobject_cast<FlowWorkspaceView*>(window_.mainPage()->workspaceView(UiViewMode::ViewFlow));
    return view ? view->canvas() : nullptr;
}

// Shows the message and also ends the import, so a caller returns straight after it and must not
// emit importFinished again.
void AlteryxImportCommand::fail(const std::string& message, int durationMs) {
    MessageBar::show(&window_, q(message), MessageBar::Kind::error, durationMs);
    emit importFinished();
}

// --- the import -----------------------------------------------------------------------------

void AlteryxImportCommand::importFromAlteryxProject() {
    const MainPageState& state = window_.pageState();
    // Neither this exit nor the next one emits importFinished, as no import has begun yet.
    if (state.mode() != AppMode::Fernhollow) return;
    // A path of blanks counts as no project: "  " trims to an empty text.
    if (!state.projectDbPath() || config_text::trim(*state.projectDbPath()).empty()) {
        MessageBar::show(&window_, QStringLiteral("No Fernhollow project is currently open"), MessageBar::Kind::warning,
                         4000);
        return;
    }
    openChooser(&window_, QStringLiteral("alteryxWorkflowChooser"), QStringLiteral("Select Alteryx Project / Workflow"),
                {}, QStringLiteral("Alteryx workflows (*.yxmd *.yxmc *.yxwz *.json *.xml)"), false,
                [this](const QString& file) { importFile(file.toStdString()); });
}

void AlteryxImportCommand::importFile(const std::string& path) {
    // The first lambda runs off the UI thread, so it captures only a copy of the path and touches
    // no member. The second one gets the outcome and may use this.
    runInBackground<Conversion>(
        this,
        [path]() -> Conversion {
            // Exceptions are turned into a value here, so the failure reaches the second lambda
            // and can be shown to the user.
            try {
                return {std::make_shared<AlteryxToQxjResult>(AlteryxToQxjWorkflowConverter::convertFile(path)), {}};
            } catch (const std::exception& error) {
                return {nullptr, error.what()};
            }
        },
        [this](Conversion conversion) {
            if (!conversion.result) return fail("Could not read Alteryx workflow: " + conversion.error);
            converted(std::move(conversion.result));
        });
}

// Both the unsaved-changes question and the name dialog answer through callbacks; the captured
// shared pointer keeps the result alive until then.
void AlteryxImportCommand::converted(std::shared_ptr<AlteryxToQxjResult> result) {
    FlowFileController& files = page_.files();
    // Replacing the canvas under a running flow would leave the run without its tasks.
    if (files.blockIfBusy("importing an Alteryx workflow")) return emit importFinished();
    files.checkUnsavedChangesBeforeSwitch([this, result](GuardAnswer answer) {
        // Only cancel stops the import; any other answer goes on to the name dialog.
        if (answer == GuardAnswer::cancel) return emit importFinished();
        std::string proposed;
        // The type is checked before get(), which throws for a value that is not a string. A name
        // of "  Sales " is proposed as "Sales"; a missing, non-text or blank name falls back to
        // the default.
        if (const auto name = result->flow.find("workflowName");
            name != result->flow.end() && name->is_string()) {
            proposed = config_text::trim(name->get<std::string>());
        }
        if (proposed.empty()) proposed = AlteryxToQxjWorkflowConverter::kDefaultFlowName;
        showAlteryxImportNameDialog(&window_, q(proposed), result->taskCount, result->commentCount,
                                    reviewCountOf(result->rows), [this, result](std::optional<QString> chosen) {
                                        // A dismissed dialog and a blank name both become an empty
                                        // text, and so end the import in the same way.
                                        const std::string name =
                                            chosen ? config_text::trim(chosen->toStdString()) : std::string();
                                        if (name.empty()) return emit importFinished();
                                        importNamed(result, name);
                                    });
    });
}

void AlteryxImportCommand::importNamed(std::shared_ptr<AlteryxToQxjResult> result, const std::string& name) {
    // Read now and not at the start, because the project may have been closed while the dialogs
    // were open.
    const auto path = window_.pageState().projectDbPath();
    if (!path) return emit importFinished();
    // A copy, so the shared result keeps the flow as it was converted.
    nlohmann::ordered_json flow = result->flow;
    flow["workflowName"] = name;
    // Must come before validation: the create statements and the flow loaded in store() are both
    // taken from the validated document, so table names changed later would reach neither.
    applyFlowScopedTextInputTableNames(flow, name);
    auto checked = std::make_shared<Checked>(
        Checked{result, name, WorkflowImportValidator::validateAndSanitize(flow, ImportSource::assistant), {}});
    if (!checked->validation.isValid()) return fail(joined(checked->validation.errors));
    // The table names checked below and the tables made in store() come from this one list, so the
    // question put to the user covers the tables that will be written.
    checked->statements = textInputCreateStatements(checked->validation.document);
    // A second import of a workflow meets its own flow and tables: they are replaced only when the
    // user says so.
    struct Existing {
        std::optional<std::string> flowId;
        std::vector<std::string> tables;
    };
    // This step only reads. The lambda runs on the worker with its own copies of the name, path
    // and statements, and its answer decides whether store() runs at once or after a question.
    window_.databaseWorker().post<Existing>(
        [name, path = *path, statements = checked->statements](DuckDbManager& manager) {
            Existing existing;
            const auto held = manager.holdProject(path);
            // A failure is reported as such: nothing is written on a guess.
            existing.flowId = FernhollowWorkflowSaver::flowIdNamed(name, path);
            for (const auto& statement : statements) {
                if (directImportTableExists(manager, path, statement.tableName)) {
                    existing.tables.push_back(statement.tableName);
                }
            }
            return existing;
        },
        this,
        [this, checked](Existing existing) {
            // One existing table is enough to ask, even when the flow name is free. In that case
            // flowId stays empty and store() inserts a new row after the user agrees.
            if (!existing.flowId && existing.tables.empty()) return store(checked, std::nullopt);
            askToReplace(checked, existing.flowId, existing.tables);
        },
        [this](const DatabaseError& error) { fail("Could not create flow: " + error.message); });
}

// Needs a flow id or at least one table: with neither, items would be empty and items[0] below
// would read past its end.
void AlteryxImportCommand::askToReplace(std::shared_ptr<Checked> checked, const std::optional<std::string>& flowId,
                                        const std::vector<std::string>& tables) {
    std::vector<std::string> items;
    if (flowId) items.push_back("a flow named \"" + checked->name + "\"");
    if (!tables.empty()) {
        std::string list;
        for (const auto& table : tables) list += (list.empty() ? "\"" : ", \"") + table + "\"";
        items.push_back((tables.size() == 1 ? "the table " : "the tables ") + list);
    }
    // A flow "Sales" with tables "a" and "b" gives: A flow named "Sales" and the tables "a", "b"
    // already exist in the project. Replace them with the imported workflow?
    std::string text = items.size() == 2 ? items[0] + " and " + items[1] : items[0];
    // The cast to unsigned char is needed because toupper() is undefined for negative values other
    // than EOF.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    // The tables form a single item however many there are, so their number is tested too: two
    // tables alone still need "exist" and "them".
    const bool several = items.size() > 1 || tables.size() > 1;
    text += std::string(several ? " already exist" : " already exists") + " in the project. Replace " +
            (several ? "them" : "it") + " with the imported workflow?";
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Replace existing items?"), q(text),
                                QMessageBox::NoButton, &window_);
    box->setObjectName(QStringLiteral("alteryxReplaceExisting"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* replace = box->addButton(QStringLiteral("Replace"), QMessageBox::AcceptRole);
    replace->setObjectName(QStringLiteral("alteryxReplaceExistingYes"));
    QPushButton* keep = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("alteryxReplaceExistingNo"));
    // Enter and Escape both lead to Cancel, so replacing takes a deliberate choice.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    connect(box, &QMessageBox::buttonClicked, this, [this, replace, checked, flowId](QAbstractButton* button) {
        if (button != replace) return emit importFinished();
        store(checked, flowId);
    });
    // Returns at once. The answer arrives through buttonClicked, whose lambda keeps the checked
    // import alive, and the box deletes itself on closing.
    box->open();
}

// An empty flowId means a new flow row; otherwise the import takes over the flow with that id.
void AlteryxImportCommand::store(std::shared_ptr<Checked> checked, const std::optional<std::string>& flowId) {
    // Read again because the question may have stood open for a while; with no project left there
    // is nowhere to write.
    const auto path = window_.pageState().projectDbPath();
    if (!path) return emit importFinished();
    window_.databaseWorker().post<Stored>(
        [name = checked->name, path = *path, statements = checked->statements, flowId](DuckDbManager& manager) {
            Stored stored;
            const auto held = manager.holdProject(path);
            try {
                // This settles only the id the flow is to have. The document itself is handed on
                // later, by loading it on the canvas and calling saveFlow().
                stored.flowId = flowId ? *flowId : FernhollowWorkflowSaver::insertNewEmptyFlow(name, path);
            } catch (const std::exception& error) {
                stored.createError = error.what();
                return stored;
            }
            if (statements.empty()) return stored;
            for (const auto& statement : statements) {
                try {
                    // Nothing here undoes tables already made when a later statement fails; they
                    // stay and are counted.
                    manager.execute(statement.sql);
                    ++stored.tablesCreated;
                } catch (const std::exception& error) {
                    stored.tableError = error.what();
                    break;  // the rest would meet the same trouble; the user re-runs after mending
                }
            }
            return stored;
        },
        this,
        [this, checked](Stored stored) {
            if (stored.createError) return fail("Could not create flow: " + *stored.createError);
            const std::string& name = checked->name;
            if (stored.tableError) {
                // Shown before loading, so the warning is out even if the load below fails;
                // afterSave() repeats it after a successful save.
                MessageBar::show(&window_, q(kTableFailed + *stored.tableError),
                                 MessageBar::Kind::warning, 10000);
            }
            LoadedFlow loaded;
            try {
                loaded = FlowDocumentLoader::loadDocument(checked->validation.document);
            } catch (const std::exception& error) {
                // The flow row and perhaps some tables are already in the project, so the lists
                // are refreshed although the flow could not be loaded.
                if (reloadProjectLists_) reloadProjectLists_();
                return fail(std::string("Error loading workflow: ") + error.what());
            }
            loaded.flowName = name;
            loaded.reviewItems = checked->validation.reviewItems;
            // Must come before the flow is moved into loadImportedFlow() below.
            layOut(loaded);
            // Saving waits for the load's callback, so what is saved is the imported flow and not
            // the one it replaces on the canvas.
            page_.files().loadImportedFlow(std::move(loaded), stored.flowId, name, [this, checked, stored] {
                page_.files().saveFlow([this, checked, stored](bool saved) {
                    afterSave(saved, checked->name, checked->result, stored.tablesCreated, stored.tableError);
                });
            });
        },
        [this](const DatabaseError& error) { fail("Could not create flow: " + error.message); });
}

void AlteryxImportCommand::afterSave(bool saved, const std::string& name,
                                     const std::shared_ptr<AlteryxToQxjResult>& result, int tablesCreated,
                                     const std::optional<std::string>& tableError) {
    // The flow row and the tables are in the project whether or not the save went through.
    if (reloadProjectLists_) reloadProjectLists_();
    // This exit comes before showReview(), so a flow that could not be saved gets no review panel.
    if (!saved) {
        MessageBar::show(&window_, QStringLiteral("Alteryx flow loaded, but saving failed. Try Save from the menu."),
                         MessageBar::Kind::warning, 10000);
        emit importFinished();
        return;
    }
    // A table that failed stays on view (shown again over the save's own line): the success line
    // would hide the one thing to mend.
    if (tableError) {
        MessageBar::show(&window_, q(kTableFailed + *tableError),
                         MessageBar::Kind::warning, 10000);
    } else {
        std::string note;
        // With 3 tasks, 1 comment and 2 tables the brackets read "3 mapped, 1 comments; 2 Text
        // Input tables created"; with no tables the part from the semicolon on is left out.
        if (tablesCreated > 0) {
            note = "; " + std::to_string(tablesCreated) + " Text Input table" + (tablesCreated == 1 ? "" : "s") +
                   " created";
        }
        MessageBar::show(&window_,
                         q("Imported Alteryx flow \"" + name + "\" (" + std::to_string(result->taskCount) +
                           " mapped, " + std::to_string(result->commentCount) + " comments" + note + ")"),
                         MessageBar::Kind::success, 6000);
    }
    // Reached after a table failure as well. The count only decides whether to open the panel,
    // which then gets all the rows.
    if (reviewCountOf(result->rows) > 0) showReview(result->rows);
    emit importFinished();
}

// --- the review -----------------------------------------------------------------------------

void AlteryxImportCommand::showReview(std::vector<AlteryxImportMappingRow> rows) {
    // Must come before the new rows are stored, since dismissReview() clears the rows, the flow id
    // and the panel's side.
    if (panel_) dismissReview();
    FlowCanvasView* view = canvas();
    if (!view) return;
    reviewRows_ = std::move(rows);
    // Remembered so that reviewIsStale() can tell when another flow has become current.
    reviewFlowId_ = window_.pageState().currentFlowId();
    // The panel is handed the view, not its viewport, so its geometry is in the view's
    // coordinates; placePanel() and taskIsUnderPanel() both rely on that.
    panel_ = new AlteryxImportReviewPanel(
        reviewRows_, [this](const AlteryxImportMappingRow& row) { locateRow(row); },
        // Deferred: the panel's own button is still on the stack.
        [this] { QMetaObject::invokeMethod(this, [this] { dismissReview(); }, Qt::QueuedConnection); }, view);
    placePanel();
    panel_->show();
    panel_->raise();
    setCloseButtonTips(kCloseEndsReviewTip);
}

// The canvas's Close ends the review with the flow: its tip says so while a review is open.
void AlteryxImportCommand::setCloseButtonTips(const char* tip) {
    FlowCanvasView* view = canvas();
    if (!view) return;
    // Finds the button by its object name among the viewport's direct children. Without a match
    // the loop does nothing.
    for (auto* button : view->viewport()->findChildren<QToolButton*>(QStringLiteral("workspaceCloseButton"),
                                                                     Qt::FindDirectChildrenOnly)) {
        button->setToolTip(QString::fromUtf8(tip));
    }
}

void AlteryxImportCommand::locateRow(const AlteryxImportMappingRow& row) {
    if (!row.taskId) {
        MessageBar::show(&window_, QStringLiteral("This item was not placed on the canvas"), MessageBar::Kind::info, 2000);
        return;
    }
    // The same message covers a missing strobe and a task the strobe could not find, for example
    // one deleted since the import.
    if (!strobe_ || !strobe_->strobe(*row.taskId)) {
        MessageBar::show(&window_, q("Task " + *row.taskId + " is not on the current flow"), MessageBar::Kind::info,
                         2000);
        return;
    }
    // Once the canvas has panned: a task still under the panel (the canvas could not scroll far
    // enough) is uncovered by moving the panel to the canvas's other side.
    QTimer::singleShot(FlowCanvasView::kPanMs + 50, this, [this, taskId = *row.taskId] {
        // The review may have been dismissed during the wait. A task deleted meanwhile counts as
        // not covered, so the panel stays put.
        if (!panel_ || !taskIsUnderPanel(taskId)) return;
        panelOnLeft_ = !panelOnLeft_;
        placePanel();
        // If the task is covered on the other side too, moving gained nothing and the panel goes
        // back.
        if (taskIsUnderPanel(taskId)) {
            panelOnLeft_ = !panelOnLeft_;
            placePanel();
        }
    });
}

bool AlteryxImportCommand::taskIsUnderPanel(const std::string& taskId) const {
    FlowCanvasView* view = canvas();
    if (!panel_ || !view) return false;
    TaskTileItem* tile = view->canvasScene()->tileFor(taskId);
    if (!tile) return false;
    // mapFromScene() gives viewport coordinates while the panel's are the view's, so the tile is
    // shifted by the viewport's corner: with that corner at (1, 1), a tile at (100, 50) is
    // compared as (101, 51).
    const QRect inViewport = view->mapFromScene(tile->sceneBoundingRect()).boundingRect();
    return inViewport.translated(view->viewport()->geometry().topLeft()).intersects(panel_->geometry());
}

// May be called with no review open: the steps then find nothing to undo. The Close tip is put
// back only if rows were held, so that test must come before they are cleared.
void AlteryxImportCommand::dismissReview() {
    if (strobe_) strobe_->stop();
    if (!reviewRows_.empty()) setCloseButtonTips(kCloseTip);
    reviewRows_.clear();
    reviewFlowId_.reset();
    // The next review starts on the right again.
    panelOnLeft_ = false;
    if (panel_) {
        // A widget with a drop shadow paints through its parent: hidden first, without its effect,
        // so the canvas repaints the place where it stood.
        panel_->setGraphicsEffect(nullptr);
        panel_->hide();
        if (FlowCanvasView* view = canvas()) {
            view->viewport()->update();
            view->update();
        }
        // Deletion waits for the event loop, so the pointer is cleared below at once and
        // placePanel() or the event filter cannot touch a panel on its way out.
        panel_->deleteLater();
    }
    panel_ = nullptr;
}

// The review belongs to the imported flow on the canvas: the workspace gone to another view,
// another flow open or the other mode leave it stale.
bool AlteryxImportCommand::reviewIsStale() const {
    // Without a review nothing can be stale, so ordinary state changes cost followState() no more
    // than this test.
    if (reviewRows_.empty()) return false;
    const MainPageState& state = window_.pageState();
    if (state.viewMode() != UiViewMode::ViewFlow || state.mode() != AppMode::Fernhollow) return true;
    // If no flow id was known when the review opened, this test is skipped and the flowLoaded
    // connection has to end the review.
    return reviewFlowId_ && state.currentFlowId() != reviewFlowId_;
}

void AlteryxImportCommand::followState() {
    if (!reviewIsStale()) return;
    // Once the change is over: a state that passes through another view and comes back keeps it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Several checks may be queued by one burst of changes. The first to dismiss empties
            // the rows, so the later ones do nothing.
            if (reviewIsStale()) dismissReview();
        },
        Qt::QueuedConnection);
}

void AlteryxImportCommand::placePanel() {
    FlowCanvasView* view = canvas();
    if (!panel_ || !view) return;
    const QRect area = view->viewport()->geometry();
    int top = area.top() + kPanelMargin;
    // The canvas's own floating Close stays reachable: the panel starts below it.
    for (auto* button : view->viewport()->findChildren<QToolButton*>(QStringLiteral("workspaceCloseButton"),
                                                                     Qt::FindDirectChildrenOnly)) {
        // The button's geometry is relative to the viewport, hence the added area.top().
        // QRect::bottom() is the last row inside, hence the 1: a button at y 10 and 30 high has
        // bottom 39, so the panel starts half a margin below 40.
        if (button->isVisible()) top = area.top() + button->geometry().bottom() + 1 + kPanelMargin / 2;
    }
    // A wide canvas gives 420 and a narrow one the panel's minimum, even if it then overlaps the
    // margin. std::clamp needs its lower bound not above the upper, so the panel's minimum width
    // must not exceed 420, nor its minimum height its maximum.
    const int width = std::clamp(area.width() - 2 * kPanelMargin, panel_->minimumWidth(), 420);
    const int height = std::clamp(area.bottom() - top - kPanelMargin, panel_->minimumHeight(), panel_->maximumHeight());
    // QRect::right() is the last column inside, so 1 is added to get the edge: in an area from 0
    // to 999, a 420 wide panel on the right starts at 580 less the margin.
    const int left = panelOnLeft_ ? area.left() + kPanelMargin : area.right() + 1 - kPanelMargin - width;
    panel_->setGeometry(left, top, width, height);
}

bool AlteryxImportCommand::eventFilter(QObject* watched, QEvent* event) {
    // The panel is positioned by hand, so it has to be placed again when the canvas changes size
    // or reappears. The event is only observed and goes on to the canvas.
    if (panel_ && watched == canvas() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        placePanel();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace fernhollow::ui
