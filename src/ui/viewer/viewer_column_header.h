#pragma once

#include <QHeaderView>

namespace fernhollow::ui {

// The viewer grid's column headers. The quick-sort column is drawn in the error-container colours
// with a 4 wide bar in the error colour on its left, a column with cell filters in the
// tertiary-container colours; the others as the grid's style sheet draws them. Colours are read
// from the theme when painted.
class ViewerColumnHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ViewerColumnHeader(QWidget* parent = nullptr);

    static constexpr int kSortBarWidth = 4;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

}  // namespace fernhollow::ui
