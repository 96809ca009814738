#include "ui/scheduler/scheduler_display.h"
#include "ui/shell/qt_text.h"

#include <QLocale>
#include <QRegularExpression>

namespace fernhollow::ui {
namespace {

const QString kDash = QStringLiteral("\u2014");


QString orDash(const std::optional<std::string>& text) { return text && !text->empty() ? q(*text) : kDash; }

// The last segment of a path written with either separator.
QString fileNameOf(const std::optional<std::string>& path) {
    if (!path || path->empty()) return kDash;
    QString text = q(*path);
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = text.section(QLatin1Char('/'), -1);
    return name.isEmpty() ? kDash : name;
}

QString typeText(const QxjScheduledTaskInfo& task) {
    return task.itemType ? QString::fromLatin1(scheduleItemTypeLabel(*task.itemType)) : kDash;
}

}  // namespace

QString SchedulerDisplay::mediumDate(const QDate& date) {
    // The locale's long date without the weekday and with the month abbreviated.
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("[,\\s]*dddd[,\\s]*"));
    format.replace(weekday, QStringLiteral(" "));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format.trimmed());
}

QString SchedulerDisplay::hoursAndMinutes(const QTime& time) {
    // The locale's own clock, without seconds (some locales' short form keeps them).
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    format.remove(seconds);
    return locale.toString(time, format);
}

QString SchedulerDisplay::formatForDisplay(const ScheduleDate& date, const ScheduleTimeOfDay& time) {
    return mediumDate(toQDate(date)) + QLatin1Char(' ') + hoursAndMinutes(QTime(time.hour, time.minute));
}

std::optional<QString> SchedulerDisplay::formatStoredForDisplay(const std::optional<std::string>& text) {
    const auto parsed = SchedulerLocalTime::parseStartAt(text);
    if (!parsed) return std::nullopt;
    return formatForDisplay(parsed->first, parsed->second);
}

QString SchedulerDisplay::formatPcTimestamp(const std::optional<ScheduleClockTime>& time) {
    return time ? formatForDisplay(time->date, time->time) : kDash;
}

QString scheduleText(const QxjScheduledTaskInfo& task) {
    if (!task.scheduleType) return q(task.scheduleSummary);
    const QString label = QString::fromLatin1(scheduleTypeLabel(*task.scheduleType));
    if (*task.scheduleType == QxjScheduleType::atStartup || *task.scheduleType == QxjScheduleType::atLogon) return label;
    // The label and the stored start: the start's weekday or day of the month need not be one the task
    // runs on, so neither is named apart.
    const auto start = SchedulerDisplay::formatStoredForDisplay(task.startAtLocal);
    QString text = start ? label + QStringLiteral(" at ") + *start : label;
    // A repeat is part of the schedule: "Daily at ... , every 30 minutes for 4 hours".
    const auto every = [](int count, const char* unit) {
        return QStringLiteral(", every %1 %2%3").arg(count).arg(QLatin1String(unit)).arg(count == 1 ? "" : "s");
    };
    if (task.repeatEveryMinutes && *task.repeatEveryMinutes > 0) text += every(*task.repeatEveryMinutes, "minute");
    else if (task.repeatEveryHours && *task.repeatEveryHours > 0) text += every(*task.repeatEveryHours, "hour");
    else return text;
    if (task.repetitionDurationHours && *task.repetitionDurationHours > 0) {
        text += QStringLiteral(" for %1 hour%2").arg(*task.repetitionDurationHours).arg(*task.repetitionDurationHours == 1 ? "" : "s");
    }
    return text;
}

const std::vector<SchedulerTaskColumn>& schedulerTaskColumns() {
    static const std::vector<SchedulerTaskColumn> columns = {
        {QStringLiteral("Task name"), [](const QxjScheduledTaskInfo& t) { return q(t.displayName()); }},
        {QStringLiteral("Project"), [](const QxjScheduledTaskInfo& t) { return fileNameOf(t.projectPath); }},
        {QStringLiteral("Flow / Script"), [](const QxjScheduledTaskInfo& t) { return orDash(t.itemName); }},
        {QStringLiteral("Type"), &typeText},
        {QStringLiteral("Schedule"), &scheduleText},
        {QStringLiteral("Status"),
         [](const QxjScheduledTaskInfo& t) { return t.enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"); }},
        {QStringLiteral("Last run"),
         [](const QxjScheduledTaskInfo& t) { return SchedulerDisplay::formatPcTimestamp(t.lastRunTime); }},
        {QStringLiteral("Next run"),
         [](const QxjScheduledTaskInfo& t) { return SchedulerDisplay::formatPcTimestamp(t.nextRunTime); }},
        {QStringLiteral("Result"),
         [](const QxjScheduledTaskInfo& t) {
             // A failed run says why on the cell's second line and in full in its tooltip.
             const QString label = q(t.lastRunResultLabel());
             return t.lastRunFailure.empty() ? label : label + QLatin1Char('\n') + q(t.lastRunFailure);
         }},
    };
    return columns;
}

}  // namespace fernhollow::ui
