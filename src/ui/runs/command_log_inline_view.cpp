/*
 * Builds the workspace's command log view as three stacked pages (loading, error, content) and
 * keeps it in step with the page state. A state listener starts a full load when the view opens or
 * the project changes; the arrows, the slider and a table resize fetch just another window of a
 * long log. Both kinds of request run through the database worker and share one generation
 * counter, so a late answer to an older request is dropped. Their results meet in one method,
 * which replaces the window state and the rows and then refreshes the controls. Editing and saving
 * start from the panel's signals.
 */
#include "ui/runs/command_log_inline_view.h"

#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/duckdb/command_log_query.h"
#include "core/shell/main_page_state.h"
#include "ui/runs/command_log_panel.h"
#include "ui/runs/command_log_table_model.h"
#include "ui/runs/manual_sql_dialog.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/main_window.h"
#include "ui/shell/theme.h"
#include "ui/sidebar/workspace_view_close_button.h"

namespace fernhollow::ui {
namespace {

// The view's hint: on one line wherever the header row has room for it, over more lines only when not.
class CommandLogHintLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A word-wrapping QLabel suggests a narrower, multi-line size of its own, which the header
    // layout would follow. Asking for the full text width makes wrapping happen only when the row
    // is too narrow.
    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        return {fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 2, QLabel::sizeHint().height()};
    }
};

// QSlider holds whole numbers, while the window state holds a fraction from 0 to 1; 0.25 becomes
// position 250.
constexpr int kSliderSteps = 1000;
// These values are used as stack indexes, so they must keep the order in which the constructor
// adds the pages.
enum Page { loadingPage, errorPage, mainPage };
// Indexes into the inner stack, again in the order of its addWidget calls.
enum Body { emptyBody, tableBody };

QToolButton* iconButton(const QString& icon, const QString& tip, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(IconFont::icon(icon, Theme::instance().color(ColorRole::onSurface), 20));
    button->setToolTip(tip);
    return button;
}

QProgressBar* busyIndicator(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    // An equal minimum and maximum put the bar into Qt's endless busy mode, as no progress figure
    // is known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    return bar;
}

}  // namespace

