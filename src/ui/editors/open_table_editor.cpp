// The Open Table editor: picks the project table the task reads and shows its fields. Tables
// and fields are read on the database worker, or off the UI thread from the ACL project file in
// ACL mode; a stored table that is gone is shown as missing.
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include <QHBoxLayout>
#include <QTimer>

#include "core/duckdb/duckdb_manager.h"
#include "core/field_propagation/field_propagation_manager.h"
#include "core/task_editors/open_table_fields.h"
#include "ui/acl/imports/acl_project_reads.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/stored_choice_box.h"
#include "ui/editors/task_opening.h"
#include "ui/shell/busy_spinner.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {

namespace {

// A field Amount of type N with 2 decimals gives "Amount (N, 2 decimals)"; without a decimals
// value it gives "Amount (N)". A value of 0 is still shown, because the test is for presence.
QString openTableFieldLine(const AclField& field) {
    QString text = QString::fromStdString(field.name) + " (" + QString::fromStdString(field.type);
    if (field.decimals) text += ", " + QString::number(*field.decimals) + " decimals";
    return text + ")";
}

// The editor's working copy and its view.
class OpenTableView : public QWidget {
public:
    // Keeps a reference to `opening`, which must therefore outlive the view. The mode is read once
    // here and decides the label texts and which source both loads use.
    OpenTableView(TaskOpening& opening, QWidget* parent = nullptr) : QWidget(parent), opening_(opening) {
        own_ = opening.ownMode();
        selected_ = opening.taskRef().inputData;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        tablesSpinner_ = new BusySpinner(28);
        layout->addWidget(tablesSpinner_, 0, Qt::AlignHCenter);
        error_ = errorLabel("openTableError");
        layout->addWidget(error_);
        caption_ = new QLabel("Select Table:");
        layout->addWidget(caption_);
        boxLabel_ = new QLabel(own_ ? "DuckDB Table" : "ACL Table");
        boxLabel_->setStyleSheet("color: gray; font-size: 12px;");
        layout->addWidget(boxLabel_);
        box_ = new StoredChoiceBox;
        box_->setObjectName("tableChoice");
        layout->addWidget(box_);
        empty_ = new QLabel(own_ ? "No tables available in the analytics engine database."
                                 : "No tables available in the selected ACL project.");
        empty_->setObjectName("openTableEmpty");
        empty_->setStyleSheet("font-style: italic;");
        layout->addWidget(empty_);
        fieldsSpinner_ = new QLabel("Loading table fields...");
        fieldsSpinner_->setObjectName("loadingFields");
        layout->addWidget(fieldsSpinner_);
        auto* header = new QHBoxLayout;
        fieldsCaption_ = boldLabel("Table Fields:");
        fieldsCount_ = new QLabel;
        fieldsCount_->setObjectName("fieldCount");
        fieldsCount_->setStyleSheet("color: gray; font-size: 12px;");
        header->addWidget(fieldsCaption_);
        header->addStretch(1);
        header->addWidget(fieldsCount_);
        layout->addLayout(header);
        fieldList_ = new QListWidget;
        fieldList_->setObjectName("tableFields");
        fieldList_->setFixedHeight(150);
        fieldList_->setMinimumWidth(420);
        layout->addWidget(fieldList_);
        layout->addStretch(1);
        // The fields' place is kept while they load or before a table is picked: the editor does
        // not grow under the pointer when they come, nor move its Save.
        for (QWidget* kept : {static_cast<QWidget*>(fieldsSpinner_), static_cast<QWidget*>(fieldsCaption_),
                              static_cast<QWidget*>(fieldsCount_), static_cast<QWidget*>(fieldList_)}) {
            QSizePolicy policy = kept->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            kept->setSizePolicy(policy);
        }
        connect(box_, &StoredChoiceBox::chosen, this, [this](const QString& name) {
            selected_ = name.toStdString();
            loadFields();
        });
        // Has to come last: loadTables() may fail at once, and both fail() and refresh() touch the
        // widgets created above.
        loadTables();
    }

