/*
 * Paints two-line column headings and answers tooltips and pencil hit tests for them. Text, icon
 * and tint are read from the model's header data on each call, so nothing is cached here. The two
 * rectangle helpers fix where the name and type line go, and painting, the cut test and the
 * tooltip all rely on them, so a change there moves all three together. The pencil's strip is
 * reserved whether or not the model supplies an icon.
 */
#include "ui/importers/report_preview_header.h"

#include <QHelpEvent>
#include <QIcon>
#include <QPainter>
#include <QToolTip>

namespace fernhollow::ui {

namespace report_preview_header_detail {

constexpr int kPadding = 4;
constexpr int kNamePixels = 12;
constexpr int kTypePixels = 8;
constexpr int kPencilIcon = 14;

}  // namespace report_preview_header_detail

using namespace report_preview_header_detail;

ReportPreviewHeader::ReportPreviewHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // QHeaderView reports no section presses or clicks until its sections are made clickable.
    setSectionsClickable(true);
    setHighlightSections(true);
}

// Splits at the first newline only, so later ones stay in the type line. Without a newline the
// type line is empty, and without a model both are.
ReportPreviewHeader::Lines ReportPreviewHeader::linesOf(int logicalIndex) const {
    const QString text = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    const qsizetype split = text.indexOf(QLatin1Char('\n'));
    if (split < 0) return {text, {}};
    return {text.left(split), text.mid(split + 1)};
}

QFont ReportPreviewHeader::nameFont() const {
    QFont font = this->font();
    font.setPixelSize(kNamePixels);
    font.setBold(true);
    return font;
}

QFont ReportPreviewHeader::typeFont() const {
    QFont font = this->font();
    font.setPixelSize(kTypePixels);
    return font;
}

// The name starts after the pencil's strip: a section 100 px wide leaves it 100 - 24 - 4 = 72 px.
QRect ReportPreviewHeader::nameRect(const QRect& section) const {
    const int height = QFontMetrics(nameFont()).height();
    return {section.left() + kPencilWidth, section.top() + kPadding, section.width() - kPencilWidth - kPadding, height};
}

// Beneath the pencil and the name, across the whole section.
QRect ReportPreviewHeader::typeRect(const QRect& section) const {
    const QRect name = nameRect(section);
    // bottom() is the name's last pixel row, so adding 2 leaves one blank row between the lines.
    // At 100 px wide the type line gets 92 px.
    return {section.left() + kPadding, name.bottom() + 2, section.width() - 2 * kPadding,
            QFontMetrics(typeFont()).height()};
}

// Measures with the fonts and rectangles that paintSection elides with, so the answer matches what
// is drawn. Only widths count, hence the dummy height of 1.
bool ReportPreviewHeader::isCut(int logicalIndex, int width) const {
    const Lines lines = linesOf(logicalIndex);
    const QRect section(0, 0, width, 1);
    return QFontMetrics(nameFont()).horizontalAdvance(lines.name) > nameRect(section).width() ||
           QFontMetrics(typeFont()).horizontalAdvance(lines.typeLine) > typeRect(section).width();
}

bool ReportPreviewHeader::onPencil(const QPoint& at) const {
    const int column = logicalIndexAt(at);
    // The whole strip counts at any height, not just the 14 px icon. A point past the last section
    // has index -1 and is refused first.
    return column >= 0 && at.x() - sectionViewportPosition(column) < kPencilWidth;
}

QSize ReportPreviewHeader::sectionSizeFromContents(int logicalIndex) const {
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // Must keep room for both lines as nameRect and typeRect stack them; the width stays the base
    // class's choice.
    const int height = 2 * kPadding + QFontMetrics(nameFont()).height() + 2 + QFontMetrics(typeFont()).height();
    return {size.width(), height};
}

void ReportPreviewHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid() || !model()) return;
    const QVariant background = model()->headerData(logicalIndex, orientation(), Qt::BackgroundRole);
    const QVariant foreground = model()->headerData(logicalIndex, orientation(), Qt::ForegroundRole);
    // A missing background, or one with no brush style, falls back to the palette's button colour,
    // as the text colour does below.
    const QColor fill = background.canConvert<QBrush>() && background.value<QBrush>().style() != Qt::NoBrush
                            ? background.value<QBrush>().color()
                            : palette().color(QPalette::Button);
    QColor text = foreground.canConvert<QBrush>() && foreground.value<QBrush>().style() != Qt::NoBrush
                      ? foreground.value<QBrush>().color()
                      : palette().color(QPalette::ButtonText);
    painter->save();
    painter->fillRect(rect, fill);
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    const Lines lines = linesOf(logicalIndex);
    const QRect name = nameRect(rect);
    const QIcon pencil = qvariant_cast<QIcon>(model()->headerData(logicalIndex, orientation(), Qt::DecorationRole));
    if (!pencil.isNull())
        pencil.paint(painter, QRect(rect.left() + kPadding, name.center().y() - kPencilIcon / 2, kPencilIcon, kPencilIcon));
    painter->setPen(text);
    painter->setFont(nameFont());
    painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(nameFont()).elidedText(lines.name, Qt::ElideRight, name.width()));
    const QRect type = typeRect(rect);
    // Faded only after the name is drawn, so the name keeps its full colour.
    text.setAlphaF(0.8F);
    painter->setPen(text);
    painter->setFont(typeFont());
    painter->drawText(type, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(typeFont()).elidedText(lines.typeLine, Qt::ElideRight, type.width()));
    painter->restore();
}

// The pencil says what it does; a cut heading shows itself whole.
bool ReportPreviewHeader::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QHeaderView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int column = logicalIndexAt(help->pos());
    QString tip;
    // Tested before the cut check, so over the pencil its own hint wins even when the heading is
    // cut.
    if (onPencil(help->pos())) tip = QStringLiteral("Edit field");
    else if (column >= 0 && isCut(column, sectionSize(column))) {
        const Lines lines = linesOf(column);
        tip = lines.name + QLatin1Char('\n') + lines.typeLine;
    }
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), tip, viewport());
    // Handled here in every case, so the base class never adds a tooltip of its own.
    return true;
}

}  // namespace fernhollow::ui