CommandLogInlineView::CommandLogInlineView(MainWindow& window, CommandLogCallbacks callbacks)
    : main_(window), callbacks_(std::move(callbacks)), pages_(new QStackedWidget(this)) {
    setObjectName("commandLogInlineView");
    setProperty("panel", QStringLiteral("surface"));
    setAttribute(Qt::WA_StyledBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 0);
    root->addWidget(pages_);

    auto* loading = new QWidget(pages_);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(closeRow(loading));
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(busyIndicator(loading), 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);
    pages_->addWidget(loading);

    auto* errorPageWidget = new QWidget(pages_);
    auto* errorLayout = new QVBoxLayout(errorPageWidget);
    errorLayout->addWidget(closeRow(errorPageWidget));
    errorLayout->addStretch(1);
    error_ = new QLabel(errorPageWidget);
    error_->setObjectName("commandLogError");
    errorLayout->addWidget(error_, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    pages_->addWidget(errorPageWidget);

    auto* content = new QWidget(pages_);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout();
    addCommandLogTitle(header, content);
    auto* hint = new CommandLogHintLabel(CommandLogInlineLoad::kHint, content);
    QFont hintFont = hint->font();
    hintFont.setPointSize(12);
    hint->setFont(hintFont);
    // In a narrow window the hint goes over two lines rather than lose its end.
    hint->setObjectName("commandLogHint");
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(hint);
    header->addSpacing(12);
    count_ = new QLabel(content);
    count_->setObjectName("commandLogCount");
    header->addWidget(count_);
    auto* refresh = iconButton("refresh", "Refresh", "commandLogRefresh", content);
    connect(refresh, &QToolButton::clicked, this, &CommandLogInlineView::reload);
    header->addWidget(refresh);
    auto* closeButton = new WorkspaceViewCloseButton([this] { close(); }, content);
    closeButton->setObjectName("commandLogClose");
    header->addWidget(closeButton);
    contentLayout->addLayout(header);
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    contentLayout->addWidget(divider);

    body_ = new QStackedWidget(content);
    body_->addWidget(commandLogEmptyState(false, body_));
    panel_ = new CommandLogPanel({40, 52, 124, 170, 90, 860, 90}, body_);
    connect(panel_, &CommandLogPanel::editRequested, this, &CommandLogInlineView::editRow);
    connect(panel_, &CommandLogPanel::saveRequested, this, &CommandLogInlineView::saveSelection);
    panel_->table()->installEventFilter(this);
    body_->addWidget(panel_);
    contentLayout->addWidget(body_, 1);
    pages_->addWidget(content);

    // The window column at the right of the table: older, the slider, newer.
    sideColumn_ = new QFrame(panel_->tableArea());
    sideColumn_->setObjectName("commandLogWindowColumn");
    sideColumn_->setFixedWidth(80);
    sideColumn_->setStyleSheet(QString("QFrame#commandLogWindowColumn { border-left: 1px solid %1; }")
                                   .arg(Theme::css(Theme::instance().color(ColorRole::outlineVariant))));
    auto* side = new QVBoxLayout(sideColumn_);
    side->setContentsMargins(0, 0, 0, 0);
    older_ = iconButton("arrow_upward", "Older entries", "commandLogOlder", sideColumn_);
    older_->setFixedHeight(30);
    // Moves the window one entry towards the old end and works out the matching slider fraction.
    // With a largest start of 400, going from 200 to 199 gives 1 - 199/400 = 0.5025. A largest
    // start below 1 would mean dividing by zero, so the oldest end, 1.0, is used instead.
    connect(older_, &QToolButton::clicked, this, [this] {
        const int64_t start = window_.windowStart - 1;
        const int64_t max = window_.maxStart();
        fetchWindow(start, max < 1 ? 1.0 : 1.0 - static_cast<double>(start) / static_cast<double>(max));
    });
    side->addWidget(older_, 0, Qt::AlignHCenter);
    slider_ = new QSlider(Qt::Vertical, sideColumn_);
    slider_->setObjectName("commandLogSlider");
    slider_->setRange(0, kSliderSteps);  // the top is the oldest end
    // Dragging changes just the fraction and the number in the bubble; the query waits for the
    // release, so one drag does not queue a fetch for each step.
    connect(slider_, &QSlider::sliderMoved, this, [this](int value) {
        window_.sliderValue = static_cast<double>(value) / kSliderSteps;
        placeBubble();
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        const double value = static_cast<double>(slider_->value()) / kSliderSteps;
        fetchWindow(window_.startForSlider(value), value);
    });
    side->addWidget(slider_, 1, Qt::AlignHCenter);
    newer_ = iconButton("arrow_downward", "Newer entries", "commandLogNewer", sideColumn_);
    newer_->setFixedHeight(30);
    // The mirror of the older button: from 200 to 201 of 400 gives 0.4975, and 0.0, the newest
    // end, stands in when there is no range to divide by.
    connect(newer_, &QToolButton::clicked, this, [this] {
        const int64_t start = window_.windowStart + 1;
        const int64_t max = window_.maxStart();
        fetchWindow(start, max < 1 ? 0.0 : 1.0 - static_cast<double>(start) / static_cast<double>(max));
    });
    side->addWidget(newer_, 0, Qt::AlignHCenter);
    panel_->tableArea()->layout()->addWidget(sideColumn_);
    // The bubble is in no layout, as it has to float over the slider. It is therefore positioned
    // by hand, also whenever the column changes size.
    bubble_ = new QLabel(sideColumn_);
    bubble_->setObjectName("commandLogBubble");
    QFont bubbleFont = bubble_->font();
    bubbleFont.setPointSize(12);
    bubbleFont.setBold(true);
    bubble_->setFont(bubbleFont);
    bubble_->setStyleSheet(QString("QLabel { background: %1; color: %2; border-radius: 6px; padding: 2px 6px; }")
                               .arg(Theme::css(Theme::instance().color(ColorRole::primary)),
                                    Theme::css(Theme::instance().color(ColorRole::onPrimary))));
    sideColumn_->installEventFilter(this);

    // A child of the table outside any layout, so its geometry is set by hand when a fetch starts
    // and when the table is resized. The partly transparent background leaves the old rows visible
    // beneath it.
    busy_ = new QWidget(panel_->table());
    busy_->setObjectName("commandLogWindowBusy");
    busy_->setAttribute(Qt::WA_StyledBackground);
    QColor dim = Theme::instance().color(ColorRole::surface);
    dim.setAlphaF(0.6);
    busy_->setStyleSheet(QString("QWidget#commandLogWindowBusy { background: %1; }").arg(Theme::css(dim)));
    auto* busyLayout = new QVBoxLayout(busy_);
    busyLayout->addWidget(busyIndicator(busy_), 0, Qt::AlignCenter);
    busy_->hide();

    // Registered last because the callback uses the panel and the pages. The direct call after it
    // covers a state that already shows the log, for which no change would be announced.
    listenerId_ = main_.pageState().addListener([this] { follow(); });
    follow();
}

// The listener captures this object, so it must not stay registered after it.
CommandLogInlineView::~CommandLogInlineView() { main_.pageState().removeListener(listenerId_); }

CommandLogInlineView* CommandLogInlineView::install(MainWindow& window, CommandLogCallbacks callbacks) {
    auto* view = new CommandLogInlineView(window, std::move(callbacks));
    window.setWorkspaceView(UiViewMode::ViewLog, view);
    return view;
}

QWidget* CommandLogInlineView::closeRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    auto* button = iconButton("close", "Close", "commandLogClose", row);
    button->setText("Close");
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(button, &QToolButton::clicked, this, &CommandLogInlineView::close);
    layout->addWidget(button);
    return row;
}

