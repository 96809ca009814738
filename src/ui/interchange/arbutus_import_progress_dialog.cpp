/*
 * Shows how far an Arbutus import has come and turns a confirmed Cancel into a request on a token
 * shared with the import. Progress values enter through setProgress, which rewrites the single
 * text line. The Cancel button only opens a question, and answering yes sets the token without
 * closing anything. The dialog goes away when its owner calls finish, so the owner has to do that
 * after success, failure and cancellation alike.
 */
#include "ui/interchange/arbutus_import_progress_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/acl/acl_import_cancel.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/shell/busy_spinner.h"

namespace fernhollow::ui {
namespace {

// These are the result codes of the cancel question. `no` shares the value 0 with
// QDialog::Rejected, and only `yes` leads to a cancel request.
enum Answer { no = 0, yes = 1 };

// Each phase picks its own counter: reading shows parsedRecords, inserting shows insertedRecords,
// both against totalRecords. With table Orders, 500 parsed and 2000 in total, the reading text is
// "Reading Orders.FIL… 500 of 2000 records".
QString progressText(const AclToQxjTableImportProgress& p) {
    const QString table = QString::fromStdString(p.tableName);
    switch (p.phase) {
        case AclToQxjImportPhase::preparing:
            return QStringLiteral("Preparing import\u2026");
        case AclToQxjImportPhase::parsingFil:
            return QStringLiteral("Reading %1.FIL\u2026 %2 of %3 records").arg(table).arg(p.parsedRecords).arg(p.totalRecords);
        case AclToQxjImportPhase::insertingRows:
            return QStringLiteral("Importing table \"%1\" %2 of %3 records").arg(table).arg(p.insertedRecords).arg(p.totalRecords);
        case AclToQxjImportPhase::importingScriptsFlows:
            return QStringLiteral("Importing scripts and flows\u2026");
    }
    // Reached only for a phase value outside the cases above; the label then goes blank.
    return {};
}

}  // namespace

ArbutusImportProgressDialog::ArbutusImportProgressDialog(std::shared_ptr<AclImportCancelToken> token, QWidget* parent)
    : QDialog(parent), token_(std::move(token)) {
    QVBoxLayout* column = beginDialog(this, QStringLiteral("arbutusProgressDialog"), QStringLiteral("Importing from Arbutus"), 420);
    auto* row = new QHBoxLayout;
    row->addWidget(new BusySpinner(24, this, 2.5));
    text_ = new QLabel(progressText({}), this);
    text_->setObjectName(QStringLiteral("arbutusProgressText"));
    row->addWidget(text_, 1);
    column->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("arbutusProgressCancelButton"));
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &ArbutusImportProgressDialog::confirmCancel);
}

// Touches a widget, so it has to be called on the GUI thread.
void ArbutusImportProgressDialog::setProgress(const AclToQxjTableImportProgress& progress) {
    text_->setText(progressText(progress));
}

void ArbutusImportProgressDialog::finish() {
    // Calls done directly because reject is overridden to do nothing. deleteLater then frees the
    // dialog once control is back in the event loop, so the caller must drop its pointer after
    // this call. A cancel question still open is a child and goes with it.
    QDialog::done(QDialog::Accepted);
    deleteLater();
}

void ArbutusImportProgressDialog::confirmCancel() {
    auto* question = new ChoiceDialog(
        QStringLiteral("Cancel import?"),
        QStringLiteral("Are you sure you want to cancel the import? The table currently being imported will be "
                       "rolled back if it is not finished yet."),
        {{QStringLiteral("No"), no, false, QStringLiteral("cancelImportNoButton")},
         {QStringLiteral("Yes, cancel import"), yes, true, QStringLiteral("cancelImportYesButton")}},
        no, this);
    question->setObjectName(QStringLiteral("arbutusCancelImportDialog"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda holds its own reference to the token, and `this` as context drops the connection
    // when the progress dialog is destroyed. The import keeps running while the question is open.
    connect(question, &QDialog::finished, this, [token = token_](int answer) {
        if (answer == yes) token->requestCancel();
    });
    question->open();
}

}  // namespace fernhollow::ui
