/*
 * Builds the form for one secret and turns its fields into a result for the caller to act on;
 * nothing is stored from here. Whether an existing secret was passed in decides the mode: editing
 * locks the name, fills the other fields except the value, and adds a Delete button. Save and
 * Delete both set the result first and then accept the dialog, so a handler of the finished signal
 * can read it. Each way out also clears the value field.
 */
#include "ui/secrets/secret_form_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_frame.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// Blank optional fields become none, not an empty string: "  " gives none and " bob " gives "bob".
std::optional<std::string> trimmedOrNone(const QLineEdit* field) {
    const QString text = field->text().trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text.toStdString();
}

QString q(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or("")); }

}  // namespace

SecretFormDialog::SecretFormDialog(const std::optional<QxjSecret>& existing, QWidget* parent)
    : QDialog(parent), editing_(existing.has_value()) {
    auto* column = beginDialog(this, QStringLiteral("secretFormDialog"),
                               editing_ ? QStringLiteral("Edit Secret") : QStringLiteral("Add Secret"), 420);
    const auto addField = [&](const QString& label, QWidget* field) {
        auto* caption = new QLabel(label, this);
        caption->setProperty("textRole", QStringLiteral("secondary"));
        caption->setBuddy(field);
        column->addWidget(caption);
        column->addWidget(field);
    };

    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("secretNameEdit"));
    name_->setPlaceholderText(QStringLiteral("e.g. SQL_Prod"));
    addField(QStringLiteral("Secret name"), name_);
    if (editing_) {
        name_->setText(QString::fromStdString(existing->secretName()));
        name_->setReadOnly(true);
        name_->setEnabled(false);
        auto* note = new QLabel(QStringLiteral("Name cannot be changed \u2014 ODBC/API tasks reference it by name."), this);
        note->setObjectName(QStringLiteral("secretNameNote"));
        note->setProperty("textRole", QStringLiteral("secondary"));
        note->setFont(Theme::font(TextStyle::bodySmall));
        note->setWordWrap(true);
        // Caps the wrapped note at two text lines plus 2 pixels, so it cannot take more height
        // from the form.
        note->setMaximumHeight(note->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(note);
    }

    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("secretTypeCombo"));
    // The enum value travels as item data, so selecting and saving a type do not depend on the
    // order of the entries in the list.
    for (const auto& info : QxjSecretTypes::all()) {
        type_->addItem(QString::fromUtf8(info.label), static_cast<int>(info.type));
    }
    type_->setCurrentIndex(type_->findData(static_cast<int>(editing_ ? existing->type() : QxjSecretType::password)));
    addField(QStringLiteral("Type"), type_);

    user_ = new QLineEdit(editing_ ? q(existing->username()) : QString(), this);
    user_->setObjectName(QStringLiteral("secretUsernameEdit"));
    addField(QStringLiteral("Username (optional)"), user_);

    description_ = new QLineEdit(editing_ ? q(existing->description()) : QString(), this);
    description_->setObjectName(QStringLiteral("secretDescriptionEdit"));
    addField(QStringLiteral("Description (optional)"), description_);

    value_ = new QLineEdit(this);
    value_->setObjectName(QStringLiteral("secretValueEdit"));
    value_->setEchoMode(QLineEdit::Password);
    // No completion, prediction or substitution may see or alter the value.
    value_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                Qt::ImhNoAutoUppercase);
    addField(editing_ ? QStringLiteral("New password/token (leave blank to keep)") : QStringLiteral("Password / token"),
             value_);

    auto* note = new QLabel(QStringLiteral("Values are encrypted with your user key and never displayed after save."), this);
    note->setObjectName(QStringLiteral("secretProtectionNote"));
    note->setProperty("textRole", QStringLiteral("secondary"));
    note->setFont(Theme::font(TextStyle::bodySmall));
    note->setWordWrap(true);
    column->addWidget(note);
    column->addSpacing(6);

    auto* row = new QHBoxLayout;
    if (editing_) {
        const QColor error = Theme::instance().color(ColorRole::error);
        auto* remove = new QPushButton(IconFont::icon(QStringLiteral("delete"), error, 18), QStringLiteral("Delete"), this);
        remove->setObjectName(QStringLiteral("deleteSecretButton"));
        remove->setProperty("flat", true);
        // With autoDefault off, pressing Enter in a text field does not make the dialog pick this
        // button. Cancel and Save are set the same way.
        remove->setAutoDefault(false);
        remove->setStyleSheet(QStringLiteral("color: ") + Theme::css(error) + QStringLiteral(";"));
        connect(remove, &QPushButton::clicked, this, [this] {
            forgetValue();
            // Must be set before accept(), because accept() emits finished and the owner reads the
            // result there. It carries only the remove flag, so edits made in the other fields are
            // dropped.
            result_ = SecretFormResult::deleteRequest();
            accept();
        });
        row->addWidget(remove);
    }
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("flat", true);
    cancel->setAutoDefault(false);
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setAutoDefault(false);
    row->addWidget(cancel);
    row->addWidget(save);
    column->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &SecretFormDialog::save);
    // Cancel and Escape both end in rejected, so one connection clears the value for either.
    connect(this, &QDialog::rejected, this, &SecretFormDialog::forgetValue);
    (editing_ ? user_ : name_)->setFocus();
}

// Runs before the base class deletes the child widgets, so value_ still points to a live field
// here.
SecretFormDialog::~SecretFormDialog() { forgetValue(); }

// A blank name, or a new secret without a value, makes the click do nothing and the form stays
// open. When editing, an empty value is accepted and newValue stays none, which the caller takes
// as keeping the stored one. The name is trimmed but the value is not, since spaces can be part of
// a password.
void SecretFormDialog::save() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) return;
    if (!editing_ && value_->text().isEmpty()) return;
    SecretFormResult result;
    result.name = name.toStdString();
    result.type = static_cast<QxjSecretType>(type_->currentData().toInt());
    result.username = trimmedOrNone(user_);
    result.description = trimmedOrNone(description_);
    if (!value_->text().isEmpty()) result.newValue = value_->text().toStdString();
    // The field is cleared only after its text has been copied into the local result; the other
    // way round newValue would be lost.
    forgetValue();
    result_ = std::move(result);
    accept();
}

// The typed value leaves the widget as soon as it has been taken (or the form is dropped).
void SecretFormDialog::forgetValue() {
    if (value_) value_->clear();
}

}  // namespace fernhollow::ui
