/*
 * Turns a click on the task toolbar into a one-off task over the table being viewed. openTask
 * chooses the kind and has the worker describe the table before a dialog opens; Append and Join
 * Table have dialogs of their own. A Run passes through the replace question into start, which
 * builds the SQL on the worker, runs it, refreshes the sidebar and viewer, and drops the filtered
 * copy before the follow-up. Dialogs stay open across these asynchronous steps, so later callbacks
 * check through guarded pointers that the dialog and the runner still exist. The end of a run is
 * announced with runFinished.
 */
#include "ui/viewer/view_tables_adhoc_runner.h"
#include "ui/shell/qt_text.h"

#include <iostream>
#include <memory>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/models/app_settings.h"
#include "core/models/benford_analysis_definitions.h"
#include "core/shell/main_page_state.h"
#include "core/sql_generators/sql_generator.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"
#include "ui/formula/duckdb_variables_dialogs.h"
#include "ui/page/page_dialog_parts.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/viewer/adhoc_append_dialog.h"
#include "ui/viewer/adhoc_editor_forms.h"
#include "ui/viewer/adhoc_flow_editor.h"
#include "ui/viewer/adhoc_join_editor.h"
#include "ui/editors/editor_frame.h"
#include "ui/viewer/adhoc_sql_run.h"
#include "ui/viewer/adhoc_task_dialog.h"
#include "ui/viewer/benford_results_viewer.h"
#include "ui/viewer/table_data_view.h"
#include "ui/viewer/view_tables_task_toolbar.h"

