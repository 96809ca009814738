#include "ui/scheduler/scheduler_task_table.h"

#include <QApplication>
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

void TwoLineCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
    option->text = elidedLines(option->text, option->font, option->rect.width() - 2 * margin - 16, 2);
    option->textElideMode = Qt::ElideNone;
}

}  // namespace fernhollow::ui
