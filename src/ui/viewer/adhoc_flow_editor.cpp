/*
 * Hosts a flow task's editor over a small flow in memory and turns its save into a run request.
 * create builds the object, opens the editor on that flow and hangs the object under the frame;
 * decorate then adapts the frame and routes its accept step to tryRun. The editor writes into
 * flow_, tryRun reads the saved task back, and request_ changes only when the run is accepted.
 */
#include "ui/viewer/adhoc_flow_editor.h"
#include "ui/shell/qt_text.h"

#include <algorithm>

#include <QLineEdit>

#include "ui/editors/editor_frame.h"
#include "ui/editors/task_details_dialog.h"
#include "ui/viewer/adhoc_task_dialog.h"

namespace fernhollow::ui {
namespace {


// None of these types has a row in AdhocEditorForms, so at most one of the two offers functions
// accepts a kind.
constexpr TaskType kHosted[] = {TaskType::extractData,   TaskType::sortData,          TaskType::defineField,
                                TaskType::setVariable,   TaskType::flattenFile,       TaskType::exportToExcel,
                                TaskType::exportToDelimited, TaskType::exportToPng, TaskType::cleanseFields};

}  // namespace

bool AdhocFlowEditor::offers(const AdhocTaskKind& kind) {
    for (TaskType type : kHosted)
        if (type == kind.type) return true;
    return false;
}

// The flow is built from request_, not from base, which has been moved from by then. This relies
// on request_ being declared before flow_.
AdhocFlowEditor::AdhocFlowEditor(AdhocRunRequest base)
    : request_(std::move(base)), flow_(ViewTablesAdhoc::editorFlow(request_)) {}

AdhocFlowEditor* AdhocFlowEditor::create(AdhocRunRequest base, std::optional<std::string> defaultOutputName,
                                         DatabaseWorker& worker, const std::string& dbPath, QWidget* context) {
    auto* editor = new AdhocFlowEditor(std::move(base));
    TaskDetailsRequest request;
    request.context = context;
    request.mode = AppMode::Fernhollow;
    request.projectDatabasePath = dbPath;
    // The editor works on these vectors through pointers, so flow_ has to stay in place for as
    // long as the editor is open.
    request.tasks = &editor->flow_.tasks;
    request.connections = &editor->flow_.connections;
    request.taskId = editor->request_.kind->modelId;
    request.page = editor;
    request.database = &worker;
    request.viewTables = true;
    editor->frame_ = qobject_cast<EditorFrame*>(TaskDetailsDialogHandler::createTaskDetailsDialog(request));
    // The cast gives null both for no dialog and for one that is not an EditorFrame. Nothing owns
    // the object yet, so it is deleted by hand.
    if (!editor->frame_) {
        delete editor;
        return nullptr;
    }
    // The editor's opening is already the frame's child; the flow it points into goes after it.
    editor->setParent(editor->frame_);
    FieldVariableContext variables;
    variables.projectPath = dbPath;
    variables.database = &worker;
    editor->decorate(std::move(defaultOutputName), variables);
    return editor;
}

void AdhocFlowEditor::decorate(std::optional<std::string> defaultOutputName, const FieldVariableContext& variables) {
    const AdhocTaskKind& kind = *request_.kind;
    const std::string title = kind.titleFor(request_.viewedTable);
    // An empty title keeps the one the editor set for itself.
    if (!title.empty()) frame_->setTitle(qs(title));
    // An editor wider than the kind's cap keeps its own width rather than being clipped.
    frame_->setSizeCaps(std::max(kind.maxWidth, frame_->maximumWidth()), kind.heightFraction);
    frame_->setActions({});
    frame_->setSaveLabel(QStringLiteral("Run"));
    if (QWidget* lines = adhocSourceAndNote(kind, request_.viewedTable)) frame_->addAboveBody(lines);

    // output_ stays null unless a default name was passed and the kind asks for one; tryRun then
    // passes no name at all rather than an empty one.
    if (defaultOutputName && kind.asksOutputName()) {
        output_ = new QLineEdit(qs(*defaultOutputName));
        frame_->addBelowBody(adhocOutputNameRow(kind, request_.viewedTable, output_, variables));
    }
    // The editor "closes" once it has saved into the mini flow: that is the Run.
    frame_->setAcceptHandler([this] { tryRun(); });
}

// Works on a copy, so a refusal leaves request_ as it was and the user can correct the editor and
// press Run again.
void AdhocFlowEditor::tryRun() {
    AdhocRunRequest next = request_;
    const std::optional<std::string> output =
        output_ ? std::optional<std::string>(output_->text().toStdString()) : std::nullopt;
    // The edited task is the last of the flow; the one before it only opens the viewed table.
    const auto capture = ViewTablesAdhoc::captureFromSavedTask(*next.kind, flow_.tasks.back());
    if (const auto refused = ViewTablesAdhoc::prepareRun(next, output, capture)) {
        frame_->showMessage(qs(*refused), EditorMessageKind::warning);
        return;
    }
    // Stored before the signal, so a slot that reads request() sees the accepted run.
    request_ = std::move(next);
    emit runRequested();
}

}  // namespace fernhollow::ui
