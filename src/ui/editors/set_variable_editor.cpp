// The Set Variable editor: rows of name and value; Save asks DuckDB (on the database worker)
// for each value's type before it writes the JSON list.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/task_editors/set_variable_editor_state.h"
#include "core/variables/duckdb_type_inference.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/task_opening.h"
#include "ui/formula/field_variable_picker_dialog.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"
#include "ui/formula/layout_rows.h"

namespace fernhollow::ui {

namespace {

// Shown by the help button beside each value field; the closing line tells the user why the type
// note stays open until Save.
const char* kValueHelp =
    "You can enter:\n\u2022 A literal value (e.g., \"Hello\" or 42)\n\u2022 An expression (e.g., v_total + 100)\n"
    "\u2022 A function call (e.g., DATE())\n\u2022 A field reference\n\nOn Save, DuckDB determines the variable type.";
const char* kNamingRules =
    "\u2022 Variable names usually start with a v_ prefix\n\u2022 Variable names can only contain letters, numbers, "
    "and underscores\n\u2022 Permanent variable identifiers must have a '_' prefix.";

// The owner is the connection's context and is handed on to showEditorHelp(). Title and text are
// copied into the lambda, so callers may pass temporaries.
QToolButton* helpButton(QWidget* owner, const QString& title, const QString& text) {
    auto* button = new QToolButton;
    button->setIcon(IconFont::icon("help_outline", Qt::gray, 18));
    button->setAutoRaise(true);
    button->setToolTip(title);
    QObject::connect(button, &QToolButton::clicked, owner, [owner, title, text] { showEditorHelp(owner, title, text); });
    return button;
}

// state_ holds the rows and the widgets mirror them. Typing writes back into state_ by row index,
// while adding or removing a row changes state_ first and then draws the rows again. Saving runs
// in stages: save() checks the rows, a probe finds the types, apply stores them, and finishSave()
// writes the config and closes the frame.
class SetVariableView : public QWidget {
public:
    SetVariableView(TaskOpening& opening, EditorFrame* frame)
        : opening_(opening), frame_(frame),
          state_(opening.taskRef().inputData, opening.taskRef().name, opening.aclMode()) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel("Variables:"));
        rowsHost_ = new QWidget;
        rowsLayout_ = new QVBoxLayout(rowsHost_);
        rowsLayout_->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(rowsHost_);
        auto* addRow = new QHBoxLayout;
        addRow->addStretch(1);
        add_ = new QPushButton(IconFont::icon("add", Qt::white, 18), "Add Variable");
        add_->setObjectName("addVariable");
        add_->setStyleSheet(QString("QPushButton { background: %1; color: white; padding: 4px 12px; }")
                                .arg(Theme::css(Theme::instance().color(ColorRole::success))));
        addRow->addWidget(add_);
        layout->addLayout(addRow);
        layout->addStretch(1);
        // The rows can be rebuilt at once here, as the clicked button sits outside rowsHost_ and
        // outlives the rebuild; a remove button has to wait.
        connect(add_, &QPushButton::clicked, this, [this] {
            state_.addRow();
            rebuildRows();
        });
        rebuildRows();
    }

