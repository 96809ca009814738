/*
 * Keeps the full text beside the painted one and measures the full text again at each change or
 * resize, so widening brings back what was cut.
 */
#include "ui/formula/overflow_label.h"

namespace fernhollow::ui {

OverflowLabel::OverflowLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    QFont font = this->font();
    font.setPixelSize(12);
    font.setBold(true);
    setFont(font);
    setStyleSheet("color: white;");
    // Ignored lets a layout squeeze the label; with another policy its minimum size hint, which
    // follows the text, would stop it from shrinking.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void OverflowLabel::setFullText(const QString& text) {
    full_ = text;
    relayout();
}

void OverflowLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    relayout();
}

void OverflowLabel::relayout() {
    const int available = contentsRect().width();
    // Strictly wider: a text that fits exactly stays whole.
    elided_ = fontMetrics().horizontalAdvance(full_) > available;
    setText(elided_ ? fontMetrics().elidedText(full_, Qt::ElideRight, available) : full_);
    setToolTip(elided_ ? full_ : QString());
}

}  // namespace fernhollow::ui
