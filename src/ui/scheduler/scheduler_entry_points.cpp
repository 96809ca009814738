/*
 * Connects the main window and its sidebar to the scheduler. installSchedulerCommand() must run
 * first: it attaches the services to the window, and the other functions look them up there with
 * SchedulerServices::of() and do nothing, or answer false, when there are none. From there a call
 * goes to the scheduler page, to the edit dialog or to the services, along with the project path
 * and trimmed item names.
 */
#include "ui/scheduler/scheduler_entry_points.h"

#include "core/scheduler/schedule_edit_state.h"
#include "core/shell/main_page_state.h"
#include "core/utils/config_text.h"
#include "ui/scheduler/schedule_edit_dialog.h"
#include "ui/scheduler/scheduler_page.h"
#include "ui/scheduler/scheduler_services.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"

namespace fernhollow::ui {

void installSchedulerCommand(MainWindow& window, std::shared_ptr<CrontabProcess> process, std::string executable,
                             ScheduleClockTime (*clock)()) {
    SchedulerServices::install(window, std::move(process), std::move(executable), clock);
    // The project path is read when the command runs, not at installation, so the page opens on
    // the project open at that moment.
    window.actions().setHandler(ShellCommand::scheduler, [&window] {
        showQxjSchedulerPage(&window, window.pageState().projectDbPath().value_or(""));
    });
}

void showQxjSchedulerPage(QWidget* context, const std::string& projectPath) {
    if (auto* services = SchedulerServices::of(context)) SchedulerPage::show(context->window(), *services, projectPath);
}

void showQxjScheduleNewForItem(QWidget* context, const std::string& itemName, QxjScheduleItemType itemType,
                               const std::optional<std::string>& projectPath) {
    auto* services = SchedulerServices::of(context);
    if (!services) return;
    const std::string path = config_text::trim(projectPath.value_or(""));
    // The extension is compared in lower case, so "Demo.QXJ" passes, while `path` keeps its own
    // spelling for the schedule.
    if (path.empty() || !config_text::endsWith(config_text::toLower(path), ".qxj")) {
        MessageBar::show(context, QStringLiteral("Open a QXJ project (.qxj) to schedule runs."),
                         MessageBar::Kind::warning, 4000);
        return;
    }
    const std::string name = config_text::trim(itemName);
    if (name.empty()) {
        MessageBar::show(context,
                         QStringLiteral("Select a %1 to schedule.").arg(QString::fromLatin1(scheduleItemTypeMember(itemType))),
                         MessageBar::Kind::warning);
        return;
    }
    // Today comes from the services' clock, so the new schedule uses the same clock as the
    // scheduler page.
    ScheduleEditDialog::open(context->window(), *services,
                             QxjScheduleEditState::forNewTask(path, services->now().date, itemType, name));
}

bool canScheduleFromSidebar(MainWindow& window) {
    const auto& state = window.pageState();
    const auto& path = state.projectDbPath();
    // The path is checked for null before it is read, and a blank path counts as no project.
    return state.mode() == AppMode::Fernhollow && path && !config_text::isBlank(*path) &&
           SchedulerServices::of(&window) != nullptr;
}

void followScheduledItemRename(MainWindow& window, QxjScheduleItemType itemType, const std::string& oldName,
                               const std::string& newName) {
    auto* services = SchedulerServices::of(&window);
    const auto& path = window.pageState().projectDbPath();
    // Without an open project there is no path to match schedules against, so the rename is not
    // passed on.
    if (!services || !path) return;
    services->followRename(&window, *path, itemType, config_text::trim(oldName), config_text::trim(newName));
}

void offerScheduledItemRemoval(MainWindow& window, QxjScheduleItemType itemType, const std::string& name) {
    auto* services = SchedulerServices::of(&window);
    const auto& path = window.pageState().projectDbPath();
    if (!services || !path) return;
    services->offerRemovalAfterDelete(&window, *path, itemType, config_text::trim(name));
}

}  // namespace fernhollow::ui