    void save() {
        // One save at a time: a second request while the types are being found would start another
        // probe over the same rows.
        if (busy_) return;
        const SetVariableEditorState::Check check = state_.checkForSave();
        if (check.problem) {
            frame_->showMessage(QString::fromStdString(*check.problem), EditorMessageKind::warning);
            return;
        }
        setBusy(true);
        // Taken into local copies because the probe may run on the database worker, where it must
        // not reach into the view or opening_.
        const auto path = opening_.trimmedDatabasePath();
        const FieldList fields = opening_.primaryInputFields();
        const auto variables = opening_.propagatedVariables();
        // Gives a pair of row index and type for each probe it tries, in probe order.
        auto probe = [path, fields, variables, probes = check.probes](DuckDbManager& manager) {
            std::vector<std::pair<std::size_t, std::optional<std::string>>> types;
            for (const auto& row : probes) {
                std::optional<std::string> type;
                // The first try has the task's database path; if it throws, the same value is
                // tried once more with no path, which can still work for a value that needs
                // nothing from that database. A second exception is not caught here and ends the
                // whole probe.
                try {
                    type = DuckDbTypeInference::inferTypeViaDescribe(path, fields, row.value, variables, manager);
                } catch (const std::exception&) {
                    type = DuckDbTypeInference::inferTypeViaDescribe(std::nullopt, fields, row.value, variables, manager);
                }
                types.emplace_back(row.row, type);
                // The pair without a type is already in the list when the loop ends, and apply
                // looks for it there. With three probes of which the second has no type, types
                // holds two pairs and the third value is not asked about.
                if (!type || type->empty()) break;
            }
            return types;
        };
        auto apply = [this, probes = check.probes](std::vector<std::pair<std::size_t, std::optional<std::string>>> types) {
            setBusy(false);
            // Position i in types matches position i in probes, since the probe adds one pair per
            // value in the same order. The whole list is checked before a row is written, so one
            // value without a type leaves every confirmedType as it was.
            for (std::size_t i = 0; i < types.size(); ++i) {
                if (!types[i].second || types[i].second->empty()) {
                    frame_->showMessage(
                        QString::fromStdString(SetVariableEditorState::undeterminedTypeMessage(probes[i].name)));
                    return;
                }
            }
            // Here row is the index into state_.rows, not the position in types. It still means
            // the same row because the add and remove buttons are disabled while busy.
            for (const auto& [row, type] : types) {
                state_.rows[row].confirmedType = DuckDbTypeInference::duckTypeToPropagatedDataType(*type);
            }
            finishSave();
        };
        if (DatabaseWorker* worker = opening_.database()) {
            using Result = std::vector<std::pair<std::size_t, std::optional<std::string>>>;
            worker->post<Result>(probe, this, apply, [this](const DatabaseError& error) {
                setBusy(false);
                frame_->showMessage(QString::fromStdString(error.message));
            });
        } else {
            // With no worker the probe runs right here on a manager of its own, and save() returns
            // only after apply has finished.
            DuckDbManager scratch;
            apply(probe(scratch));
        }
    }

private:
    // Has to come after apply has set the types, as the config is made from state_ as it stands at
    // this moment.
    void finishSave() {
        const std::string name = opening_.taskRef().name;
        const std::string config = state_.toConfig();
        opening_.save([&](TaskSettingsSaver& saver, AnalyticsTask& task) { saver.saveConfig(task, name, config); });
        frame_->accept();
    }

    // The flag and the buttons change together: save() and the text handlers read busy_, and the
    // disabled buttons keep the row indices in the probe's answer true. The remove buttons are
    // found by object name, so the name here must match the one set in rebuildRows().
    void setBusy(bool busy) {
        busy_ = busy;
        frame_->setBusy(busy);
        add_->setEnabled(!busy);
        for (QToolButton* remove : rowsHost_->findChildren<QToolButton*>("removeVariable")) remove->setEnabled(!busy);
    }

