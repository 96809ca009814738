/*
 * Edits one scheduled task in a form whose values live in state_, not in the widgets. User edits
 * write into state_ through the signals wired in buildForm(), and render() copies state_ back to
 * the widgets and decides which rows show. loadNames() fetches the project's flow and script names
 * through the database worker, and save() validates a definition built from state_ before handing
 * it to the scheduler service. Both work asynchronously, set a flag in state_ while they run, and
 * call render() so that the buttons follow.
 */
#include "ui/scheduler/schedule_edit_dialog.h"
#include "ui/shell/qt_text.h"

#include <algorithm>
#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/scheduler/scheduler_project_catalog.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/scheduler/schedule_pickers.h"
#include "ui/scheduler/scheduler_display.h"
#include "ui/scheduler/scheduler_services.h"
#include "ui/shell/busy_spinner.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

constexpr int kDialogWidth = 660;
// Index 0 is Monday, in step with the day numbers 1 to 7 used below, so day 3 reads index 2, the
// "W".
constexpr const char* kDayLetters[] = {"M", "T", "W", "T", "F", "S", "S"};


QColor iconColor() { return Theme::instance().color(ColorRole::onSurfaceVariant); }

QLineEdit* lineField(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    return field;
}

QToolButton* glyphButton(const QString& glyph, const QString& tip, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(IconFont::icon(glyph, iconColor(), 20));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A row of the form that is only there for some schedule types.
QWidget* formRow(QFormLayout* form, const QString& label, QWidget* content, const QString& name) {
    // The returned widget doubles as the handle by which render() shows or hides the whole row,
    // label included.
    content->setObjectName(name);
    form->addRow(label, content);
    return content;
}

}  // namespace

// The order matters: render() uses the widgets that buildForm() creates, and buildForm() reads
// state_ to choose the title and the run history row.
ScheduleEditDialog::ScheduleEditDialog(SchedulerServices& services, QxjScheduleEditState state, QWidget* parent)
    : QDialog(parent), services_(services), state_(std::move(state)) {
    buildForm();
    render();
}

