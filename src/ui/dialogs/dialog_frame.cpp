#include "ui/dialogs/dialog_frame.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/shell/theme.h"

namespace fernhollow::ui {

QVBoxLayout* beginDialog(QDialog* dialog, const QString& objectName, const QString& title, int width) {
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    if (width > 0) dialog->setFixedWidth(width);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setFont(Theme::font(TextStyle::titleLarge));
    heading->setWordWrap(true);
    column->addWidget(heading);
    return column;
}

}  // namespace fernhollow::ui
