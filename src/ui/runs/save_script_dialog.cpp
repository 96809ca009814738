/*
 * Lays out a small form from the caller's texts and hands the typed name and description back
 * through trimming getters. The constructor does all the wiring; nothing is stored or saved here.
 * A caller connects to accepted and reads name() and description() in that handler, because the
 * dialog deletes itself once it has closed.
 */
#include "ui/runs/save_script_dialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/shell/theme.h"

namespace fernhollow::ui {

SaveScriptDialog::SaveScriptDialog(const Texts& texts, QWidget* parent) : QDialog(parent) {
    setObjectName("saveScriptDialog");
    setWindowTitle(texts.title);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(texts.title, this);
    title->setFont(Theme::font(TextStyle::titleLarge));
    layout->addWidget(title);
    if (!texts.prompt.isEmpty()) layout->addWidget(new QLabel(texts.prompt, this));
    auto* nameLabel = new QLabel("Script Name", this);
    layout->addWidget(nameLabel);
    name_ = new QLineEdit(this);
    name_->setObjectName("saveScriptName");
    name_->setPlaceholderText("e.g., AR_Aging_2024");
    layout->addWidget(name_);
    layout->addWidget(new QLabel(texts.descriptionLabel, this));
    description_ = new QPlainTextEdit(this);
    description_->setObjectName("saveScriptDescription");
    description_->setPlaceholderText("Friendly description of the script");
    // Tab moves on to the buttons instead of putting a tab character into the description.
    description_->setTabChangesFocus(true);
    const QFontMetrics metrics(description_->font());
    // Room for three lines plus both frame edges and 8 spare pixels: a line spacing of 16 and a
    // frame width of 1 give 48 + 2 + 8 = 58.
    description_->setFixedHeight(metrics.lineSpacing() * 3 + 2 * description_->frameWidth() + 8);
    layout->addWidget(description_);
    if (!texts.footer.isEmpty()) {
        auto* footer = new QLabel(texts.footer, this);
        footer->setObjectName("saveScriptFooter");
        footer->setFont(Theme::font(TextStyle::bodySmall));
        layout->addWidget(footer);
    }
    auto* buttons = new QDialogButtonBox(this);
    auto* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("saveScriptCancel");
    auto* save = buttons->addButton("Save", QDialogButtonBox::AcceptRole);
    save->setObjectName("saveScriptSave");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A name such as "   " trims to empty, so the click does nothing and the form stays open with
    // its text.
    connect(save, &QPushButton::clicked, this, [this] {
        if (!name().isEmpty()) accept();
    });
    layout->addWidget(buttons);
    setMinimumWidth(420);
    name_->setFocus();
}

QString SaveScriptDialog::name() const { return name_->text().trimmed(); }
QString SaveScriptDialog::description() const { return description_->toPlainText().trimmed(); }

}  // namespace fernhollow::ui