// Creates the dialog, shows it without blocking and starts loading names. The callback gets true
// after a save, false after the Cancel button and no value when the dialog was closed in another
// way, such as with Escape. The dialog deletes itself on closing, so the returned pointer must not
// be kept beyond that.
ScheduleEditDialog* ScheduleEditDialog::open(QWidget* parent, SchedulerServices& services, QxjScheduleEditState state,
                                             std::function<void(std::optional<bool>)> finished) {
    auto* dialog = new ScheduleEditDialog(services, std::move(state), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (finished) {
        connect(dialog, &QDialog::finished, dialog, [finished = std::move(finished)](int code) {
            if (code == QDialog::Accepted) {
                finished(true);
            } else if (code == cancelled) {
                finished(false);
            } else {
                finished(std::nullopt);
            }
        });
    }
    // Qualified because the static open() of this class hides QDialog's own.
    dialog->QDialog::open();
    // Comes after showing, since a load failure is reported only in a visible dialog. When nothing
    // needs loading, namesLoaded is emitted right here, before the caller has the pointer to
    // connect to.
    dialog->loadNames();
    return dialog;
}

// Creates the widgets once and connects them to state_; values are filled in by render(). Text
// fields use textEdited and combo boxes use activated, which fire for the user's actions and not
// for changes made from code, so render() does not feed back into state_.
void ScheduleEditDialog::buildForm() {
    auto* column = beginDialog(this, QStringLiteral("scheduleEditDialog"),
                               state_.isEdit() ? QStringLiteral("Edit scheduled task") : QStringLiteral("Add scheduled task"),
                               kDialogWidth);
    auto* form = form_ = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(10);
    column->addLayout(form);

    taskName_ = lineField(QStringLiteral("taskNameField"), this);
    form->addRow(QStringLiteral("Task name"), taskName_);
    connect(taskName_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.taskName = text.toStdString(); });

    auto* projectRow = new QWidget(this);
    auto* projectLine = new QHBoxLayout(projectRow);
    projectLine->setContentsMargins(0, 0, 0, 0);
    project_ = lineField(QStringLiteral("projectField"), projectRow);
    auto* browse = glyphButton(QStringLiteral("folder_open"), QStringLiteral("Browse project"),
                               QStringLiteral("browseProjectButton"), projectRow);
    reload_ = glyphButton(QStringLiteral("refresh"), QStringLiteral("Reload flows/scripts"),
                          QStringLiteral("reloadNamesButton"), projectRow);
    reloadSpinner_ = new BusySpinner(18, projectRow);
    reloadSpinner_->setObjectName(QStringLiteral("namesSpinner"));
    projectLine->addWidget(project_, 1);
    projectLine->addWidget(browse);
    projectLine->addWidget(reload_);
    projectLine->addWidget(reloadSpinner_);
    form->addRow(QStringLiteral("Project (.qxj)"), projectRow);
    // Typing only stores the path. Names are loaded on Enter, by the reload button or after
    // browsing, so a half-typed path starts no database work.
    connect(project_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.projectField = text.toStdString(); });
    connect(project_, &QLineEdit::returnPressed, this, &ScheduleEditDialog::loadNames);
    connect(browse, &QToolButton::clicked, this, &ScheduleEditDialog::browseProject);
    connect(reload_, &QToolButton::clicked, this, &ScheduleEditDialog::loadNames);

    itemType_ = new QComboBox(this);
    itemType_->setObjectName(QStringLiteral("itemTypeCombo"));
    // Each entry carries its enum value as item data; the handler casts it back and render() finds
    // the entry by it, so neither depends on the order of the list.
    for (auto type : {QxjScheduleItemType::flow, QxjScheduleItemType::script})
        itemType_->addItem(QString::fromLatin1(scheduleItemTypeLabel(type)), static_cast<int>(type));
    form->addRow(QStringLiteral("Type"), itemType_);
    // Needs a render() because the label and the names of the next row depend on the type.
    connect(itemType_, &QComboBox::activated, this, [this](int index) {
        state_.setItemType(static_cast<QxjScheduleItemType>(itemType_->itemData(index).toInt()));
        render();
    });

    item_ = new QComboBox(this);
    item_->setObjectName(QStringLiteral("itemCombo"));
    // Sizes the box for about 20 characters rather than its longest name, so one long name cannot
    // widen the dialog. Names cut short in the list can be read in the tooltips set by
    // fillItems().
    item_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    item_->setMinimumContentsLength(20);
    item_->view()->setTextElideMode(Qt::ElideRight);
    itemLabel_ = new QLabel(this);
    form->addRow(itemLabel_, item_);
    connect(item_, &QComboBox::activated, this, [this](int index) { state_.chosenItem = item_->itemText(index).toStdString(); });

    scheduleType_ = new QComboBox(this);
    scheduleType_->setObjectName(QStringLiteral("scheduleTypeCombo"));
    for (auto type : QxjScheduleEditState::choosableTypes())
        scheduleType_->addItem(QString::fromLatin1(scheduleTypeLabel(type)), static_cast<int>(type));
    form->addRow(QStringLiteral("Schedule"), scheduleType_);
    // The schedule type decides which rows below are visible, hence the render().
    connect(scheduleType_, &QComboBox::activated, this, [this](int index) {
        state_.scheduleType = static_cast<QxjScheduleType>(scheduleType_->itemData(index).toInt());
        render();
    });

    auto* startRow = new QWidget(this);
    auto* startLine = new QHBoxLayout(startRow);
    startLine->setContentsMargins(0, 0, 0, 0);
    startDate_ = new QPushButton(IconFont::icon(QStringLiteral("calendar_today"), iconColor(), 18), QString(), startRow);
    startDate_->setObjectName(QStringLiteral("startDateButton"));
    startDate_->setProperty("flat", true);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a text field
    // would then click one. All four here opt out, so Enter in the project field only loads names
    // and does not also open a picker or save.
    startDate_->setAutoDefault(false);
    startTime_ = new QPushButton(IconFont::icon(QStringLiteral("schedule"), iconColor(), 18), QString(), startRow);
    startTime_->setObjectName(QStringLiteral("startTimeButton"));
    startTime_->setProperty("flat", true);
    startTime_->setAutoDefault(false);
    startLine->addWidget(startDate_);
    startLine->addWidget(startTime_);
    startLine->addStretch(1);
    form->addRow(QString(), startRow);
    connect(startDate_, &QPushButton::clicked, this, &ScheduleEditDialog::pickDate);
    connect(startTime_, &QPushButton::clicked, this, &ScheduleEditDialog::pickTime);

    weekDays_ = formRow(form, QStringLiteral("Days"), new QWidget(this), QStringLiteral("weekDayChips"));
    auto* chips = new QHBoxLayout(weekDays_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    // The radius of 15 is half the fixed chip size of 30, which makes each chip round. Colors are
    // read once, when the form is built.
    const QString chipStyle =
        QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 15px; padding: 0; }"
                       "QToolButton:checked { background: %2; color: %3; border-color: %2; }")
            .arg(Theme::css(Theme::instance().color(ColorRole::outline)),
                 Theme::css(Theme::instance().color(ColorRole::primary)),
                 Theme::css(Theme::instance().color(ColorRole::onPrimary)));
    for (int day = 1; day <= 7; ++day) {
        auto* chip = new QToolButton(weekDays_);
        chip->setObjectName(QStringLiteral("weekDay%1").arg(day));
        chip->setText(QString::fromLatin1(kDayLetters[day - 1]));
        chip->setToolTip(QLocale().dayName(day));
        chip->setCheckable(true);
        chip->setFixedSize(30, 30);
        chip->setStyleSheet(chipStyle);
        chips->addWidget(chip);
        dayChips_[static_cast<size_t>(day - 1)] = chip;
        // A click has already flipped the chip by itself; render() then sets it from
        // state_.weekDays, so the stored list has the last word.
        connect(chip, &QToolButton::clicked, this, [this, day] {
            state_.toggleWeekDay(day);
            render();
        });
    }
    chips->addStretch(1);

    dayOfMonth_ = lineField(QStringLiteral("dayOfMonthField"), this);
    dayOfMonth_->setMaximumWidth(120);
    // The same widget under a second name: monthly_ serves as the row handle in render(),
    // dayOfMonth_ as the field.
    monthly_ = dayOfMonth_;
    form->addRow(QStringLiteral("Day of month (1\u201331)"), dayOfMonth_);
    connect(dayOfMonth_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.dayOfMonthField = text.toStdString(); });

    repeat_ = formRow(form, QStringLiteral("Repeat every (optional)"), new QWidget(this), QStringLiteral("repeatRow"));
    auto* repeatLine = new QHBoxLayout(repeat_);
    repeatLine->setContentsMargins(0, 0, 0, 0);
    repeatEvery_ = lineField(QStringLiteral("repeatEveryField"), repeat_);
    repeatEvery_->setMaximumWidth(120);
    repeatUnit_ = new QComboBox(repeat_);
    repeatUnit_->setObjectName(QStringLiteral("repeatUnitCombo"));
    repeatUnit_->addItem(QStringLiteral("minutes"), static_cast<int>(QxjRepeatUnit::minutes));
    repeatUnit_->addItem(QStringLiteral("hours"), static_cast<int>(QxjRepeatUnit::hours));
    repeatLine->addWidget(repeatEvery_);
    repeatLine->addWidget(repeatUnit_);
    repeatLine->addStretch(1);
    connect(repeatEvery_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.repeatField = text.toStdString(); });
    // No render() here, as no other widget depends on the unit.
    connect(repeatUnit_, &QComboBox::activated, this, [this](int index) {
        state_.repeatUnit = static_cast<QxjRepeatUnit>(repeatUnit_->itemData(index).toInt());
    });
    stopRepeating_ = lineField(QStringLiteral("stopRepeatingField"), this);
    stopRepeating_->setMaximumWidth(120);
    form->addRow(QStringLiteral("Stop repeating after (hours, optional)"), stopRepeating_);
    connect(stopRepeating_, &QLineEdit::textEdited, this,
            [this](const QString& text) { state_.stopRepeatingField = text.toStdString(); });

    enabled_ = new QCheckBox(QStringLiteral("Enabled"), this);
    enabled_->setObjectName(QStringLiteral("enabledSwitch"));
    form->addRow(QString(), enabled_);
    // Unlike the signals above, toggled also fires when code changes the box, so render() blocks
    // signals around its setChecked().
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) { state_.enabled = on; });

    // A new task has no run history, so the row exists only when editing. It is written once and
    // not refreshed by render(). Passing all three values to one arg() call keeps a "%3" inside
    // the result text from being taken for a placeholder.
    if (state_.isEdit()) {
        auto* runs = new QLabel(QStringLiteral("Last run: %1, result: %2\nNext run: %3")
                                    .arg(SchedulerDisplay::formatPcTimestamp(state_.lastRunTime), q(state_.lastRunResult),
                                         SchedulerDisplay::formatPcTimestamp(state_.nextRunTime)),
                                this);
        runs->setObjectName(QStringLiteral("runHistoryText"));
        runs->setProperty("textRole", QStringLiteral("secondary"));
        runs->setWordWrap(true);
        form->addRow(QStringLiteral("Runs"), runs);
    }

    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setProperty("flat", true);
    cancel_->setAutoDefault(false);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setAutoDefault(false);
    foot->addWidget(cancel_);
    foot->addWidget(save_);
    column->addSpacing(6);
    column->addLayout(foot);
    // Closes with a code of its own, which open() reports as false; Escape ends with
    // QDialog::Rejected and is reported as no value.
    connect(cancel_, &QPushButton::clicked, this, [this] { done(cancelled); });
    connect(save_, &QPushButton::clicked, this, &ScheduleEditDialog::save);
}

