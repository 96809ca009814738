#pragma once

#include <QProxyStyle>

namespace fernhollow::ui {

// Check boxes, in dialogs and in item views, drawn in the active theme's colours. The platform
// style outlines an empty box with a shade of the window colour, which vanishes on a dark surface.
// Drop-down lists (opened as lists by the style sheet) show up to 24 rows before they scroll.
// Dialog buttons carry no icons: the platform's come from an icon theme that many machines (an X
// server with no desktop) lack, and then show as a stray glyph beside "OK".
class ThemedIndicatorStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    using QProxyStyle::polish;

    void polish(QWidget* widget) override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace fernhollow::ui
