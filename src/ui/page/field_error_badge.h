#pragma once

#include <functional>

#include <QPushButton>

#include "core/flow_canvas/flow_model.h"

namespace fernhollow {
class MainPageState;
}

namespace fernhollow::ui {

// The status bar's orange chip " | <n> Field Error(s)": shown in the flow view while at least one
// task needs attention and the status bar (its parent) is at least 700 pixels wide; a click asks
// to clear the errors.
class FieldErrorBadge : public QWidget, public FlowModelObserver {
    Q_OBJECT
public:
    FieldErrorBadge(FlowModel& model, MainPageState& state, std::function<void()> clicked, QWidget* parent = nullptr);
    ~FieldErrorBadge() override;

    int errorCount() const { return count_; }
    QPushButton* chip() const { return chip_; }

    void taskAdded(const std::string&) override { scheduleRefresh(); }
    void taskRemoved(const std::string&) override { scheduleRefresh(); }
    void taskChanged(const std::string&) override { scheduleRefresh(); }

    static constexpr int kMinimumBarWidth = 700;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A restore reports every task: count once after the events of one change.
    void scheduleRefresh();
    void refresh();

    FlowModel& model_;
    MainPageState& state_;
    int listenerId_ = 0;
    bool refreshPending_ = false;
    int count_ = 0;
    QPushButton* chip_;
    QWidget* watchedBar_ = nullptr;
};

}  // namespace fernhollow::ui