// Brings all widgets in line with state_ and may be called after any change to it. Text is set
// only when it differs, because setText() moves the cursor to the end and would disturb someone
// typing.
void ScheduleEditDialog::render() {
    if (taskName_->text().toStdString() != state_.taskName) taskName_->setText(q(state_.taskName));
    if (project_->text().toStdString() != state_.projectField) project_->setText(q(state_.projectField));
    reload_->setEnabled(!state_.loadingNames);
    reloadSpinner_->setVisible(state_.loadingNames);
    {
        // The blocker silences the index change made from code and is released at the end of the
        // block.
        const QSignalBlocker block(itemType_);
        itemType_->setCurrentIndex(itemType_->findData(static_cast<int>(state_.itemType)));
    }
    itemLabel_->setText(QString::fromLatin1(scheduleItemTypeLabel(state_.itemType)));
    fillItems();
    {
        const QSignalBlocker block(scheduleType_);
        // findData() gives -1 for a type that is not among the choices, and the box then shows no
        // selection while state_ keeps its value.
        scheduleType_->setCurrentIndex(scheduleType_->findData(static_cast<int>(state_.scheduleType)));
    }
    startDate_->setText(QStringLiteral("Start: ") + SchedulerDisplay::mediumDate(SchedulerDisplay::toQDate(state_.startDate)));
    startTime_->setText(SchedulerDisplay::hoursAndMinutes(QTime(state_.startTime.hour, state_.startTime.minute)));
    // Flat buttons do not grow with their text: room for the icon, the text and the padding.
    for (QPushButton* button : {startDate_, startTime_})
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + button->iconSize().width() + 40);
    // With weekDays holding 1 and 3, the Monday and Wednesday chips end up checked and the other
    // five unchecked.
    for (int day = 1; day <= 7; ++day) {
        const bool chosen = std::find(state_.weekDays.begin(), state_.weekDays.end(), day) != state_.weekDays.end();
        dayChips_[static_cast<size_t>(day - 1)]->setChecked(chosen);
    }
    if (dayOfMonth_->text().toStdString() != state_.dayOfMonthField) dayOfMonth_->setText(q(state_.dayOfMonthField));
    if (repeatEvery_->text().toStdString() != state_.repeatField) repeatEvery_->setText(q(state_.repeatField));
    {
        const QSignalBlocker block(repeatUnit_);
        repeatUnit_->setCurrentIndex(repeatUnit_->findData(static_cast<int>(state_.repeatUnit)));
    }
    if (stopRepeating_->text().toStdString() != state_.stopRepeatingField)
        stopRepeating_->setText(q(state_.stopRepeatingField));
    {
        const QSignalBlocker block(enabled_);
        enabled_->setChecked(state_.enabled);
    }
    auto* form = form_;
    const bool weekly = state_.scheduleType == QxjScheduleType::weekly;
    // One-time, daily and weekly schedules can repeat within a run; the monthly type shows the day
    // field instead. Hiding a row leaves its value in state_, so switching back brings the text
    // with it.
    const bool repeats = state_.scheduleType == QxjScheduleType::daily || weekly ||
                         state_.scheduleType == QxjScheduleType::oneTime;
    form->setRowVisible(weekDays_, weekly);
    form->setRowVisible(monthly_, state_.scheduleType == QxjScheduleType::monthly);
    form->setRowVisible(repeat_, repeats);
    form->setRowVisible(stopRepeating_, repeats);
    save_->setText(state_.saving ? QStringLiteral("Saving\u2026") : QStringLiteral("Save"));
    // Both buttons are off while a save is running. Escape still closes the dialog, which is why
    // the callbacks in save() test isVisible().
    save_->setEnabled(!state_.saving);
    cancel_->setEnabled(!state_.saving);
    // Fits the dialog to the rows now visible; otherwise hidden rows would leave a gap.
    adjustSize();
}

