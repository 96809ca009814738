/*
 * Asks for one line of text and accepts it only when it holds more than blanks. The Create button
 * and Enter in the field both lead to submitIfNonEmpty(), which tests the same trimmed text that
 * name() returns, so what was checked is what the caller reads.
 */
#include "ui/dialogs/new_flow_name_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_frame.h"

namespace fernhollow::ui {

NewFlowNameDialog::NewFlowNameDialog(QWidget* parent) : QDialog(parent) {
    auto* column = beginDialog(this, QStringLiteral("newFlowNameDialog"), QStringLiteral("New Flow"));
    setMinimumWidth(400);
    column->addWidget(new QLabel(QStringLiteral("Enter a name for the new flow:"), this));
    auto* label = new QLabel(QStringLiteral("Flow Name"), this);
    label->setProperty("textRole", QStringLiteral("secondary"));
    column->addWidget(label);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("flowNameEdit"));
    field_->setPlaceholderText(QStringLiteral("e.g., Monthly close"));
    label->setBuddy(field_);
    column->addWidget(field_);
    column->addSpacing(6);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("flat", true);
    // Enter in the field also reaches the dialog, which would press an auto-default button on top
    // of returnPressed. With this off for both buttons, Enter submits once and cannot cancel.
    cancel->setAutoDefault(false);
    auto* create = new QPushButton(QStringLiteral("Create"), this);
    create->setObjectName(QStringLiteral("createButton"));
    create->setAutoDefault(false);
    row->addWidget(cancel);
    row->addWidget(create);
    column->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(create, &QPushButton::clicked, this, &NewFlowNameDialog::submitIfNonEmpty);
    connect(field_, &QLineEdit::returnPressed, this, &NewFlowNameDialog::submitIfNonEmpty);
    field_->setFocus();
}

QString NewFlowNameDialog::name() const { return field_->text().trimmed(); }

void NewFlowNameDialog::submitIfNonEmpty() {
    // A name of only spaces trims to nothing, and the dialog simply stays open.
    if (!name().isEmpty()) accept();
}

}  // namespace fernhollow::ui
