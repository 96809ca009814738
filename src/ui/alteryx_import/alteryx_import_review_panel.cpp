/*
 * Shows the import's mapping rows as a pie, a legend and two lists, Open and Closed, and lets the
 * user filter, locate and tick them off. What is open, closed, being checked or filtered lives in
 * state_; after a change refreshLegend and refreshList rebuild the widgets from it, so tiles are
 * thrown away rather than updated. Ticking an open row takes two steps: it stays in place, ticked,
 * for a delay, then leaves the list with an animation. Locating and closing are handed to the
 * callbacks given to the constructor.
 */
#include "ui/alteryx_import/alteryx_import_review_panel.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "ui/alteryx_import/alteryx_import_pie_chart.h"
#include "ui/page/page_dialog_parts.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

using namespace page_parts;

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QColor outcomeColor(AlteryxImportOutcome outcome) { return QColor(QRgb(alteryxImportOutcomeRgb(outcome))); }
QColor muted() { return roleColor(ColorRole::onSurfaceVariant); }
const QColor kTickedGreen(0xE8, 0xF5, 0xE9);
const QColor kCheckGreen(0x2E, 0x7D, 0x32);

// tint is the opacity of the green, from 0.0 (only the border shows) to 1.0; 0.7 gives
// rgba(232,245,233,0.70). The #reviewTile selector keeps border and background off the labels
// inside the tile, and needs the object name that ReviewTile sets.
QString tileStyle(double tint) {
    QColor green = kTickedGreen;
    green.setAlphaF(tint);
    return QStringLiteral("#reviewTile { background: %1; border: 1px solid %2; border-radius: 6px; }")
        .arg(QStringLiteral("rgba(%1,%2,%3,%4)")
                 .arg(green.red())
                 .arg(green.green())
                 .arg(green.blue())
                 .arg(tint, 0, 'f', 2),
             Theme::css(roleColor(ColorRole::outlineVariant)));
}

// A row of a list: the whole tile locates the row's task.
class ReviewTile : public QFrame {
public:
    ReviewTile(std::function<void()> clicked, QWidget* parent) : QFrame(parent), clicked_(std::move(clicked)) {
        setObjectName(QStringLiteral("reviewTile"));
        if (clicked_) setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press dragged off the tile and released outside it is no click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked_) clicked_();
    }

private:
    std::function<void()> clicked_;
};

// A small square in an outcome's colour, framed when the outcome is the filter.
QIcon legendSwatch(const QColor& color, bool framed, qreal ratio) {
    const int side = 12;
    // The pixmap is sized in device pixels and drawn in logical ones: at ratio 2 it holds 24 x 24
    // pixels while the painter still works on 12 x 12.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(framed ? QPen(roleColor(ColorRole::onSurface), 2) : Qt::NoPen);
    // Inset by 1, because the frame's pen of width 2 reaches 1 outside the rectangle and would
    // otherwise be cut at the edge.
    painter.drawRoundedRect(QRectF(1, 1, side - 2, side - 2), 2, 2);
    return QIcon(pixmap);
}

// A word can break anywhere past a few characters: a key or a path in a note wraps inside the
// tile instead of widening every row past the panel.
QString wrappable(const std::string& text) {
    constexpr int kRun = 16;
    const QString source = QString::fromStdString(text);
    QString out;
    int run = 0;
    for (const QChar c : source) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        // U+200B is a zero-width space: invisible, but a place where a line may break. A
        // 40-character path without spaces gets one after characters 16 and 32; a 10-letter word
        // gets none.
        if (run >= kRun) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

QLabel* centredMuted(const QString& text, QWidget* parent) {
    QLabel* label = textLabel(text, TextStyle::bodyMedium, false, parent);
    label->setObjectName(QStringLiteral("emptyListText"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(muted())));
    return label;
}

}  // namespace