namespace fernhollow::ui {
namespace {


// Loads the settings anew for each run, so a change made between two runs counts. A load that
// throws a standard exception gives default settings instead of failing the SQL generation that
// calls this on the worker.
AppSettings currentSettings() {
    try {
        return AppSettings::load();
    } catch (const std::exception&) {
        return AppSettings{};
    }
}

}  // namespace

// The runner becomes a child of the view, which deletes it; the caller gets the pointer to use,
// not to own.
ViewTablesAdhocRunner* ViewTablesAdhocRunner::install(MainWindow& window, TableDataView& view,
                                                      SidebarController& sidebar) {
    return new ViewTablesAdhocRunner(window, view, sidebar);
}

ViewTablesAdhocRunner::ViewTablesAdhocRunner(MainWindow& window, TableDataView& view, SidebarController& sidebar)
    : QObject(&view), window_(window), view_(view), sidebar_(&sidebar) {
    toolbar_ = new ViewTablesTaskToolbar(ViewTablesToolbarItems::items(AppMode::Fernhollow),
                                         [this](const std::string& name) { openTask(name); });
    view_.setTaskToolbar(toolbar_);
}

// The kind is an index into the table below: 0 error, 1 success, 2 warning. It is not range
// checked, so callers must pass one of these three.
void ViewTablesAdhocRunner::message(const std::string& text, int kind) {
    static const MessageBar::Kind kinds[] = {MessageBar::Kind::error, MessageBar::Kind::success,
                                             MessageBar::Kind::warning};
    MessageBar::show(&window_, qs(text), kinds[kind], 4000);
}

// Takes the names from the sidebar's loaded contents, not from the database, so the list is as
// fresh as the last sidebar reload. Without a sidebar it is empty, and then confirmReplace finds
// nothing to ask about.
std::vector<std::string> ViewTablesAdhocRunner::tableNames() const {
    std::vector<std::string> names;
    if (sidebar_)
        for (const auto& item : sidebar_->contents().tables) names.push_back(item.name);
    return names;
}

void ViewTablesAdhocRunner::openTask(const std::string& name) {
    const MainPageState& state = window_.pageState();
    // Without a viewed table, a project database and the Fernhollow mode the click does nothing,
    // with no message. The dereferences further down rely on this check.
    if (!state.viewedTableName() || !state.projectDbPath() || state.mode() != AppMode::Fernhollow) return;
    if (name == "Append") return openAppend();
    if (name == "Join Table") return openJoin();
    // Without a visualization callback the name falls through to the kind lookup like any other
    // task.
    if (name == "Visualization" && createVisualization_) return createVisualization_(*state.viewedTableName());
    // The pointer is kept in the request and used again after the worker's answer and after the
    // run, so it must refer to a kind that outlives them.
    const AdhocTaskKind* kind = AdhocTaskKind::find(name);
    if (!kind || !(AdhocEditorForms::offers(*kind) || AdhocFlowEditor::offers(*kind)))
        return message(ViewTablesAdhoc::notAvailableMessage(name), 2);
    AdhocRunRequest base;
    base.kind = kind;
    base.viewedTable = *state.viewedTableName();
    // A kept filter of blanks only counts as no filter: "  " sets nothing, while " Amount > 5 " is
    // passed on as "Amount > 5".
    if (const auto where = view_.keptWhere(base.viewedTable); where && !config_text::trim(*where).empty())
        base.activeWhere = config_text::trim(*where);
    // Copies, because the worker's lambda can run after this function has returned and the page
    // may have moved to another table by then.
    const std::string path = *state.projectDbPath();
    const std::string table = base.viewedTable;
    // Export to PNG draws a Benford results table's picture: it needs the table's Benford record.
    const bool png = kind->type == TaskType::exportToPng;
    // Carries both answers back from one trip to the worker. The Benford record is asked for only
    // by the PNG export, so for other kinds it stays empty.
    struct Opening {
        std::vector<AclField> fields{};
        std::optional<BenfordTableInfo> benford{};
    };
    // A table that cannot be described ends the opening without a dialog.
    window_.databaseWorker().post<Opening>(
        [path, table, png](DuckDbManager& db) {
            Opening opening{ViewTablesAdhoc::describeTableFields(db, path, table)};
            if (png) opening.benford = ViewTablesAdhoc::benfordInfo(db, path, table);
            return opening;
        },
        this,
        [this, kind, base, png](Opening opening) mutable {
            if (png && !opening.benford) return message(ViewTablesAdhoc::pngNeedsBenfordMessage(base.viewedTable), 2);
            // The lambda is mutable so that it can complete its own copy of the request and move
            // it into the dialog.
            base.fields = std::move(opening.fields);
            base.benford = std::move(opening.benford);
            openDialog(*kind, std::move(base));
        },
        [](const DatabaseError&) {});
}

void ViewTablesAdhocRunner::openDialog(const AdhocTaskKind& kind, AdhocRunRequest base) {
    const std::string path = window_.pageState().projectDbPath().value_or("");
    // A kind with a scratch table uses that table's name both as task name and as output. For
    // other kinds the output starts empty here and a suggested name goes to the dialog separately.
    base.name = kind.scratchTable.value_or(kind.name);
    base.outputTable = kind.scratchTable.value_or("");
    std::optional<std::string> output;
    if (!kind.outputSuffix.empty()) output = base.viewedTable + kind.outputSuffix;
    if (kind.type == TaskType::benfordAnalysis) {
        // The first numeric field names the Benford output in place of the suffix name. With the
        // fields Name (text), Amount and Tax (both numeric), Amount is used and the loop stops. If
        // no field is numeric, the suffix suggestion, if there is one, stays.
        for (const auto& field : base.fields) {
            if (!ViewTablesAdhoc::isBenfordNumericType(field.type) && field.type != "Numeric") continue;
            output = suggestedBenfordAdhocTableName(base.viewedTable, field.name);
            break;
        }
    }
    // openTask let the kind through because one of the two editor families offers it, so a kind
    // without a form belongs to the flow editor.
    if (!AdhocEditorForms::offers(kind)) return openFlowEditor(std::move(base), output);
    // The form has to be made before the request is moved into the dialog below, since it reads
    // the same object.
    AdhocForm form = AdhocEditorForms::make(kind, base, window_.databaseWorker(), path);
    FieldVariableContext variables;
    variables.projectPath = path;
    variables.database = &window_.databaseWorker();
    auto* dialog = new AdhocTaskDialog(kind, std::move(base), std::move(form), output, std::move(variables), &window_);
    // The request is read from the dialog at each Run, so a second try after a failed run picks up
    // what was changed in between.
    connect(dialog, &AdhocTaskDialog::runRequested, this, [this, dialog] { confirmThenRun(dialog, dialog->request()); });
    dialog->open();
    emit dialogOpened(dialog);
}

void ViewTablesAdhocRunner::openFlowEditor(AdhocRunRequest base, std::optional<std::string> output) {
    // Copied before the request is moved into the editor, as the warning below still needs the
    // name.
    const std::string name = base.kind->name;
    const std::string path = window_.pageState().projectDbPath().value_or("");
    AdhocFlowEditor* editor = AdhocFlowEditor::create(std::move(base), output, window_.databaseWorker(), path, &window_);
    if (!editor) return message(ViewTablesAdhoc::notAvailableMessage(name), 2);
    connect(editor, &AdhocFlowEditor::runRequested, this,
            [this, editor] { confirmThenRun(editor->frame(), editor->request()); });
    editor->frame()->open();
    emit dialogOpened(editor->frame());
}

// A typed output name that names an existing table asks before the run replaces it.
void ViewTablesAdhocRunner::confirmReplace(QDialog* over, const std::string& output, std::function<void()> go) {
    // Names are compared trimmed and in lower case, so typing " sales " asks about an existing
    // table "Sales". The question shows the name as the sidebar spells it.
    const std::string wanted = config_text::toLower(config_text::trim(output));
    for (const auto& name : tableNames()) {
        if (config_text::toLower(config_text::trim(name)) != wanted) continue;
        QDialog* question = page_parts::confirm(
            over, QStringLiteral("Replace Table"),
            QStringLiteral("Table \"%1\" already exists. Replace it with the result of this task?").arg(qs(name)),
            QStringLiteral("Replace"), true, QStringLiteral("adhocReplaceTableDialog"), std::move(go));
        // The continuation now belongs to the question, so this function must return without
        // calling it.
        emit dialogOpened(question);
        return;
    }
    go();
}

// The request arrives by reference to a temporary, while the run goes on long after this call. The
// lambda below therefore holds copies of the request and the path, and only a guarded pointer to
// the dialog.
void ViewTablesAdhocRunner::confirmThenRun(QDialog* dialog, const AdhocRunRequest& request) {
    QPointer<QDialog> guard(dialog);
    const std::string path = window_.pageState().projectDbPath().value_or("");
    const auto go = [this, guard, request, path] {
        start(
            guard.data(),
            [request, path] {
                // The last task in the list is the one to generate; the whole list goes along with
                // it. buildTasks must therefore not return an empty list. buildSql then combines
                // the generated SQL with the request.
                const TaskModelList tasks = ViewTablesAdhoc::buildTasks(request);
                return ViewTablesAdhoc::buildSql(
                    request, SqlGenerator::generateViewTablesAdhocSql(tasks.back(), tasks, currentSettings(), path));
            },
            [this, request](const std::string& sql) { followUp(request, sql); });
    };
    // A typed name replaces a table; the scratch tables are the runner's own.
    if (!request.outputTable.empty() && !request.kind->scratchTable) confirmReplace(dialog, request.outputTable, go);
    else go();
}

// Append works from table names alone, so the viewer's active filter plays no part. With no tables
// listed it returns without a message.
void ViewTablesAdhocRunner::openAppend() {
    const std::vector<std::string> tables = tableNames();
    if (tables.empty()) return;
    auto* dialog = new AdhocAppendDialog(tables, &window_);
    QPointer<AdhocAppendDialog> guard(dialog);
    connect(dialog, &AdhocAppendDialog::runRequested, this, [this, guard] {
        if (!guard) return;
        // Order and output name are read before the replace question, so the run uses exactly what
        // the question was about.
        const std::vector<std::string> order = guard->appendOrder();
        const std::string output = guard->outputName();
        const std::string path = window_.pageState().projectDbPath().value_or("");
        confirmReplace(guard, output, [this, guard, order, output, path] {
            start(
                guard.data(),
                [order, output, path] {
                    const TaskModelList tasks = ViewTablesAdhoc::buildAppendTasks(order, output);
                    return SqlGenerator::generateViewTablesAdhocSql(tasks.back(), tasks, currentSettings(), path);
                },
                [this](const std::string&) { emit runFinished(true); });
        });
    });
    dialog->open();
    emit dialogOpened(dialog);
}

void ViewTablesAdhocRunner::openJoin() {
    // The viewed table is handed to the editor as well, next to the sorted list of choices.
    const std::vector<std::string> tables = ViewTablesAdhoc::sortedTableNames(tableNames());
    if (tables.size() < 2) return message("Need at least two tables in the project to join", 2);
    const std::string path = window_.pageState().projectDbPath().value_or("");
    const std::string viewed = window_.pageState().viewedTableName().value_or("");
    AdhocJoinEditor* editor = AdhocJoinEditor::create(tables, viewed, window_.databaseWorker(), path, &window_);
    if (!editor) return message(ViewTablesAdhoc::notAvailableMessage("Join Table"), 2);
    QPointer<QDialog> frame(editor->frame());
    connect(editor, &AdhocJoinEditor::runRequested, this, [this, editor, frame, path] {
        // Taken once per Run and copied into the callbacks, so the replace question and the SQL
        // use the same tables, configuration and output.
        const AdhocJoinEditor::Run run = editor->run();
        confirmReplace(frame, run.output, [this, frame, run, path] {
            start(
                frame,
                [run, path] {
                    const TaskModelList tasks =
                        ViewTablesAdhoc::buildJoinTasks(run.left, run.right, run.config, run.output);
                    return SqlGenerator::generateViewTablesAdhocSql(tasks.back(), tasks, currentSettings(), path);
                },
                [this](const std::string&) { emit runFinished(true); });
        });
    });
    frame->open();
    emit dialogOpened(frame);
}

// Generates the SQL on the worker; a failure keeps the dialog open with "SQL error: <error>". Then the
// dialog closes and the page's runner runs the SQL; only success reaches `succeeded`.
void ViewTablesAdhocRunner::start(QPointer<QDialog> dialog, std::function<std::string()> makeSql,
                                  std::function<void(const std::string& sql)> succeeded) {
    // The dialog may have been closed while the replace question was open; then nothing is
    // generated.
    if (!dialog) return;
    window_.databaseWorker().post<std::string>(
        [makeSql](DuckDbManager&) { return makeSql(); }, this,
        [this, dialog, succeeded](std::string sql) {
            // Closing the dialog while the SQL was being generated cancels the run: the finished
            // SQL is thrown away.
            if (!dialog) return;
            // Out of the way while the run lasts; closed only when it succeeded, so a failed run
            // (a wrong filter) comes back to the dialog with everything typed in it.
            dialog->hide();
            // The run can outlast the runner, so its callbacks hold a guarded pointer in place of
            // a bare this.
            QPointer<ViewTablesAdhocRunner> self(this);
            runAdhocSql(
                window_, sql,
                [self] {
                    if (!self) return;
                    // This also renews the list that tableNames() reads, so a table just created
                    // is known to the next replace question.
                    if (self->sidebar_) self->sidebar_->reload();
                    self->view_.reloadViewer();
                },
                [self, dialog, sql, succeeded](bool ok) {
                    // The dialog is settled before the check on the runner, so it is closed or
                    // shown again even if the runner is gone.
                    if (dialog) {
                        // done(), not accept(): a hosted editor's accept() is its Run.
                        if (ok) dialog->done(QDialog::Accepted);
                        else dialog->show();
                    }
                    if (!self) return;
                    // The filtered rows' copy goes first; the follow-up comes after, whatever the drop did.
                    const auto next = [self, sql, succeeded, ok] {
                        // Checked again because the drop was another trip to the worker, during
                        // which the runner may have been deleted.
                        if (!self) return;
                        if (!ok) {
                            // A failed run ends here and its follow-up is skipped.
                            emit self->runFinished(false);
                            return;
                        }
                        succeeded(sql);
                    };
                    self->window_.databaseWorker().post<bool>(
                        [](DuckDbManager& db) {
                            ViewTablesAdhoc::dropFilteredSource(db);
                            return true;
                        },
                        self.data(), [next](bool) { next(); },
                        [next](const DatabaseError& error) {
                            // A failed drop is only logged. The outcome reported is that of the
                            // run itself.
                            std::cerr << "[ViewTablesAdhoc] filtered rows not dropped: " << error.message << "\n";
                            next();
                        });
                });
        },
        [this, dialog](const DatabaseError& error) {
            // The dialog has not been hidden at this point, so the user can correct the input and
            // press Run again. No SQL was run, so runFinished is not emitted.
            if (dialog) message("SQL error: " + error.message, 0);
        });
}

// Reached only after a successful run. A failure in the steps below is logged and still ends in
// runFinished(true), because the task's own result already exists.
void ViewTablesAdhocRunner::followUp(const AdhocRunRequest& request, const std::string& sql) {
    const AdhocTaskKind& kind = *request.kind;
    const std::string path = window_.pageState().projectDbPath().value_or("");
    // The counting kinds log their scratch rows under their own name.
    if (kind.scratchTable) {
        // Copied out because the worker's lambda outlives the reference to the request.
        const std::string label = kind.name;
        const std::string table = *kind.scratchTable;
        window_.databaseWorker().post<DbRows>(
            [path, sql, table, label](DuckDbManager& db) {
                return ViewTablesAdhoc::logResults(db, path, sql, table, label, std::cerr);
            },
            this,
            [this, path, label](DbRows rows) {
                DuckDbVariablesDialog::Options options;
                // The logged rows decide which variables are featured, so the dialog can open on
                // this task's results and not on the full list.
                options.featured = ViewTablesAdhoc::featuredVariableNames(rows, label);
                options.preferFeaturedOnly = true;
                options.contextHint = qs(label) + QStringLiteral(" (View Tables ad-hoc)");
                showDuckDbVariablesDialog(&window_, window_.databaseWorker(), path, options);
                emit runFinished(true);
            },
            [this](const DatabaseError& error) {
                std::cerr << "[ViewTablesAdhoc] result log/show variables failed: " << error.message << "\n";
                emit runFinished(true);
            });
        return;
    }
    if (kind.type == TaskType::benfordAnalysis) {
        // The tested field and the digit count are parsed back from the request's input data; the
        // table tag and the results viewer both use them.
        const BenfordTaskConfig config = parseBenfordInputData(request.inputData);
        const std::string output = request.outputTable;
        const std::string source = request.viewedTable;
        window_.databaseWorker().post<bool>(
            [path, config, output, source](DuckDbManager& db) {
                // Kept in a named local so that the hold lasts until the tagging is done; an
                // unnamed result would be released at the end of this line.
                const auto held = db.holdProject(path);
                TableMetadataRegistry::tagBenfordAnalysisTable(config.benfordField, db, config.benfordLeadingDigitCount,
                                                               source, output, std::string(ViewTablesAdhoc::kLogSource));
                return true;
            },
            this,
            [this, config, output, source](bool) {
                // Opening the results and reporting the end are one step, so that both can wait
                // for the sidebar's reload. Without a sidebar the step runs at once.
                const auto open = [this, config, output, source] {
                    BenfordResultsViewer::show(window_, config.benfordLeadingDigitCount, output, config.benfordField,
                                               source, false);
                    emit runFinished(true);
                };
                if (sidebar_) sidebar_->reload(open);
                else open();
            },
            [this](const DatabaseError& error) {
                std::cerr << "[ViewTablesAdhoc] Benford follow-up failed: " << error.message << "\n";
                emit runFinished(true);
            });
        return;
    }
    // Other kinds have nothing to add: their output table is already written and the views were
    // refreshed by start.
    emit runFinished(true);
}

}  // namespace fernhollow::ui
