/*
 * Builds modal questions whose answer is an int handed to QDialog::done(). Each button, and
 * reject(), ends the dialog with its own number, so a caller learns the choice from the finished
 * signal or from exec(). askDestructive() opens its dialog and has it deleted on close, while the
 * closing_dialogs functions return theirs unopened and leave showing it and reading the result to
 * the caller.
 */
#include "ui/dialogs/choice_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/shell/closing_decisions.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

ChoiceDialog::ChoiceDialog(const QString& title, const QString& text, const std::vector<Button>& buttons,
                           int rejectResult, QWidget* parent)
    : QDialog(parent), rejectResult_(rejectResult) {
    auto* column = beginDialog(this, QStringLiteral("choiceDialog"), title);
    setMinimumWidth(420);
    auto* body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("dialogText"));
    body->setWordWrap(true);
    column->addWidget(body);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("dialogError"));
    error_->setProperty("textRole", QStringLiteral("error"));
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden, and so takes no room in the column, until setError() gives it text.
    error_->hide();
    column->addWidget(error_);
    column->addSpacing(4);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const auto& button : buttons) {
        // A single ampersand would be taken as a shortcut marker, so it is doubled: "Save & Exit"
        // is passed as "Save && Exit" and shown with one.
        auto* b = new QPushButton(QString(button.text).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
        b->setObjectName(button.objectName);
        b->setProperty("flat", !button.primary);
        b->setDefault(button.primary);
        // Buttons in a dialog are auto-default unless told otherwise; turning that off for the
        // others lets Enter reach only the primary button.
        b->setAutoDefault(button.primary);
        // Copied for the lambda, because `button` refers into the caller's vector, which need not
        // outlive this constructor.
        const int result = button.result;
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        row->addWidget(b);
    }
    column->addLayout(row);
}

void ChoiceDialog::setError(const QString& error) {
    error_->setText(error);
    error_->setVisible(!error.isEmpty());
    adjustSize();
}

// isVisible() is false while the dialog itself is not shown, so an error set before opening reads
// back as empty until then.
QString ChoiceDialog::errorText() const { return error_->isVisible() ? error_->text() : QString(); }

// QDialog routes Escape and the window's close button through reject(), so this override gives
// both the caller's result in place of the usual 0.
void ChoiceDialog::reject() { done(rejectResult_); }

ChoiceDialog* askDestructive(QWidget* parent, const QString& objectName, const QString& title, const QString& text,
                             const QString& confirmLabel, const QString& confirmObjectName,
                             std::function<void()> onConfirm) {
    // Starting at 200 keeps these answers apart from QDialog's own 0 and 1 and from the closing
    // results, which run from 100 to 105.
    enum Answer { cancelled = 200, confirmed };
    // Neither button is primary, so Enter confirms nothing by default.
    auto* question = new ChoiceDialog(title, text,
                                      {{QStringLiteral("Cancel"), cancelled, false, QStringLiteral("cancelButton")},
                                       {confirmLabel, confirmed, false, confirmObjectName}},
                                      cancelled, parent);
    question->setObjectName(objectName);
    question->setAttribute(Qt::WA_DeleteOnClose);
    // The constructor made the button, so it is found again by object name; confirmObjectName must
    // therefore differ from "cancelButton", which would be found first.
    if (auto* yes = question->findChild<QPushButton*>(confirmObjectName)) {
        yes->setStyleSheet(QStringLiteral("color: ") + Theme::css(Theme::instance().color(ColorRole::error)) +
                           QStringLiteral(";"));
    }
    QObject::connect(question, &QDialog::finished, question, [onConfirm = std::move(onConfirm)](int answer) {
        // Cancel, Escape and closing the window all arrive as 200 and are dropped here; an empty
        // callback is skipped.
        if (answer == confirmed && onConfirm) onConfirm();
    });
    // open() returns at once, so the caller gets the pointer before an answer exists and must not
    // use it after the dialog has closed.
    question->open();
    return question;
}

namespace closing_dialogs {

ChoiceDialog* exitApplication(QWidget* parent) {
    // Inside this namespace `exit` is the enumerator with the value 103, not the C library
    // function.
    auto* d = new ChoiceDialog(QStringLiteral("Exit Application"),
                               QStringLiteral("Do you want to save your changes before exiting?"),
                               {{QStringLiteral("Cancel"), cancel, false, QStringLiteral("cancelButton")},
                                {QStringLiteral("Exit"), exit, false, QStringLiteral("exitButton")},
                                {QStringLiteral("Save & Exit"), saveAndExit, true, QStringLiteral("saveExitButton")}},
                               cancel, parent);
    d->setObjectName(QStringLiteral("exitApplicationDialog"));
    return d;
}

// Enter gives save (102) and Escape gives cancel (100), so discarding takes a deliberate press of
// its own button.
ChoiceDialog* saveChanges(QWidget* parent) {
    auto* d = new ChoiceDialog(QStringLiteral("Save Changes?"),
                               QStringLiteral("Do you want to save your changes before closing all project files?"),
                               {{QStringLiteral("Cancel"), cancel, false, QStringLiteral("cancelButton")},
                                {QStringLiteral("Don't Save"), discard, false, QStringLiteral("discardButton")},
                                {QStringLiteral("Save"), save, true, QStringLiteral("saveButton")}},
                               cancel, parent);
    d->setObjectName(QStringLiteral("saveChangesDialog"));
    return d;
}

// The wording for closing or exiting comes from ClosingDecisions, but both cases answer with the
// same stop (105) or cancel (100).
ChoiceDialog* closeWhileRunning(bool exiting, QWidget* parent) {
    const auto q = ClosingDecisions::busyQuestion(exiting);
    auto* d = new ChoiceDialog(QString::fromStdString(q.title), QString::fromStdString(q.text),
                               {{QStringLiteral("Cancel"), cancel, false, QStringLiteral("cancelButton")},
                                {QString::fromStdString(q.stopButton), stop, true, QStringLiteral("stopButton")}},
                               cancel, parent);
    d->setObjectName(QStringLiteral("closeWhileRunningDialog"));
    return d;
}

}  // namespace closing_dialogs
}  // namespace fernhollow::ui
