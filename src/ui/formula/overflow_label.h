#pragma once

#include <QLabel>

namespace fernhollow::ui {

// A one-line label (white, 12, bold: the sidebar's item names) that cuts a long text with an
// ellipsis and only then offers the whole text as its tooltip; decided again at every resize.
class OverflowLabel : public QLabel {
    Q_OBJECT
public:
    explicit OverflowLabel(const QString& text, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }
    bool isElided() const { return elided_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    QString full_;
    bool elided_ = false;
};

}  // namespace fernhollow::ui
