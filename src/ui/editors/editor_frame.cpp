/*
 * Builds the modal dialog that wraps a task editor's body and keeps its size, position, focus and
 * action row in order. The constructor lays out header, scroll area, message bar and buttons;
 * setBody and setActions then fill it before it is shown. Showing it runs the size fit and puts
 * the keyboard in a text field, and later layout requests from the body run the fit again through
 * the event filter. Save merely emits a signal, so the dialog stays open until accept() is called,
 * which a host can redirect. Two free functions open self-deleting message boxes for deletion and
 * help.
 */
#include "ui/editors/editor_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/editors/task_edit_popup_header.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {

QColor roleColor(ColorRole role) {
    return Theme::instance().color(role);
}

// Returned without a parent; adding it to the action row's layout gives it one. With auto-default
// off, Enter does not fall to this button just because it has the focus.
QPushButton* coloredButton(const QString& text, const QString& icon, const QColor& color, const char* name) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    if (!icon.isEmpty()) button->setIcon(IconFont::icon(icon, color, 18));
    // A text button in the colour: the theme's raised buttons are filled.
    button->setFlat(true);
    button->setProperty("flat", true);
    button->setStyleSheet(QString("QPushButton { color: %1; }").arg(Theme::css(color)));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

EditorFrame::EditorFrame(QWidget* parent, const Options& options) : QDialog(parent), options_(options) {
    setObjectName("editorFrame");
    setModal(true);
    setWindowTitle(options.title);
    // The dialog deletes itself once closed, so a pointer to it must not be used after accept(),
    // reject() or done().
    setAttribute(Qt::WA_DeleteOnClose);
    setMaximumWidth(options.maxWidth);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(16, 16, 16, 16);
    layout_->setSpacing(16);
    if (options.showHeader) layout_->addWidget(new TaskEditPopupHeader(options.taskType, options.title));

    scroll_ = new QScrollArea;
    scroll_->setObjectName("editorScroll");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click on the editor's empty part (the second click of the double click that opened it,
    // landing where the tile was) leaves the keyboard in the field that has it.
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The stretch of 1 hands spare height to the scroll area, while the header, message bar and
    // action row keep their own.
    layout_->addWidget(scroll_, 1);

    message_ = new QLabel;
    message_->setObjectName("editorMessageBar");
    message_->setWordWrap(true);
    message_->hide();
    layout_->addWidget(message_);
    messageTimer_ = new QTimer(this);
    messageTimer_->setSingleShot(true);
    messageTimer_->setInterval(4000);
    connect(messageTimer_, &QTimer::timeout, message_, &QLabel::hide);

    actionRow_ = new QWidget;
    auto* row = new QHBoxLayout(actionRow_);
    row->setContentsMargins(0, 0, 0, 0);
    delete_ = coloredButton("Delete", "delete", roleColor(ColorRole::error), "deleteButton");
    // Stays hidden until setActions supplies a callback.
    delete_->hide();
    updateFieldFlow_ = coloredButton("Update Field Flow", "update", roleColor(ColorRole::warning), "updateFieldFlowButton");
    updateFieldFlow_->hide();
    cancel_ = new QPushButton("Cancel");
    cancel_->setObjectName("cancelButton");
    cancel_->setAutoDefault(false);
    cancel_->setFlat(true);
    cancel_->setProperty("flat", true);
    save_ = new QPushButton(saveLabel_);
    save_->setObjectName("saveButton");
    save_->setDefault(true);
    row->addWidget(delete_);
    row->addWidget(updateFieldFlow_);
    row->addStretch(1);
    row->addWidget(cancel_);
    row->addWidget(save_);
    layout_->addWidget(actionRow_);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] {
        if (!busy_) emit saveRequested();
    });
}

// The body must not be null. The scroll area owns it and deletes the previous body if a second one
// is set.
void EditorFrame::setBody(QWidget* body) {
    body_ = body;
    scroll_->setWidget(body);
    // Bodies that fill in later (tables read on the worker) grow the dialog again.
    body->installEventFilter(this);
}

bool EditorFrame::eventFilter(QObject* watched, QEvent* event) {
    // One change can post several layout requests; refitPending_ folds them into a single fit, run
    // from the event loop after the current layout pass. A hidden dialog needs none, since
    // showEvent fits it.
    if (watched == body_ && event->type() == QEvent::LayoutRequest && isVisible() && !refitPending_) {
        refitPending_ = true;
        QTimer::singleShot(0, this, [this] {
            refitPending_ = false;
            fitToWindow();
        });
    }
    return QDialog::eventFilter(watched, event);
}

