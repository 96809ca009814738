// The Export to PNG editor: folder and base name of the image, date and time in the name, and
// the metadata footer. The text is ExportPngOptions'.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/qxj/export_png_options.h"
#include "core/task_editors/export_path.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/export_fields_panel.h"
#include "ui/editors/export_folder_row.h"
#include "ui/editors/suffixed_name_field.h"
#include "ui/editors/task_opening.h"

namespace fernhollow::ui {

namespace {

// Holds what the form shows while it is open. The editor function shares it by shared_ptr with the
// widgets' lambdas, because those run long after that function has returned. Saving reads only
// this struct and never the widgets, so each control has to write its changes here.
struct PngEditorState {
    std::optional<std::string> folder;
    std::string fileName;
    bool includeDateTime = false;
    bool includeFooter = false;
    // The preview's clock is kept rather than read on every repaint, so the time shown stays still
    // while a name is being typed.
    LocalDateTime previewTime = LocalDateTime::now();

    // Puts the folder and the base name back together as one path, the reverse of the split made
    // when the editor opens. An unset folder goes to the join as an empty optional.
    std::string toConfig() const {
        ExportPngOptions options;
        options.path = export_path::join(folder, fileName);
        options.includeDateTime = includeDateTime;
        options.includeMetadataFooter = includeFooter;
        return options.toFieldConfig();
    }
    QString preview() const {
        return QString::fromStdString(ExportPngOptions::previewFileName(fileName, previewTime, includeDateTime));
    }
};

}  // namespace

// Loads the stored options into the shared state, builds the widgets from that state and then
// connects them to write back to it. The opening is captured by reference for the save, so it must
// outlive the returned dialog.
QDialog* openExportPngEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto state = std::make_shared<PngEditorState>();
    const ExportPngOptions stored = ExportPngOptions::fromFieldConfig(task.inputData);
    auto [folder, name] = export_path::splitStoredPath(stored.path);
    state->folder = folder;
    // The name field gets ".png" as its own fixed suffix, so the ending is taken off the stored
    // name first; otherwise a stored "sales.png" would show the ending twice.
    state->fileName = export_path::stripExtension(name, ".png");
    state->includeDateTime = stored.includeDateTime;
    state->includeFooter = stored.includeMetadataFooter;

    auto* frame = new EditorFrame(opening.context(),
                                  {TaskType::exportToPng, QString::fromStdString(task.name), 520, 0.85});
    const FieldVariableContext variables{opening.primaryInputFields(), opening.propagatedVariables(),
                                         opening.trimmedDatabasePath(), false, opening.database()};
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel("Enter a name for the PNG file:"));
    auto* field = new SuffixedNameField(
        QString::fromStdString(state->fileName), ".png",
        exportNameHint("Filename", variables, "Filename \u2014 F2 inserts fields or {{variables}}"), variables, false);
    field->lineEdit()->setObjectName("pngFileName");
    layout->addWidget(field);
    auto* preview = new QLabel;
    preview->setObjectName("pngPreview");
    preview->setStyleSheet("font-size: 12px; font-style: italic;");
    auto showPreview = [preview, state] { preview->setText("Preview: " + state->preview()); };
    // Fills the label once by hand, since the connections below only react to later changes.
    showPreview();
    QObject::connect(field, &SuffixedNameField::textChanged, field, [state, showPreview](const QString& text) {
        state->fileName = text.toStdString();
        showPreview();
    });
    layout->addWidget(preview);
    layout->addWidget(new QLabel("Select location to save the file:"));
    auto* folderRow = new ExportFolderRow("No folder selected", "Browse\u2026");
    folderRow->setFolder(state->folder);
    QObject::connect(folderRow, &ExportFolderRow::folderChosen, folderRow, [state, folderRow](const QString& chosen) {
        // The state is set before the row is redrawn from it, so the folder on screen is the one a
        // save would use.
        state->folder = chosen.toStdString();
        folderRow->setFolder(state->folder);
    });
    layout->addWidget(folderRow);
    layout->addWidget(noteLabel("Note: The .png extension will be added automatically"));
    QVBoxLayout* box = framedBox(layout, "Export Configuration:", "exportConfiguration");
    auto* dateTime = switchWithSubtitle(box, "Include date and time in filename",
                                        "Adds date & timestamp to each exported file", "includeDateTime");
    // Checked before the handler is connected, so loading the stored setting does not count as a
    // toggle.
    dateTime->setChecked(state->includeDateTime);
    QObject::connect(dateTime, &QCheckBox::toggled, dateTime, [state, showPreview](bool on) {
        state->includeDateTime = on;
        // Switching the option takes a fresh time, so the preview does not show the moment the
        // editor was opened.
        state->previewTime = LocalDateTime::now();
        showPreview();
    });
    auto* footer = switchWithSubtitle(box, "Include metadata footer",
                                      "Adds a short summary below the chart (full details stay in PNG metadata)",
                                      "includeFooter");
    footer->setChecked(state->includeFooter);
    QObject::connect(footer, &QCheckBox::toggled, footer, [state](bool on) { state->includeFooter = on; });
    layout->addStretch(1);

    frame->setBody(body);
    opening.setEditor(frame);
    frame->setActions(opening.actions(DeleteKind::confirm, false));
    QObject::connect(frame, &EditorFrame::saveRequested, frame, [frame, &opening, state] {
        // The configuration is built before the save starts, and the inner lambda then only passes
        // the finished string on.
        const std::string config = state->toConfig();
        opening.save([&](TaskSettingsSaver& saver, AnalyticsTask& current) { saver.saveConfigKeepingName(current, config); });
        frame->accept();
    });
    return frame;
}

}  // namespace fernhollow::ui
