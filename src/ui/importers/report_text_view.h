#pragma once

#include <functional>
#include <optional>

#include <QPlainTextEdit>

#include "core/print_report/report_reader_controller.h"

class QTextBlock;

namespace fernhollow::ui {

class ReportHoverPulse;

// The report's lines as plain text, with each typed line's colour and the marks of its type's
// fields painted for the visible lines only, so a long report scrolls as fast as a short one.
// The hovered field's marks carry a pulsing border on every line of its type.
class ReportTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ReportTextView(const ReportReaderController& controller, QWidget* parent = nullptr);

    // Repaints the colours and marks and starts or stops the hovered field's pulse.
    void refreshMarks();
    bool isPulsing() const;
    // Where the mark of field `field` on line `line` is painted, in viewport coordinates; empty
    // when the line is not shown or is not of the field's type.
    QRect markRect(int line, int field) const;
    // The longest line's length in characters: the type labels stand after it.
    void setLongestLine(int characters);
    // The line shown at a point of the viewport, or none past the last line.
    std::optional<int> lineAt(const QPoint& viewportPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    using LinePainter = std::function<void(const QTextBlock&, const QRectF&, const ReportLine&)>;
    void forEachVisibleLine(const LinePainter& paint) const;
    QRectF markBox(const QTextBlock& block, const QRectF& blockBox, const PrintReportFieldDefinition& field) const;
    // The field the controller says is hovered, when it names one.
    std::optional<int> hoveredField() const;
    // Whether field `index` is the hovered one: a field stands for the first field equal to it.
    bool isHovered(std::size_t index) const;
    double pulseOpacity() const;
    void paintLineNumbers(QPaintEvent* event);
    double characterWidth() const;

    const ReportReaderController& controller_;
    ReportHoverPulse* pulse_;
    QWidget* numbers_;  // the gutter of line numbers left of the text
    int longestLine_ = 0;
};

}  // namespace fernhollow::ui