AlteryxImportReviewPanel::AlteryxImportReviewPanel(std::vector<AlteryxImportMappingRow> rows, LocateAction onLocateTask,
                                                   std::function<void()> onClose, QWidget* parent)
    : QFrame(parent), state_(std::move(rows)), onLocateTask_(std::move(onLocateTask)), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("alteryxImportReviewPanel"));
    setMinimumSize(380, 320);
    setMaximumSize(440, 620);
    setStyleSheet(QStringLiteral("#alteryxImportReviewPanel { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(Theme::css(roleColor(ColorRole::card)), Theme::css(roleColor(ColorRole::outlineVariant))));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(shadow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 12, 12);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->addWidget(iconLabel(QStringLiteral("checklist"), roleColor(ColorRole::primary), 22, this));
    header->addWidget(textLabel(QStringLiteral("Alteryx import review"), TextStyle::titleMedium, true, this), 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeReviewButton"));
    close->setAutoRaise(true);
    close->setIcon(IconFont::icon(QStringLiteral("close"), roleColor(ColorRole::icon), 20));
    close->setToolTip(QStringLiteral("Close review (cannot reopen)"));
    close->setCursor(Qt::PointingHandCursor);
    // The panel doesn't close itself; that is left to the callback, which may be empty.
    connect(close, &QToolButton::clicked, this, [this] {
        if (onClose_) onClose_();
    });
    header->addWidget(close);
    layout->addLayout(header);

    auto* pieRow = new QHBoxLayout;
    pieRow->setSpacing(16);
    pie_ = new AlteryxImportPieChart(this);
    pie_->setPicked([this](AlteryxImportOutcome outcome) { setFilter(outcome); });
    // The dash takes the pie's place and size when there is nothing to count; one of the two is
    // visible.
    dash_ = textLabel(QStringLiteral("—"), TextStyle::headlineMedium, false, this);
    dash_->setObjectName(QStringLiteral("pieDash"));
    dash_->setAlignment(Qt::AlignCenter);
    dash_->setFixedSize(AlteryxImportPieChart::kSide, AlteryxImportPieChart::kSide);
    pieRow->addWidget(pie_);
    pieRow->addWidget(dash_);
    legend_ = new QVBoxLayout;
    legend_->setSpacing(2);
    pieRow->addLayout(legend_, 1);
    layout->addLayout(pieRow);

    filterLine_ = new QWidget(this);
    auto* filterLayout = new QHBoxLayout(filterLine_);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterText_ = textLabel({}, TextStyle::bodyMedium, false, filterLine_);
    filterText_->setObjectName(QStringLiteral("filterText"));
    filterText_->setTextFormat(Qt::RichText);
    filterLayout->addWidget(filterText_, 1);
    auto* clear = new QPushButton(QStringLiteral("Clear filter"), filterLine_);
    clear->setObjectName(QStringLiteral("clearFilterButton"));
    clear->setFlat(true);
    clear->setCursor(Qt::PointingHandCursor);
    connect(clear, &QPushButton::clicked, this, [this] { setFilter(std::nullopt); });
    filterLayout->addWidget(clear);
    layout->addWidget(filterLine_);

    QLabel* hint = textLabel(QStringLiteral("Click a pie slice to filter. Click a row to locate it. Check when done."),
                             TextStyle::bodySmall, false, this);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(muted())));
    layout->addWidget(hint);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("reviewTabs"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(true);
    tabs_->addTab(QString());
    tabs_->addTab(QString());
    tabs_->setCurrentIndex(0);
    // Connected only now: adding the first tab makes it current and emits currentChanged, and
    // refresh() needs the scroll area that is created further down.
    connect(tabs_, &QTabBar::currentChanged, this, [this] { refresh(); });
    layout->addWidget(tabs_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("reviewList"));
    // The list body takes the viewport's width, so labels wrap to it. With the horizontal bar off,
    // anything wider would be cut, hence wrappable().
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setMinimumHeight(120);
    layout->addWidget(scroll_, 1);

    auto* foot = new QHBoxLayout;
    // Nothing keeps the rows once the panel closes: it says so before anything closes it, Done or
    // the flow leaving the canvas.
    QLabel* closesForGood = textLabel(QStringLiteral("Done, closing this flow or opening another one closes the review "
                                                     "for good: it cannot be reopened."),
                                      TextStyle::bodySmall, false, this);
    closesForGood->setObjectName(QStringLiteral("doneClosesForGood"));
    closesForGood->setWordWrap(true);
    closesForGood->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(muted())));
    foot->addWidget(closesForGood, 1);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("doneButton"));
    done->setToolTip(QStringLiteral("Close review (cannot reopen)"));
    connect(done, &QPushButton::clicked, this, [this] {
        if (onClose_) onClose_();
    });
    foot->addWidget(done);
    layout->addLayout(foot);

    // The pie gets its slices once, here, in the order of kAlteryxImportOutcomes; an outcome
    // without rows is left out. Afterwards only its filter changes, while the legend is counted
    // again on each refresh.
    const AlteryxImportSummaryStats stats = AlteryxImportSummaryStats::fromRows(state_.rows());
    std::vector<AlteryxImportPieChart::Slice> slices;
    for (const auto& info : kAlteryxImportOutcomes) {
        if (stats.countOf(info.outcome) > 0) slices.push_back({info.outcome, stats.countOf(info.outcome)});
    }
    pie_->setVisible(!slices.empty());
    dash_->setVisible(slices.empty());
    pie_->setSlices(std::move(slices));
    refresh();
    resize(420, 560);
}

