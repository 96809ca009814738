#pragma once

#include <functional>

#include <QDate>
#include <QDialog>
#include <QTime>

class QCalendarWidget;
class QTimeEdit;

namespace fernhollow::ui {

// The start date's picker: a calendar between two dates; choosing a day closes it with that day.
class ScheduleDatePicker : public QDialog {
    Q_OBJECT
public:
    ScheduleDatePicker(const QDate& shown, const QDate& first, const QDate& last, QWidget* parent);
    QCalendarWidget* calendar() const { return calendar_; }
    // Opens it; `chosen` gets the day when one was chosen.
    static ScheduleDatePicker* ask(QWidget* parent, const QDate& shown, const QDate& first, const QDate& last,
                                   std::function<void(const QDate&)> chosen);

private:
    QCalendarWidget* calendar_;
};

// The start time's picker: hours and minutes, taken with OK.
class ScheduleTimePicker : public QDialog {
    Q_OBJECT
public:
    ScheduleTimePicker(const QTime& shown, QWidget* parent);
    QTimeEdit* field() const { return field_; }
    static ScheduleTimePicker* ask(QWidget* parent, const QTime& shown, std::function<void(const QTime&)> chosen);

private:
    QTimeEdit* field_;
};

}  // namespace fernhollow::ui
