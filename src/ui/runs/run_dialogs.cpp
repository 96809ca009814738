/*
 * Builds modal message dialogs that open without blocking the caller. A common frame, with a title
 * over a scroll area and an OK button, asks a fill function for its content, and the two public
 * functions differ in what they fill in. The dialog deletes itself on close, so callers must
 * neither delete the returned pointer nor use it after that.
 */
#include "ui/runs/run_dialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/run_control/unified_run_presentation.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

QLabel* selectableLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Error texts and SQL may hold angle brackets, which automatic format detection could take for
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The fill function runs before this returns, so it may capture the caller's arguments by
// reference; closed is copied into the connection because it runs later, on dismissal.
QDialog* openDialog(QWidget* parent, const QString& objectName, const QString& title,
                    const std::function<void(QVBoxLayout*, QWidget*)>& fill, std::function<void()> closed) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    auto* titleLabel = new QLabel(title, dialog);
    titleLabel->setFont(Theme::font(TextStyle::titleLarge));
    layout->addWidget(titleLabel);
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    fill(contentLayout, content);
    // The stretch takes the spare height, so a short text stays at the top.
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(objectName + "Ok");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog->resize(560, 320);
    // This signal follows OK as well as Escape and the window's close button, so closed runs
    // whichever way the user dismisses the dialog.
    if (closed) QObject::connect(dialog, &QDialog::finished, dialog, [closed](int) { closed(); });
    dialog->open();
    return dialog;
}

}  // namespace

QDialog* openTextDialog(QWidget* parent, const QString& objectName, const QString& title, const QString& heading,
                        const QString& text, std::function<void()> closed) {
    return openDialog(
        parent, objectName, title,
        [&](QVBoxLayout* layout, QWidget* content) {
            if (!heading.isEmpty()) {
                auto* bold = selectableLabel(heading, content);
                bold->setFont(Theme::font(TextStyle::titleSmall));
                layout->addWidget(bold);
            }
            auto* body = selectableLabel(text, content);
            // The name is built from the dialog's: manualSqlResultsDialog gives
            // manualSqlResultsDialogText, which the manual SQL results look up to insert their
            // lines.
            body->setObjectName(objectName + "Text");
            layout->addWidget(body);
        },
        std::move(closed));
}

QDialog* openScriptFailedDialog(QWidget* parent, const QString& heading, const QString& errorText,
                                std::function<void()> closed) {
    return openDialog(
        parent, "scriptFailedDialog", UnifiedRunPresentation::kDialogTitle,
        [&](QVBoxLayout* layout, QWidget* content) {
            auto* head = selectableLabel(heading, content);
            head->setObjectName("scriptFailedHeading");
            head->setFont(Theme::font(TextStyle::titleSmall));
            layout->addWidget(head);
            // Without an error text the dialog ends at the heading, with no empty "Error:" section
            // below it.
            if (errorText.isEmpty()) return;
            layout->addSpacing(12);
            auto* label = selectableLabel("Error:", content);
            label->setFont(Theme::font(TextStyle::titleSmall));
            layout->addWidget(label);
            layout->addSpacing(4);
            auto* text = selectableLabel(errorText, content);
            text->setObjectName("scriptFailedError");
            layout->addWidget(text);
        },
        std::move(closed));
}

}  // namespace fernhollow::ui
