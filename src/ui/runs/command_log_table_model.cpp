/*
 * Presents log rows as table cells and keeps the ticks. Ticks are a set of log ids held apart from
 * the rows, so they outlast a change of entries and may name rows that are not shown. A tick from
 * a cell comes in through setData(), a bulk change through tickAll() and setTicked(); these paths
 * end in tickedChanged. data() serves the shortened, coloured view of a row, and kCommandRole
 * gives the command text for copying and running.
 */
#include "ui/runs/command_log_table_model.h"
#include "ui/shell/qt_text.h"

#include <QBrush>
#include <QColor>

#include "core/duckdb/command_log_entry_format.h"
#include "core/duckdb/command_log_journal.h"
#include "ui/runs/command_log_command_cell.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {


// The cell's own lines, up to three, each whole (the delegate fits them to the cell); the whole
// text is in the hover panel and on copy.
QString preview(const std::string& command) {
    if (command.empty()) return QString::fromUtf8("\u2014");
    // Empty parts are kept, so a line break at the end counts: three lines followed by one split
    // into four parts and get the ellipsis, while three lines without it are shown unchanged.
    const QStringList lines = qs(command).split('\n');
    if (lines.size() <= 3) return lines.join('\n');
    return lines.mid(0, 3).join('\n') + QString::fromUtf8(" \u2026");
}

}  // namespace

CommandLogTableModel::CommandLogTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Replaces the rows and leaves the ticks alone. Listeners learn of it through modelReset, not
// tickedChanged, and views lose their current row.
void CommandLogTableModel::setEntries(DbRows entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

void CommandLogTableModel::setTicked(std::set<std::string> ticked) {
    ticked_ = std::move(ticked);
    // A tick tints its whole row, so the change covers all columns. An empty table has no last row
    // to name, hence the check.
    if (!entries_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
    emit tickedChanged();
}

// Rows without a log id are left out, as they cannot be ticked: of 5 rows with one lacking an id,
// 4 ticked rows give Checked.
Qt::CheckState CommandLogTableModel::allTickedState() const {
    int ids = 0, on = 0;
    for (const auto& row : entries_) {
        const std::string id = CommandLogViewer::logIdOf(row);
        if (id.empty()) continue;
        ++ids;
        on += ticked_.count(id) ? 1 : 0;
    }
    // Tested before the comparison below, since with no ids at all 0 == 0 would report Checked.
    if (ids == 0 || on == 0) return Qt::Unchecked;
    return on == ids ? Qt::Checked : Qt::PartiallyChecked;
}

// Works on a copy and hands it over once, so listeners get one signal instead of one for each row.
// Ids that are not shown keep their ticks: with a and x ticked and rows a and b shown, true gives
// a, b, x and false gives x.
void CommandLogTableModel::tickAll(bool on) {
    auto ticked = ticked_;
    for (const auto& row : entries_) {
        const std::string id = CommandLogViewer::logIdOf(row);
        if (id.empty()) continue;
        if (on) ticked.insert(id);
        else ticked.erase(id);
    }
    setTicked(std::move(ticked));
}

int CommandLogTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int CommandLogTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

// The two custom roles answer for any column, so callers need not ask for the command column. The
// row is used unchecked beyond isValid(), so an index from before a reset must not be passed in.
QVariant CommandLogTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const DbRow& row = entries_[static_cast<std::size_t>(index.row())];
    const bool error = CommandLogViewer::isErrorEntry(row);
    if (role == kCommandRole) return qs(CommandLogViewer::commandTextOf(row));
    if (role == kErrorRole) return error;
    const int column = index.column();
    if (column == tick && role == Qt::CheckStateRole)
        return ticked_.count(CommandLogViewer::logIdOf(row)) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::BackgroundRole && ticked_.count(CommandLogViewer::logIdOf(row))) {
        QColor tint = Theme::instance().color(ColorRole::primary);
        tint.setAlphaF(0.10);
        return QBrush(tint);
    }
    // Relies on the order of Column: tick and edit come before time and keep their normal colour.
    if (role == Qt::ForegroundRole && error && column >= time)
        return QBrush(Theme::instance().color(ColorRole::error));
    if (role == Qt::DecorationRole && column == edit && !CommandLogViewer::commandTextOf(row).empty())
        return IconFont::icon("edit", Theme::instance().color(ColorRole::primary), 18);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column == command || column == status ? Qt::AlignLeft | Qt::AlignTop
                                                                         : Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::FontRole && column == command) return commandLogCommandFont(CommandLogViewer::isCommentEntry(row));
    if (role == Qt::DisplayRole) {
        switch (column) {
            case time:
                return qs(CommandLogViewer::formatTimestamp(CommandLogViewer::entryValue(row, 1)));
            case source: {
                // A missing source reads "unknown". The engine's name is replaced in this column
                // and in the status, while the command column is shown without that step.
                const DbValue value = CommandLogViewer::entryValue(row, 6);
                return qs(isNull(value) ? std::string("unknown") : CommandLogViewer::replaceEngineName(dbValueText(value)));
            }
            case duration:
                return qs(CommandLogViewer::formatDuration(CommandLogViewer::entryValue(row, 9)));
            case command:
                return preview(CommandLogViewer::commandTextOf(row));
            case status: {
                if (!error) return QString::fromUtf8("\u2713");
                const DbValue message = CommandLogViewer::entryValue(row, 11);
                if (isNull(message)) return QString("Error");
                // The narrow column shows the word; its tooltip says the whole of it.
                if (dbValueText(message) == CommandLogJournal::kInterruptedMessage) return QString("Interrupted");
                return qs(CommandLogViewer::replaceEngineName(dbValueText(message)));
            }
            default:
                return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        if (column == edit) return QString("Edit/Run this SQL entry");
        if (column == status && error) return qs(CommandLogViewer::buildErrorTooltip(row));
    }
    return {};
}

// Accepts a check state for the tick column of a row that has a log id, and refuses anything else
// with false and no signal. Any state other than Checked removes the tick.
bool CommandLogTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != tick || role != Qt::CheckStateRole) return false;
    const std::string id = CommandLogViewer::logIdOf(entries_[static_cast<std::size_t>(index.row())]);
    if (id.empty()) return false;
    if (value.toInt() == Qt::Checked) ticked_.insert(id);
    else ticked_.erase(id);
    // The whole row is announced because its background follows the tick.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount_ - 1));
    emit tickedChanged();
    return true;
}

QVariant CommandLogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
            case time:
                return QString("Time");
            case source:
                return QString("Source");
            case duration:
                return QString("Duration");
            case command:
                // On two lines, so a narrow column still shows the whole title.
                return QString("SQL Command\n(Hover to expand)");
            case status:
                return QString("Status / Error");
            default:
                return QString();
        }
    }
    if (role == Qt::FontRole) {
        QFont bold = Theme::font(TextStyle::bodyMedium);
        bold.setBold(true);
        return bold;
    }
    return {};
}

Qt::ItemFlags CommandLogTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Matches setData(), which refuses a row without an id, so the user is not offered a tick that
    // would not hold.
    if (index.column() == tick && !CommandLogViewer::logIdOf(entries_[static_cast<std::size_t>(index.row())]).empty())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

}  // namespace fernhollow::ui
