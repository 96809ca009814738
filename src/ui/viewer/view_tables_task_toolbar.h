#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QScrollArea>

#include "core/flow_canvas/task_palette.h"

namespace fernhollow::ui {

// The strip of task tiles over a viewed table: the flow ribbon's icons, colours and short labels,
// one gap between colour groups. A click on a tile hands its kind's display name to the callback.
class ViewTablesTaskToolbar : public QScrollArea {
    Q_OBJECT
public:
    ViewTablesTaskToolbar(std::vector<PaletteEntry> items, std::function<void(const std::string&)> onTaskSelected,
                          QWidget* parent = nullptr);

    // The tile of a kind (tests click it), or nullptr.
    QWidget* tile(const std::string& name) const;

private:
    std::function<void(const std::string&)> onTaskSelected_;
};

}  // namespace fernhollow::ui
