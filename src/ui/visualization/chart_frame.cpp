/*
 * Builds the parts around a chart: either a lone message, or a column with the title, an optional
 * subtitle and a headline line. emptyMessage and titledColumn each install a layout on the body,
 * and a widget can hold only one, so a body takes one or the other. The title, subtitle and
 * headline all go through addLine, which gives each label the widget that owns the column as its
 * parent.
 */
#include "ui/visualization/chart_frame.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/utils/config_text.h"
#include "ui/shell/theme.h"
#include "ui/visualization/chart_text.h"

namespace fernhollow::ui {

void ChartFrame::emptyMessage(QWidget* body, const QString& text) {
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* message = new QLabel(text, body);
    message->setObjectName(QStringLiteral("chartEmptyMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setFont(ChartText::font(ChartTextStyle::bodyMedium));
    message->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(Theme::css(ChartText::muted())));
    layout->addWidget(message);
}

QVBoxLayout* ChartFrame::titledColumn(QWidget* body, const VisualizationConfig& config, int subtitleGap) {
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = addLine(*column, QString::fromStdString(config.resolvedTitle()),
                          ChartText::font(ChartTextStyle::titleMedium, 600),
                          Theme::instance().color(ColorRole::onSurface), 0);
    title->setObjectName(QStringLiteral("chartTitle"));
    // Trimming first means that a subtitle of spaces adds neither a line nor its gap.
    const std::string subtitle = config_text::trim(config.subtitle.value_or(""));
    if (!subtitle.empty()) {
        auto* line = addLine(*column, QString::fromStdString(subtitle), ChartText::font(ChartTextStyle::bodySmall),
                             ChartText::muted(), subtitleGap);
        line->setObjectName(QStringLiteral("chartSubtitle"));
    }
    return column;
}

ChartLabel* ChartFrame::addHeadline(QVBoxLayout& column) {
    auto* headline = addLine(column, QString(), ChartText::font(ChartTextStyle::bodySmall, 600),
                             Theme::instance().color(ColorRole::primary), 0);
    headline->setObjectName(QStringLiteral("chartHeadline"));
    // The line keeps its room while empty, so the chart does not jump as the pointer moves.
    QSizePolicy policy = headline->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    headline->setSizePolicy(policy);
    headline->hide();
    return headline;
}

ChartLabel* ChartFrame::addLine(QVBoxLayout& column, const QString& text, const QFont& font, const QColor& color,
                                int gap) {
    // A gap of 0 adds no spacer to the layout at all.
    if (gap > 0) column.addSpacing(gap);
    // The column must already be installed on a widget, as titledColumn does by passing the body
    // to its constructor. Otherwise parentWidget gives null and the label starts without a parent.
    auto* label = new ChartLabel(text, font, color, Qt::AlignHCenter, column.parentWidget());
    column.addWidget(label);
    return label;
}

}  // namespace fernhollow::ui
