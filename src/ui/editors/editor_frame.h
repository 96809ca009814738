#pragma once

#include <functional>

#include <QDialog>
#include <QString>

#include "core/models/task_type.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace fernhollow::ui {

// The buttons an editor's action row shows besides Cancel and Save.
struct EditorActions {
    std::function<void()> onDelete;           // none: no Delete button
    std::function<void()> onUpdateFieldFlow;  // shown only with the flag below
    bool showUpdateFieldFlowButton = false;
};

// The colour of a transient message: red refusals, orange missing prerequisites, green success.
enum class EditorMessageKind { error, warning, success };

// The one frame of every task editor: a modal dialog at most `maxWidth` wide and
// `maxHeightRatio` of the window high, 16 inside its border, the kind's header at the top, the
// editor's body scrolling below it, a transient message bar and the action row ("Delete" in red
// at the left, "Update Field Flow" in orange, "Cancel" and the save button at the right).
//
// An editor builds its body, puts it in with setBody, connects saveRequested and calls accept()
// once it has handed its result on; Cancel, Escape or closing the window reject without a call.
// An editor that says when it holds unsaved changes (setUnsavedCheck) is asked about before
// Escape closes it: a key pressed by mistake loses nothing.
//
//   auto* frame = new EditorFrame(parent, {TaskType::sortData, name, 600});
//   frame->setBody(view);
//   frame->setActions({onDelete, onUpdateFieldFlow, showUpdateButton});
//   QObject::connect(frame, &EditorFrame::saveRequested, view, [=] { ...; frame->accept(); });
//   frame->open();
class EditorFrame : public QDialog {
    Q_OBJECT
public:
    struct Options {
        TaskType taskType = TaskType::openTable;
        QString title;               // the task name
        int maxWidth = 600;
        double maxHeightRatio = 0.8;  // of the parent window's height
        bool showHeader = true;
    };
    EditorFrame(QWidget* parent, const Options& options);

    // Takes ownership; the body scrolls vertically when the dialog is too low for it.
    void setBody(QWidget* body);
    QWidget* body() const { return body_; }
    void setActions(const EditorActions& actions);
    // Whether the editor holds changes a save would store; Escape asks before it drops them.
    void setUnsavedCheck(std::function<bool()> unsaved) { unsaved_ = std::move(unsaved); }
    // Hides Cancel, Save and Delete (an editor embedded in another screen).
    void hideActionRow();

    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* updateFieldFlowButton() const { return updateFieldFlow_; }
    void setSaveLabel(const QString& label);
    QString saveLabel() const { return saveLabel_; }

    // For a host that runs the editor's result itself (View Tables): the header's title and the
    // size caps replaced, widgets placed above and below the scrolling body, and `accept()` handed
    // to `onAccept` instead of closing (the host closes the frame with done()).
    void setTitle(const QString& title);
    void setSizeCaps(int maxWidth, double maxHeightRatio);
    void addAboveBody(QWidget* widget);
    void addBelowBody(QWidget* widget);
    void setAcceptHandler(std::function<void()> onAccept);
    void accept() override;

    // Shown over the action row for 4 seconds.
    void showMessage(const QString& text, EditorMessageKind kind = EditorMessageKind::error);
    QString currentMessage() const;
    // While busy the action buttons are disabled and Save shows that work is going on.
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

signals:
    void saveRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void askBeforeDiscarding();
    void focusFirstField();
    void fitToWindow();
    void keepInsideWindow(const QWidget* window);

    QVBoxLayout* layout_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* message_ = nullptr;
    QTimer* messageTimer_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* updateFieldFlow_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
    QWidget* actionRow_ = nullptr;
    Options options_;
    bool busy_ = false;
    bool refitPending_ = false;
    bool placed_ = false;  // centred over the window once, at the first fit
    bool focusedOnce_ = false;
    QString saveLabel_ = "Save";
    std::function<void()> onAccept_;
    std::function<bool()> unsaved_;
};

// The "Delete Task" question: "Are you sure you want to delete "<name>"?" with "Cancel" and
// "Delete". Opened without blocking; `onDelete` runs after Delete, once the question has closed.
void askToDeleteTask(QWidget* parent, const QString& taskName, std::function<void()> onDelete);

// A dialog with one text and an "OK" button (the editors' help texts).
void showEditorHelp(QWidget* parent, const QString& title, const QString& text);

}  // namespace fernhollow::ui
