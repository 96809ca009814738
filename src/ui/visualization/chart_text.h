#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace fernhollow::ui {

// The theme's text styles as the charts name them. The theme has no label styles; the small
// label of the axes is the Material small label (11 px, medium weight).
enum class ChartTextStyle { titleMedium, titleSmall, bodyMedium, bodySmall, labelSmall };

class ChartText {
public:
    static QFont font(ChartTextStyle style);
    static QFont font(ChartTextStyle style, int weight);
    // The width of `text` laid out on one line, left to right, without text scaling.
    static double measureWidth(const QString& text, const QFont& font);
    // The muted text colour (on-surface variant, as the charts' subtitles and notes use it).
    static QColor muted();
};

// One line of text that cuts itself with an ellipsis to the width it is given instead of growing
// its layout or being clipped; the whole text is its tooltip once cut.
class ChartLabel : public QWidget {
    Q_OBJECT
public:
    ChartLabel(const QString& text, const QFont& font, const QColor& color, Qt::Alignment alignment,
               QWidget* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);
    // The text as drawn at the current width.
    QString shownText() const;
    bool isElided() const { return shownText() != text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString text_;
    QColor color_;
    Qt::Alignment alignment_;
};

}  // namespace fernhollow::ui