    // Each row's handlers hold its index, so the whole list is built anew when a row comes or
    // goes. Of rows 0, 1 and 2, removing row 1 turns the old row 2 into row 1.
    void rebuildRows() {
        clearLayoutRows(rowsLayout_);
        const FieldVariableContext context{opening_.primaryInputFields(), opening_.propagatedVariables(),
                                           opening_.trimmedDatabasePath(), opening_.aclMode(), opening_.database()};
        const QString suffix = QString::fromStdString(state_.aclSuffix());
        for (std::size_t i = 0; i < state_.rows.size(); ++i) {
            auto* row = new QWidget;
            row->setObjectName("variableRow");
            auto* grid = new QGridLayout(row);
            grid->setContentsMargins(0, 4, 0, 4);
            grid->addWidget(new QLabel("Variable Name"), 0, 0);
            grid->addWidget(new QLabel("Variable Value"), 0, 2);
            auto* name = new QLineEdit(QString::fromStdString(state_.rows[i].name));
            name->setObjectName("variableName");
            name->setPlaceholderText(opening_.aclMode() ? "e.g. vLimit" : "Enter variable name");
            auto* nameRow = new QHBoxLayout;
            nameRow->addWidget(name, 1);
            if (!suffix.isEmpty()) nameRow->addWidget(new QLabel(suffix));
            nameRow->addWidget(opening_.aclMode()
                                   ? helpButton(this, "Variable Naming (ACL)",
                                                "Variables are created as <name>" + suffix + " (for example vLimit" +
                                                    suffix + ").\n\nThe task suffix is added automatically and cannot be changed.")
                                   : helpButton(this, "Variable Naming Rules", kNamingRules));
            // The name takes columns 0 and 1, the value columns 2 to 4, and the remove button
            // column 5.
            grid->addLayout(nameRow, 1, 0, 1, 2);
            auto* value = new QLineEdit(QString::fromStdString(state_.rows[i].value));
            value->setObjectName("variableValue");
            value->setPlaceholderText("Enter a filter expression (e.g., AMOUNT > 1000). Press F2 to insert fields or variables.");
            value->setMinimumWidth(260);
            new FieldVariableF2Scope(value, context, false, true);
            auto* valueRow = new QHBoxLayout;
            valueRow->addWidget(value, 1);
            valueRow->addWidget(helpButton(this, "Variable Value Help", kValueHelp));
            grid->addLayout(valueRow, 1, 2, 1, 3);
            auto* typeNote = new QLabel;
            typeNote->setObjectName("typeNote");
            typeNote->setStyleSheet("color: gray; font-size: 12px;");
            grid->addWidget(typeNote, 2, 2, 1, 3);
            auto* remove = new QToolButton;
            remove->setObjectName("removeVariable");
            remove->setIcon(IconFont::icon("delete_outline", Theme::instance().color(ColorRole::error), 20));
            remove->setToolTip("Remove variable");
            remove->setAutoRaise(true);
            grid->addWidget(remove, 1, 5);
            grid->setColumnStretch(0, 2);
            grid->setColumnStretch(2, 3);
            auto showType = [this, typeNote, i] {
                const auto& type = state_.rows[i].confirmedType;
                typeNote->setText(type ? "Type: " + QString::fromStdString(*type) : QString("Type confirmed on Save"));
            };
            showType();
            // The text goes into state_ before edited() is told, and the note is refreshed last so
            // that it shows whatever type the row then has. During a save edited() is not called.
            connect(name, &QLineEdit::textChanged, this, [this, i, showType](const QString& text) {
                state_.rows[i].name = text.toStdString();
                if (!busy_) state_.edited(i);
                showType();
            });
            connect(value, &QLineEdit::textChanged, this, [this, i, showType](const QString& text) {
                state_.rows[i].value = text.toStdString();
                if (!busy_) state_.edited(i);
                showType();
            });
            connect(remove, &QToolButton::clicked, this, [this, i] {
                state_.removeRow(i);
                // Queued, because the clicked button belongs to a row that the rebuild clears away
                // and must first finish delivering its click.
                QMetaObject::invokeMethod(this, [this] { rebuildRows(); }, Qt::QueuedConnection);
            });
            rowsLayout_->addWidget(row);
        }
    }

    TaskOpening& opening_;
    EditorFrame* frame_;
    SetVariableEditorState state_;
    QWidget* rowsHost_;
    QVBoxLayout* rowsLayout_;
    QPushButton* add_;
    bool busy_ = false;
};

}  // namespace

QDialog* openSetVariableEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* frame = new EditorFrame(opening.context(), {TaskType::setVariable, QString::fromStdString(task.name), 600});
    auto* view = new SetVariableView(opening, frame);
    frame->setBody(view);
    opening.setEditor(frame);
    const std::string name = task.name;
    EditorActions actions = opening.actions(DeleteKind::closesThenDeletes, true);
    // Replaces the delete action that actions() supplied with one that asks first. The name is
    // copied for the question, while opening is captured by reference and must live as long as the
    // frame can call this.
    actions.onDelete = [frame, &opening, name] {
        askToDeleteTask(frame, QString::fromStdString(name), [&opening] { opening.requestDelete(DeleteKind::closesThenDeletes); });
    };
    frame->setActions(actions);
    QObject::connect(frame, &EditorFrame::saveRequested, view, [view] { view->save(); });
    return frame;
}

}  // namespace fernhollow::ui