void EditorFrame::setActions(const EditorActions& actions) {
    // Drops the connections of an earlier call, so that calling setActions twice does not run a
    // callback twice per click. It also drops connections made to these buttons elsewhere.
    delete_->disconnect();
    updateFieldFlow_->disconnect();
    delete_->setVisible(static_cast<bool>(actions.onDelete));
    if (actions.onDelete) connect(delete_, &QPushButton::clicked, this, [fn = actions.onDelete] { fn(); });
    // Both the flag and a callback are needed: a set flag with an empty callback leaves the button
    // hidden.
    const bool update = actions.showUpdateFieldFlowButton && actions.onUpdateFieldFlow;
    updateFieldFlow_->setVisible(update);
    if (update) connect(updateFieldFlow_, &QPushButton::clicked, this, [fn = actions.onUpdateFieldFlow] { fn(); });
}

// The message bar lies outside this row, so showMessage still works afterwards.
void EditorFrame::hideActionRow() {
    actionRow_->hide();
}

void EditorFrame::setSaveLabel(const QString& label) {
    saveLabel_ = label;
    // While busy the button keeps its progress text; setBusy(false) then shows the new label.
    if (!busy_) save_->setText(label);
}

void EditorFrame::setTitle(const QString& title) {
    setWindowTitle(title);
    if (auto* label = findChild<QLabel*>("headerTitle")) label->setText(title);
}

// The width cap applies at once, but the height ratio takes effect at the next fitToWindow.
void EditorFrame::setSizeCaps(int maxWidth, double maxHeightRatio) {
    options_.maxWidth = maxWidth;
    options_.maxHeightRatio = maxHeightRatio;
    setMaximumWidth(maxWidth);
}

void EditorFrame::addAboveBody(QWidget* widget) {
    // Goes directly before the scroll area, so adding A and then B gives A, B, body.
    layout_->insertWidget(layout_->indexOf(scroll_), widget);
}

void EditorFrame::addBelowBody(QWidget* widget) {
    // Goes directly after the scroll area, so adding A and then B gives body, B, A: the latest
    // lies nearest the body.
    layout_->insertWidget(layout_->indexOf(scroll_) + 1, widget);
}

void EditorFrame::setAcceptHandler(std::function<void()> onAccept) {
    onAccept_ = std::move(onAccept);
}

void EditorFrame::accept() {
    if (onAccept_) {
        // The handler must close the frame with done(); calling accept() from it would enter the
        // handler again without end.
        onAccept_();
        return;
    }
    QDialog::accept();
}

void EditorFrame::showMessage(const QString& text, EditorMessageKind kind) {
    const ColorRole role = kind == EditorMessageKind::error     ? ColorRole::error
                           : kind == EditorMessageKind::warning ? ColorRole::warning
                                                                : ColorRole::success;
    const QColor background = roleColor(role);
    message_->setStyleSheet(QString("QLabel { background: %1; color: white; padding: 8px 12px; border-radius: 4px; }")
                                .arg(Theme::css(background)));
    message_->setText(text);
    message_->show();
    // Starting a running timer restarts it, so a newer message gets its full time.
    messageTimer_->start();
}

QString EditorFrame::currentMessage() const {
    // Also empty while the dialog itself is hidden, because isVisible() depends on the ancestors.
    return message_->isVisible() ? message_->text() : QString();
}

void EditorFrame::setBusy(bool busy) {
    busy_ = busy;
    for (QPushButton* button : {save_, cancel_, delete_, updateFieldFlow_}) button->setEnabled(!busy);
    save_->setText(busy ? "Saving\u2026" : saveLabel_);
}

void EditorFrame::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fitToWindow();
    // Focus is chosen on the first show alone; showing the dialog again leaves the keyboard where
    // it was.
    if (!focusedOnce_) {
        focusedOnce_ = true;
        focusFirstField();
    }
}

