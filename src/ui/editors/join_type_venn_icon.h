#pragma once

#include <QWidget>

namespace fernhollow::ui {

enum class JoinVennStyle { inner, left, right, full };

// A join type as two overlapping circles: the left input blue, the right one green, the overlap
// striped in both; the part of a circle outside the overlap is filled when its unmatched rows
// are kept.
class JoinTypeVennIcon : public QWidget {
public:
    JoinTypeVennIcon(JoinVennStyle style, int size, QWidget* parent = nullptr);
    void setStyle(JoinVennStyle style);
    JoinVennStyle style() const { return style_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    JoinVennStyle style_;
    int size_;
};

}  // namespace fernhollow::ui