// Rebuilds the list for the current item type. Signals stay blocked to the end of the function, so
// clearing and refilling are not seen as selection changes.
void ScheduleEditDialog::fillItems() {
    const QSignalBlocker block(item_);
    item_->clear();
    for (const auto& name : state_.currentNames()) {
        item_->addItem(q(name));
        item_->setItemData(item_->count() - 1, q(name), Qt::ToolTipRole);
    }
    const auto shown = state_.shownItem();
    // The match is exact and case-sensitive. With no item to show, or a name missing from the
    // list, the index is -1 and the box has no selection.
    item_->setCurrentIndex(shown ? item_->findText(q(*shown), Qt::MatchExactly) : -1);
}

// Refreshes the flow and script names for the project in state_. nameLoad() decides between
// emptying the lists, leaving them and asking the database. Each way out emits namesLoaded, also
// after a failure, so a listener can wait for it without knowing the outcome.
void ScheduleEditDialog::loadNames() {
    switch (state_.nameLoad()) {
        case QxjScheduleEditState::NameLoad::clearLists:
            state_.clearNames();
            render();
            emit namesLoaded();
            return;
        case QxjScheduleEditState::NameLoad::leaveAsIs:
            emit namesLoaded();
            return;
        case QxjScheduleEditState::NameLoad::load:
            break;
    }
    // Set before render() so that the spinner appears and the reload button goes off before the
    // work is posted.
    state_.loadingNames = true;
    render();
    // The job gets a copy of the path and does not touch state_, which the user can go on editing
    // while it runs.
    services_.database().post<QxjSchedulerProjectNames>(
        [path = state_.trimmedProject()](DuckDbManager& db) { return QxjSchedulerProjectCatalog::loadNames(db, path); },
        this,
        [this](QxjSchedulerProjectNames names) {
            // Names are stored and the flag cleared before render(), which then fills the list and
            // hides the spinner in one pass.
            state_.takeNames(std::move(names));
            state_.loadingNames = false;
            render();
            emit namesLoaded();
        },
        [this](const DatabaseError&) {
            state_.loadingNames = false;
            render();
            // A dialog closed in the meantime shows no warning. The names held before are left as
            // they were.
            if (isVisible())
                MessageBar::show(this, QStringLiteral("Could not load flows/scripts from that project."),
                                 MessageBar::Kind::warning, 4000);
            emit namesLoaded();
        });
}

