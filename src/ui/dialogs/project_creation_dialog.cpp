/*
 * Collects a project name and a folder and accepts only when both are present; it writes nothing
 * to disk itself. The name is read from its field on demand, while the folder is kept in folder_
 * and set through setFolder(), which also updates the label. Both kinds of change end in
 * updateCreate(), which switches the Create button on or off.
 */
#include "ui/dialogs/project_creation_dialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_frame.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

ProjectCreationDialog::ProjectCreationDialog(QWidget* parent) : QDialog(parent) {
    auto* column = beginDialog(this, QStringLiteral("projectCreationDialog"),
                               QStringLiteral("Create New Fernhollow Project"), 500);
    column->addSpacing(6);
    column->addWidget(new QLabel(QStringLiteral("Enter a name for your Fernhollow project:"), this));
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("projectNameEdit"));
    nameEdit_->setPlaceholderText(QStringLiteral("Project Name"));
    column->addWidget(nameEdit_);
    column->addSpacing(8);
    column->addWidget(new QLabel(QStringLiteral("Select location to save the project:"), this));

    auto* folderRow = new QHBoxLayout;
    folderLabel_ = new QLabel(QStringLiteral("No location selected"), this);
    folderLabel_->setObjectName(QStringLiteral("projectFolderLabel"));
    folderLabel_->setProperty("textRole", QStringLiteral("secondary"));
    folderLabel_->setWordWrap(true);
    folderLabel_->setMinimumWidth(0);
    folderRow->addWidget(folderLabel_, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse"), this);
    browse->setObjectName(QStringLiteral("browseButton"));
    browse->setIcon(IconFont::icon(QStringLiteral("folder"), Theme::instance().color(ColorRole::raisedButtonText), 18));
    folderRow->addWidget(browse);
    column->addLayout(folderRow);
    column->addSpacing(12);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("flat", true);
    create_ = new QPushButton(QStringLiteral("Create"), this);
    create_->setObjectName(QStringLiteral("createButton"));
    // Enter in the name field presses Create, and does nothing while Create is disabled.
    create_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(create_);
    column->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &ProjectCreationDialog::browse);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(create_, &QPushButton::clicked, this, [this] {
        // Repeats the test of updateCreate(), so acceptance does not depend on the button's
        // enabled state alone.
        if (!name().isEmpty() && !folder_.isEmpty()) accept();
    });
    // textChanged also fires when code sets the text, so the button follows that as well as
    // typing.
    connect(nameEdit_, &QLineEdit::textChanged, this, &ProjectCreationDialog::updateCreate);
    nameEdit_->setFocus();
    // Nothing has been entered yet, so this starts Create disabled, with its hint.
    updateCreate();
}

QString ProjectCreationDialog::name() const { return nameEdit_->text().trimmed(); }

void ProjectCreationDialog::setFolder(const QString& folder) {
    folder_ = folder;
    folderLabel_->setText(folder.isEmpty() ? QStringLiteral("No location selected") : folder);
    folderLabel_->setProperty("textRole", folder.isEmpty() ? QStringLiteral("secondary") : QString());
    // A style sheet rule that selects on a property is not applied again when the property
    // changes; unpolish and polish make the style look at the label afresh.
    folderLabel_->style()->unpolish(folderLabel_);
    folderLabel_->style()->polish(folderLabel_);
    updateCreate();
}

void ProjectCreationDialog::browse() {
    // A chooser_ that is set replaces the system's folder picker and, like it, returns an empty
    // string for no choice.
    const QString chosen = chooser_ ? chooser_()
                                    : QFileDialog::getExistingDirectory(this, QStringLiteral("Select Project Location"));
    // Cancelling the picker keeps the folder chosen earlier.
    if (!chosen.isEmpty()) setFolder(chosen);
}

void ProjectCreationDialog::updateCreate() {
    // With a folder chosen and three spaces typed as the name, name() is empty and Create stays
    // disabled.
    const bool ready = !name().isEmpty() && !folder_.isEmpty();
    create_->setEnabled(ready);
    create_->setToolTip(ready ? QString() : QStringLiteral("Enter a project name and choose a folder first."));
}

}  // namespace fernhollow::ui
