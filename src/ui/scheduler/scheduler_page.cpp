/*
 * Shows the scheduled tasks in a dialog and lets the user add, edit, enable, disable and remove
 * them. The state in state_ decides what is visible: methods change it and then call render(),
 * which picks one page of the stacked body. Work on the crontab goes through services_.run() with
 * one callback for success and one for failure, and a successful change leads back to refresh(),
 * which lists the tasks anew. Adding and editing happen in ScheduleEditDialog, whose result comes
 * back through afterEdit().
 */
#include "ui/scheduler/scheduler_page.h"
#include "ui/shell/qt_text.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/dialogs/choice_dialog.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/scheduler/schedule_edit_dialog.h"
#include "ui/scheduler/scheduler_services.h"
#include "ui/scheduler/scheduler_task_table.h"
#include "ui/shell/busy_spinner.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// These are indexes into body_, so their order must match the order of the addWidget() calls in
// the constructor; otherwise render() would show the wrong page.
enum Page { loadingPage, errorPage, emptyPage, tablePage };

// The table's columns, in logical pixels: together wider than 1260, so narrow windows scroll.
constexpr int kColumnWidths[] = {210, 150, 180, 70, 220, 80, 176, 176, 200, 112};
constexpr int kBodyHeight = 440;
// What the page holds besides its body: title, intro, buttons, the cron warning and the footer.
constexpr int kAroundBody = 240;


// Takes 92 percent of the window's width within fixed limits: 1210 gives 1113, 1000 gives 920 and
// is raised to 960, and 1600 gives 1472 and is cut to 1320. Without a parent the width is 960.
int bodyWidth(QWidget* parent) {
    const int base = parent ? parent->window()->width() : 0;
    return std::clamp(static_cast<int>(base * 0.92), 960, 1320);
}

// Lower in a low window, so the page stays within it.
int bodyHeight(QWidget* parent) {
    // A window 600 high leaves 360 for the body; one 480 high would leave 240, which is raised to
    // 260. Without a parent the full 440 is used.
    const int base = parent ? parent->window()->height() : 0;
    return base > 0 ? std::clamp(base - kAroundBody, 260, kBodyHeight) : kBodyHeight;
}