void AlteryxImportReviewPanel::setFilter(std::optional<AlteryxImportOutcome> outcome) {
    state_.setFilter(outcome);
    // Taken from state_, not from the argument, so pie and lists follow the same value.
    pie_->setFilter(state_.filter());
    // The filter applies to the open list: the panel shows it.
    const QSignalBlocker quiet(tabs_);
    // Without the blocker, leaving the Closed tab would emit currentChanged and run refresh() an
    // extra time. Clearing the filter also comes this way and so returns to the Open tab.
    tabs_->setCurrentIndex(0);
    refresh();
}

// First step of ticking a row: beginCheck marks it and the refresh redraws it ticked, with its box
// disabled. kCheckDelayMs later finishCheck completes the move and the row shrinks away. When
// beginCheck returns false, nothing happens.
void AlteryxImportReviewPanel::checkOpen(const std::string& toolId) {
    if (!state_.beginCheck(toolId)) return;
    refresh();
    QPointer<AlteryxImportReviewPanel> self(this);
    // The panel can be closed within the delay: the context object drops the timer and the
    // QPointer guards the callback.
    QTimer::singleShot(kCheckDelayMs, this, [self, toolId] {
        if (!self) return;
        // Position and a copy of the row are taken before finishCheck, since the list may not hold
        // the row afterwards. Both stay empty when listItems() doesn't contain it.
        const auto& items = self->state_.listItems();
        std::optional<std::size_t> at;
        std::optional<AlteryxImportMappingRow> leaving;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].toolId == toolId) at = i, leaving = items[i];
        }
        self->state_.finishCheck(toolId);
        // The animation needs the Open tab in front, the row found above, and a list key that
        // still equals the one refreshList recorded for the tiles on screen. Otherwise the index
        // could point into a different list, and everything is rebuilt without animation.
        if (self->tabs_->currentIndex() == 0 && leaving && self->state_.openListKey() == self->shownListKey_) {
            self->refreshLegend();
            self->refreshList(at, &*leaving);
        } else {
            self->refresh();
        }
    });
}

void AlteryxImportReviewPanel::reopenClosed(const std::string& toolId) {
    if (state_.reopen(toolId)) refresh();
}

void AlteryxImportReviewPanel::refresh() {
    refreshLegend();
    refreshList();
}

void AlteryxImportReviewPanel::refreshLegend() {
    const auto filter = state_.filter();
    // The final stretch has no widget: widget() is null for it and deleting null does nothing. It
    // is added again below the new lines.
    while (QLayoutItem* item = legend_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AlteryxImportSummaryStats stats = AlteryxImportSummaryStats::fromRows(state_.rows());
    for (const auto& info : kAlteryxImportOutcomes) {
        const std::size_t count = stats.countOf(info.outcome);
        if (count == 0) continue;
        const bool active = filter == info.outcome;
        auto* line = new QPushButton(q(info.shortLabel) + QStringLiteral(": ") + QString::number(count), this);
        line->setObjectName(QStringLiteral("legend_") + QString::number(static_cast<int>(info.outcome)));
        line->setFlat(true);
        line->setCursor(Qt::PointingHandCursor);
        line->setIcon(legendSwatch(outcomeColor(info.outcome), active, devicePixelRatioF()));
        QFont font = Theme::font(TextStyle::bodyMedium);
        font.setBold(active);
        line->setFont(font);
        // A legend line, not a text button: the theme's button colour and weight stay off it.
        line->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 2px 4px; border: none; "
                                           "background: transparent; color: %1; font-weight: %2; }")
                                .arg(Theme::css(roleColor(ColorRole::onSurface)),
                                     active ? QStringLiteral("bold") : QStringLiteral("normal")));
        const AlteryxImportOutcome outcome = info.outcome;
        connect(line, &QPushButton::clicked, this, [this, outcome] { setFilter(outcome); });
        legend_->addWidget(line);
    }
    legend_->addStretch(1);

    filterLine_->setVisible(filter.has_value());
    if (filter) {
        // The text is parsed as HTML, so the label is escaped; a & or < in it would otherwise be
        // read as markup.
        filterText_->setText(QStringLiteral("Showing: <b style=\"color:%1\">%2</b>")
                                 .arg(Theme::css(outcomeColor(*filter)), q(alteryxImportOutcomeLabel(*filter)).toHtmlEscaped()));
    }
    tabs_->setTabText(0, QStringLiteral("Open (") + QString::number(state_.openCount()) + QStringLiteral(")"));
    tabs_->setTabText(1, QStringLiteral("Closed (") + QString::number(state_.closedCount()) + QStringLiteral(")"));
}

