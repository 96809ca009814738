#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include "core/scheduler/scheduler_page_state.h"

namespace fernhollow::ui {

// The scheduler page's listed tasks as table rows: the text columns, then the unnamed column of
// row actions (its buttons are the page's).
class SchedulerTaskTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SchedulerTaskTableModel(const QxjSchedulerPageState& state, QObject* parent = nullptr)
        : QAbstractTableModel(parent), state_(state) {}

    int actionsColumn() const;
    // After the page state's task list changed.
    void reset();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const QxjSchedulerPageState& state_;
};

// A text cell in at most two lines, the second cut with an ellipsis.
class TwoLineCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The host table's last column kept at its right edge, over the scrolled columns: the row actions
// stay within reach however far the wide table is scrolled. It shares the host's model and rows.
class PinnedLastColumnView : public QTableView {
    Q_OBJECT
public:
    explicit PinnedLastColumnView(QTableView* host);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QTableView* host_;
};

}  // namespace fernhollow::ui
