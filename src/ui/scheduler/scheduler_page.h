#pragma once

#include <functional>
#include <string>

#include <QDialog>

#include "core/scheduler/scheduler_page_state.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace fernhollow::ui {

class SchedulerServices;
class SchedulerTaskTableModel;

// The list of the application's scheduled runs, modal over the main page: Add, Edit and Remove
// through the edit dialog and the crontab. It lists once when it opens and on Refresh.
class SchedulerPage : public QDialog {
    Q_OBJECT
public:
    SchedulerPage(SchedulerServices& services, const std::string& projectPath, QWidget* parent = nullptr);

    // Opens the page (window-modal, deleted when closed); `closed` runs once it has closed.
    static SchedulerPage* show(QWidget* parent, SchedulerServices& services, const std::string& projectPath,
                               std::function<void()> closed = {});

    const QxjSchedulerPageState& state() const { return state_; }
    QTableView* table() const { return table_; }

    void refresh();
    void addTask();
    void editTask(const QxjScheduledTaskInfo& task);
    void removeTask(const QxjScheduledTaskInfo& task);
    void setTaskEnabled(const QxjScheduledTaskInfo& task, bool enabled);

signals:
    // After each listing, successful or not (tests wait for it).
    void refreshed();

private:
    void render();
    void fillActions();
    void chooseRow(const QModelIndex& index);
    void afterEdit(bool saved);

    SchedulerServices& services_;
    QxjSchedulerPageState state_;
    SchedulerTaskTableModel* model_;
    QStackedWidget* body_;
    QLabel* cronWarning_ = nullptr;
    QLabel* error_;
    QTableView* table_;
    QTableView* actions_;  // the row actions, pinned at the table's right edge
    QPushButton* add_;
    QPushButton* refresh_;
};

}  // namespace fernhollow::ui
