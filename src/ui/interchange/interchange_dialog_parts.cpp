/*
 * Supplies the pieces the interchange dialogs share: a waiting box, a file or folder chooser, the
 * row of action buttons and two small styled widgets. The widgets are created with a Qt parent,
 * which owns them. The chooser and the waiting box delete themselves when done, so callers should
 * not keep pointers to them.
 */
#include "ui/interchange/interchange_dialog_parts.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/shell/busy_spinner.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

WaitingDialog::WaitingDialog(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("interchangeWaitingDialog"));
    setWindowTitle(QStringLiteral("Working"));
    setModal(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 20, 24, 20);
    row->addWidget(new BusySpinner(24, this, 2.5));
    row->addSpacing(8);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("waitingLabel"));
    row->addWidget(label);
}

// Goes straight to done() because reject() is overridden to do nothing, which is what keeps Escape
// from closing the box. deleteLater() puts the deletion off until control is back in the event
// loop; the pointer must not be used after this call.
void WaitingDialog::finish() {
    QDialog::done(QDialog::Accepted);
    deleteLater();
}

void openChooser(QWidget* parent, const QString& objectName, const QString& title, const QString& start,
                 const QString& filter, bool folders, std::function<void(const QString&)> chosen) {
    auto* chooser = new QFileDialog(parent, title, start, filter);
    chooser->setObjectName(objectName);
    chooser->setOption(QFileDialog::DontUseNativeDialog, true);
    chooser->setFileMode(folders ? QFileDialog::Directory : QFileDialog::ExistingFile);
    if (folders) chooser->setOption(QFileDialog::ShowDirsOnly, true);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // The parent is also the context of the connection, so it must not be null, and a pick is no
    // longer delivered once the parent is destroyed. Trimming serves the blank test alone; the
    // callback gets the path untouched.
    QObject::connect(chooser, &QFileDialog::fileSelected, parent, [chosen = std::move(chosen)](const QString& pick) {
        if (!pick.trimmed().isEmpty()) chosen(pick);
    });
    // Returns at once; whatever depends on the pick belongs in the callback.
    chooser->open();
}

DialogActionRow addDialogActionRow(QDialog* dialog, QVBoxLayout* column, const QString& actionText,
                                   const QString& cancelObjectName, const QString& actionObjectName) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(cancelObjectName);
    cancel->setAutoDefault(false);
    cancel->setProperty("flat", true);
    auto* action = new QPushButton(actionText, dialog);
    action->setObjectName(actionObjectName);
    action->setDefault(true);
    // Fixed while the label is still in place, so that blanking it later does not narrow the
    // button.
    action->setMinimumWidth(action->sizeHint().width());
    // The layout sits inside the button itself, which centres the spinner where the label was.
    auto* inside = new QHBoxLayout(action);
    inside->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new BusySpinner(16, action, 2.0);
    inside->addWidget(spinner, 0, Qt::AlignCenter);
    spinner->hide();
    buttons->addWidget(cancel);
    buttons->addWidget(action);
    column->addLayout(buttons);
    return {cancel, action, spinner};
}

QLabel* mutedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::onSurfaceVariant))));
    return label;
}

QWidget* dividerLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(
        QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::outlineVariant))));
    return line;
}

}  // namespace fernhollow::ui
