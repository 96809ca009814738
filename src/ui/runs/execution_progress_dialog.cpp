/*
 * Shows that a run is under way and lets the user ask for it to stop. The Stop action leads to
 * stop(), which switches the dialog to its stopping look and calls the owner's callback; the
 * dialog then stays open until the owner calls finish(). Escape and close requests are turned away
 * until then.
 */
#include "ui/runs/execution_progress_dialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/run_control/unified_run_presentation.h"
#include "ui/runs/animated_progress_ring.h"
#include "ui/shell/theme.h"
#include "ui/shell/toolbar_buttons.h"

namespace fernhollow::ui {

ExecutionProgressDialog::ExecutionProgressDialog(std::function<void()> onStop, QWidget* parent)
    : QDialog(parent), onStop_(std::move(onStop)) {
    setObjectName("executionProgressDialog");
    // Modeless: the toolbar's Stop stays within reach while it shows (the page's busy flag keeps
    // the rest of the window from starting other work).
    setModal(false);
    setWindowTitle(QString::fromUtf8(UnifiedRunPresentation::kExecutingText));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    title_ = new QLabel(QString::fromUtf8(UnifiedRunPresentation::kExecutingText), this);
    title_->setObjectName("executionProgressTitle");
    title_->setFont(Theme::font(TextStyle::titleMedium));
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);
    layout->addSpacing(18);
    layout->addWidget(new AnimatedProgressRing(this), 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    stopAction_ = new QAction("Stop", this);
    stopAction_->setObjectName("executionProgressStop");
    // The button is built on this action, and stopAction() hands it out, so triggering it from
    // elsewhere takes the same path.
    connect(stopAction_, &QAction::triggered, this, &ExecutionProgressDialog::stop);
    stopButton_ = new ExecutionPillButton(stopAction_, ColorRole::error, "stop", this);
    stopButton_->setObjectName("executionProgressStopButton");
    stopButton_->setFixedToolTip("Stop the current execution.");
    layout->addWidget(stopButton_, 0, Qt::AlignHCenter);
    setFixedWidth(320);
}

// Works once and has no way back. The flag is set before the callback, so a second call, even from
// inside onStop_, does nothing.
void ExecutionProgressDialog::stop() {
    if (stopping_) return;
    stopping_ = true;
    title_->setText(QString::fromUtf8(UnifiedRunPresentation::kStoppingText));
    stopButton_->setLabel("Stopping...");
    stopAction_->setEnabled(false);
    if (onStop_) onStop_();
}

// The flag must be set before close(), or closeEvent() would ignore the request. The dialog
// deletes itself afterwards, so it must be created with new and not used again.
void ExecutionProgressDialog::finish() {
    finishing_ = true;
    close();
    deleteLater();
}

void ExecutionProgressDialog::keyPressEvent(QKeyEvent* event) {
    // QDialog would answer Escape with reject() and dismiss the dialog.
    if (event->key() == Qt::Key_Escape) return;  // only the run's end closes it
    QDialog::keyPressEvent(event);
}

void ExecutionProgressDialog::closeEvent(QCloseEvent* event) {
    if (!finishing_) event->ignore();
    else QDialog::closeEvent(event);
}

}  // namespace fernhollow::ui
