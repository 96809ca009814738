#pragma once

#include <QString>

#include "core/visualization/visualization_config.h"

class QVBoxLayout;
class QWidget;

namespace fernhollow::ui {

class ChartLabel;

// The frame the chart renderers share: the centred title (medium title, weight 600) and
// subtitle (small body, muted) above the chart, the headline of what is touched, and the message
// that stands alone when there is nothing to draw.
class ChartFrame {
public:
    // `body` shows only `text`, centred, in the medium body style and the muted colour.
    static void emptyMessage(QWidget* body, const QString& text);
    // Gives `body` a column holding the resolved title and, when not blank, the trimmed subtitle
    // (after `subtitleGap`); the caller adds the rest.
    static QVBoxLayout* titledColumn(QWidget* body, const VisualizationConfig& config, int subtitleGap = 0);
    // A hidden headline line (small body, primary colour, weight 600) added to `column`.
    static ChartLabel* addHeadline(QVBoxLayout& column);
    // A centred line of `text` added to `column` after `gap`.
    static ChartLabel* addLine(QVBoxLayout& column, const QString& text, const QFont& font, const QColor& color,
                               int gap);
};

}  // namespace fernhollow::ui
