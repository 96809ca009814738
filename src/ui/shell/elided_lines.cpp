/*
 * Lets a QTextLayout find the line breaks, copies the wrapped lines and elides the last permitted
 * one.
 */
#include "ui/shell/elided_lines.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

namespace fernhollow::ui {

QString elidedLines(const QString& text, const QFont& font, int width, int lines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetrics metrics(font);
    QStringList shown;
    layout.beginLayout();
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (i == lines - 1) {
            // The last permitted line takes all the remaining text, not just its wrapped part, so
            // the ellipsis appears only if that rest is too wide; simplified() turns its line
            // breaks into spaces.
            shown << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
        } else {
            // Drops the space left at the wrap point.
            shown << text.mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    layout.endLayout();
    return shown.join(QLatin1Char('\n'));
}

}  // namespace fernhollow::ui
