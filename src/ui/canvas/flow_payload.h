#pragma once

#include <QMimeData>
#include <QPoint>
#include <optional>

#include <nlohmann/json.hpp>

namespace fernhollow::ui {

// What a drag onto the canvas carries: a palette entry from the ribbon ({"name", "taskType",
// "icon", "color"}), or a sidebar item ({"type": "Open Table", "tableName"}, {"type": "Do SCRIPT",
// "scriptName"}, {"type": "Visualization", "visualizationId", "visualizationName"},
// {"type": "Visual Flow", "flowName"}), as a JSON map under one mime type, with the pointer's
// offset inside the dragged image.
class FlowPayload {
public:
    static constexpr const char* kMimeType = "application/x-fernhollow-flow-payload";

    static QMimeData* toMime(const nlohmann::ordered_json& payload, QPoint hotSpot);
    // The map, or none when the data holds no readable payload.
    static std::optional<nlohmann::ordered_json> fromMime(const QMimeData* mime);
    static QPoint hotSpot(const QMimeData* mime);
    // The surface takes every map but a flow.
    static bool acceptedByCanvas(const nlohmann::ordered_json& payload);
};

}  // namespace fernhollow::ui
