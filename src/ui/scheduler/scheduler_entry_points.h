#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/scheduler/scheduled_task_model.h"

class QWidget;

namespace fernhollow {
class CrontabProcess;
}

namespace fernhollow::ui {

class MainWindow;

// Tools > Scheduler: registers the scheduler's services with the window and opens the scheduler
// page on the open project (or none). `executable` is the program scheduled runs start.
void installSchedulerCommand(MainWindow& window, std::shared_ptr<CrontabProcess> process, std::string executable,
                             ScheduleClockTime (*clock)() = &ScheduleClockTime::now);

// The scheduler page over `context`'s window for the project (empty when there is none).
void showQxjSchedulerPage(QWidget* context, const std::string& projectPath);

// The edit dialog for a new schedule of one flow or script of a .qxj project; a message instead
// when the project is not one or the name is blank.
void showQxjScheduleNewForItem(QWidget* context, const std::string& itemName, QxjScheduleItemType itemType,
                               const std::optional<std::string>& projectPath);

// The sidebar's Scheduler entries are offered in the own mode with a project open, in a window
// that has the scheduler.
bool canScheduleFromSidebar(MainWindow& window);

// A flow or script of the open project was renamed and its references moved: the schedules that
// name it follow (nothing happens in a window without the scheduler).
void followScheduledItemRename(MainWindow& window, QxjScheduleItemType itemType, const std::string& oldName,
                               const std::string& newName);
// A flow or script of the open project was deleted: when schedules run it, the user is asked
// whether to remove them too.
void offerScheduledItemRemoval(MainWindow& window, QxjScheduleItemType itemType, const std::string& name);

}  // namespace fernhollow::ui