// Each opening of the log view reads the log afresh; another project also forgets the ticks.
void CommandLogInlineView::follow() {
    auto& state = main_.pageState();
    const bool shown = state.workspaceView() == UiViewMode::ViewLog;
    const auto project = state.projectDbPath();
    const bool projectChanged = project != project_;
    project_ = project;
    // Ticks are log ids, which mean something only within one project's log.
    if (projectChanged) panel_->model()->setTicked({});
    // A project change while the view is hidden loads nothing; the next opening does. While it is
    // shown, other state changes pass through without a reload.
    if (shown && (!shown_ || projectChanged)) {
        shown_ = true;
        reload();
    }
    shown_ = shown;
}

// Only the page state is changed here. The workspace goes back to the current flow, or to the
// blank view if there is none.
void CommandLogInlineView::close() {
    auto& state = main_.pageState();
    state.setViewedLogName(std::nullopt);
    state.setViewMode(state.currentFlowId() ? UiViewMode::ViewFlow : UiViewMode::Blank);
}

void CommandLogInlineView::reload() {
    loading_ = true;
    pages_->setCurrentIndex(loadingPage);
    // Raising the counter makes every request still under way stale, window fetches included.
    const int generation = ++generation_;
    // The worker's function gets copies of the project and row count, so it never reads members
    // that the UI thread may be changing.
    const auto project = project_;
    const int64_t rows = window_.rowsPerScreen;
    QPointer<CommandLogInlineView> self(this);
    main_.databaseWorker().post<CommandLogInlineLoad>(
        [project, rows](DuckDbManager& manager) { return CommandLogInlineLoad::load(manager, project, rows); }, this,
        [self, generation](CommandLogInlineLoad data) {
            // A stale answer must leave the loading flag alone, as it now belongs to the newer
            // request.
            if (!self || generation != self->generation_) return;
            self->loading_ = false;
            self->showLoad(std::move(data), true);
        },
        [self, generation](const DatabaseError&) {
            // The log's queries fall back to an empty log themselves; a failed request shows one too.
            if (!self || generation != self->generation_) return;
            self->loading_ = false;
            self->showLoad({}, true);
        });
}

void CommandLogInlineView::showLoad(CommandLogInlineLoad data, bool toNewest) {
    if (data.noProject) {
        error_->setText(CommandLogInlineLoad::kNoProject);
        pages_->setCurrentIndex(errorPage);
        return;
    }
    // Read before the window state is overwritten on the next line, because the loaded window does
    // not carry the user's slider position. A full load goes to 0.0, the newest end.
    const double slider = toNewest ? 0.0 : window_.sliderValue;
    window_ = data.window;
    window_.sliderValue = slider;
    panel_->model()->setEntries(std::move(data.entries));
    pages_->setCurrentIndex(mainPage);
    body_->setCurrentIndex(window_.total == 0 ? emptyBody : tableBody);
    updateControls();
    // Rows run from old to new, so a window that reaches the log's end is scrolled to its last
    // row: start 480 with 20 rows of 500 qualifies, start 479 does not.
    if (window_.windowStart + panel_->model()->rowCount() >= window_.total) panel_->table()->scrollToBottom();
}

// Loads the window beginning at the given entry, counted from the oldest as 0. The start is passed
// on unclamped, so callers keep it in range. With no slider value given, the slider stays where it
// is.
void CommandLogInlineView::fetchWindow(int64_t start, std::optional<double> sliderAfter) {
    if (!project_ || !window_.windowed()) return;
    const int generation = ++generation_;
    busy_->setGeometry(panel_->table()->rect());
    busy_->show();
    busy_->raise();
    const auto project = *project_;
    const CommandLogWindow window = window_;
    QPointer<CommandLogInlineView> self(this);
    main_.databaseWorker().post<CommandLogInlineLoad>(
        [project, window, start](DuckDbManager&) { return CommandLogInlineLoad::fetchWindow(project, window, start); },
        this,
        [self, generation, sliderAfter](CommandLogInlineLoad data) {
            if (!self || generation != self->generation_) return;
            self->busy_->hide();
            // Has to come before showLoad, which carries this fraction over into the new window
            // state.
            if (sliderAfter) self->window_.sliderValue = *sliderAfter;
            self->showLoad(std::move(data), false);
        },
        [self, generation](const DatabaseError&) {
            // After a failed fetch only the cover goes; the rows loaded before stay in the table.
            if (self && generation == self->generation_) self->busy_->hide();
        });
}

