#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QWidget>

#include "core/run_control/command_log_dialog_data.h"
#include "ui/runs/command_log_dialog.h"

class QLabel;
class QSlider;
class QStackedWidget;
class QToolButton;

namespace fernhollow::ui {

class CommandLogPanel;
class MainWindow;

// The page's log view: the open project's command log inside the workspace. A log longer than the
// windowed threshold is shown one window at a time, moved by the slider and the arrow buttons; ticks
// stay across windows, so a script can be saved from rows of several windows.
class CommandLogInlineView : public QWidget {
    Q_OBJECT
public:
    CommandLogInlineView(MainWindow& window, CommandLogCallbacks callbacks);
    ~CommandLogInlineView() override;

    // Installs the view as the window's log view.
    static CommandLogInlineView* install(MainWindow& window, CommandLogCallbacks callbacks = {});

    // Reads the log again; the ticks stay.
    void reload();

    CommandLogPanel* panel() const { return panel_; }
    QSlider* slider() const { return slider_; }
    QToolButton* olderButton() const { return older_; }
    QToolButton* newerButton() const { return newer_; }
    QLabel* countLabel() const { return count_; }
    const CommandLogWindow& logWindow() const { return window_; }
    bool isLoading() const { return loading_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void close();
    void showLoad(CommandLogInlineLoad data, bool toNewest);
    void fetchWindow(int64_t start, std::optional<double> sliderAfter);
    void fitRows(int height);
    void updateControls();
    void placeBubble();
    void saveSelection();
    void editRow(int row);
    QWidget* closeRow(QWidget* parent);

    MainWindow& main_;
    CommandLogCallbacks callbacks_;
    int listenerId_ = 0;
    bool shown_ = false;
    std::optional<std::string> project_;
    bool loading_ = false;
    int generation_ = 0;  // each load and window fetch; only the newest result is shown
    CommandLogWindow window_;

    QStackedWidget* pages_;
    QLabel* error_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* count_ = nullptr;
    CommandLogPanel* panel_ = nullptr;
    QWidget* sideColumn_ = nullptr;
    QToolButton* older_ = nullptr;
    QToolButton* newer_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* bubble_ = nullptr;
    QWidget* busy_ = nullptr;
};

}  // namespace fernhollow::ui