    const std::string& selected() const { return selected_; }
    const FieldList& fields() const { return fields_; }
    bool loading() const { return loadingTables_ || loadingFields_; }

private:
    // Sets what is visible from the loading flags, the error text, the tables and the fields. Code
    // that changes one of these calls refresh() afterwards instead of showing or hiding widgets
    // itself.
    void refresh() {
        tablesSpinner_->setVisible(loadingTables_);
        // The label's text doubles as the error state: an empty text means no error, so clearing
        // the label is enough to reset it.
        error_->setVisible(!error_->text().isEmpty());
        const bool chooser = !loadingTables_ && error_->text().isEmpty();
        // A stored table that is gone counts as something to show, so the box appears even when
        // the project has no tables, and the "No tables available" text stays away.
        const bool hasTables = !tables_.empty() || box_->choice().selectedIsMissing();
        caption_->setVisible(chooser && hasTables);
        boxLabel_->setVisible(chooser && hasTables);
        box_->setVisible(chooser && hasTables);
        empty_->setVisible(chooser && !hasTables);
        fieldsSpinner_->setVisible(loadingFields_);
        const bool showFields = !loadingFields_ && !fields_.empty();
        fieldsCaption_->setVisible(showFields);
        fieldsCount_->setVisible(showFields);
        fieldList_->setVisible(showFields);
        // The list is rebuilt from fields_ each time, so repeated calls do not add duplicate rows.
        // While fields load, fields_ is empty and the list is emptied too.
        fieldList_->clear();
        for (const AclField& field : fields_) fieldList_->addItem(openTableFieldLine(field));
        fieldsCount_->setText(QString::number(fields_.size()) + " fields");
    }

    // Ends the table loading with a message. The flag is cleared before refresh(), otherwise the
    // spinner would keep showing next to the error.
    void fail(const QString& message) {
        error_->setText(message);
        tables_.clear();
        fields_.clear();
        loadingTables_ = false;
        refresh();
    }

    // Both modes check their preconditions first and fail without showing the spinner; after that
    // the read reports back through tablesLoaded() or fail().
    void loadTables() {
        if (!own_) {
            const auto& acl = opening_.request().aclProjectPath;
            if (!acl || acl->empty()) {
                fail("No ACL project file selected. Please select an ACL project file first.");
                return;
            }
            startLoadingTables();
            acl_project_reads::tableNames(this, *acl, [this](AclProjectRead<std::vector<std::string>> read) {
                if (!read.error.empty()) return fail("Error loading tables: " + QString::fromStdString(read.error));
                tablesLoaded(std::move(read.values));
            });
            return;
        }
        const auto& path = opening_.request().projectDatabasePath;
        // The path may be absent or empty, and the database pointer may be null; it is
        // dereferenced below, so all three are checked here.
        if (!path || path->empty() || !opening_.database()) {
            fail("No Fernhollow project open. Please open a Fernhollow project first.");
            return;
        }
        startLoadingTables();
        // The first function gets the worker's manager and captures nothing from the view, so it
        // shares no state with the UI thread. The results reach the view through the two
        // callbacks.
        opening_.database()->postRead<std::vector<std::string>>(
            [](DuckDbManager& manager) { return open_table_fields::tableNamesFromRows(manager.query("SHOW TABLES")); },
            this, [this](std::vector<std::string> names) { tablesLoaded(std::move(names)); },
            [this](const DatabaseError& error) { fail("Error loading tables: " + QString::fromStdString(error.message)); });
    }

    void startLoadingTables() {
        loadingTables_ = true;
        error_->clear();
        refresh();
    }

    void tablesLoaded(std::vector<std::string> names) {
        loadingTables_ = false;
        tables_ = std::move(names);
        box_->setChoice(StoredChoice(selected_, tables_));
        // The name is taken back from the choice so that the box, the field load and Save all work
        // with the same table.
        selected_ = box_->choice().selected();
        // Refreshes before loading fields because loadFields() returns without a refresh when no
        // table is selected, and the spinner would then stay visible.
        refresh();
        loadFields();
    }

