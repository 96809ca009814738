/*
 * Builds two small window-modal dialogs from plain Qt widgets, one asking for a name and one for a
 * yes or no. The static ask() of each allocates the dialog, marks it to delete itself on close,
 * routes its accepted signal to the caller's callback and returns at once, because open() does not
 * block. The callback therefore runs later, from the event loop, and not at all after a reject.
 * The returned pointer is good only until the dialog closes, so a caller that wants to adjust the
 * dialog must do it straight away.
 */
#include "ui/sidebar/sidebar_dialogs.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fernhollow::ui {

NameDialog::NameDialog(const QString& title, const QString& prompt, const QString& fieldLabel, const QString& text,
                       const QString& confirmLabel, QWidget* parent, const QString& hint)
    : QDialog(parent), field_(new QLineEdit(text, this)) {
    setObjectName(QStringLiteral("nameDialog"));
    setWindowTitle(title);
    setMinimumWidth(360);
    // Opaque over whatever it is opened above, the chat panel included.
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    if (!prompt.isEmpty()) layout->addWidget(new QLabel(prompt, this));
    auto* label = new QLabel(fieldLabel, this);
    label->setBuddy(field_);
    layout->addWidget(label);
    field_->setObjectName(QStringLiteral("nameField"));
    field_->setPlaceholderText(hint);
    field_->selectAll();
    layout->addWidget(field_);
    auto* buttons = new QDialogButtonBox(this);
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons inside a QDialog are auto-default, so without this a Cancel button with focus
    // would take Enter away from the confirming one.
    cancel->setAutoDefault(false);
    confirm_ = buttons->addButton(confirmLabel, QDialogButtonBox::AcceptRole);
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    confirm_->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    disconnect(buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    // The click goes through submit() and not straight to accept(), so a blank name cannot close
    // the dialog.
    connect(confirm_, &QPushButton::clicked, this, &NameDialog::submit);
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (submitOnEnter_) submit();
    });
    field_->setFocus();
}

void NameDialog::setNote(const QString& text) {
    // The cast holds because the constructor installs a QVBoxLayout as the dialog's layout.
    auto* box = static_cast<QVBoxLayout*>(layout());
    auto* note = new QLabel(text, this);
    note->setObjectName(QStringLiteral("nameNote"));
    note->setWordWrap(true);
    // Inserted by position, since the buttons are already in the layout and an appended note would
    // land below them. A second note would go above the first.
    box->insertWidget(box->indexOf(field_) + 1, note);
}

void NameDialog::setSubmitOnEnter(bool submit) {
    submitOnEnter_ = submit;
    // The default button would take Enter otherwise.
    confirm_->setDefault(submit);
    // With no default button set, QDialog gives Enter to an auto-default one, so both flags have
    // to change together.
    confirm_->setAutoDefault(submit);
}

QString NameDialog::name() const { return field_->text().trimmed(); }

// A field holding three spaces trims to an empty name, and the dialog then simply stays open.
void NameDialog::submit() {
    if (!name().isEmpty()) accept();
}

NameDialog* NameDialog::ask(QWidget* parent, const QString& title, const QString& prompt, const QString& fieldLabel,
                            const QString& text, const QString& confirmLabel,
                            std::function<void(const QString&)> onName, const QString& hint) {
    auto* dialog = new NameDialog(title, prompt, fieldLabel, text, confirmLabel, parent, hint);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Closing only schedules the deletion, so name() can still read the field here. The dialog is
    // also the connection's context, which ends the connection together with it.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, onName] { onName(dialog->name()); });
    dialog->open();
    return dialog;
}

ConfirmDialog::ConfirmDialog(const QString& title, const QString& text, const QString& confirmLabel, bool destructive,
                             QWidget* parent, const QString& detail)
    : QDialog(parent) {
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("confirmText"));
    label->setWordWrap(true);
    layout->addWidget(label);
    if (!detail.isEmpty()) {
        auto* box = new QPlainTextEdit(detail, this);
        // A read-only text edit scrolls a long detail, where a label would make the dialog grow
        // with it.
        box->setObjectName(QStringLiteral("confirmDetail"));
        box->setReadOnly(true);
        box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        box->setMinimumHeight(90);
        layout->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(this);
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    confirm_ = buttons->addButton(confirmLabel, QDialogButtonBox::AcceptRole);
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    if (destructive) confirm_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #D32F2F; }"));
    layout->addWidget(buttons);
    // There is no input to check, so the button box's signals lead directly to accept() and
    // reject().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// onYes is called without a test for an empty function, so it must hold a callable.
ConfirmDialog* ConfirmDialog::ask(QWidget* parent, const QString& title, const QString& text,
                                  const QString& confirmLabel, bool destructive, std::function<void()> onYes,
                                  const QString& detail) {
    auto* dialog = new ConfirmDialog(title, text, confirmLabel, destructive, parent, detail);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, dialog, [onYes] { onYes(); });
    dialog->open();
    return dialog;
}

}  // namespace fernhollow::ui
