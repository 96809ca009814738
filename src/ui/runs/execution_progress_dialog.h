#pragma once

#include <functional>

#include <QDialog>

class QAction;
class QLabel;

namespace fernhollow::ui {

class ExecutionPillButton;

// "Executing query..." with the spinning ring and a Stop pill, shown while a SQL run works on the
// database thread. It closes when the run ends, never by itself.
class ExecutionProgressDialog : public QDialog {
    Q_OBJECT
public:
    ExecutionProgressDialog(std::function<void()> onStop, QWidget* parent = nullptr);
    bool isStopping() const { return stopping_; }
    QAction* stopAction() const { return stopAction_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void stop();

    std::function<void()> onStop_;
    QLabel* title_;
    QAction* stopAction_;
    ExecutionPillButton* stopButton_;
    bool stopping_ = false;
    bool finishing_ = false;

public:
    // Closes it for good (the run has ended).
    void finish();
};

}  // namespace fernhollow::ui
