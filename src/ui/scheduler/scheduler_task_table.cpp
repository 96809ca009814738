#include "ui/scheduler/scheduler_task_table.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include "ui/scheduler/scheduler_display.h"
#include "ui/shell/elided_lines.h"

namespace fernhollow::ui {

int SchedulerTaskTableModel::actionsColumn() const { return static_cast<int>(schedulerTaskColumns().size()); }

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
    return column.text(state_.tasks[static_cast<size_t>(index.row())]);
}

QVariant SchedulerTaskTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= actionsColumn()) return {};
    return schedulerTaskColumns()[static_cast<size_t>(section)].header;
}

int TwoLineCellDelegate::textRoom(const QWidget* widget, int cellWidth) {
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return cellWidth - 2 * margin - 16;
}

int TwoLineCellDelegate::cellWidthForWhole(const QString& text, const QFont& font, const QWidget* widget) {
    const int extra = -textRoom(widget, 0);
    int low = 1, high = std::max(1, QFontMetrics(font).horizontalAdvance(text) + 1);
    // The narrowest room in which the two lines lose nothing.
    while (low < high) {
        const int mid = (low + high) / 2;
        if (QString(elidedLines(text, font, mid, 2)).replace(QLatin1Char('\n'), QLatin1Char(' ')) == text.simplified())
            high = mid;
        else
            low = mid + 1;
    }
    return high + extra;
}

void TwoLineCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // The item view lays its text out with QTextLayout, which breaks lines only at a line separator:
    // a plain "\n" would run the two lines together ("...2026" + "08:00").
    option->text = elidedLines(option->text, option->font, textRoom(option->widget, option->rect.width()), 2)
                       .replace(QLatin1Char('\n'), QChar::LineSeparator);
    option->textElideMode = Qt::ElideNone;
}

ColumnsFittedToView::ColumnsFittedToView(QTableView* table, std::vector<int> widths, std::vector<int> fixedColumns,
                                         std::vector<int> wholeColumns, int stretchColumn)
    : QObject(table), table_(table), widths_(std::move(widths)), fixed_(std::move(fixedColumns)),
      whole_(std::move(wholeColumns)), stretch_(stretchColumn) {
    table_->viewport()->installEventFilter(this);
    connect(table_->model(), &QAbstractItemModel::modelReset, this, &ColumnsFittedToView::fit);
    fit();
}

bool ColumnsFittedToView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::Resize) fit();
    return QObject::eventFilter(watched, event);
}

void ColumnsFittedToView::fit() {
    const int count = std::min(static_cast<int>(widths_.size()), table_->model()->columnCount());
    if (count == 0) return;
    const auto isFixed = [this](int column) { return std::find(fixed_.begin(), fixed_.end(), column) != fixed_.end(); };
    QHeaderView* header = table_->horizontalHeader();
    std::vector<int> least(static_cast<size_t>(count));
    int fixedSum = 0, shared = 0;
    for (int column = 0; column < count; ++column) {
        const int width = widths_[static_cast<size_t>(column)];
        int& atLeast = least[static_cast<size_t>(column)];
        atLeast = isFixed(column) ? width : std::min(width, header->sectionSizeHint(column));
        if (!isFixed(column) && std::find(whole_.begin(), whole_.end(), column) != whole_.end()) {
            for (int row = 0; row < table_->model()->rowCount(); ++row) {
                const QString text = table_->model()->index(row, column).data().toString();
                atLeast = std::max(atLeast, TwoLineCellDelegate::cellWidthForWhole(text, table_->font(), table_));
            }
        }
        if (isFixed(column)) fixedSum += width;
        else shared += width;
    }
    const int room = table_->viewport()->width();
    const double share = shared > 0 ? std::min(1.0, std::max(0.0, double(room - fixedSum) / shared)) : 1.0;
    std::vector<int> fitted(static_cast<size_t>(count));
    int used = 0;
    for (int column = 0; column < count; ++column) {
        const int width = widths_[static_cast<size_t>(column)];
        const size_t at = static_cast<size_t>(column);
        fitted[at] = isFixed(column) ? width : std::max(least[at], static_cast<int>(width * share));
        if (column != stretch_) used += fitted[at];
    }
    if (stretch_ >= 0 && stretch_ < count)
        fitted[static_cast<size_t>(stretch_)] = std::max(least[static_cast<size_t>(stretch_)], room - used);
    for (int column = 0; column < count; ++column) {
        if (table_->columnWidth(column) != fitted[static_cast<size_t>(column)])
            table_->setColumnWidth(column, fitted[static_cast<size_t>(column)]);
    }
}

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
    connect(verticalScrollBar(), &QScrollBar::valueChanged, host->verticalScrollBar(), &QScrollBar::setValue);
    connect(host->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(host->horizontalHeader(), &QHeaderView::sectionResized, this, &PinnedLastColumnView::place);
    connect(host->horizontalScrollBar(), &QScrollBar::valueChanged, this, &PinnedLastColumnView::place);
    connect(host->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &PinnedLastColumnView::place);
    connect(host->model(), &QAbstractItemModel::modelReset, this, &PinnedLastColumnView::place);
    host->viewport()->installEventFilter(this);
    place();
}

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
    const int own = host_->columnViewportPosition(last);
    const int x = port.left() + std::min(own >= 0 ? own : port.width(), port.width() - width);
    setGeometry(x, frame, width, port.bottom() - frame + 1);
    verticalScrollBar()->setValue(host_->verticalScrollBar()->value());
    show();
    raise();
}

}  // namespace fernhollow::ui
