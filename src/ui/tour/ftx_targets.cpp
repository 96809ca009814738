#include "ui/tour/ftx_targets.h"

#include <array>
#include <vector>

#include <QWidget>

namespace fernhollow::ui::FtxTargets {
namespace {

using T = FtxHighlightTarget;

// One row per target, in the order of FtxHighlightTarget. The table viewer's filter bar and
// headers count only inline in the workspace: the viewer's own dialog is another window.
const std::array<std::vector<const char*>, kFtxHighlightTargetCount>& table() {
    static const std::array<std::vector<const char*>, kFtxHighlightTargetCount> keys{{
        {"sidebarAdd_Tables"},
        {"sidebarList_Tables"},
        {"filterBar"},
        {"columnHeaders"},
        {"sidebarAdd_VisualFlows"},
        {"sidebarList_VisualFlows"},
        {"flowCanvas"},
        {"taskRibbonStrip"},
        {"toolButton_autoLayout"},
        {"toolButton_undo", "toolButton_redo"},
        {"saveButton_saveFlow"},
        {"toolButton_generateCode"},
        {"pill_runFlow", "pill_continueRun", "pill_stopRun"},
        {"sidebarList_Logs"},
        {"commandLogSave"},
    }};
    return keys;
}

// The part of `widget` its ancestors up to `layer` leave on screen (a list scrolled half away).
QRect shownPart(const QWidget* layer, const QWidget* widget) {
    QRect part(widget->mapTo(layer, QPoint(0, 0)), widget->size());
    for (const QWidget* parent = widget->parentWidget(); parent && parent != layer; parent = parent->parentWidget()) {
        part &= QRect(parent->mapTo(layer, QPoint(0, 0)), parent->size());
    }
    return part;
}

}  // namespace

const std::vector<const char*>& keysFor(FtxHighlightTarget target) { return table()[static_cast<size_t>(target)]; }

std::optional<QRect> boundsIn(const QWidget* layer, FtxHighlightTarget target) {
    if (!layer) return std::nullopt;
    QRect bounds;
    for (const char* key : keysFor(target)) {
        for (const QWidget* widget : layer->findChildren<QWidget*>(QString::fromLatin1(key))) {
            if (!widget->isVisible() || widget->window() != layer->window() || widget->size().isEmpty()) continue;
            bounds |= shownPart(layer, widget);
        }
    }
    if (bounds.isEmpty()) return std::nullopt;
    return bounds;
}

}  // namespace fernhollow::ui::FtxTargets
