#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

namespace fernhollow::ui {

// "Project closing in progress. Cleanup underway...": shown while the project's temporary task
// tables are removed. After `forceCloseAfterMs` it offers "Force close". When the clean-up fails it
// shows the error and a "Continue" button, so the close can go on.
class ClosingCleanupDialog : public QDialog {
    Q_OBJECT
public:
    explicit ClosingCleanupDialog(int forceCloseAfterMs = 20000, QWidget* parent = nullptr);

    // The clean-up ended normally: the dialog closes.
    void cleanupFinished();
    // The clean-up failed: the error is shown with "Continue".
    void cleanupFailed(const QString& error);

    bool forceCloseOffered() const;
    QString errorText() const;

signals:
    void forceCloseRequested();
    // The user read the clean-up error and goes on.
    void continueRequested();

protected:
    void reject() override {}  // neither Escape nor the window's close button dismisses it

private:
    QLabel* note_;
    QLabel* error_;
    QPushButton* force_;
    QPushButton* continue_;
    QTimer timer_;
};

}  // namespace fernhollow::ui
