/*
 * Shows a stored selection in a drop-down and keeps one that no longer exists as a marked first
 * item. setChoice() fills the box silently; a later pick updates choice_ and the colour before
 * chosen() is emitted.
 */
#include "ui/editors/stored_choice_box.h"

#include "ui/shell/theme.h"

namespace fernhollow::ui {

StoredChoiceBox::StoredChoiceBox(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(24);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0) return;
        const QString name = itemData(index).toString();
        choice_.select(name.toStdString());
        markMissing(choice_.selectedIsMissing());
        emit chosen(name);
    });
}

void StoredChoiceBox::setChoice(const StoredChoice& choice) {
    // Filling the box raises currentIndexChanged as well; the flag keeps that from altering
    // choice_ and emitting chosen().
    filling_ = true;
    choice_ = choice;
    clear();
    if (choice.selectedIsMissing()) {
        const QString name = QString::fromStdString(choice.selected());
        addItem(name + " (missing)", name);
        setItemData(0, Theme::instance().color(ColorRole::error), Qt::ForegroundRole);
        setItemData(0, "This table or script no longer exists in the project. Choose another one.", Qt::ToolTipRole);
    }
    for (const std::string& offered : choice.offered()) {
        const QString name = QString::fromStdString(offered);
        addItem(name, name);
        setItemData(count() - 1, name, Qt::ToolTipRole);
    }
    // A selection found among no items gives -1, which leaves the box with nothing chosen.
    const int index = findData(QString::fromStdString(choice.selected()));
    setCurrentIndex(index);
    markMissing(choice.selectedIsMissing());
    filling_ = false;
}

void StoredChoiceBox::markMissing(bool missing) {
    setStyleSheet(missing ? QString("QComboBox { color: %1; }").arg(Theme::css(Theme::instance().color(ColorRole::error)))
                          : QString());
}

}  // namespace fernhollow::ui
