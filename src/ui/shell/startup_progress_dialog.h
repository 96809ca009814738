#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QStackedWidget;

namespace fernhollow::ui {

// "Starting Application": shown while the settings load. updateMessage() replaces the line under
// the title; complete() shows "Startup Complete" with a green check and closes 500 ms later.
class StartupProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit StartupProgressDialog(QWidget* parent = nullptr);
    void updateMessage(const QString& message);
    void complete();
    bool isComplete() const { return complete_; }
    QString title() const;
    QString message() const;

protected:
    void reject() override {}  // it cannot be dismissed

private:
    QStackedWidget* indicator_;
    QLabel* title_;
    QLabel* message_;
    QProgressBar* bar_;
    bool complete_ = false;
};

}  // namespace fernhollow::ui
