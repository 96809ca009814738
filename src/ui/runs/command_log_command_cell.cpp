/*
 * Lays out an SQL command in a table cell as a few separate lines, each fitted to the cell's
 * width. The delegate's initStyleOption asks shownLines for them; that takes the command and font
 * from the model, gets the usable width from textWidth and leaves the cutting to commandCellLines.
 * The row height uses the same line count, so the lines fit the row.
 */
#include "ui/runs/command_log_command_cell.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include "ui/runs/command_log_table_model.h"

namespace fernhollow::ui {
namespace {

constexpr int kCommandCellLineCount = 3;
QString commandCellMoreMarker() { return QStringLiteral(" \u2026"); }

}  // namespace

QFont commandLogCommandFont(bool italic) {
    QFont mono("monospace");
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    mono.setItalic(italic);
    return mono;
}

CommandCellLines commandCellLines(const QString& command, const QFontMetrics& metrics, int width) {
    CommandCellLines shown;
    if (command.isEmpty()) {
        // An empty command shows a dash, and cut stays false because nothing is hidden.
        shown.lines << QString::fromUtf8("\u2014");
        return shown;
    }
    QStringList lines = command.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // Text with CRLF line ends keeps a carriage return after the split, which would count as
        // part of the line.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    const bool more = lines.size() > kCommandCellLineCount;
    shown.cut = more;
    for (int i = 0; i < std::min<int>(kCommandCellLineCount, static_cast<int>(lines.size())); ++i) {
        const QString& line = lines[i];
        const bool last = more && i == kCommandCellLineCount - 1;
        // Only the third line of a longer command gives up room for the marker: at width 200 with
        // a marker of 12, the text gets 188. Five lines a to e show as "a", "b" and "c …".
        const int room = last ? std::max(0, width - metrics.horizontalAdvance(commandCellMoreMarker())) : width;
        const QString fitted = metrics.elidedText(line, Qt::ElideRight, room);
        if (fitted != line) shown.cut = true;
        // A line cut at its end already ends with the ellipsis, which then says "more" as well.
        shown.lines << (last && fitted == line ? line + commandCellMoreMarker() : fitted);
    }
    return shown;
}

int CommandLogCommandDelegate::textWidth(int cellWidth) const {
    const QWidget* widget = qobject_cast<const QWidget*>(parent());
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // Mirrors the margin the style puts on both sides of item text. With a metric of 2 the margin
    // is 3, and a cell of 300 leaves 300 - 6 - 8 = 286.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // A few pixels more than the style's own margins: a style sheet may pad the item.
    return std::max(0, cellWidth - 2 * margin - 8);
}

CommandCellLines CommandLogCommandDelegate::shownLines(const QModelIndex& index, int cellWidth) const {
    const QString command = index.data(CommandLogTableModel::kCommandRole).toString();
    // Measured with the font the model gives for this cell, since an italic comment can differ in
    // width from upright text.
    const QFont font = index.data(Qt::FontRole).value<QFont>();
    return commandCellLines(command, QFontMetrics(font), textWidth(cellWidth));
}

int CommandLogCommandDelegate::rowHeightForThreeLines() {
    const QFontMetrics metrics(commandLogCommandFont(false));
    return kCommandCellLineCount * metrics.lineSpacing() + 10;
}

void CommandLogCommandDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    // The base call fills in the text from the model, so it has to run before that text is
    // replaced.
    QStyledItemDelegate::initStyleOption(option, index);
    // The item view breaks lines only at a line separator; a plain line feed would run them together.
    option->text = shownLines(index, option->rect.width()).lines.join(QChar::LineSeparator);
    // The lines are already cut to fit; wrapping or eliding them again would break the three-line
    // layout.
    option->features &= ~QStyleOptionViewItem::WrapText;
    option->textElideMode = Qt::ElideNone;
}

}  // namespace fernhollow::ui
