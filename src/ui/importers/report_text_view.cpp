/*
 * Paints a read-only text view with line colours, field marks, type labels and a line number
 * gutter. paintEvent works in three layers: fills, then the base class's text, then borders and
 * labels. forEachVisibleLine supplies the lines for the first and last layer and for markRect, and
 * markBox gives the rectangle, so queried and painted marks agree. Block numbers serve as line
 * indices, so the document must hold one block per controller line in the same order. Pulse ticks
 * and theme changes only ask for a repaint.
 */
#include "ui/importers/report_text_view.h"

#include <algorithm>
#include <functional>

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include "ui/importers/report_hover_pulse.h"
#include "ui/importers/report_line_colours.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace report_text_view_detail {

// Compares name, columns and row type only; fields alike in these are treated as one when
// hovering.
bool sameMark(const PrintReportFieldDefinition& a, const PrintReportFieldDefinition& b) {
    return a.name == b.name && a.startCol == b.startCol && a.endCol == b.endCol && a.rowType == b.rowType;
}

constexpr int kNumberColumnWidth = 50;
constexpr int kNumberGap = 8;
constexpr int kLabelGap = 8;

const char* typeLabel(LineType type) {
    switch (type) {
        case LineType::header:
            return "Header";
        case LineType::data:
            return "Data";
        case LineType::footer:
            return "Footer";
        case LineType::unknown:
            break;
    }
    return "";
}

// The gutter paints what the view tells it.
class LineNumberGutter : public QWidget {
public:
    LineNumberGutter(QWidget* parent, std::function<void(QPaintEvent*)> paint) : QWidget(parent), paint_(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent* event) override { paint_(event); }

private:
    std::function<void(QPaintEvent*)> paint_;
};

}  // namespace report_text_view_detail

ReportTextView::ReportTextView(const ReportReaderController& controller, QWidget* parent)
    : QPlainTextEdit(parent),
      controller_(controller),
      pulse_(new ReportHoverPulse(this)),
      numbers_(new report_text_view_detail::LineNumberGutter(this, [this](QPaintEvent* event) { paintLineNumbers(event); })) {
    numbers_->setObjectName("reportLineNumbers");
    // The margin of 50 + 8 pixels keeps the text clear of the gutter, which is a child of the view
    // itself and so stays put when the text scrolls sideways.
    setViewportMargins(report_text_view_detail::kNumberColumnWidth + report_text_view_detail::kNumberGap, 0, 0, 0);
    // updateRequest comes with scrolling and text updates; the gutter then repaints whole, so its
    // numbers stay level with the lines.
    connect(this, &QPlainTextEdit::updateRequest, numbers_, [this](const QRect&, int) { numbers_->update(); });
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(pulse_, &ReportHoverPulse::ticked, viewport(), [this] { viewport()->update(); });
    connect(&Theme::instance(), &Theme::changed, viewport(), [this] { viewport()->update(); });
}

std::optional<int> ReportTextView::hoveredField() const {
    const auto index = controller_.hoveredFieldIndex();
    // An index outside the current fields counts as no hover, so callers can use the result to
    // index them.
    if (!index || *index < 0 || *index >= static_cast<int>(controller_.fields().size())) return std::nullopt;
    return index;
}

bool ReportTextView::isHovered(std::size_t index) const {
    const auto hovered = hoveredField();
    if (!hovered) return false;
    const auto& fields = controller_.fields();
    // With equal fields at 1 and 4, both are hovered when the controller names 1, since the first
    // match is 1 for either. The loop reads up to index itself, so index must be a valid field.
    for (std::size_t first = 0; first <= index; ++first)
        if (report_text_view_detail::sameMark(fields[first], fields[index])) return static_cast<int>(first) == *hovered;
    return false;
}

void ReportTextView::refreshMarks() {
    pulse_->follow(hoveredField().has_value());
    viewport()->update();
}

void ReportTextView::setLongestLine(int characters) { longestLine_ = characters; }

// One digit's width stands for each column, which holds because the font is fixed-width.
double ReportTextView::characterWidth() const { return QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')); }

std::optional<int> ReportTextView::lineAt(const QPoint& viewportPoint) const {
    const QTextBlock block = cursorForPosition(viewportPoint).block();
    if (!block.isValid()) return std::nullopt;
    // cursorForPosition answers with the nearest text, so a point below the last line would still
    // find that line; the box check rejects it.
    const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
    if (viewportPoint.y() < box.top() || viewportPoint.y() > box.bottom()) return std::nullopt;
    // An empty document still has one block, which has no line in the controller.
    if (block.blockNumber() >= static_cast<int>(controller_.lines().size())) return std::nullopt;
    return block.blockNumber();
}

void ReportTextView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    // No layout manages the gutter, so its place is set here; the 8 pixel gap to the text stays
    // free.
    numbers_->setGeometry(area.left(), area.top(), report_text_view_detail::kNumberColumnWidth, area.height());
}

// Line numbers (from 1), right-aligned at half the text's strength, level with their lines.
void ReportTextView::paintLineNumbers(QPaintEvent* event) {
    QPainter painter(numbers_);
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    QColor colour = palette().color(QPalette::Text);
    colour.setAlphaF(0.5F);
    painter.setPen(colour);
    painter.setFont(font());
    // The offset is in viewport coordinates; they fit the gutter vertically because the viewport
    // has no top margin.
    const QPointF offset = contentOffset();
    const int bottom = numbers_->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(offset);
        if (box.top() > bottom) break;
        if (block.blockNumber() >= static_cast<int>(controller_.lines().size())) break;
        painter.drawText(QRectF(0, box.top(), numbers_->width() - 4, box.height()), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(block.blockNumber() + 1));
    }
}

