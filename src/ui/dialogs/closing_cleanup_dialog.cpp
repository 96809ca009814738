/*
 * Runs the waiting dialog of a project close through three states: spinner only, spinner with a
 * force-close offer once the timer fires, and an error with Continue. The owner drives it by
 * calling cleanupFinished() or cleanupFailed(); the two buttons emit their request and then close
 * the dialog. It ends as Accepted after a finished clean-up or Continue, and as Rejected after
 * Force close.
 */
#include "ui/dialogs/closing_cleanup_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/shell/busy_spinner.h"

namespace fernhollow::ui {

ClosingCleanupDialog::ClosingCleanupDialog(int forceCloseAfterMs, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("closingCleanupDialog"));
    setWindowTitle(QStringLiteral("Closing project"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    auto* text = new QLabel(QStringLiteral("Project closing in progress. Cleanup underway..."), this);
    text->setObjectName(QStringLiteral("cleanupText"));
    text->setFixedWidth(340);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addWidget(new BusySpinner(120, this, 8), 0, Qt::AlignHCenter);
    note_ = new QLabel(QStringLiteral("Cleanup is taking longer than expected. Force close skips temporary table "
                                      "cleanup and disconnects now."), this);
    note_->setObjectName(QStringLiteral("forceCloseNote"));
    note_->setFixedWidth(340);
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignCenter);
    QFont small = note_->font();
    small.setPixelSize(13);
    note_->setFont(small);
    note_->hide();
    column->addWidget(note_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("cleanupError"));
    error_->setProperty("textRole", QStringLiteral("error"));
    error_->setFixedWidth(340);
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error_->hide();
    column->addWidget(error_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    force_ = new QPushButton(QStringLiteral("Force close"), this);
    force_->setObjectName(QStringLiteral("forceCloseButton"));
    force_->hide();
    continue_ = new QPushButton(QStringLiteral("Continue"), this);
    continue_->setObjectName(QStringLiteral("continueButton"));
    continue_->hide();
    row->addWidget(force_);
    row->addWidget(continue_);
    column->addLayout(row);

    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Once an error is showing, Continue is the way out, so the offer must not appear beside
        // it.
        if (!error_->isVisible()) {
            note_->show();
            force_->show();
            adjustSize();
        }
    });
    // The countdown starts at construction, not when the dialog is shown: with the default 20000
    // the offer comes 20 seconds after it was built.
    timer_.start(forceCloseAfterMs);
    connect(force_, &QPushButton::clicked, this, [this] {
        // Emitted before done(), so directly connected slots run before finished() reports the
        // result.
        emit forceCloseRequested();
        done(QDialog::Rejected);
    });
    connect(continue_, &QPushButton::clicked, this, [this] {
        emit continueRequested();
        done(QDialog::Accepted);
    });
}

void ClosingCleanupDialog::cleanupFinished() {
    timer_.stop();
    // done() closes the dialog directly; reject() is overridden to do nothing and could not.
    done(QDialog::Accepted);
}

void ClosingCleanupDialog::cleanupFailed(const QString& error) {
    // Stopping the timer and taking back an offer already made leaves Continue as the only button.
    timer_.stop();
    note_->hide();
    force_->hide();
    error_->setText(QStringLiteral("Error during project cleanup: ") + error);
    error_->show();
    continue_->show();
    adjustSize();
}

// Tests real visibility, so it is also false while the dialog itself is hidden.
bool ClosingCleanupDialog::forceCloseOffered() const { return force_->isVisible(); }

QString ClosingCleanupDialog::errorText() const { return error_->isVisible() ? error_->text() : QString(); }

}  // namespace fernhollow::ui
