#pragma once

#include <functional>

#include <QToolButton>

namespace fernhollow::ui {

// The "Close" of a view the workspace shows in place of the canvas: an icon button with the close
// glyph whose press runs the given action. It sits in the view's header row, or, over a view with no
// header (the canvas), floats at the view's top right corner and follows its resizes.
class WorkspaceViewCloseButton : public QToolButton {
    Q_OBJECT
public:
    WorkspaceViewCloseButton(std::function<void()> pressed, QWidget* parent);

    // Floats the button over `parentWidget()`'s top right corner, on a round surface-coloured badge.
    void floatAtTopRight();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();
    void place();

    bool floating_ = false;
};

}  // namespace fernhollow::ui
