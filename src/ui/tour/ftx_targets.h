#pragma once

#include <optional>
#include <vector>

#include <QRect>

#include "core/tour/ftx_step.h"

class QWidget;

namespace fernhollow::ui {

// Where each region a tour step points at is on screen. The owners of those controls name them
// (the object names below are their keys); the overlay asks for the region's current bounds.
namespace FtxTargets {

// The object names of the controls that make up `target` (two or three for a button row).
const std::vector<const char*>& keysFor(FtxHighlightTarget target);
// The bounds, in `layer`'s coordinates, of the visible controls of `target` inside `layer`
// (together, for a row of buttons); none while none is on screen or laid out.
std::optional<QRect> boundsIn(const QWidget* layer, FtxHighlightTarget target);

}  // namespace FtxTargets
}  // namespace fernhollow::ui
