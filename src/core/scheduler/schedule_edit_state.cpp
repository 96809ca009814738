/*
 * Carries a schedule from a listed task or from defaults through the edit dialog to the definition
 * that gets saved. One of the two factories fills the state, the dialog then changes its fields,
 * and definition() reads them without altering the state. Numbers stay as typed text until
 * definition() parses them, so half-typed input can be held. The names of flows and scripts arrive
 * separately: nameLoad() tells what to do for the current project path, and takeNames() brings the
 * chosen item in line with the new lists.
 */
#include "core/scheduler/schedule_edit_state.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

using config_text::trim;

bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<std::string> firstOf(const std::vector<std::string>& names) {
    if (names.empty()) return std::nullopt;
    return names.front();
}

}  // namespace

const std::vector<QxjScheduleType>& QxjScheduleEditState::choosableTypes() {
    static const std::vector<QxjScheduleType> types = {QxjScheduleType::oneTime, QxjScheduleType::daily,
                                                       QxjScheduleType::weekly,  QxjScheduleType::monthly,
                                                       QxjScheduleType::atStartup, QxjScheduleType::atLogon};
    return types;
}

QxjScheduleEditState QxjScheduleEditState::forNewTask(const std::string& projectPath, const ScheduleDate& today,
                                                      std::optional<QxjScheduleItemType> itemType,
                                                      const std::optional<std::string>& itemName) {
    QxjScheduleEditState state;
    state.projectField = projectPath;
    state.startDate = today;
    if (itemType) state.itemType = *itemType;
    // A blank name counts as none, which lets takeNames() pick the first item later.
    if (itemName && !trim(*itemName).empty()) state.chosenItem = trim(*itemName);
    return state;
}

QxjScheduleEditState QxjScheduleEditState::forListedTask(const QxjScheduledTaskInfo& task,
                                                         const std::string& projectPath, const ScheduleDate& today) {
    QxjScheduleEditState state = forNewTask(projectPath, today);
    state.taskName = task.taskName;
    // A task listed without a project path keeps the caller's project.
    if (task.projectPath && !task.projectPath->empty()) state.projectField = *task.projectPath;
    state.itemType = task.itemType.value_or(QxjScheduleItemType::flow);
    state.chosenItem = task.itemName;
    state.enabled = task.enabled;
    const auto& choosable = choosableTypes();
    // A missing type leaves the default, daily.
    if (task.scheduleType && std::find(choosable.begin(), choosable.end(), *task.scheduleType) != choosable.end())
        state.scheduleType = *task.scheduleType;
    if (const auto start = task.parsedStartAt()) {
        state.startDate = start->first;
        state.startTime = start->second;
    }
    // An empty list keeps the default day 1, Monday, so switching the task to weekly starts with a
    // day set.
    if (!task.daysOfWeek.empty()) state.weekDays = task.daysOfWeek;
    if (task.dayOfMonth) state.dayOfMonthField = std::to_string(*task.dayOfMonth);
    // Hours win when both are set, the same precedence as ScheduleOccurrences::repeatMinutes.
    // Values below 1 leave the field empty, which means no repetition.
    if (task.repeatEveryHours.value_or(0) >= 1) {
        state.repeatField = std::to_string(*task.repeatEveryHours);
        state.repeatUnit = QxjRepeatUnit::hours;
    } else if (task.repeatEveryMinutes.value_or(0) >= 1) {
        state.repeatField = std::to_string(*task.repeatEveryMinutes);
        state.repeatUnit = QxjRepeatUnit::minutes;
    }
    if (task.repetitionDurationHours.value_or(0) >= 1)
        state.stopRepeatingField = std::to_string(*task.repetitionDurationHours);
    // These keep the task's listed identity while taskName may be edited, and a set
    // previousTaskName is what makes isEdit() true.
    state.previousTaskName = task.taskName;
    state.previousTaskPath = task.taskPath;
    state.lastRunTime = task.lastRunTime;
    state.nextRunTime = task.nextRunTime;
    state.lastRunResult = task.lastRunResultLabel();
    return state;
}

