#pragma once

#include <functional>

#include <QToolButton>

namespace fernhollow::ui {

// The "Close" of a workspace view: a close glyph at the view's top right corner, kept there as the
// view resizes. A press runs the given action.
class WorkspaceCloseButton : public QToolButton {
public:
    WorkspaceCloseButton(QWidget* view, std::function<void()> pressed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
};

}  // namespace fernhollow::ui
