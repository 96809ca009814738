/*
 * Edits a task's comment as plain text in a field that sets its own height from its content.
 * openCommentsEditor builds a CommentsEditor from the task's input data and places it in an
 * EditorFrame; on a save request the current text is read back, handed to saveConfig without
 * trimming, and the frame closes. The same view can also be used on its own, where
 * captureForViewTables wraps the text in JSON.
 */
#include "ui/editors/comments_editor.h"

#include <nlohmann/json.hpp>

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/task_opening.h"
#include "ui/formula/field_variable_picker_dialog.h"

namespace fernhollow::ui {

namespace {

// One line high at first, growing with the text up to ten lines.
void fitLines(QPlainTextEdit* field) {
    // A block is a paragraph, so a long wrapped line counts once. An empty document still has one
    // block; 3 paragraphs give 3 lines, 25 give 10.
    const int lines = std::clamp(field->document()->blockCount(), 1, 10);
    const int lineHeight = field->fontMetrics().lineSpacing();
    // Document margins, the theme's 6 px padding and the border around the lines.
    const int chrome = 2 * static_cast<int>(field->document()->documentMargin()) + 2 * 6 + 2 * field->frameWidth() + 6;
    // With the 12 px document margin set below, chrome is 24 + 12 + 6 = 42 px plus twice the frame
    // width.
    field->setFixedHeight(lines * lineHeight + chrome);
}

}  // namespace

CommentsEditor::CommentsEditor(const QString& text, FieldVariableContext context, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text_ = new QPlainTextEdit(text);
    text_->setObjectName("commentText");
    text_->setPlaceholderText("Enter your comments here...");
    QFont font = text_->font();
    font.setPixelSize(14);
    text_->setFont(font);
    // Font and margin must be set before fitLines() runs, since it measures both.
    text_->document()->setDocumentMargin(12);
    text_->setStyleSheet("QPlainTextEdit { border: 1px solid lightgray; border-radius: 4px; }");
    text_->setMinimumWidth(480);
    new FieldVariableF2Scope(text_, std::move(context), false, true);
    connect(text_, &QPlainTextEdit::textChanged, this, [this] { fitLines(text_); });
    // The initial text went in before textChanged was connected, so the first fit is called by
    // hand.
    fitLines(text_);
    layout->addWidget(text_);
    layout->addStretch(1);
}

QString CommentsEditor::text() const {
    return text_->toPlainText();
}

std::string CommentsEditor::captureForViewTables() const {
    return nlohmann::ordered_json{{"commentText", text().toStdString()}}.dump();
}

QDialog* openCommentsEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* frame = new EditorFrame(opening.context(), {TaskType::comments, QString::fromStdString(task.name), 600});
    auto* view = new CommentsEditor(QString::fromStdString(task.inputData),
                                    {opening.primaryInputFields(), opening.propagatedVariables(),
                                     opening.ownModeDatabasePath(), false, opening.database()});
    frame->setBody(view);
    opening.setEditor(frame);
    // A copy, so the handlers below do not rely on the task reference staying valid.
    const std::string name = task.name;
    // The editor asks first; the deletion then closes it without asking again.
    EditorActions actions = opening.actions(DeleteKind::immediateCloses, true);
    actions.onDelete = [frame, &opening, name] {
        askToDeleteTask(frame, QString::fromStdString(name), [&opening] { opening.requestDelete(DeleteKind::immediateCloses); });
    };
    frame->setActions(actions);
    QObject::connect(frame, &EditorFrame::saveRequested, frame, [frame, view, &opening, name] {
        const std::string text = view->text().toStdString();
        opening.save([&](TaskSettingsSaver& saver, AnalyticsTask& task) { saver.saveConfig(task, name, text); });
        frame->accept();
    });
    return frame;
}

}  // namespace fernhollow::ui