const std::vector<std::string>& QxjScheduleEditState::currentNames() const {
    return itemType == QxjScheduleItemType::script ? scriptNames : flowNames;
}

std::optional<std::string> QxjScheduleEditState::shownItem() const {
    // The choice itself is kept when the list lacks it, so a listed task's item survives until its
    // names are loaded.
    if (chosenItem && holds(currentNames(), *chosenItem)) return chosenItem;
    return std::nullopt;
}

void QxjScheduleEditState::setItemType(QxjScheduleItemType type) {
    itemType = type;
    // With an empty list the choice becomes none.
    if (!chosenItem || !holds(currentNames(), *chosenItem)) chosenItem = firstOf(currentNames());
}

void QxjScheduleEditState::toggleWeekDay(int day) {
    const auto at = std::find(weekDays.begin(), weekDays.end(), day);
    if (at != weekDays.end()) {
        weekDays.erase(at);
    } else {
        // Days are kept in the order they were clicked; definition() sorts them.
        weekDays.push_back(day);
    }
}

std::string QxjScheduleEditState::trimmedProject() const { return trim(projectField); }

QxjScheduleEditState::NameLoad QxjScheduleEditState::nameLoad() const {
    const std::string path = trimmedProject();
    // The ending is compared in lower case, so "Plan.QXJ" passes.
    if (path.empty() || !config_text::endsWith(config_text::toLower(path), ".qxj")) return NameLoad::clearLists;
    std::error_code error;
    // A path that doesn't exist, perhaps still being typed, keeps the present lists. The
    // error_code overload reports a failing lookup as not existing instead of throwing.
    if (!std::filesystem::exists(path, error)) return NameLoad::leaveAsIs;
    return NameLoad::load;
}

void QxjScheduleEditState::clearNames() {
    flowNames.clear();
    scriptNames.clear();
}

void QxjScheduleEditState::takeNames(QxjSchedulerProjectNames names) {
    flowNames = std::move(names.flows);
    scriptNames = std::move(names.scripts);
    if (!chosenItem || !holds(currentNames(), *chosenItem)) chosenItem = firstOf(currentNames());
}

std::optional<int> QxjScheduleEditState::parseInteger(const std::string& text) {
    const std::string value = trim(text);
    // from_chars takes a minus but no plus, so one leading "+" is skipped here.
    const char* begin = value.data() + (!value.empty() && value[0] == '+' ? 1 : 0);
    const char* end = value.data() + value.size();
    int number = 0;
    const auto [at, error] = std::from_chars(begin, end, number);
    // The number must use up the whole text: "+12" gives 12, while "12x", a lone "+" and a value
    // too large for int give none.
    if (begin == end || error != std::errc() || at != end) return std::nullopt;
    return number;
}

QxjScheduledTaskDefinition QxjScheduleEditState::definition(const std::string& executable) const {
    QxjScheduledTaskDefinition d;
    d.taskName = trim(taskName);
    d.executable = executable;
    d.projectPath = trimmedProject();
    d.itemType = itemType;
    d.itemName = chosenItem.value_or("");
    d.scheduleType = scheduleType;
    d.startDate = startDate;
    d.startTime = startTime;
    d.enabled = enabled;
    d.daysOfWeek = weekDays;
    // Sorts the copy only; the state's own list keeps its order.
    std::sort(d.daysOfWeek.begin(), d.daysOfWeek.end());
    // The range isn't checked here; for a monthly schedule CrontabLines::scheduleFields throws
    // outside 1 to 31 or without a number.
    d.dayOfMonth = parseInteger(dayOfMonthField);
    // Zero, negative or unreadable input leaves both repeat fields unset, otherwise the unit
    // decides which one is set.
    if (const auto every = parseInteger(repeatField); every && *every >= 1) {
        (repeatUnit == QxjRepeatUnit::hours ? d.repeatEveryHours : d.repeatEveryMinutes) = *every;
    }
    if (const auto hours = parseInteger(stopRepeatingField); hours && *hours >= 1) d.repetitionDurationHours = *hours;
    return d;
}

}  // namespace fernhollow