// Builds a whole new list body and swaps it in. leaving is a row whose check has just finished,
// drawn once more at index leavingAt so that it can shrink away; both are left out for a plain
// rebuild.
void AlteryxImportReviewPanel::refreshList(std::optional<std::size_t> leavingAt, const AlteryxImportMappingRow* leaving) {
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("reviewListBody"));
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 4, 4, 4);
    layout->setSpacing(6);
    const bool closedTab = tabs_->currentIndex() == 1;
    // The filter for directly mapped rows has its own source, and applies on the Open tab only.
    // Such rows show an icon instead of a checkbox, so they cannot be ticked off.
    const bool directList = !closedTab && state_.filter() == AlteryxImportOutcome::mappedDirect;
    std::vector<AlteryxImportMappingRow> rows =
        closedTab ? state_.closedRows() : directList ? state_.directRows() : state_.listItems();
    QWidget* leavingTile = nullptr;
    // One pass more than there are rows, so that a leaving tile can stand after the last one: with
    // 3 rows left and leavingAt 3 it is added in the pass i = 3, and then the loop ends.
    for (std::size_t i = 0; i <= rows.size(); ++i) {
        if (leaving && leavingAt == i) {
            // Ticked, but neither its box nor the tile reacts: the row has been dealt with.
            leavingTile = tile(*leaving, false, true, false, false);
            layout->addWidget(leavingTile);
        }
        if (i == rows.size()) break;
        const auto& row = rows[i];
        const bool checking = state_.isChecking(row.toolId);
        // Ticked and enabled together mark a closed row, which tile() relies on. Closed: ticked,
        // enabled. Open: unticked, enabled. Being checked: ticked, disabled, so it can't be
        // toggled during the delay.
        QWidget* t = tile(row, directList, closedTab || directList || checking, closedTab || !checking, true);
        layout->addWidget(t);
        if (checking && !closedTab && !directList) tintIn(t);
    }
    // A row under check or shrinking away means the Open list isn't settled yet, so the empty text
    // waits.
    if (rows.empty() && !leavingTile && !(state_.hasChecking() && !closedTab)) {
        const QString empty = closedTab ? QStringLiteral("No closed items yet") : QString::fromStdString(state_.emptyOpenText());
        layout->addStretch(1);
        layout->addWidget(centredMuted(empty, list));
    }
    layout->addStretch(1);
    scroll_->setWidget(list);  // the old list goes with its tiles and their animations
    list_ = list;
    shownListKey_ = state_.openListKey();
    if (leavingTile) animateLeaving(leavingTile);
}