QLabel* centred(const QString& text, QWidget* parent, const QString& name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QPushButton* iconButton(const QString& glyph, const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(IconFont::icon(glyph, Theme::instance().color(ColorRole::raisedButtonText), 18),
                                   text, parent);
    button->setObjectName(name);
    // Push buttons in a dialog are auto-default, so without this the Enter key could press Add or
    // Refresh.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// Builds the widgets once, then starts the first listing itself, so a caller need not load
// anything. `services` is kept by reference and must outlive the page.
SchedulerPage::SchedulerPage(SchedulerServices& services, const std::string& projectPath, QWidget* parent)
    : QDialog(parent), services_(services) {
    state_.projectPath = projectPath;
    auto* column = beginDialog(this, QStringLiteral("schedulerPage"), QStringLiteral("QXJ Scheduler"));
    auto* intro = new QLabel(QStringLiteral("Manage scheduled tasks that run QXJ flows and scripts. Tasks are stored as "
                                            "tagged lines of your crontab, in the folder /QXJ/; cron starts each run "
                                            "on this machine and Fernhollow records how it went."),
                             this);
    intro->setObjectName(QStringLiteral("schedulerIntro"));
    intro->setProperty("textRole", QStringLiteral("secondary"));
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* buttons = new QHBoxLayout;
    add_ = iconButton(QStringLiteral("add"), QStringLiteral("Add"), QStringLiteral("addScheduleButton"), this);
    refresh_ = iconButton(QStringLiteral("refresh"), QStringLiteral("Refresh"), QStringLiteral("refreshSchedulesButton"), this);
    buttons->addWidget(add_);
    buttons->addWidget(refresh_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(add_, &QPushButton::clicked, this, &SchedulerPage::addTask);
    connect(refresh_, &QPushButton::clicked, this, &SchedulerPage::refresh);

    // Beside the list, not over it: the list stays readable while cron is down.
    cronWarning_ = new QLabel(QString::fromLatin1(SystemCrontabProcess::kCronNotRunning), this);
    cronWarning_->setObjectName(QStringLiteral("schedulerCronWarning"));
    QColor tint = Theme::instance().color(ColorRole::warning);
    tint.setAlphaF(0.18f);
    cronWarning_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-left: 4px solid %2; border-radius: 4px; "
                                               "padding: 8px 10px; color: %3; }")
                                    .arg(Theme::css(tint), Theme::css(Theme::instance().color(ColorRole::warning)),
                                         Theme::css(Theme::instance().color(ColorRole::onSurface))));
    cronWarning_->setWordWrap(true);
    // Stays hidden until a listing has succeeded, as refresh() asks about cron only then.
    cronWarning_->hide();
    column->addWidget(cronWarning_);

    body_ = new QStackedWidget(this);
    body_->setObjectName(QStringLiteral("schedulerBody"));
    // A fixed size keeps the dialog from changing its size when the body switches between spinner,
    // message and table.
    body_->setFixedSize(bodyWidth(parent), bodyHeight(parent));
    auto* loading = new QWidget(body_);
    loading->setObjectName(QStringLiteral("schedulerLoading"));
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new BusySpinner(36, loading), 0, Qt::AlignCenter);
    body_->addWidget(loading);
    error_ = centred(QString(), body_, QStringLiteral("schedulerError"));
    error_->setProperty("textRole", QStringLiteral("error"));
    // Lets the user select and copy the error text.
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body_->addWidget(error_);
    body_->addWidget(centred(QStringLiteral("No QXJ scheduled tasks yet."), body_, QStringLiteral("schedulerEmptyText")));

    model_ = new SchedulerTaskTableModel(state_, this);
    table_ = new QTableView(body_);
    table_->setObjectName(QStringLiteral("scheduledTasksTable"));
    table_->setModel(model_);
    table_->setItemDelegate(new TwoLineCellDelegate(table_));
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::NoSelection);  // the page's state draws the selection
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setWordWrap(true);
    table_->setShowGrid(false);
    auto* header = table_->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    // The ten widths add up to 1574: nine for the columns of schedulerTaskColumns() and one for
    // the row buttons. The body is at most 1320 wide, so the table starts out wider than its
    // space. The model has to be set before this, because a header without sections ignores the
    // widths.
    for (int i = 0; i < static_cast<int>(std::size(kColumnWidths)); ++i) table_->setColumnWidth(i, kColumnWidths[i]);
    // Leaves room for two lines, since the Result column puts a failure's reason under its label.
    table_->verticalHeader()->setDefaultSectionSize(52);
    const QString line = Theme::css(Theme::instance().color(ColorRole::outlineVariant));
    table_->setStyleSheet(QStringLiteral("QTableView { border: 1px solid %1; border-radius: 8px; }"
                                         "QTableView::item { padding: 0 8px; border-bottom: 1px solid %1; }"
                                         "QTableView::item:selected { background: %3; color: %4; }"
                                         "QHeaderView::section { padding: 8px; border: none; "
                                         "border-bottom: 1px solid %1; font-weight: bold; background: %2; }")
                              .arg(line, Theme::css(Theme::instance().color(ColorRole::surfaceVariant)),
                                   Theme::css(Theme::instance().color(ColorRole::primaryContainer)),
                                   Theme::css(Theme::instance().color(ColorRole::onPrimaryContainer))));
    connect(table_, &QTableView::clicked, this, &SchedulerPage::chooseRow);
    // The row buttons go into this view, not into table_; see fillActions().
    actions_ = new PinnedLastColumnView(table_);
    body_->addWidget(table_);
    column->addWidget(body_);

    connect(addCloseFooter(this, column), &QPushButton::clicked, this, &QDialog::accept);

    render();
    refresh();
}

// Opens the page without blocking and returns while it is still showing. The page deletes itself
// on closing, so the returned pointer must not be kept beyond that. `closed` hangs on finished,
// which comes whether the dialog was accepted or rejected.
SchedulerPage* SchedulerPage::show(QWidget* parent, SchedulerServices& services, const std::string& projectPath,
                                   std::function<void()> closed) {
    auto* page = new SchedulerPage(services, projectPath, parent);
    page->setAttribute(Qt::WA_DeleteOnClose);
    if (closed) connect(page, &QDialog::finished, page, [closed = std::move(closed)](int) { closed(); });
    page->open();
    return page;
}