    void loadFields() {
        if (selected_.empty()) return;
        const auto& acl = opening_.request().aclProjectPath;
        if (!own_ && (!acl || acl->empty())) return;
        loadingFields_ = true;
        // Dropped before the new read starts, so the previous table's fields cannot be shown, or
        // picked up by Save, under the new table's name.
        fields_.clear();
        refresh();
        // A copy for the read, since selected_ can change on the UI thread while the worker is
        // still using the name.
        const std::string table = selected_;
        // Each load gets its own number. If table A starts as 1 and table B is then picked as 2,
        // A's late answer carries 1, differs from generation_ and is dropped; B's answer matches.
        const int generation = ++generation_;
        if (!own_) {
            acl_project_reads::tableFields(this, *acl, table, [this, generation](AclProjectRead<FieldList> read) {
                if (!read.error.empty()) return fieldsFailed(generation, read.error);
                fieldsLoaded(generation, std::move(read.values));
            });
            return;
        }
        opening_.database()->postRead<FieldList>(
            [table](DuckDbManager& manager) {
                // A table that is gone has no fields.
                return open_table_fields::loadTableFields([&manager](const std::string& sql) { return manager.query(sql); },
                                                          table);
            },
            this, [this, generation](FieldList fields) { fieldsLoaded(generation, std::move(fields)); },
            [this, generation](const DatabaseError& error) { fieldsFailed(generation, error.message); });
    }

    void fieldsLoaded(int generation, FieldList fields) {
        if (generation != generation_) return;  // a later choice is loading
        loadingFields_ = false;
        fields_ = std::move(fields);
        refresh();
    }

    void fieldsFailed(int generation, const std::string& message) {
        // An outdated failure must leave the loading flag alone as well, because it now belongs to
        // the newer load.
        if (generation != generation_) return;
        loadingFields_ = false;
        error_->setText("Error loading fields: " + QString::fromStdString(message));
        refresh();
    }

    TaskOpening& opening_;
    bool own_ = true;
    std::string selected_;
    std::vector<std::string> tables_;
    FieldList fields_;
    bool loadingTables_ = false;
    bool loadingFields_ = false;
    // Number of the latest field load; answers that carry another number are ignored.
    int generation_ = 0;
    BusySpinner* tablesSpinner_;
    QLabel* error_;
    QLabel* caption_;
    QLabel* boxLabel_;
    StoredChoiceBox* box_;
    QLabel* empty_;
    QLabel* fieldsSpinner_;
    QLabel* fieldsCaption_;
    QLabel* fieldsCount_;
    QListWidget* fieldList_;
};

}  // namespace

QDialog* openOpenTableEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* frame = new EditorFrame(opening.context(), {TaskType::openTable, QString::fromStdString(task.name), 720});
    auto* view = new OpenTableView(opening);
    frame->setBody(view);
    opening.setEditor(frame);
    frame->setActions(opening.actions(DeleteKind::confirmGuarded, false));
    // Save happens later, so the handler keeps a copy of the name and looks the task up again
    // through `opening` instead of holding the `task` reference.
    const std::string taskName = task.name;
    QObject::connect(frame, &EditorFrame::saveRequested, frame, [frame, view, &opening, taskName] {
        const std::string table = view->selected();
        const FieldList fields = view->fields();
        OpenTableSaveOutcome outcome;
        // The callback captures locals by reference and `outcome` is read right afterwards, so
        // save() has to run it before returning. If it is not run, `outcome` keeps its default
        // values.
        opening.save([&](TaskSettingsSaver& saver, AnalyticsTask& current) {
            outcome = saver.saveOpenTable(current, taskName, table, fields);
        });
        // Copied into locals so that the delayed call further down does not need `opening`, which
        // it might outlast.
        TaskEditorPage* page = opening.request().page;
        std::vector<AnalyticsTask>* tasks = opening.request().tasks;
        std::vector<TaskConnection>* connections = opening.request().connections;
        const std::string id = opening.request().taskId;
        // The task is fetched again after the save and may be null, in which case its fields are
        // not loaded.
        if (AnalyticsTask* current = opening.task(); current && outcome.loadTableFields) page->loadTableFields(*current);
        if (outcome.propagateAfterFrame) {
            // After the page redrew; dropped with the editor (and so with the page it belongs to).
            QTimer::singleShot(0, frame, [page, tasks, connections, id] {
                page->applyPageStateChange([&] {
                    // Searches by id when the timer fires, since a pointer taken earlier could
                    // dangle if the vector had changed meanwhile. If the task is no longer there,
                    // nothing is propagated.
                    for (AnalyticsTask& candidate : *tasks) {
                        if (candidate.id != id) continue;
                        FieldPropagationManager::propagateFieldsToConnectedTasksRespectingModifiers(candidate, *tasks,
                                                                                                    *connections);
                        return;
                    }
                });
            });
        }
        frame->accept();
    });
    return frame;
}

}  // namespace fernhollow::ui
