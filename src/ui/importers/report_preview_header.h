#pragma once

#include <QHeaderView>

namespace fernhollow::ui {

// The preview's column headings: on the section's tint, the pencil that edits the field, the
// field's name in bold beside it and its type line small beneath, each cut with an ellipsis when
// the column is too narrow, the whole heading then shown in the tooltip. A heading's text is
// "<name>\n<type line>"; its background and foreground roles give the tint.
class ReportPreviewHeader : public QHeaderView {
public:
    static constexpr int kPencilWidth = 24;

    explicit ReportPreviewHeader(QWidget* parent = nullptr);

    // Whether `at` (in the viewport) lies on a heading's pencil.
    bool onPencil(const QPoint& at) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Lines {
        QString name;
        QString typeLine;
    };
    Lines linesOf(int logicalIndex) const;
    QFont nameFont() const;
    QFont typeFont() const;
    QRect nameRect(const QRect& section) const;
    QRect typeRect(const QRect& section) const;
    // Whether the name or the type line of a heading is cut in a section of `width` px.
    bool isCut(int logicalIndex, int width) const;
};

}  // namespace fernhollow::ui
