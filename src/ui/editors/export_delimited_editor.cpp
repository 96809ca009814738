// The Export to Delimited editor: path and base name, delimiter, string identifier, date and time,
// and the fields. Its text is ExportDelimitedConfig's, which keeps a "|" delimiter readable.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/task_editors/export_delimited_editor_state.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/export_fields_panel.h"
#include "ui/editors/export_folder_row.h"
#include "ui/editors/suffixed_name_field.h"
#include "ui/editors/task_opening.h"
#include "ui/formula/field_variable_picker_dialog.h"
#include "ui/shell/icon_font.h"

namespace fernhollow::ui {

namespace {

// The text is set before the caller connects textChanged, so filling the field at creation does
// not write anything back to the state.
QLineEdit* labelledField(QVBoxLayout* into, const QString& label, const QString& text, const QString& hint,
                         const FieldVariableContext& context, const char* name) {
    into->addWidget(new QLabel(label));
    auto* edit = new QLineEdit(text);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    new FieldVariableF2Scope(edit, context, true, true);
    into->addWidget(edit);
    return edit;
}

}  // namespace

// Every input writes its change into one shared state at once, and the state becomes config text
// only on save. The handlers hold copies of the shared pointer, so the state lives on after this
// function returns and goes away with the last of them. `opening` is captured by reference, so it
// must outlive the dialog.
QDialog* openExportDelimitedEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    const FieldList inputs = opening.primaryInputFields();
    auto state = std::make_shared<ExportDelimitedEditorState>(task.inputData, opening.aclProjectFolder());
    auto* frame =
        new EditorFrame(opening.context(), {TaskType::exportToDelimited, QString::fromStdString(task.name), 600});
    const FieldVariableContext variables = opening.fieldVariables();

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel("Export File Path"));
    auto* pathRow = new QHBoxLayout;
    // The extension depends on the mode, so the field's suffix and the note below both take it
    // from this one value.
    const QString extension = QString::fromLatin1(ExportDelimitedEditorState::fileExtension(opening.aclMode()));
    auto* path = new SuffixedNameField(
        QString::fromStdString(state->path), extension,
        exportNameHint("Path and base filename", variables, "Path and base filename \u2014 F2 for {{variables}}"),
        variables, true);
    path->lineEdit()->setObjectName("delimitedPath");
    QObject::connect(path, &SuffixedNameField::textChanged, path,
                     [state](const QString& text) { state->path = text.toStdString(); });
    pathRow->addWidget(path, 1);
    auto* browse = new QToolButton;
    browse->setObjectName("browseFolder");
    browse->setIcon(IconFont::icon("folder_open", body->palette().color(QPalette::ButtonText), 20));
    browse->setToolTip("Browse for folder");
    // The chosen folder does not go straight into the field: applyChosenFolder takes it into the
    // state first, and the field is then filled from state->path.
    QObject::connect(browse, &QToolButton::clicked, browse, [browse, state, path] {
        // window() is asked for on the click, not while building, when the button has no parent
        // yet and would return itself. The folder dialog becomes a child of that window, so it
        // cannot outlive the widgets its callback uses.
        chooseExportFolder(browse->window(), [state, path](const QString& folder) {
            state->applyChosenFolder(folder.toStdString());
            path->lineEdit()->setText(QString::fromStdString(state->path));
        });
    });
    pathRow->addWidget(browse);
    layout->addLayout(pathRow);
    layout->addWidget(noteLabel("Note: The " + extension + " extension will be added automatically"));

    auto* pair = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    auto* delimiter = labelledField(left, "Delimiter Character", QString::fromStdString(state->delimiter),
                                    "e.g. , or | \u2014 F2 for variables", variables, "delimiterCharacter");
    auto* quote = labelledField(right, "String Identifier", QString::fromStdString(state->stringIdentifier),
                                "e.g. \" or ' \u2014 F2 for variables", variables, "stringIdentifier");
    QObject::connect(delimiter, &QLineEdit::textChanged, delimiter,
                     [state](const QString& text) { state->delimiter = text.toStdString(); });
    QObject::connect(quote, &QLineEdit::textChanged, quote,
                     [state](const QString& text) { state->stringIdentifier = text.toStdString(); });
    pair->addLayout(left);
    pair->addLayout(right);
    layout->addLayout(pair);

    auto* dateTime = switchWithSubtitle(layout, "Include date and time in export",
                                        "Adds date & timestamp to each exported file", "includeDateTime");
    // Set before the connection below, so showing the stored value does not run the handler.
    dateTime->setChecked(state->includeDateTime);
    QObject::connect(dateTime, &QCheckBox::toggled, dateTime, [state](bool on) { state->includeDateTime = on; });
    // The panel edits state->fields through a plain pointer and does not keep the state alive. The
    // handlers that captured `state` do that, the save handler on the frame among them.
    layout->addWidget(new ExportFieldsPanel(&state->fields, inputs));
    layout->addStretch(1);

    frame->setBody(body);
    opening.setEditor(frame);
    frame->setActions(opening.actions(DeleteKind::confirm, true));
    // The name is copied because the save handler runs after this function has returned, and it
    // works on the task that opening.save passes in, not on the reference `task`.
    const std::string taskName = task.name;
    QObject::connect(frame, &EditorFrame::saveRequested, frame, [frame, &opening, taskName, state] {
        const std::string config = state->toConfig();
        // The callback captures local variables by reference, so it must run before save returns
        // and must not be stored.
        opening.save([&](TaskSettingsSaver& saver, AnalyticsTask& current) { saver.saveConfig(current, taskName, config); });
        frame->accept();
    });
    return frame;
}

}  // namespace fernhollow::ui