bool ReportTextView::isPulsing() const { return pulse_->isRunning(); }

// A pulse value of 0 gives half opacity and 1 gives full, so the border fades without vanishing.
double ReportTextView::pulseOpacity() const { return 0.5 + 0.5 * pulse_->value(); }

void ReportTextView::forEachVisibleLine(const LinePainter& paint) const {
    const auto& lines = controller_.lines();
    const QPointF offset = contentOffset();
    const int bottom = viewport()->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(offset);
        // Blocks run downwards, so the first one starting below the viewport ends the walk,
        // however long the report is.
        if (box.top() > bottom) break;
        const auto index = static_cast<std::size_t>(block.blockNumber());
        if (index < lines.size() && block.isVisible()) paint(block, box, lines[index]);
    }
}

// Marks are not cut at the line's end: a field reaching past a short line shows its full width.
QRectF ReportTextView::markBox(const QTextBlock& block, const QRectF& blockBox, const PrintReportFieldDefinition& field) const {
    const QTextLine line = block.layout() ? block.layout()->lineAt(0) : QTextLine();
    const QRectF text = line.isValid() ? line.rect().translated(blockBox.topLeft()) : blockBox;
    const double character = QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
    // A field with columns 5 to 12 and characters 8 pixels wide starts 40 pixels into the text and
    // is 56 wide; endCol is exclusive, and reversed columns give width 0.
    return {text.left() + field.startCol * character, text.top(), std::max(0, field.endCol - field.startCol) * character,
            text.height()};
}

QRect ReportTextView::markRect(int line, int field) const {
    const auto& fields = controller_.fields();
    if (field < 0 || field >= static_cast<int>(fields.size())) return {};
    QRect found;
    forEachVisibleLine([&](const QTextBlock& block, const QRectF& box, const ReportLine& shown) {
        const auto& wanted = fields[static_cast<std::size_t>(field)];
        if (shown.index == line && shown.type == wanted.rowType) found = markBox(block, box, wanted).toAlignedRect();
    });
    return found;
}

void ReportTextView::paintEvent(QPaintEvent* event) {
    const auto& fields = controller_.fields();
    // Indexed by the line type's value below, so the entries must keep the order of the LineType
    // enumerators.
    const ReportLineColours lineColours[] = {reportLineColours(LineType::unknown), reportLineColours(LineType::header),
                                             reportLineColours(LineType::data), reportLineColours(LineType::footer)};
    const auto& selected = controller_.selectedLines();
    const QColor selectedColour = Theme::instance().color(ColorRole::primaryContainer);
    {
        // Beneath the letters: the line's colour and the fill of its fields' marks; a selected
        // line in the selection's colour.
        QPainter painter(viewport());
        forEachVisibleLine([&](const QTextBlock& block, const QRectF& box, const ReportLine& line) {
            // The selection's colour replaces the type's background, but a typed line keeps its
            // fields' mark fills; an untyped line gets no more than the selection.
            const bool isSelected = std::find(selected.begin(), selected.end(), line.index) != selected.end();
            if (isSelected) painter.fillRect(QRectF(0, box.top(), viewport()->width(), box.height()), selectedColour);
            if (line.type == LineType::unknown) return;
            const ReportLineColours& colours = lineColours[static_cast<std::size_t>(line.type)];
            if (!isSelected)
                painter.fillRect(QRectF(0, box.top(), viewport()->width(), box.height()), colours.background);
            for (const PrintReportFieldDefinition& field : fields)
                if (field.rowType == line.type) painter.fillRect(markBox(block, box, field), colours.markFill);
        });
    }
    // The painter above has gone out of scope by now: the base class opens its own on the
    // viewport, and a widget takes one active painter at a time.
    QPlainTextEdit::paintEvent(event);
    // Above them: each mark's border, and the hovered field's pulsing one.
    QPainter painter(viewport());
    const Theme& theme = Theme::instance();
    QColor hoveredColour = theme.color(ColorRole::primary);
    hoveredColour.setAlphaF(static_cast<float>(pulseOpacity()));
    const QPen border(theme.color(ColorRole::outline), 1);
    const QPen hovered(hoveredColour, 3);
    // The type's name after the longest line, where no text runs under it.
    QFont labelFont = font();
    labelFont.setPixelSize(10);
    labelFont.setWeight(QFont::Medium);
    // The content offset moves the labels along with sideways scrolling. With 80 characters of 8
    // pixels, a margin of 4 and no scrolling, they start at 4 + 640 + 8 = 652.
    const double labelLeft = contentOffset().x() + document()->documentMargin() + longestLine_ * characterWidth() +
                             report_text_view_detail::kLabelGap;
    forEachVisibleLine([&](const QTextBlock& block, const QRectF& box, const ReportLine& line) {
        if (line.type == LineType::unknown) return;
        painter.setFont(labelFont);
        // Set anew for each line, because the marks drawn below change the pen.
        painter.setPen(lineColours[static_cast<std::size_t>(line.type)].text);
        painter.drawText(QRectF(labelLeft, box.top(), 60, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromLatin1(report_text_view_detail::typeLabel(line.type)));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].rowType != line.type) continue;
            const QRectF mark = markBox(block, box, fields[i]);
            painter.setPen(border);
            // A pen is centred on its path, so half a pixel inwards keeps the 1 pixel border
            // inside the mark; the 3 pixel one below needs 1.5.
            painter.drawRect(mark.adjusted(0.5, 0.5, -0.5, -0.5));
            if (!isHovered(i)) continue;
            painter.setPen(hovered);
            painter.drawRect(mark.adjusted(1.5, 1.5, -1.5, -1.5));
        }
    });
}

}  // namespace fernhollow::ui
