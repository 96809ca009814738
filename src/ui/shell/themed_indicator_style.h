#pragma once

#include <QProxyStyle>

namespace fernhollow::ui {

// Check boxes, in dialogs and in item views, drawn in the active theme's colours. The platform
// style outlines an empty box with a shade of the window colour, which vanishes on a dark surface.
class ThemedIndicatorStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace fernhollow::ui
