/*
 * Two modal dialogs let the user choose a start date or a start time and hand the result to a
 * callback. Callers use the static ask() functions, which create a dialog and pass it to
 * openPicker(), where the callback is connected and the dialog is set to delete itself and opened.
 * ask() returns at once and the choice arrives later; a cancelled picker calls nothing.
 */
#include "ui/scheduler/schedule_pickers.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace fernhollow::ui {
namespace {

// Cancel and, when `okLabel` is given, the confirming button.
QDialogButtonBox* pickerButtons(QDialog* dialog, const QString& okLabel) {
    auto* buttons = new QDialogButtonBox(dialog);
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("flat", true);
    // An empty label leaves Cancel alone, for a picker where the choice itself closes the dialog.
    if (!okLabel.isEmpty()) {
        auto* ok = buttons->addButton(okLabel, QDialogButtonBox::AcceptRole);
        ok->setObjectName(QStringLiteral("okButton"));
        ok->setDefault(true);
    }
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    return buttons;
}

// `value` is read when the dialog is accepted, not when it opens, so it returns what the user
// settled on. The picker is also the connection's context, so the lambda holding a raw pointer to
// it does not outlive it.
template <class Picker, class Value>
Picker* openPicker(Picker* picker, std::function<void(const Value&)> chosen, std::function<Value()> value) {
    picker->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(picker, &QDialog::accepted, picker, [chosen = std::move(chosen), value = std::move(value)] {
        if (chosen) chosen(value());
    });
    picker->open();
    return picker;
}

}  // namespace

ScheduleDatePicker::ScheduleDatePicker(const QDate& shown, const QDate& first, const QDate& last, QWidget* parent)
    : QDialog(parent), calendar_(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("scheduleDatePicker"));
    setWindowTitle(QStringLiteral("Start date"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    calendar_->setObjectName(QStringLiteral("startCalendar"));
    calendar_->setDateRange(first, last);
    // The calendar moves a date outside the range to the nearest bound.
    calendar_->setSelectedDate(shown);
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    column->addWidget(calendar_);
    column->addWidget(pickerButtons(this, QString()));
    // A mouse click emits clicked and the Return key activated; either one takes the day.
    connect(calendar_, &QCalendarWidget::clicked, this, [this] { accept(); });
    connect(calendar_, &QCalendarWidget::activated, this, [this] { accept(); });
}

ScheduleDatePicker* ScheduleDatePicker::ask(QWidget* parent, const QDate& shown, const QDate& first,
                                            const QDate& last, std::function<void(const QDate&)> chosen) {
    auto* picker = new ScheduleDatePicker(shown, first, last, parent);
    // The types are spelled out because a lambda cannot be deduced as std::function<Value()>.
    return openPicker<ScheduleDatePicker, QDate>(picker, std::move(chosen),
                                                 [picker] { return picker->calendar()->selectedDate(); });
}

ScheduleTimePicker::ScheduleTimePicker(const QTime& shown, QWidget* parent)
    : QDialog(parent), field_(new QTimeEdit(shown, this)) {
    setObjectName(QStringLiteral("scheduleTimePicker"));
    setWindowTitle(QStringLiteral("Start time"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    field_->setObjectName(QStringLiteral("startTimeField"));
    field_->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
    field_->setMinimumWidth(160);
    column->addWidget(field_);
    // Editing the time does not close the dialog, so this picker needs a confirming button.
    column->addWidget(pickerButtons(this, QStringLiteral("OK")));
}

ScheduleTimePicker* ScheduleTimePicker::ask(QWidget* parent, const QTime& shown,
                                            std::function<void(const QTime&)> chosen) {
    auto* picker = new ScheduleTimePicker(shown, parent);
    return openPicker<ScheduleTimePicker, QTime>(picker, std::move(chosen), [picker] { return picker->field()->time(); });
}

}  // namespace fernhollow::ui