// Shows the loading state first, then replaces it with the new list or the error. Both callbacks
// clear `loading` before render(), which tests it first and would otherwise keep the spinner up.
// Both also emit refreshed(), so a listener hears of a failed listing too.
void SchedulerPage::refresh() {
    state_.beginRefresh();
    render();
    services_.run<std::vector<QxjScheduledTaskInfo>>(
        [](QxjSchedulerService& service) { return service.listTasks(); }, this,
        [this](std::vector<QxjScheduledTaskInfo> tasks) {
            state_.listed(std::move(tasks));
            state_.loading = false;
            render();
            // Updated after a successful listing only; a failed one leaves the warning as it was.
            cronWarning_->setVisible(!services_.cronDaemonRunning());
            emit refreshed();
        },
        [this](const std::string& message) {
            state_.error = message;
            state_.loading = false;
            render();
            emit refreshed();
        });
}

// Maps the state to one page, in order of precedence: loading hides an error, and an error hides
// tasks that are still held from an earlier listing. The table is rebuilt only in the last case,
// so switching to the spinner leaves its rows and buttons in place.
void SchedulerPage::render() {
    add_->setEnabled(!state_.loading);
    refresh_->setEnabled(!state_.loading);
    if (state_.loading) {
        body_->setCurrentIndex(loadingPage);
    } else if (state_.error) {
        error_->setText(q(*state_.error));
        body_->setCurrentIndex(errorPage);
    } else if (state_.tasks.empty()) {
        body_->setCurrentIndex(emptyPage);
    } else {
        // The reset comes first, because a Qt view drops its index widgets and selection when its
        // model is reset; buttons or a selection set earlier would be lost.
        model_->reset();
        fillActions();
        table_->clearSelection();
        for (int row = 0; row < static_cast<int>(state_.tasks.size()); ++row) {
            // Selecting through the selection model works although the view's own mode is
            // NoSelection. ClearAndSelect drops rows selected before, so at most one row ends up
            // highlighted.
            if (state_.isSelected(state_.tasks[static_cast<size_t>(row)]))
                table_->selectionModel()->select(model_->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        body_->setCurrentIndex(tablePage);
    }
}

void SchedulerPage::fillActions() {
    const int actions = model_->actionsColumn();
    for (int row = 0; row < static_cast<int>(state_.tasks.size()); ++row) {
        // A copy, which the click handlers below capture by value: they must not refer to
        // state_.tasks, whose contents a refresh replaces.
        const QxjScheduledTaskInfo task = state_.tasks[static_cast<size_t>(row)];
        // Created without a parent; setIndexWidget() at the end of the loop hands it to actions_.
        auto* box = new QWidget;
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(4, 0, 4, 0);
        line->setSpacing(4);
        const auto button = [&](const QString& glyph, const QColor& color, const QString& tip, const QString& name) {
            auto* b = new QToolButton(box);
            // The task name makes the object name differ by row: for a task "Nightly" the edit
            // button is "editSchedule:Nightly".
            b->setObjectName(name + QStringLiteral(":") + q(task.taskName));
            b->setIcon(IconFont::icon(glyph, color, 20));
            b->setIconSize(QSize(20, 20));
            b->setToolTip(tip);
            b->setCursor(Qt::PointingHandCursor);
            b->setEnabled(!state_.loading);
            line->addWidget(b);
            return b;
        };
        auto* edit = button(QStringLiteral("edit"), Theme::instance().color(ColorRole::onSurfaceVariant),
                            QStringLiteral("Edit"), QStringLiteral("editSchedule"));
        // Icon and tooltip name what a click will do, not the present status: an enabled task gets
        // the pause icon and "Disable".
        auto* toggle = button(task.enabled ? QStringLiteral("pause_circle_outline") : QStringLiteral("play_circle_outline"),
                              Theme::instance().color(ColorRole::onSurfaceVariant),
                              task.enabled ? QStringLiteral("Disable") : QStringLiteral("Enable"),
                              QStringLiteral("toggleSchedule"));
        auto* remove = button(QStringLiteral("delete"), Theme::instance().color(ColorRole::error),
                              QStringLiteral("Remove"), QStringLiteral("removeSchedule"));
        line->addStretch(1);
        connect(edit, &QToolButton::clicked, this, [this, task] { editTask(task); });
        // The target is the opposite of the status the row was built with, so the click does what
        // its tooltip says.
        connect(toggle, &QToolButton::clicked, this, [this, task] { setTaskEnabled(task, !task.enabled); });
        connect(remove, &QToolButton::clicked, this, [this, task] { removeTask(task); });
        actions_->setIndexWidget(model_->index(row, actions), box);
    }
}

// A click on a row selects its task and opens it for editing. Clicks in the actions column are
// left to the buttons there, and clicks during loading are ignored.
void SchedulerPage::chooseRow(const QModelIndex& index) {
    if (state_.loading || !index.isValid() || index.column() == model_->actionsColumn()) return;
    // Copied before render(), which resets the model that `index` belongs to.
    const QxjScheduledTaskInfo task = state_.tasks[static_cast<size_t>(index.row())];
    state_.select(task);
    render();
    editTask(task);
}

// The new schedule starts from the page's project, which may be empty, and from today by the
// services' clock.
void SchedulerPage::addTask() {
    ScheduleEditDialog::open(this, services_, QxjScheduleEditState::forNewTask(state_.projectPath, services_.now().date),
                             [this](std::optional<bool> saved) { afterEdit(saved.value_or(false)); });
}

// The project comes from state_.projectFor(), as the choice depends on the task and not just on
// the page's own project.
void SchedulerPage::editTask(const QxjScheduledTaskInfo& task) {
    ScheduleEditDialog::open(this, services_,
                             QxjScheduleEditState::forListedTask(task, state_.projectFor(task), services_.now().date),
                             [this](std::optional<bool> saved) { afterEdit(saved.value_or(false)); });
}

// Cancel gives false and another dismissal gives no value, which the callers turn into false, so
// neither lists the tasks again. A page that is no longer visible is not refreshed either.
void SchedulerPage::afterEdit(bool saved) {
    if (saved && isVisible()) refresh();
}

// Switches a task on or off, with the page in its loading state so that no second action can start
// from it meanwhile. On success refresh() takes over that state until the new list arrives. On
// failure there is no refresh, so `loading` has to be cleared here to bring the earlier rows back.
void SchedulerPage::setTaskEnabled(const QxjScheduledTaskInfo& task, bool enabled) {
    state_.loading = true;
    render();
    services_.run<bool>(
        [task, enabled](QxjSchedulerService& service) {
            // The name and the path together identify the task; the display name is for the user's
            // eyes only.
            service.setEnabled(task.taskName, task.taskPath, enabled);
            return true;
        },
        this, [this](bool) { refresh(); },
        [this](const std::string& message) {
            state_.loading = false;
            render();
            if (isVisible()) MessageBar::show(this, q(message), MessageBar::Kind::error);
        });
}

// Asks first and deletes only after the user confirms. The handlers hold their own copy of the
// task, as they run after this function has returned. Here the page keeps showing the list while
// the deletion runs, and the loading state starts with refresh().
void SchedulerPage::removeTask(const QxjScheduledTaskInfo& task) {
    askDestructive(
        this, QStringLiteral("removeScheduleDialog"), QStringLiteral("Remove scheduled task?"),
        QStringLiteral("Delete \"%1\" from your crontab?\n\nThis cannot be undone.").arg(q(task.displayName())),
        QStringLiteral("Remove"), QStringLiteral("confirmRemoveButton"), [this, task] {
            services_.run<bool>(
                [task](QxjSchedulerService& service) {
                    service.deleteTask(task.taskName, task.taskPath);
                    return true;
                },
                this,
                [this, task](bool) {
                    if (!isVisible()) return;
                    // Done before the refresh, so that the selection no longer names the deleted
                    // task when the new list is drawn.
                    state_.deselect(task);
                    refresh();
                },
                [this](const std::string& message) {
                    // The list was not changed, so a failure needs no render(), only the message.
                    if (isVisible()) MessageBar::show(this, q(message), MessageBar::Kind::error);
                });
        });
}

}  // namespace fernhollow::ui
