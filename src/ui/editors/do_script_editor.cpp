// The Do SCRIPT editor: picks the stored script the task runs, by name. In the application's
// own mode the names are the project's SQL scripts, read on the database worker; in ACL mode
// the scripts of the ACL project file, read off the UI thread.
#include <QLabel>
#include <QVBoxLayout>

#include "core/project_items/meta_item_rows.h"
#include "core/utils/config_text.h"
#include "core/task_editors/stored_choice.h"
#include "ui/acl/imports/acl_project_reads.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/stored_choice_box.h"
#include "ui/editors/task_opening.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {


// Opens at once with whatever the task has stored, then fills in the names when the read comes
// back. The chosen name lives in one shared string: the offers and the box's signal write it, and
// Save reads it. A failed or unfinished read therefore still leaves a name to save.
QDialog* openDoScriptEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    const bool own = opening.ownMode();
    auto* frame = new EditorFrame(opening.context(), {TaskType::doScript, QString::fromStdString(task.name), 550});
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(boldLabel(own ? "Available SQL scripts:" : "Available Scripts:"));
    auto* error = errorLabel("doScriptError");
    layout->addWidget(error);
    auto* box = new StoredChoiceBox;
    box->setObjectName("scriptChoice");
    auto* hint = new QLabel(own ? "No SQL scripts in this Fernhollow project" : "No scripts available in the ACL project");
    hint->setObjectName("doScriptEmpty");
    hint->setStyleSheet("color: gray; font-style: italic;");
    layout->addWidget(box);
    layout->addWidget(hint);
    layout->addStretch(1);

    // The script name Save hands on; a stored name that is gone stays until another is chosen.
    auto script = std::make_shared<std::string>(own ? config_text::trim(task.inputData) : task.inputData);
    // Copied into the read callbacks; the copies share one string through the pointer, so a late
    // offer starts from the user's current choice and not from the name the task had on opening.
    auto offer = [box, hint, script](const std::vector<std::string>& names) {
        const StoredChoice choice(*script, names);
        *script = choice.selected();
        box->setChoice(choice);
        // With no names but a stored name that is missing, the box and the hint both show, so the
        // user still sees what the task refers to.
        box->setVisible(!names.empty() || choice.selectedIsMissing());
        hint->setVisible(names.empty());
    };
    // Run before any read, so the box and the hint are in a defined state even in the branches
    // that only report an error.
    offer({});
    if (own) {
        const auto path = opening.trimmedDatabasePath();
        if (!path) {
            error->setText("No Fernhollow project open. Open a .qxj project first.");
            error->show();
        } else if (DatabaseWorker* worker = opening.database()) {
            worker->postRead<std::vector<std::string>>(
                [](DuckDbManager& db) { return MetaItemRows::names(db, kSqlScriptItems); }, box,
                [offer](std::vector<std::string> names) {
                    std::vector<std::string> trimmed;
                    for (const std::string& name : names) {
                        // The stored name was trimmed above, so the list must be trimmed too or
                        // the two would not match: " Sales " becomes "Sales". Names that are blank
                        // after trimming are dropped.
                        if (std::string t = config_text::trim(name); !t.empty()) trimmed.push_back(t);
                    }
                    offer(trimmed);
                },
                [error](const DatabaseError& failure) {
                    // No offer is made here, so the stored name stays as it was and Save writes it
                    // back.
                    error->setText(QString::fromStdString("Could not read the SQL scripts: " + failure.message));
                    error->show();
                });
        }
    } else if (const auto& acl = opening.request().aclProjectPath; !acl || acl->empty()) {
        error->setText("No ACL project file selected. Please select an ACL project file first.");
        error->show();
    } else {
        // The empty offer above has just shown the hint, which would claim there are no scripts
        // while the file is still being read. The offer in the callback decides again.
        hint->hide();  // until the names are read
        acl_project_reads::scriptNames(box, *acl, [offer, error](AclProjectRead<std::vector<std::string>> read) {
            // An error does not end the callback: whatever values came with it are still offered,
            // and an empty list brings the hint back.
            if (!read.error.empty()) {
                error->setText(QString::fromStdString("Error loading scripts: " + read.error));
                error->show();
            }
            offer(read.values);
        });
    }
    QObject::connect(box, &StoredChoiceBox::chosen, box, [script](const QString& name) { *script = name.toStdString(); });

    frame->setBody(body);
    opening.setEditor(frame);
    // Copied because the callbacks below run after this function has returned. Save passes this
    // same name, so the editor never renames the task.
    const std::string taskName = task.name;
    EditorActions actions;
    // The delete request is made only from the callback of the question. The callbacks hold
    // opening by reference, so it must outlive the frame.
    actions.onDelete = [frame, &opening, taskName] {
        askToDeleteTask(frame, QString::fromStdString(taskName),
                        [&opening] { opening.requestDelete(DeleteKind::closesThenDeletes); });
    };
    frame->setActions(actions);
    QObject::connect(frame, &EditorFrame::saveRequested, frame, [frame, &opening, taskName, script] {
        const std::string chosen = *script;
        // The inner lambda borrows the name and the choice by reference, so it has to run before
        // this handler ends.
        opening.save([&](TaskSettingsSaver& saver, AnalyticsTask& current) { saver.saveConfig(current, taskName, chosen); });
        frame->accept();
    });
    return frame;
}

}  // namespace fernhollow::ui
