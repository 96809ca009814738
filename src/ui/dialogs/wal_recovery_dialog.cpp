/*
 * Lays out an explanation of a failed log replay and runs the recovery job behind it. recover()
 * locks the dialog through setBusy(), posts the job to the worker with a copy of the path, and
 * gets the result back in callbacks that either accept the dialog or unlock it with an error
 * status. Progress texts take another route: the job queues them to the application object's
 * thread, where busy_ decides whether they may still be shown. reject() reads the same flag, so
 * the dialog cannot be dismissed between the start of a job and its callback.
 */
#include "ui/dialogs/wal_recovery_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/duckdb/qxj_project_open_support.h"
#include "core/utils/app_paths.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {
QLabel* paragraph(const QString& text, QWidget* parent, bool semiBold = false) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (semiBold) {
        // font() returns a read-only reference, so the weight is changed on a copy and set back.
        QFont f = label->font();
        f.setWeight(QFont::DemiBold);
        label->setFont(f);
    }
    return label;
}
}  // namespace

// errorText is not kept in a member; it goes straight into the collapsed details box. The buttons
// are laid out outside the scroll area, so they stay in view however long the text gets.
WalRecoveryDialog::WalRecoveryDialog(DatabaseWorker& worker, QString projectPath, QString errorText, QWidget* parent)
    : QDialog(parent), worker_(worker), projectPath_(std::move(projectPath)) {
    auto* outer = beginDialog(this, QStringLiteral("walRecoveryDialog"), QStringLiteral("Project open conflict"));
    setMinimumWidth(520);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString fileName = QString::fromStdString(app_paths::fileName(projectPath_.toStdString()));
    column->addWidget(paragraph(QStringLiteral("Could not open \"%1\" because Fernhollow could not replay the "
                                               "write-ahead log (.wal).").arg(fileName), body));
    column->addWidget(paragraph(QStringLiteral("This often happens when:"), body, true));
    column->addWidget(paragraph(QStringLiteral("\u2022 Two copies of the app had the same project open\n"
                                               "\u2022 The app closed unexpectedly while saving\n"
                                               "\u2022 The .wal file was removed while another session still had the "
                                               "file open"), body));
    column->addWidget(paragraph(QStringLiteral("Recovery removes the conflicting .wal file and opens the last saved "
                                               "checkpoint inside the .qxj file. Work since that checkpoint may be lost."),
                                body, true));
    // Starts empty and hidden, taking no room in the column until setStatus() first shows it.
    status_ = paragraph(QString(), body);
    status_->setObjectName(QStringLiteral("recoveryStatus"));
    status_->hide();
    column->addWidget(status_);

    auto* detailsToggle = new QToolButton(body);
    detailsToggle->setObjectName(QStringLiteral("technicalDetailsToggle"));
    detailsToggle->setText(QStringLiteral("Technical details"));
    detailsToggle->setCheckable(true);
    detailsToggle->setArrowType(Qt::RightArrow);
    detailsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    column->addWidget(detailsToggle);
    auto* details = new QPlainTextEdit(errorText, body);
    details->setObjectName(QStringLiteral("technicalDetails"));
    details->setReadOnly(true);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(11);
    details->setFont(mono);
    details->setMaximumHeight(120);
    details->hide();
    column->addWidget(details);
    // The arrow is switched together with the visibility, since the tool button does not turn it
    // by itself.
    connect(detailsToggle, &QToolButton::toggled, this, [details, detailsToggle](bool open) {
        details->setVisible(open);
        detailsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setProperty("flat", true);
    recover_ = new QPushButton(QStringLiteral("Recover project"), this);
    recover_->setObjectName(QStringLiteral("recoverButton"));
    buttons->addWidget(cancel_);
    buttons->addWidget(recover_);
    outer->addLayout(buttons);
    // Goes through the override below, so Cancel obeys the same busy check as Escape and the
    // window's close button.
    connect(cancel_, &QPushButton::clicked, this, &WalRecoveryDialog::reject);
    connect(recover_, &QPushButton::clicked, this, &WalRecoveryDialog::recover);
    resize(560, 440);
}

// isVisible() is also false while the dialog itself is not on screen, so a status that has been
// set still reads as empty then.
QString WalRecoveryDialog::statusText() const { return status_->isVisible() ? status_->text() : QString(); }

void WalRecoveryDialog::reject() {
    if (!busy_) QDialog::reject();
}

// Flag, buttons and caption change together here; setting busy_ alone would leave the buttons
// clickable during a job.
void WalRecoveryDialog::setBusy(bool busy) {
    busy_ = busy;
    cancel_->setEnabled(!busy);
    recover_->setEnabled(!busy);
    recover_->setText(busy ? QStringLiteral("Recovering\u2026") : QStringLiteral("Recover project"));
}

// busy picks the colour and nothing else: primary for progress, error for a failure. It does not
// touch busy_.
void WalRecoveryDialog::setStatus(const QString& text, bool busy) {
    const auto role = busy ? ColorRole::primary : ColorRole::error;
    status_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().color(role))));
    status_->setText(text);
    status_->show();
}

void WalRecoveryDialog::recover() {
    // recover() is public and can be called without the button, so the disabled button alone would
    // not stop a second job.
    if (busy_) return;
    setBusy(true);
    setStatus(QString::fromUtf8(QxjWalRecovery::kPreparing), true);
    // Progress texts may still be queued when the dialog is gone; the pointer then reads null and
    // they are dropped.
    QPointer<WalRecoveryDialog> self(this);
    const std::string path = projectPath_.toStdString();
    worker_.post<QxjWalRecovery::Outcome>(
        [path, self](DuckDbManager&) {
            return QxjWalRecovery::recover(path, [self](const std::string& status) {
                // The application object is the receiver because it outlives the dialog, and the
                // queued call keeps widget work off the worker's thread.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [self, text = QString::fromStdString(status)] {
                        // Without the busy_ test, a progress text delivered after the job ended
                        // would overwrite the failure message.
                        if (self && self->busy_) self->setStatus(text, true);
                    },
                    Qt::QueuedConnection);
            });
        },
        this,
        [this](QxjWalRecovery::Outcome outcome) {
            // Stored before the outcome is looked at, so backupPath() also answers after a failed
            // recovery that made a backup.
            if (outcome.backupPath) backupPath_ = QString::fromStdString(*outcome.backupPath);
            setBusy(false);
            if (outcome.recovered) {
                accept();
            } else {
                setStatus(QString::fromStdString(outcome.status), false);
            }
        },
        [this](const DatabaseError& error) {
            // Unlocks the dialog as the failed outcome does, so the user can try again or cancel.
            setBusy(false);
            setStatus(QString::fromStdString(QxjWalRecovery::failureStatus(error.message)), false);
        });
}

}  // namespace fernhollow::ui