// What the user types as the editor opens goes to its first text field, unless the editor put the
// keyboard in one of its fields itself; a button or a header icon would swallow it.
void EditorFrame::focusFirstField() {
    if (!body_) return;
    QWidget* chosen = focusWidget();
    if (chosen && body_->isAncestorOf(chosen)) return;
    // The focus chain is a ring, so coming back to the dialog ends the search. If no field
    // qualifies, the focus stays as it is.
    for (QWidget* next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain()) {
        const auto* line = qobject_cast<QLineEdit*>(next);
        const auto* plain = qobject_cast<QPlainTextEdit*>(next);
        const auto* rich = qobject_cast<QTextEdit*>(next);
        const bool text = (line && !line->isReadOnly()) || (plain && !plain->isReadOnly()) || (rich && !rich->isReadOnly());
        if (text && body_->isAncestorOf(next) && next->isVisibleTo(this) && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void EditorFrame::keyPressEvent(QKeyEvent* event) {
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    // The check is tested for being set before it is called, since calling an empty std::function
    // throws.
    if (!escape || busy_ || !unsaved_ || !unsaved_()) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    askBeforeDiscarding();
}

void EditorFrame::askBeforeDiscarding() {
    // A question that is still open is kept, so repeated Escapes do not stack boxes.
    if (findChild<QMessageBox*>("editorDiscardChanges")) return;
    auto* box = new QMessageBox(QMessageBox::Question, "Discard the changes?",
                                "Close the editor and lose the changes made here?", QMessageBox::NoButton, this);
    box->setObjectName("editorDiscardChanges");
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* discard = box->addButton("Discard", QMessageBox::DestructiveRole);
    discard->setObjectName("editorDiscardChangesYes");
    // As the sole RejectRole button, this is also what Escape presses inside the question.
    QPushButton* keep = box->addButton("Keep editing", QMessageBox::RejectRole);
    keep->setObjectName("editorDiscardChangesNo");
    box->setDefaultButton(keep);
    // Back to where the keyboard was, in an editor that is the active window again.
    const QPointer<QWidget> typing = focusWidget();
    connect(box, &QMessageBox::buttonClicked, this, [this, discard, typing](QAbstractButton* button) {
        // reject() does not consult the unsaved check, so the question is not asked again.
        if (button == discard) return reject();
        // Deferred until the box has finished closing; the QPointer is null if the field was
        // destroyed meanwhile.
        QTimer::singleShot(0, this, [this, typing] {
            activateWindow();
            if (typing) typing->setFocus(Qt::OtherFocusReason);
        });
    });
    box->open();
}

// Caps the height at a share of the parent window, or of the screen if there is no usable parent.
// With a 1000 high window, ratio 0.8 and 150 of surroundings, a 300 high body gives a 450 high
// dialog; a 900 high one gives 800, with 650 for the scrolling part.
void EditorFrame::fitToWindow() {
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    int windowHeight = window ? window->height() : 0;
    if (windowHeight <= 0 && screen()) windowHeight = screen()->availableGeometry().height();
    const int maxHeight = windowHeight > 0 ? static_cast<int>(windowHeight * options_.maxHeightRatio) : QWIDGETSIZE_MAX;
    setMaximumHeight(maxHeight);
    if (!body_) return;
    // Clears the previous fit's minimum before measuring; otherwise it would count towards the
    // dialog's size hint and inflate the height taken for the surroundings.
    scroll_->setMinimumHeight(0);
    layout_->invalidate();
    layout_->activate();
    // The scroll area shows the whole body while the dialog fits in its share of the window.
    const int chrome = sizeHint().height() - scroll_->sizeHint().height();
    // A body's size hint may be below the minimum it asks for.
    const QSize bodySize = body_->sizeHint().expandedTo(body_->minimumSizeHint()).expandedTo(body_->minimumSize());
    const int bodyHeight = bodySize.height();
    // The lower bound of 0 covers surroundings that are already taller than the cap.
    scroll_->setMinimumHeight(std::max(0, std::min(bodyHeight, maxHeight - chrome)));
    // 32 is the two 16 wide side margins. Room for the vertical bar is reserved because the
    // horizontal bar is off and cut-off content could not be scrolled to.
    const int wanted = bodySize.width() + 32 + scroll_->verticalScrollBar()->sizeHint().width();
    // At least 420 wide, but the cap wins: a wanted 300 becomes 420, while 900 under a cap of 600
    // becomes 600.
    resize(std::min(options_.maxWidth, std::max(wanted, 420)), std::min(maxHeight, chrome + bodyHeight));
    keepInsideWindow(window);
}

// The dialog was placed for its size before the fit; once grown it must still lie inside the
// window, or Save and Delete end up past its edge.
void EditorFrame::keepInsideWindow(const QWidget* window) {
    // An embedded frame is positioned by its host, not here.
    if (!window || !isWindow()) return;
    const QRect room(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QSize size = frameGeometry().size();
    QPoint at = pos();
    // Centred at the first fit; later fits start from the current position, so a dialog the user
    // moved is just pushed back inside.
    if (!placed_) at = room.center() - QPoint(size.width() / 2, size.height() / 2);
    placed_ = true;
    // QRect::right() is left + width - 1, hence the + 1. In a room from 0 to 999, a 600 wide
    // dialog gets x of at most 400. One wider than the room is aligned to its left edge, as the
    // outer max wins.
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - size.width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - size.height())));
    if (at != pos()) move(at);
}

void askToDeleteTask(QWidget* parent, const QString& taskName, std::function<void()> onDelete) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, "Delete Task",
                                "Are you sure you want to delete \"" + taskName + "\"?", QMessageBox::NoButton, parent);
    box->setObjectName("deleteTaskConfirmation");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton("Cancel", QMessageBox::RejectRole)->setObjectName("confirmCancel");
    QPushButton* remove = box->addButton("Delete", QMessageBox::DestructiveRole);
    remove->setObjectName("confirmDelete");
    QObject::connect(box, &QMessageBox::buttonClicked, box, [remove, onDelete = std::move(onDelete)](auto* clicked) {
        // The timer has no context object, so the callback runs even after the box is deleted;
        // whatever it captures must still be valid then. With an empty callback, Delete merely
        // closes the question.
        if (clicked == remove && onDelete) QTimer::singleShot(0, onDelete);
    });
    box->open();
}

// Returns at once, without waiting for the box to be closed.
void showEditorHelp(QWidget* parent, const QString& title, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box->setObjectName("editorHelp");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace fernhollow::ui
