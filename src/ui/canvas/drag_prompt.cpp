/*
 * Paints a centred card of hints for starting a flow and keeps it gently pulsing. A back-and-forth
 * animation writes an opacity and asks for a repaint, and the paint handler draws the whole card
 * at that opacity. The animation starts when the widget is shown and stops when it is hidden.
 * Layout is done by hand: a running y goes down the card in steps that must add up to the card
 * height computed beforehand.
 */
#include "ui/canvas/drag_prompt.h"

#include <QPainter>
#include <QTextOption>
#include <algorithm>

#include "core/flow_canvas/task_palette.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {
namespace {

// The first member of each chip is a task type name, which glyphOf turns into an icon when the row
// is painted.
struct HintRow {
    const char* arrow;
    std::vector<std::pair<const char*, QColor>> chips;  // glyph, colour
    const char* text;
};

// Gives an empty string for a type the palette doesn't list; the chip is then a plain coloured
// square.
QString glyphOf(const char* type) {
    const PaletteEntry* entry = TaskPalette::find(type);
    return entry ? QString::fromStdString(entry->icon) : QString();
}

}  // namespace

DragPrompt::DragPrompt(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dragPrompt"));
    // Mouse events pass through to the widget beneath, so the hint doesn't block work there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    fade_.setStartValue(0.55);
    fade_.setEndValue(1.0);
    fade_.setDuration(2000);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        update();
    });
    // Emitted when a run reaches its end, not on stop(), so hiding the card doesn't restart the
    // animation. Flipping the direction first makes the next run go back from where this one
    // ended.
    connect(&fade_, &QVariantAnimation::finished, this, [this] {
        fade_.setDirection(fade_.direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                            : QAbstractAnimation::Forward);
        fade_.start();
    });
}

void DragPrompt::showEvent(QShowEvent*) {
    fade_.start();
}

void DragPrompt::hideEvent(QHideEvent*) {
    fade_.stop();
}

void DragPrompt::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::instance();
    const QColor onSurface = theme.color(ColorRole::onSurface);
    const QColor tableBlue(0x21, 0x96, 0xF3), scriptGreen(0x4C, 0xAF, 0x50), taskBlue(0x33, 0x65, 0x8A);
    const std::vector<HintRow> rows{
        {"arrow_back", {{"Open Table", tableBlue}}, "Drag tables from the left"},
        {"arrow_back", {{"Do SCRIPT", scriptGreen}}, "Drag scripts from the left"},
        {"arrow_downward",
         {{"Open Table", tableBlue}, {"Extract Data", taskBlue}, {"Sort Data", taskBlue}, {"Join Table", taskBlue}},
         "Drag tasks from the bar above"},
    };
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    // Leaves 24 on each side once the widget is narrower than 568: a width of 500 gives a card of
    // 452.
    const double cardWidth = std::min(520.0, width() - 48.0);
    // Must match the steps of y below: margin, title, gap, three rows of 34 with two gaps of 10,
    // 12 before the footer, footer, margin; 242 in all. Another row needs both counts raised.
    const double cardHeight = 22 + 28 + 16 + 3 * 34 + 2 * 10 + 12 + 20 + 22;
    const QRectF card((width() - cardWidth) / 2, (height() - cardHeight) / 2, cardWidth, cardHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 20));
    painter.drawRoundedRect(card.translated(0, 3).adjusted(-2, -2, 2, 2), 13, 13);
    painter.setBrush(withAlpha(theme.color(ColorRole::surface), 0.96));
    painter.setPen(QPen(withAlpha(theme.color(ColorRole::outlineVariant), 0.8), 1.5));
    painter.drawRoundedRect(card, 12, 12);

    double y = card.top() + 22;
    QFont title = Theme::font(TextStyle::titleLarge);
    title.setPixelSize(20);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(theme.color(ColorRole::primary));
    painter.drawText(QRectF(card.left(), y, card.width(), 28), Qt::AlignCenter, QStringLiteral("Build your flow"));
    y += 28 + 16;
    QFont text = Theme::font(TextStyle::bodyLarge);
    text.setPixelSize(15);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HintRow& row = rows[i];
        QFontMetricsF metrics(text);
        const double chipsWidth = row.chips.size() * 30.0;
        // Longer text wraps within this cap: a 520 card with four chips leaves it 520 - 56 - 26 -
        // 120 = 318.
        const double textWidth = std::min(metrics.horizontalAdvance(QString::fromLatin1(row.text)) + 4,
                                          card.width() - 56 - 26 - chipsWidth);
        // Centres the row as a whole, so the sum must mirror the advances of x below: 26 for the
        // arrow, 30 per chip, then 4.
        double x = card.left() + (card.width() - (18 + 8 + chipsWidth + 4 + textWidth)) / 2;
        painter.setFont(IconFont::font(18));
        painter.setPen(withAlpha(onSurface, 0.85));
        painter.drawText(QRectF(x, y + 5, 18, 24), Qt::AlignCenter, QString::fromLatin1(row.arrow));
        x += 26;
        for (const auto& [type, color] : row.chips) {
            const QRectF chip(x, y + 4, 26, 26);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawRoundedRect(chip, 6, 6);
            painter.setFont(IconFont::font(16));
            painter.setPen(Qt::white);
            painter.drawText(chip, Qt::AlignCenter, glyphOf(type));
            x += 30;
        }
        x += 4;
        painter.setFont(text);
        painter.setPen(withAlpha(onSurface, 0.65));
        painter.drawText(QRectF(x, y, textWidth, 34), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                         QString::fromLatin1(row.text));
        y += 34 + (i + 1 < rows.size() ? 10 : 12);
    }
    QFont footer = Theme::font(TextStyle::bodyMedium);
    footer.setPixelSize(13);
    footer.setItalic(true);
    painter.setFont(footer);
    painter.setPen(withAlpha(onSurface, 0.5));
    painter.drawText(QRectF(card.left() + 12, y, card.width() - 24, 20), Qt::AlignCenter,
                     QStringLiteral("Connect tasks by dragging from one task to another"));
}

}  // namespace fernhollow::ui
