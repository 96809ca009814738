#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace fernhollow::ui {

class DatabaseWorker;

// "Project open conflict": the project's write-ahead log could not be replayed. "Recover project"
// backs the log up, removes it and opens the last checkpoint (on the database worker); the dialog
// is accepted once the project opens, and stays with the failure status otherwise.
class WalRecoveryDialog : public QDialog {
    Q_OBJECT
public:
    WalRecoveryDialog(DatabaseWorker& worker, QString projectPath, QString errorText, QWidget* parent = nullptr);

    bool isBusy() const { return busy_; }
    QString statusText() const;
    QString backupPath() const { return backupPath_; }

    void recover();

protected:
    void reject() override;

private:
    void setBusy(bool busy);
    void setStatus(const QString& text, bool busy);

    DatabaseWorker& worker_;
    QString projectPath_;
    QLabel* status_;
    QPushButton* cancel_;
    QPushButton* recover_;
    bool busy_ = false;
    QString backupPath_;
};

}  // namespace fernhollow::ui