void ScheduleEditDialog::browseProject() {
    auto* picker = new QFileDialog(this, QStringLiteral("Select QXJ project"));
    picker->setObjectName(QStringLiteral("projectFilePicker"));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setFileMode(QFileDialog::ExistingFile);
    picker->setNameFilter(QStringLiteral("QXJ project (*.qxj)"));
    const QFileInfo current(q(state_.trimmedProject()));
    // Starts in the folder of the current project: "/data/jobs/a.qxj" opens "/data/jobs". A blank
    // field leaves the picker's own default, as an empty path would otherwise resolve to the
    // working directory.
    if (!state_.trimmedProject().empty()) picker->setDirectory(current.absolutePath());
    // Setting the field from code does not emit textEdited, so state_ is written directly and the
    // load is started by hand.
    connect(picker, &QFileDialog::fileSelected, this, [this](const QString& file) {
        state_.projectField = file.toStdString();
        render();
        loadNames();
    });
    picker->open();
}

void ScheduleEditDialog::pickDate() {
    const QDate today = QDate::currentDate();
    // Offers dates from yesterday up to 1825 days ahead. On 10 March the earliest choice is 9
    // March; whether the chosen start is acceptable is left to validate() in save().
    ScheduleDatePicker::ask(this, SchedulerDisplay::toQDate(state_.startDate), today.addDays(-1), today.addDays(1825),
                            [this](const QDate& date) {
                                state_.startDate = SchedulerDisplay::fromQDate(date);
                                render();
                            });
}

