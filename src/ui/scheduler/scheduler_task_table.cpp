/*
 * Feeds the scheduled tasks to a table and shapes how they are drawn. The model keeps no rows of
 * its own: it reads the page state by reference, so reset() has to follow each change of the task
 * list. The delegate shortens cell text only for painting. The pinned view is a second table on
 * the host's model, laid over the host, and place() realigns it whenever the host scrolls
 * sideways, resizes or resets.
 */
#include "ui/scheduler/scheduler_task_table.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include "ui/scheduler/scheduler_display.h"
#include "ui/shell/elided_lines.h"

namespace fernhollow::ui {

// Columns count from zero, so the number of text columns is also the index just past them: with
// five, the texts are 0 to 4, the actions 5, and columnCount() is 6.
int SchedulerTaskTableModel::actionsColumn() const { return static_cast<int>(schedulerTaskColumns().size()); }

// The list has already changed in the page state, so the pair encloses nothing; it makes the views
// drop their old indexes and read again.
void SchedulerTaskTableModel::reset() {
    beginResetModel();
    endResetModel();
}

int SchedulerTaskTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(state_.tasks.size());
}

int SchedulerTaskTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : actionsColumn() + 1;
}

QVariant SchedulerTaskTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= actionsColumn() || index.row() >= rowCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const auto& column = schedulerTaskColumns()[static_cast<size_t>(index.column())];
    // Both roles return the full text, so the tool tip still has what TwoLineCellDelegate cuts
    // off.
    return column.text(state_.tasks[static_cast<size_t>(index.row())]);
}

QVariant SchedulerTaskTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= actionsColumn()) return {};
    return schedulerTaskColumns()[static_cast<size_t>(section)].header;
}

void TwoLineCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
    // The same margin Qt's common style puts beside item text. With a margin of 3, a cell 200
    // pixels wide leaves 200 - 6 - 16 = 178 for each line.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
    // The item view lays its text out with QTextLayout, which breaks lines only at a line separator:
    // a plain "\n" would run the two lines together ("...2026" + "08:00").
    option->text = elidedLines(option->text, option->font, option->rect.width() - 2 * margin - 16, 2)
                       .replace(QLatin1Char('\n'), QChar::LineSeparator);
    option->textElideMode = Qt::ElideNone;
}

// The host needs its model, scroll mode, row height and style sheet set beforehand, because they
// are copied once here.
PinnedLastColumnView::PinnedLastColumnView(QTableView* host) : QTableView(host), host_(host) {
    setObjectName(host->objectName() + QStringLiteral("PinnedColumn"));
    setModel(host->model());
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(host->verticalScrollMode());
    setShowGrid(host->showGrid());
    setFrameShape(QFrame::NoFrame);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(host->verticalHeader()->defaultSectionSize());
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setStyleSheet(host->styleSheet() + QStringLiteral("QTableView { border: none; border-left: 1px solid palette(mid); }"));
    // Linking the bars both ways does not loop, since setValue() emits nothing when the value is
    // unchanged.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, host->verticalScrollBar(), &QScrollBar::setValue);
    connect(host->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(host->horizontalHeader(), &QHeaderView::sectionResized, this, &PinnedLastColumnView::place);
    connect(host->horizontalScrollBar(), &QScrollBar::valueChanged, this, &PinnedLastColumnView::place);
    connect(host->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &PinnedLastColumnView::place);
    connect(host->model(), &QAbstractItemModel::modelReset, this, &PinnedLastColumnView::place);
    host->viewport()->installEventFilter(this);
    place();
}

// Only watches the resize; the event still goes on to the host's viewport.
bool PinnedLastColumnView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_->viewport() && event->type() == QEvent::Resize) place();
    return QTableView::eventFilter(watched, event);
}

void PinnedLastColumnView::place() {
    const int last = host_->model()->columnCount() - 1;
    if (last < 0) return hide();
    for (int column = 0; column < last; ++column) setColumnHidden(column, true);
    setColumnHidden(last, false);
    const int width = host_->columnWidth(last);
    setColumnWidth(last, width);
    horizontalHeader()->setFixedHeight(host_->horizontalHeader()->height());
    // At its own place when the whole column shows, else at the viewport's right edge.
    const int frame = host_->frameWidth();
    const QRect port = host_->viewport()->geometry();
    // Relative to the viewport and shifted by scrolling. With a viewport 600 wide and a column of
    // 120, the limit is 480: a position of 900 gives 480, 300 stays 300, and a negative one also
    // gives 480.
    const int own = host_->columnViewportPosition(last);
    const int x = port.left() + std::min(own >= 0 ? own : port.width(), port.width() - width);
    // Starts at the frame to cover the header as well. QRect::bottom() is the last row inside,
    // hence the + 1: frame 1 and bottom 400 give a height of 400.
    setGeometry(x, frame, width, port.bottom() - frame + 1);
    verticalScrollBar()->setValue(host_->verticalScrollBar()->value());
    show();
    raise();
}

}  // namespace fernhollow::ui
