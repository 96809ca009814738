/*
 * Builds and opens the closing message of an import, with wording derived from the counts and
 * renames by importCompleteText. It returns without waiting for the user, and the dialog deletes
 * itself on closing.
 */
#include "ui/interchange/import_complete_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/interchange/interchange_texts.h"
#include "ui/dialogs/dialog_frame.h"

namespace fernhollow::ui {
namespace {

// Used for both the box and the height of the wrapped text, so the two stay in step.
constexpr int kWidth = 420;

}  // namespace

QDialog* showImportCompleteDialog(QWidget* parent, int tables, int scripts, int flows,
                                  const std::vector<ImportRename>& renames) {
    const ImportCompleteText text = importCompleteText(tables, scripts, flows, renames);
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QVBoxLayout* column =
        beginDialog(dialog, QStringLiteral("importCompleteDialog"), QString::fromStdString(text.title), kWidth);
    auto* message = new QLabel(QString::fromStdString(text.message), dialog);
    message->setObjectName(QStringLiteral("importCompleteMessage"));
    message->setWordWrap(true);
    // A fixed-width box does not grow for wrapped lines by itself: the text asks for its own height.
    message->ensurePolished();
    // The height is worked out for 420 - 48 = 372 pixels of text width. Without this minimum, a
    // long list of renames could be cut off.
    message->setMinimumHeight(message->heightForWidth(kWidth - 48));
    column->addWidget(message);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    column->addSpacing(6);
    column->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // open() returns at once. Since the dialog is deleted on close, a caller that keeps the
    // returned pointer must guard it.
    dialog->open();
    return dialog;
}

}  // namespace fernhollow::ui
