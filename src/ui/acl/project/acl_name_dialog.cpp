/*
 * Builds a one-field name dialog and closes it as accepted when the typed name passes the caller's
 * test. The confirm button and the field's Enter both lead to submit, which takes the text from
 * name() and puts it to problem_. ask wires acceptance to the caller's callback and returns while
 * the dialog is still open.
 */
#include "ui/acl/project/acl_name_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/shell/theme.h"

namespace fernhollow::ui {

AclNameDialog::AclNameDialog(const Texts& texts, std::function<QString(const QString&)> problem, QWidget* parent)
    : QDialog(parent), problem_(std::move(problem)), field_(new QLineEdit(texts.initial, this)), error_(new QLabel(this)) {
    setObjectName(QStringLiteral("aclNameDialog"));
    setWindowTitle(texts.title);
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(texts.title, this);
    heading->setFont(Theme::font(TextStyle::titleMedium));
    layout->addWidget(heading);
    auto* label = new QLabel(texts.fieldLabel, this);
    label->setBuddy(field_);
    layout->addWidget(label);
    field_->setObjectName(QStringLiteral("nameField"));
    field_->setPlaceholderText(texts.hint);
    // A suggested name is selected whole, so typing replaces it.
    field_->selectAll();
    layout->addWidget(field_);
    error_->setObjectName(QStringLiteral("nameError"));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::error))));
    error_->setVisible(false);
    layout->addWidget(error_);
    auto* buttons = new QDialogButtonBox(this);
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a dialog are auto-default, so a focused Cancel would otherwise take over
    // Enter.
    cancel->setAutoDefault(false);
    confirm_ = buttons->addButton(texts.confirm, QDialogButtonBox::AcceptRole);
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    confirm_->setDefault(true);
    layout->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &AclNameDialog::submit);
    connect(field_, &QLineEdit::returnPressed, this, &AclNameDialog::submit);
    // textEdited reports the user's edits and not setText calls, so the error stays until someone
    // types.
    connect(field_, &QLineEdit::textEdited, this, [this] {
        error_->clear();
        error_->setVisible(false);
    });
    field_->setFocus();
}

QString AclNameDialog::name() const { return field_->text().trimmed(); }

void AclNameDialog::submit() {
    // Without a test any name is accepted, an empty one included.
    const QString why = problem_ ? problem_(name()) : QString();
    if (why.isEmpty()) return accept();
    error_->setText(why);
    error_->setVisible(true);
}

AclNameDialog* AclNameDialog::ask(QWidget* parent, const Texts& texts, std::function<QString(const QString&)> problem,
                                  std::function<void(const QString&)> onName) {
    auto* dialog = new AclNameDialog(texts, std::move(problem), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The name is read on acceptance, while the dialog still exists; cancelling does not call
    // onName.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, onName] { onName(dialog->name()); });
    dialog->open();
    return dialog;
}

}  // namespace fernhollow::ui
