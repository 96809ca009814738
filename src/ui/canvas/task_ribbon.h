#pragma once

#include <QScrollArea>
#include <nlohmann/json.hpp>

#include "core/flow_canvas/task_palette.h"
#include "core/models/app_mode.h"

class QToolButton;

namespace fernhollow::ui {

// The palette strip above the canvas: one tile per placeable kind, in groups; a tile does
// nothing on a click and adds its kind when dragged onto the canvas. When the row is wider than
// the strip, the wheel scrolls it sideways and two arrow buttons at its ends page through it.
class TaskRibbon : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kHeight = 58;

    explicit TaskRibbon(AppMode mode, QWidget* parent = nullptr);
    void setMode(AppMode mode);
    // The palette entry a ribbon drag carries.
    static nlohmann::ordered_json payloadFor(const PaletteEntry& entry);

    QToolButton* backButton() const { return back_; }
    QToolButton* forwardButton() const { return forward_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void rebuild();
    void updateScrollButtons();
    void page(int direction);

    AppMode mode_;
    QToolButton* back_;
    QToolButton* forward_;
};

}  // namespace fernhollow::ui
