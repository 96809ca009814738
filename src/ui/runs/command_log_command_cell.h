#pragma once

#include <QFont>
#include <QStringList>
#include <QStyledItemDelegate>

class QFontMetrics;

namespace fernhollow::ui {

// The SQL command column's font: monospace at 10 points, italic for a comment entry.
QFont commandLogCommandFont(bool italic);

// What the command cell shows of a command: at most three of its own lines, each whole or cut at
// its right end with an ellipsis, so no line shows from its middle. When more lines follow, the
// third ends with " …". `cut` tells that something of the command is not shown.
struct CommandCellLines {
    QStringList lines;
    bool cut = false;
};
CommandCellLines commandCellLines(const QString& command, const QFontMetrics& metrics, int width);

// Draws the command column as `commandCellLines` lays it out, never wrapped.
class CommandLogCommandDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The lines of the command at `index` in a cell of `cellWidth`, as they are drawn.
    CommandCellLines shownLines(const QModelIndex& index, int cellWidth) const;
    // The row height that holds three lines of the command font.
    static int rowHeightForThreeLines();

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int textWidth(int cellWidth) const;
};

}  // namespace fernhollow::ui
