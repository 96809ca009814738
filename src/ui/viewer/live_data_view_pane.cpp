/*
 * Shows the output of one flow task as a table, a chart or a message, and shares the height with
 * the canvas above through a draggable handle. The pane resolves the task and project state into
 * content and replaces its viewer when the content's key changes. A table watch reports a replaced
 * or dropped table, and its callbacks switch the stack between the viewer and the message. The
 * split layout places its children by hand, from a ratio or, during a drag, from a height in
 * pixels.
 */
#include "ui/viewer/live_data_view_pane.h"
#include "ui/shell/qt_text.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/table_viewer/live_data_view_content.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"
#include "ui/viewer/table_version_watch.h"
#include "ui/viewer/unified_table_viewer.h"
#include "ui/visualization/visualization_live_preview.h"

namespace fernhollow::ui {

namespace {


// The handle's grip: a short bar in the middle of the 6-high strip.
class SplitHandle : public QWidget {
public:
    explicit SplitHandle(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("liveDataSplitHandle"));
        setCursor(Qt::SplitVCursor);
        setFixedHeight(static_cast<int>(LiveDataViewSplit::kHandleHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::instance().color(ColorRole::outline));
        // The bar is 36 x 3 and centred: in a strip 400 wide it runs from x = 182 to x = 218.
        painter.drawRoundedRect(QRectF(width() / 2.0 - 18, height() / 2.0 - 1.5, 36, 3), 1.5, 1.5);
    }
};

}  // namespace

LiveDataViewPane::LiveDataViewPane(DatabaseWorker& worker, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), worker_(worker), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("liveDataViewPane"));
    setProperty("panel", QStringLiteral("surface"));
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    auto* header = new QHBoxLayout;
    icon_ = new QLabel(this);
    header->addWidget(icon_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("liveDataTitle"));
    title_->setFont(Theme::font(TextStyle::titleSmall));
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName(QStringLiteral("liveDataSubtitle"));
    subtitle_->setFont(Theme::font(TextStyle::bodySmall));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("liveDataCount"));
    header->addWidget(count_);
    liveChip_ = new QToolButton(this);
    liveChip_->setObjectName(QStringLiteral("liveUpdateChip"));
    liveChip_->setText(QStringLiteral("Live update"));
    liveChip_->setCheckable(true);
    liveChip_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    liveChip_->setVisible(static_cast<bool>(callbacks_.setLiveUpdate));
    // Listens to clicked, which setChecked does not emit, so present can update the chip without
    // calling back into the owner.
    connect(liveChip_, &QToolButton::clicked, this, [this](bool on) {
        if (callbacks_.setLiveUpdate) callbacks_.setLiveUpdate(on);
    });
    header->addWidget(liveChip_);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("liveDataClose"));
    close->setAutoRaise(true);
    close->setIcon(IconFont::icon(QStringLiteral("close"), Theme::instance().color(ColorRole::icon), 20));
    close->setToolTip(QStringLiteral("Turn off Live Data View"));
    connect(close, &QToolButton::clicked, this, [this] {
        if (callbacks_.turnOff) callbacks_.turnOff();
    });
    header->addWidget(close);
    layout->addLayout(header);
    // The stack has two pages, the message and the box that holds either the table viewer or the
    // chart. Switching pages leaves the viewer alive behind a message.
    body_ = new QStackedWidget(this);
    message_ = new QLabel(body_);
    message_->setObjectName(QStringLiteral("liveDataMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    body_->addWidget(message_);
    viewerBox_ = new QWidget(body_);
    auto* box = new QVBoxLayout(viewerBox_);
    box->setContentsMargins(0, 0, 0, 0);
    body_->addWidget(viewerBox_);
    layout->addWidget(body_, 1);
    // The task's table replaced by a run or an import shows its new rows; dropped, the pane says so
    // until it is back.
    watch_ = new TableVersionWatch(worker_,
                                   {[this] {
                                        // No table viewer exists while a chart or a plain message
                                        // is shown, so there is nothing to reload then.
                                        if (!viewer_) return;
                                        tableGone_ = false;
                                        viewer_->reload();
                                        body_->setCurrentWidget(viewerBox_);
                                    },
                                    [this] {
                                        if (!viewer_ || !watch_->table()) return;
                                        // The flag outlasts this callback: it stops a later
                                        // present for the same content from bringing the viewer
                                        // back while the table is missing.
                                        tableGone_ = true;
                                        count_->clear();
                                        message_->setText(TableVersionWatch::goneMessage(*watch_->table()));
                                        body_->setCurrentWidget(message_);
                                    }},
                                   this);
}

// Called on each refresh, so it must be cheap to repeat: header texts are set again, while the
// viewer is replaced only when the content's key differs. The database path is dereferenced for a
// chart or a database table, so such content requires one.
void LiveDataViewPane::present(const AnalyticsTask* task, AppMode mode, const std::optional<std::string>& dbPath,
                               bool liveUpdate, const std::optional<std::string>& visualizationSource,
                               const std::optional<std::string>& aclPath, const std::optional<std::string>& flowId) {
    const auto content =
        LiveDataViewContent::resolve(task, mode, dbPath, liveUpdate, visualizationSource, aclPath, flowId);
    const bool chart = task && task->type == "Visualization";
    icon_->setPixmap(IconFont::pixmap(chart ? QStringLiteral("pie_chart") : QStringLiteral("table_rows"),
                                      Theme::instance().color(ColorRole::primary), 22));
    title_->setText(qs(content.title));
    subtitle_->setText(qs(content.subtitle));
    subtitle_->setVisible(!content.subtitle.empty());
    liveChip_->setChecked(liveUpdate);
    liveChip_->setIcon(IconFont::icon(liveUpdate ? QStringLiteral("sync") : QStringLiteral("sync_disabled"),
                                      Theme::instance().color(ColorRole::icon), 18));
    liveChip_->setToolTip(liveUpdate ? QStringLiteral("Live update On: follows your work and runs Continue after Save")
                                     : QStringLiteral("Live update Off: pinned preview; run Continue/Run manually"));
    if (content.viewerKey != viewerKey_) {
        viewerKey_ = content.viewerKey;
        count_->clear();
        // Deletion is deferred so that an old widget can finish an event it is still handling. The
        // pointers are cleared at once, which keeps the watch callbacks and the code below off the
        // old widgets.
        for (QWidget* old : {static_cast<QWidget*>(viewer_), static_cast<QWidget*>(chart_)}) {
            if (old) old->deleteLater();
        }
        viewer_ = nullptr;
        chart_ = nullptr;
        tableGone_ = false;
        // An ACL table lives in the ACL project's data file, not in the database the watch reads.
        const bool watched = content.table && !content.aclProjectPath;
        // Passing nullopt for both values leaves the watch without a table when the content has
        // none that lives in the database.
        watch_->watch(watched ? dbPath : std::nullopt, watched ? content.table : std::nullopt);
        // The viewer and the chart report their counts; a late report of a replaced one is dropped.
        if (content.table) {
            TableViewerOptions options;
            options.table = *content.table;
            // An ACL table is read from the open project's data file, a task's table from the database.
            if (content.aclProjectPath) options.aclProjectPath = *content.aclProjectPath;
            else options.dbPath = *dbPath;
            // The pane's own header shows the title and the row count, so the viewer leaves both
            // out.
            options.showTableTitle = false;
            options.showRowCountInViewerHeader = false;
            options.isInline = true;
            // Output fields and scalar variables come from the task and are passed on only for a
            // table read from the database.
            if (task && !content.aclProjectPath) {
                options.fields = task->getOutputFields();
                options.variables = task->scalarVariables;
            }
            options.onRowCountTextChanged = [this](const QString& text) { count_->setText(text); };
            viewer_ = new UnifiedTableViewer(worker_, std::move(options), viewerBox_);
            viewerBox_->layout()->addWidget(viewer_);
        } else if (content.chart) {
            // The key is copied as it is now. If a chart made under key A reports after the pane
            // has moved on to key B, the comparison fails and B's count stays untouched.
            const std::string key = viewerKey_;
            chart_ = new VisualizationLivePreview(
                worker_, *dbPath, *content.chart,
                [this, key](const std::string& status) {
                    if (key == viewerKey_) count_->setText(qs(status));
                },
                viewerBox_);
            viewerBox_->layout()->addWidget(chart_);
        }
    } else if (chart_ && content.chart) {
        // The key is unchanged but the chart's settings may not be, so the existing chart takes
        // the new parameters instead of being built again.
        chart_->setParameters(*dbPath, *content.chart);
    }
    if (content.message) message_->setText(qs(*content.message));
    // A dropped table counts as not shown. The label keeps the text last set, so the notice from
    // the watch stays in place when the content brings no message of its own.
    const bool shown = (content.table && !tableGone_) || content.chart;
    body_->setCurrentWidget(shown ? viewerBox_ : static_cast<QWidget*>(message_));
}

// The chip needs both the offer and a callback to call; without the callback it stays hidden
// whatever is offered.
void LiveDataViewPane::setLiveUpdateOffered(bool offered) {
    liveChip_->setVisible(offered && static_cast<bool>(callbacks_.setLiveUpdate));
}

QString LiveDataViewPane::countText() const { return count_->text(); }
// The label can hold an old text behind the viewer, so the text counts only while the message page
// is on top.
QString LiveDataViewPane::messageText() const { return body_->currentWidget() == message_ ? message_->text() : QString(); }

// Both widgets are reparented and so belong to the split from here on. The mouse is handled in
// this class through an event filter, because a drag changes the split's state while the handle
// only paints itself.
LiveDataViewSplitLayout::LiveDataViewSplitLayout(double splitRatio, std::function<void(double)> ratioChanged,
                                                 std::function<void()> ratioChangeEnded, QWidget* upper,
                                                 QWidget* lower, QWidget* parent)
    : QWidget(parent),
      ratio_(splitRatio),
      ratioChanged_(std::move(ratioChanged)),
      ratioChangeEnded_(std::move(ratioChangeEnded)),
      upper_(upper),
      lower_(lower),
      handle_(new SplitHandle(this)) {
    setObjectName(QStringLiteral("liveDataSplit"));
    upper_->setParent(this);
    lower_->setParent(this);
    handle_->installEventFilter(this);
}

// The ratio comes from the settings here, so ratioChanged_ is not called; that is left to drags.
void LiveDataViewSplitLayout::setSplitRatio(double ratio) {
    ratio_ = ratio;
    layoutChildren();
}

void LiveDataViewSplitLayout::setPaneShown(bool shown) {
    paneShown_ = shown;
    dragHeight_.reset();
    handle_->setVisible(shown);
    lower_->setVisible(shown);
    layoutChildren();
}

void LiveDataViewSplitLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void LiveDataViewSplitLayout::layoutChildren() {
    if (!paneShown_) {
        // With the pane hidden the canvas gets the whole area; the handle and the pane keep their
        // old geometry unseen.
        upper_->setGeometry(rect());
        return;
    }
    const double canvas = LiveDataViewSplit::canvasHeight(height(), ratio_, dragHeight_);
    // Kept unrounded as the starting height of the next drag.
    lastCanvasHeight_ = canvas;
    // Only the canvas height is rounded and the rest follows from it, so no gap or overlap
    // appears. With a height of 500, a canvas of 300.4 and the 6 px handle, the canvas ends at
    // 300, the handle at 306, and the pane gets 194. The max keeps the pane from going negative in
    // a very low window.
    const int top = static_cast<int>(std::lround(canvas));
    const int handle = static_cast<int>(LiveDataViewSplit::kHandleHeight);
    upper_->setGeometry(0, 0, width(), top);
    handle_->setGeometry(0, top, width(), handle);
    lower_->setGeometry(0, top + handle, width(), std::max(0, height() - top - handle));
}

// Turns mouse events on the handle into a new split. Returning true consumes them; other events go
// on to the handle as usual.
bool LiveDataViewSplitLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched != handle_ || !paneShown_) return QWidget::eventFilter(watched, event);
    const bool isMouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                         event->type() == QEvent::MouseButtonRelease;
    // The global position is used because the handle moves under the pointer during a drag, which
    // would shift a local y along with it.
    const int y = isMouse ? static_cast<int>(static_cast<QMouseEvent*>(event)->globalPosition().y()) : 0;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A set drag height also marks that a drag is under way; the move and release cases
            // test it.
            dragHeight_ = lastCanvasHeight_;
            dragStartY_ = y;
            dragStartHeight_ = lastCanvasHeight_;
            return true;
        case QEvent::MouseMove: {
            if (!dragHeight_ || LiveDataViewSplit::availableHeight(height()) <= 0) return true;
            // Measured from the press, not from the last move, so errors do not add up. A drag
            // from height 300 at y = 500 to y = 540 asks for 340.
            const double wanted = dragStartHeight_ + (y - dragStartY_);
            const auto ratio = LiveDataViewSplit::ratioForDrag(height(), wanted);
            if (!ratio) return true;
            const double h = LiveDataViewSplit::availableHeight(height());
            // With 500 px available the canvas stays between 100 and 400. The wanted height itself
            // is not clamped, so a pointer that went past a limit has to come back to it before
            // the handle moves again.
            dragHeight_ = std::clamp(wanted, 0.2 * h, 0.8 * h);
            layoutChildren();
            if (ratioChanged_) ratioChanged_(*ratio);
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (!dragHeight_) return true;
            // The ratio is taken from the final height before that height is reset; otherwise the
            // layout below would jump back to the ratio from before the drag. If no ratio can be
            // worked out, the old one stays.
            ratio_ = LiveDataViewSplit::ratioForDrag(height(), *dragHeight_).value_or(ratio_);
            dragHeight_.reset();
            layoutChildren();
            // Comes last, once the drag is over and the children are in their final places.
            if (ratioChangeEnded_) ratioChangeEnded_();
            return true;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace fernhollow::ui
