#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QDate>
#include <QString>
#include <QTime>

#include "core/scheduler/scheduled_task_model.h"

namespace fernhollow::ui {

// Dates and times of the scheduler's screens in the default locale: the medium date with an
// abbreviated month and the locale's hours and minutes ("Mar 1, 2024 2:00 AM" in English).
class SchedulerDisplay {
public:
    static QString mediumDate(const QDate& date);
    static QString hoursAndMinutes(const QTime& time);
    static QString formatForDisplay(const ScheduleDate& date, const ScheduleTimeOfDay& time);
    // None when the stored start text does not read.
    static std::optional<QString> formatStoredForDisplay(const std::optional<std::string>& text);
    // "—" when there is no time.
    static QString formatPcTimestamp(const std::optional<ScheduleClockTime>& time);

    static QDate toQDate(const ScheduleDate& date) { return QDate(date.year, date.month, date.day); }
    static ScheduleDate fromQDate(const QDate& date) { return {date.year(), date.month(), date.day()}; }
};

// The columns of the scheduler page's task table, in order: the header and the text of a task.
struct SchedulerTaskColumn {
    QString header;
    QString (*text)(const QxjScheduledTaskInfo& task);
};
const std::vector<SchedulerTaskColumn>& schedulerTaskColumns();
// The Schedule column: the type's label and start, the label alone, or the crontab's own text.
QString scheduleText(const QxjScheduledTaskInfo& task);

}  // namespace fernhollow::ui
