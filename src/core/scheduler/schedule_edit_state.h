#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/scheduler/scheduled_task_model.h"
#include "core/scheduler/scheduler_project_catalog.h"

namespace fernhollow {

enum class QxjRepeatUnit { minutes, hours };

// What the schedule edit dialog holds while the user fills it in. Fields of the schedule types
// that are hidden stay here and are saved with the rest.
struct QxjScheduleEditState {
    std::string taskName;
    std::string projectField;
    QxjScheduleItemType itemType = QxjScheduleItemType::flow;
    std::optional<std::string> chosenItem;
    QxjScheduleType scheduleType = QxjScheduleType::daily;
    ScheduleDate startDate;
    ScheduleTimeOfDay startTime{8, 0};
    bool enabled = true;
    std::vector<int> weekDays{1};
    std::string dayOfMonthField = "1";
    std::string repeatField;
    QxjRepeatUnit repeatUnit = QxjRepeatUnit::minutes;
    std::string stopRepeatingField;
    std::vector<std::string> flowNames;
    std::vector<std::string> scriptNames;
    bool saving = false;
    bool loadingNames = false;
    // The listed task being edited; none for a new one.
    std::optional<std::string> previousTaskName;
    std::optional<std::string> previousTaskPath;
    // How the listed task last ran and when it runs next, as the listing told.
    std::optional<ScheduleClockTime> lastRunTime;
    std::optional<ScheduleClockTime> nextRunTime;
    std::string lastRunResult;

    // The types the dialog offers: every type, so a listed task opens as what it is.
    static const std::vector<QxjScheduleType>& choosableTypes();

    static QxjScheduleEditState forNewTask(const std::string& projectPath, const ScheduleDate& today,
                                           std::optional<QxjScheduleItemType> itemType = std::nullopt,
                                           const std::optional<std::string>& itemName = std::nullopt);
    static QxjScheduleEditState forListedTask(const QxjScheduledTaskInfo& task, const std::string& projectPath,
                                              const ScheduleDate& today);

    bool isEdit() const { return previousTaskName.has_value(); }
    const std::vector<std::string>& currentNames() const;
    // The chosen item when the current list holds it (what the drop-down shows).
    std::optional<std::string> shownItem() const;

    // The chosen item stays when the new type's list holds it, else it becomes that list's first name.
    void setItemType(QxjScheduleItemType type);
    void toggleWeekDay(int day);

    // What loading the names does with the project field as it stands.
    enum class NameLoad { clearLists, leaveAsIs, load };
    NameLoad nameLoad() const;
    std::string trimmedProject() const;
    void clearNames();
    // Takes the loaded lists and fixes the chosen item against the current type's list.
    void takeNames(QxjSchedulerProjectNames names);

    // The record the dialog saves, with the running program as the executable.
    QxjScheduledTaskDefinition definition(const std::string& executable) const;

    // The trimmed text as a whole integer, else none.
    static std::optional<int> parseInteger(const std::string& text);
};

}  // namespace fernhollow
