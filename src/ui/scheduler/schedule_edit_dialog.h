#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include <QDialog>

#include "core/scheduler/schedule_edit_state.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace fernhollow::ui {

class BusySpinner;
class SchedulerServices;

// Creates a scheduled run or changes one: which flow or script of which project, when and how
// often. The flow and script names come from the chosen project; Save writes the crontab.
class ScheduleEditDialog : public QDialog {
    Q_OBJECT
public:
    // Closes with `Accepted` after a save, with `cancelled` on Cancel, and rejected otherwise.
    static constexpr int cancelled = 2;

    ScheduleEditDialog(SchedulerServices& services, QxjScheduleEditState state, QWidget* parent = nullptr);

    // Opens the dialog (deleted when closed) and loads the names. `finished` gets true after a
    // save, false after Cancel, and none when the dialog was dismissed another way.
    static ScheduleEditDialog* open(QWidget* parent, SchedulerServices& services, QxjScheduleEditState state,
                                    std::function<void(std::optional<bool>)> finished = {});

    const QxjScheduleEditState& state() const { return state_; }

    void loadNames();
    void save();

signals:
    // After each load of the names, successful or not (tests wait for it).
    void namesLoaded();

private:
    void buildForm();
    void render();
    void fillItems();
    void browseProject();
    void pickDate();
    void pickTime();
    void showError(const QString& text);

    SchedulerServices& services_;
    QxjScheduleEditState state_;
    QFormLayout* form_ = nullptr;
    QLineEdit* taskName_ = nullptr;
    QLineEdit* project_ = nullptr;
    QToolButton* reload_ = nullptr;
    BusySpinner* reloadSpinner_ = nullptr;
    QComboBox* itemType_ = nullptr;
    QLabel* itemLabel_ = nullptr;
    QComboBox* item_ = nullptr;
    QComboBox* scheduleType_ = nullptr;
    QPushButton* startDate_ = nullptr;
    QPushButton* startTime_ = nullptr;
    QWidget* weekDays_ = nullptr;
    std::array<QToolButton*, 7> dayChips_{};
    QWidget* monthly_ = nullptr;
    QLineEdit* dayOfMonth_ = nullptr;
    QWidget* repeat_ = nullptr;
    QLineEdit* repeatEvery_ = nullptr;
    QComboBox* repeatUnit_ = nullptr;
    QLineEdit* stopRepeating_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace fernhollow::ui
