// The Export to Excel editor: folder and base name of the workbook, the fields and their order,
// date and time in the name, the worksheet tab and, in the application's own mode, the sheet's
// layout. The text itself is ExportExcelEditorState's.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/task_editors/export_excel_editor_state.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/export_fields_panel.h"
#include "ui/editors/export_folder_row.h"
#include "ui/editors/suffixed_name_field.h"
#include "ui/editors/task_opening.h"

namespace fernhollow::ui {


// As long as the dialog is open, all edits live in the shared state and the task is left alone;
// only the save handler turns the state into config text. The state gets the input fields and the
// mode as well as the stored text. `opening` is captured by reference in the save handler and must
// outlive the dialog.
QDialog* openExportExcelEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    const FieldList inputs = opening.primaryInputFields();
    auto state = std::make_shared<ExportExcelEditorState>(task.inputData, inputs, opening.ownMode(),
                                                          opening.aclProjectFolder());
    auto* frame = new EditorFrame(opening.context(), {TaskType::exportToExcel, QString::fromStdString(task.name), 500});
    const FieldVariableContext variables = opening.fieldVariables();

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel("Enter a name for the Excel file:"));
    auto* name = new SuffixedNameField(
        QString::fromStdString(state->fileName), ".xlsx",
        exportNameHint("Filename", variables, "Filename \u2014 F2 inserts fields or {{variables}}"), variables, false);
    name->lineEdit()->setObjectName("excelFileName");
    QObject::connect(name, &SuffixedNameField::textChanged, name,
                     [state](const QString& text) { state->fileName = text.toStdString(); });
    layout->addWidget(name);
    layout->addWidget(new QLabel("Select location to save the file:"));
    auto* folder = new ExportFolderRow("No location selected", "Browse");
    // Shows the stored folder, or the "No location selected" text when there is none or it is
    // empty.
    folder->setFolder(state->folder);
    // The row only reports the choice and does not show it by itself. Without the setFolder call
    // here the label would keep the old folder although the state holds the new one.
    QObject::connect(folder, &ExportFolderRow::folderChosen, folder, [state, folder](const QString& chosen) {
        state->folder = chosen.toStdString();
        folder->setFolder(state->folder);
    });
    layout->addWidget(folder);
    layout->addWidget(noteLabel("Note: The .xlsx extension will be added automatically"));

    QVBoxLayout* configLayout = framedBox(layout, "Export Configuration:", "exportConfiguration");
    auto* dateTime = switchWithSubtitle(configLayout, "Include date and time in export",
                                        "Adds date & timestamp to each exported file", "includeDateTime");
    // Both switches get their stored value before they are connected, so opening the editor does
    // not write to the state.
    dateTime->setChecked(state->includeDateTime);
    QObject::connect(dateTime, &QCheckBox::toggled, dateTime, [state](bool on) { state->includeDateTime = on; });
    auto* sheet = switchWithSubtitle(configLayout, "Use table name as worksheet tab",
                                     "If off, worksheet tab will be \"Sheet1\"", "tableNameAsSheet");
    sheet->setChecked(state->tableNameAsSheet);
    QObject::connect(sheet, &QCheckBox::toggled, sheet, [state](bool on) { state->tableNameAsSheet = on; });
    // The panel holds a plain pointer into the state, which stays valid because the connected
    // handlers share ownership of the state.
    configLayout->addWidget(new ExportFieldsPanel(&state->fields, inputs));

    // In the other mode none of these widgets exists, so nothing in this dialog changes the layout
    // values the state was built with.
    if (opening.ownMode()) {
        QVBoxLayout* advancedLayout = framedBox(layout, "Advanced layout", "advancedLayout");
        // Ties one switch to one bool member of the state, given as a pointer to member. The outer
        // lambda may capture by reference because it is called only while this function runs; the
        // toggled handler runs later and so copies `state` and `flag`. The get() is needed because
        // shared_ptr has no ->* operator.
        auto bind = [&](const QString& text, const QString& subtitle, const char* id, bool ExportExcelEditorState::*flag) {
            auto* box = switchWithSubtitle(advancedLayout, text, subtitle, id);
            box->setChecked(state.get()->*flag);
            QObject::connect(box, &QCheckBox::toggled, box, [state, flag](bool on) { state.get()->*flag = on; });
        };
        bind("Freeze top row", "Keep column headers visible when scrolling in Excel.", "freezeTopRow",
             &ExportExcelEditorState::freezeTopRow);
        bind("Auto-filter header row", "Add Excel filter dropdowns on the column headers.", "autoFilterHeaderRow",
             &ExportExcelEditorState::autoFilterHeaderRow);
        bind("Auto-fit column widths", "Size columns from the header and first 100 data rows.", "autoFitColumns",
             &ExportExcelEditorState::autoFitColumns);
        auto* form = new QFormLayout;
        auto* grouping = new QComboBox;
        grouping->setObjectName("groupRowsBy");
        grouping->addItem("None");
        grouping->addItem("Alternating groups");
        // The order of the two items matters: index 0 is "None" and index 1 is "Alternating
        // groups", and the handler further down tests for index 1 as well.
        grouping->setCurrentIndex(state->grouping() == ExcelExportRowGrouping::alternatingGroups ? 1 : 0);
        form->addRow("Group rows by", grouping);
        advancedLayout->addLayout(form);
        advancedLayout->addWidget(noteLabel("Alternating groups: subtle background alternates when the chosen field value "
                                       "changes (e.g. per JE_Number)."));
        auto* groupFieldRow = new QWidget;
        auto* groupFieldLayout = new QVBoxLayout(groupFieldRow);
        groupFieldLayout->setContentsMargins(0, 0, 0, 0);
        if (inputs.empty()) {
            groupFieldLayout->addWidget(
                noteLabel("No fields available. Connect an upstream table or use Update Field Flow."));
        } else {
            auto* groupForm = new QFormLayout;
            auto* groupField = new QComboBox;
            groupField->setObjectName("groupOnField");
            for (const AclField& field : inputs) {
                // The item shows name and type but carries the bare name as its data. A field
                // Amount of type NUMERIC reads "Amount (NUMERIC)" and is found, and stored, as
                // "Amount".
                groupField->addItem(QString::fromStdString(field.name + " (" + field.type + ")"),
                                    QString::fromStdString(field.name));
            }
            // A combo box selects its first item by itself when items are added, so the index is
            // set explicitly here. findData gives -1 for a name that is not among the inputs,
            // which leaves the box with no selection. The handler is connected only afterwards, so
            // neither step overwrites the stored field.
            groupField->setCurrentIndex(groupField->findData(QString::fromStdString(state->resolvedGroupOnField())));
            QObject::connect(groupField, &QComboBox::currentIndexChanged, groupField, [state, groupField](int index) {
                // For index -1 itemData is invalid and its text empty, so the state then receives
                // an empty field name.
                state->setGroupField(groupField->itemData(index).toString().toStdString());
            });
            groupForm->addRow("Group on field", groupField);
            groupFieldLayout->addLayout(groupForm);
            groupFieldLayout->addWidget(noteLabel("Each run of identical values shares the same row shading."));
        }
        groupFieldRow->setVisible(state->grouping() == ExcelExportRowGrouping::alternatingGroups);
        advancedLayout->addWidget(groupFieldRow);
        // The state takes the new grouping first, because the field to show is then asked from
        // resolvedGroupOnField. If that moves the field box to another index, the box's own
        // handler stores the field in turn. The box is looked up by object name and is missing
        // when there were no inputs, hence the null test.
        QObject::connect(grouping, &QComboBox::currentIndexChanged, grouping, [state, groupFieldRow, body](int index) {
            state->setGrouping(index == 1 ? ExcelExportRowGrouping::alternatingGroups : ExcelExportRowGrouping::none);
            groupFieldRow->setVisible(index == 1);
            if (auto* field = body->findChild<QComboBox*>("groupOnField")) {
                field->setCurrentIndex(field->findData(QString::fromStdString(state->resolvedGroupOnField())));
            }
        });
    }
    layout->addStretch(1);

    frame->setBody(body);
    opening.setEditor(frame);
    frame->setActions(opening.actions(DeleteKind::confirm, true));
    const std::string taskName = task.name;
    QObject::connect(frame, &EditorFrame::saveRequested, frame, [frame, &opening, taskName, state] {
        // A problem text stops the save: it appears as a warning, and the dialog stays open with
        // the edits still in the state, so the user can correct them and save again.
        if (auto problem = state->saveProblem()) {
            frame->showMessage(QString::fromStdString(*problem), EditorMessageKind::warning);
            return;
        }
        const std::string config = state->toConfig();
        // The config text is ready before save is called, and the callback uses it by reference,
        // so it has to run within this call.
        opening.save([&](TaskSettingsSaver& saver, AnalyticsTask& current) { saver.saveConfig(current, taskName, config); });
        frame->accept();
    });
    return frame;
}

}  // namespace fernhollow::ui