QWidget* AlteryxImportReviewPanel::tile(const AlteryxImportMappingRow& row, bool direct, bool ticked,
                                        bool checkboxEnabled, bool clickable) {
    std::function<void()> clicked;
    if (clickable) {
        // The row is captured by value, since refreshList's copy is gone by the time of a click.
        clicked = [this, row] {
            if (onLocateTask_) onLocateTask_(row);
        };
    }
    auto* tile = new ReviewTile(clicked, nullptr);
    tile->setProperty("toolId", QString::fromStdString(row.toolId));
    tile->setStyleSheet(tileStyle(ticked ? 0.7 : 0.0));
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(8);
    if (direct) {
        layout->addWidget(iconLabel(QStringLiteral("check_circle"), kCheckGreen, 20, tile), 0, Qt::AlignTop);
    } else {
        auto* box = new QCheckBox(tile);
        box->setObjectName(QStringLiteral("rowCheck"));
        // Set before toggled is connected, so that building a ticked tile doesn't count as a
        // click.
        box->setChecked(ticked);
        box->setEnabled(clickable && checkboxEnabled);
        if (ticked) {
            // The style draws the tick in the text colour on the base colour: white on green.
            QPalette green = box->palette();
            // Disabled is included because the box of a row under check is disabled and would
            // otherwise lose its colours.
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                green.setColor(group, QPalette::Base, kCheckGreen);
                green.setColor(group, QPalette::Window, kCheckGreen);
                green.setColor(group, QPalette::Text, Qt::white);
                green.setColor(group, QPalette::WindowText, Qt::white);
            }
            box->setPalette(green);
        }
        const std::string id = row.toolId;
        const bool closedRow = ticked && checkboxEnabled;
        connect(box, &QCheckBox::toggled, this, [this, id, closedRow](bool on) {
            // Deferred: the tile goes away with the list these calls rebuild.
            QTimer::singleShot(0, this, [this, id, closedRow, on] {
                // A closed row reacts to unticking only, an open one to ticking only.
                if (closedRow && !on) reopenClosed(id);
                if (!closedRow && on) checkOpen(id);
            });
        });
        layout->addWidget(box, 0, Qt::AlignTop);
    }
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    QLabel* tool = textLabel(wrappable(row.toolLabel), TextStyle::bodyMedium, false, tile);
    QFont semi = tool->font();
    semi.setWeight(QFont::DemiBold);
    tool->setFont(semi);
    tool->setObjectName(QStringLiteral("toolLabel"));
    text->addWidget(tool);
    QLabel* task = textLabel(wrappable(row.taskLabel), TextStyle::bodySmall, false, tile);
    task->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(muted())));
    text->addWidget(task);
    if (!row.note.empty()) {
        QLabel* note = textLabel(wrappable(row.note), TextStyle::bodySmall, false, tile);
        note->setObjectName(QStringLiteral("rowNote"));
        note->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(outcomeColor(row.outcome))));
        text->addWidget(note);
    }
    // A row without a task is still clickable and still reaches onLocateTask_; the text and the
    // faded icon tell the user that there is nothing to show.
    if (!row.taskId) {
        QLabel* absent = textLabel(QStringLiteral("Not on canvas — nothing to strobe"), TextStyle::bodySmall, false, tile);
        QFont italic = absent->font();
        italic.setItalic(true);
        absent->setFont(italic);
        absent->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(muted())));
        text->addWidget(absent);
    }
    layout->addLayout(text, 1);
    QColor locateColor = row.taskId ? roleColor(ColorRole::primary) : muted();
    if (!row.taskId) locateColor.setAlphaF(0.5);
    QLabel* locate = iconLabel(QStringLiteral("my_location"), locateColor, 20, tile);
    locate->setToolTip(row.taskId ? QStringLiteral("Show on canvas") : QString());
    layout->addWidget(locate, 0, Qt::AlignVCenter);
    return tile;
}

void AlteryxImportReviewPanel::tintIn(QWidget* tile) {
    // Owned by the tile, so a rebuild of the list during the fade takes the animation along.
    auto* fade = new QVariantAnimation(tile);
    fade->setDuration(kTintMs);
    fade->setStartValue(0.0);
    // The same 0.7 that tile() gives a ticked row; another value would make the colour jump at the
    // next rebuild.
    fade->setEndValue(0.7);
    connect(fade, &QVariantAnimation::valueChanged, tile,
            [tile](const QVariant& value) { tile->setStyleSheet(tileStyle(value.toDouble())); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void AlteryxImportReviewPanel::animateLeaving(QWidget* tile) {
    tile->setObjectName(QStringLiteral("reviewTile"));
    tile->setProperty("leaving", true);
    auto* opacity = new QGraphicsOpacityEffect(tile);
    tile->setGraphicsEffect(opacity);
    // Read once as the base for the shrink: a tile 60 high gets a maximum of 30 at t = 0.5, and
    // the rows below move up with it.
    const int height = tile->sizeHint().height();
    auto* shrink = new QVariantAnimation(tile);
    shrink->setDuration(kLeaveMs);
    shrink->setStartValue(1.0);
    shrink->setEndValue(0.0);
    shrink->setEasingCurve(QEasingCurve::InOutCubic);
    connect(shrink, &QVariantAnimation::valueChanged, tile, [tile, opacity, height](const QVariant& value) {
        const double t = value.toDouble();
        opacity->setOpacity(t);
        tile->setMaximumHeight(static_cast<int>(height * t));
    });
    connect(shrink, &QVariantAnimation::finished, tile, [this, tile] {
        // Not deleted at once: the animation is a child of the tile and is still emitting this
        // signal.
        tile->deleteLater();
        // The last row gone: the list says that nothing is left, as it does when it opens empty.
        if (tabs_->currentIndex() == 0 && state_.openCount() == 0 && !state_.hasChecking()) {
            // Deferred past the signal; the rebuild has no leaving tile, so refreshList can show
            // the empty text.
            QTimer::singleShot(0, this, [this] { refreshList(); });
        }
    });
    shrink->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace fernhollow::ui