void CommandLogInlineView::updateControls() {
    const bool windowed = window_.windowed();
    sideColumn_->setVisible(windowed);
    count_->setText(QString::fromStdString(window_.countLine(panel_->model()->rowCount())));
    // Disabling each arrow at its end of the log is what keeps the arrows' start values from going
    // below 0 or past the largest start.
    older_->setEnabled(windowed && window_.windowStart > 0);
    newer_->setEnabled(windowed && window_.windowStart < window_.maxStart());
    // A slider the user is holding is not moved, or a result arriving during a drag would pull the
    // handle away.
    if (!slider_->isSliderDown()) {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(static_cast<int>(std::lround(window_.sliderValue * kSliderSteps)));
    }
    placeBubble();
}

void CommandLogInlineView::placeBubble() {
    bubble_->setVisible(window_.windowed());
    bubble_->setText(QString::number(window_.sliderDisplayEntryNumber()));
    bubble_->adjustSize();
    const int track = sideColumn_->height();
    // Fraction 1 is at the top and 0 at the bottom. In a column 490 px high, 1.0 gives 30, 0.5
    // gives 230 and 0.0 gives 430; the clamp below keeps the bubble inside a very short column.
    const int y = static_cast<int>((1.0 - window_.sliderValue) * (track - 90) + 30);
    bubble_->move(25, std::clamp(y, 0, std::max(0, track - bubble_->height())));
    bubble_->raise();
}

// Matches the number of rows fetched to the table's height. An unchanged count ends it early, so
// small resizes cause no queries.
void CommandLogInlineView::fitRows(int height) {
    if (!window_.windowed()) return;
    const auto rows = CommandLogWindow::recordsPerScreen(height);
    if (!rows || *rows == window_.rowsPerScreen) return;
    window_.rowsPerScreen = *rows;
    // A fetch at this point would raise the generation, and the full load under way would then be
    // dropped.
    if (loading_ || !project_) return;
    // The number of possible steps for the window start: 500 entries with 20 rows leave 480, and a
    // slider at 0.25 then starts at 0.75 * 480 = 360. It is 0 when all entries fit.
    const int64_t spare = std::clamp<int64_t>(window_.total - *rows, 0, window_.total);
    fetchWindow(std::llround((1.0 - window_.sliderValue) * static_cast<double>(spare)), std::nullopt);
}

bool CommandLogInlineView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == panel_->table()) {
            busy_->setGeometry(panel_->table()->rect());
            fitRows(panel_->table()->height());
        } else if (watched == sideColumn_) {
            placeBubble();
        }
    }
    // The resize is only observed; passing it on lets the table and the column still handle it
    // themselves.
    return QWidget::eventFilter(watched, event);
}

void CommandLogInlineView::editRow(int row) {
    const QString sql = panel_->commandText(row).trimmed();
    if (sql.isEmpty()) return;
    QPointer<CommandLogInlineView> self(this);
    // Runs after the SQL has finished, when this view may be closed or gone. The page's refresh is
    // copied into the callback and so works without the view, while the log is read again only if
    // it is still showing.
    auto afterExecution = [self, refresh = callbacks_.afterExecution] {
        if (refresh) refresh();
        if (self && self->shown_) self->reload();  // the new entries included
    };
    ManualSqlRunner::showDialog(main_.databaseWorker(), this, ManualSqlContext{project_, std::nullopt, afterExecution}, sql);
}

// The ticked entries of every window, read again in log order, make the script.
void CommandLogInlineView::saveSelection() {
    const auto ticked = panel_->model()->ticked();
    if (ticked.empty() || !project_) return;
    const std::string project = *project_;
    QPointer<CommandLogInlineView> self(this);
    auto save = [self, project](const DbRows& entries) {
        if (!self) return;
        const std::string body = CommandLogDialogData::scriptBody(entries, self->panel_->model()->ticked());
        saveCommandLogScript(self->main_.databaseWorker(), self, body, project, [self](bool saved) {
            // The ticks are cleared only once the script is saved, so a save that does not go
            // through leaves the selection for another try.
            if (!self || !saved) return;
            self->panel_->model()->setTicked({});
            if (self->callbacks_.metadataReload) self->callbacks_.metadataReload();
        });
    };
    // An unwindowed log is wholly in the model, so no query is needed. Otherwise ticked entries
    // may lie in windows no longer loaded, and they are fetched by id.
    if (!window_.windowed()) {
        save(panel_->model()->entries());
        return;
    }
    main_.databaseWorker().post<DbRows>(
        [project, ticked](DuckDbManager&) { return CommandLogQuery::fetchEntriesByLogIds(project, ticked); }, this,
        save);
}

}  // namespace fernhollow::ui