void ScheduleEditDialog::pickTime() {
    // Seconds are dropped: the start time keeps hours and minutes only, both when shown to the
    // picker and when taken back.
    ScheduleTimePicker::ask(this, QTime(state_.startTime.hour, state_.startTime.minute), [this](const QTime& time) {
        state_.startTime = {time.hour(), time.minute()};
        render();
    });
}

void ScheduleEditDialog::showError(const QString& text) { MessageBar::show(this, text, MessageBar::Kind::error); }

// Checks the project file, then the whole definition, and only then starts the save. A failed
// check shows its message and leaves the form open and unchanged.
void ScheduleEditDialog::save() {
    if (state_.saving) return;
    const std::string path = state_.trimmedProject();
    // Selects the overload of exists() that does not throw. A path that cannot be examined counts
    // as not found.
    std::error_code missing;
    // A blank field gets the check's own words ("Select a QXJ project (.qxj).").
    if (!path.empty() && !std::filesystem::exists(path, missing)) {
        showError(QStringLiteral("Project file not found:\n") + q(path));
        return;
    }
    // A snapshot of the form: edits made while the save is running do not reach it.
    const QxjScheduledTaskDefinition definition = state_.definition(services_.executable());
    if (const auto message = definition.validate(services_.now())) {
        showError(q(*message));
        return;
    }
    // Blocks a second save through the check at the top and, after render(), through the disabled
    // button.
    state_.saving = true;
    render();
    services_.run<bool>(
        [definition, previousName = state_.previousTaskName, previousPath = state_.previousTaskPath](
            QxjSchedulerService& service) {
            service.createOrUpdateTask(definition, previousName, previousPath);
            return true;
        },
        this,
        [this](bool) {
            state_.saving = false;
            // Accepting makes open() report true. If the user closed the dialog during the save,
            // finished has already been reported and must not be sent again.
            if (isVisible()) accept();
        },
        [this](const std::string& message) {
            // On failure the flag is cleared before render(), which turns the buttons back on, so
            // the user can correct the entries and try again.
            state_.saving = false;
            if (!isVisible()) return;
            render();
            showError(q(message));
        });
}

}  // namespace fernhollow::ui
