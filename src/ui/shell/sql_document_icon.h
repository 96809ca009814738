#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

namespace fernhollow::ui {

// The drawn document glyph with a short label ("SQL" in the own mode, "ACL" in ACL mode) of the
// code-generation button and the "Generate SQL Code" menu entry.
struct SqlDocumentIconMetrics {
    double strokeWidth = 0;     // 0.07 of the width, 1.0..1.4
    double labelPixelSize = 0;  // 0.34 of the width, 5.5..8.0

    static SqlDocumentIconMetrics forWidth(double width);
};

void paintSqlDocumentIcon(QPainter& painter, const QRectF& box, const QColor& color, const QString& label);

// The glyph in a square of side `side`, with a greyed form for the disabled state.
QIcon sqlDocumentIcon(double side, const QColor& color, const QColor& disabledColor, const QString& label);

}  // namespace fernhollow::ui
