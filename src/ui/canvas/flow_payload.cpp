/*
 * Packs a drag's JSON map and pointer offset into two separate entries of one QMimeData and reads
 * each back on its own, so the payload can be decoded even when the offset is missing.
 */
#include "ui/canvas/flow_payload.h"

namespace fernhollow::ui {
namespace {

constexpr const char* kHotSpotMime = "application/x-fernhollow-drag-hotspot";

}  // namespace

QMimeData* FlowPayload::toMime(const nlohmann::ordered_json& payload, QPoint hotSpot) {
    auto* mime = new QMimeData();
    mime->setData(kMimeType, QByteArray::fromStdString(payload.dump()));
    mime->setData(kHotSpotMime, QByteArray::number(hotSpot.x()) + ',' + QByteArray::number(hotSpot.y()));
    return mime;
}

std::optional<nlohmann::ordered_json> FlowPayload::fromMime(const QMimeData* mime) {
    if (!mime || !mime->hasFormat(kMimeType)) return std::nullopt;
    // With exceptions switched off, malformed text comes back as a discarded value, which ends as
    // nullopt below.
    auto json = nlohmann::ordered_json::parse(mime->data(kMimeType).toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    return json;
}

QPoint FlowPayload::hotSpot(const QMimeData* mime) {
    const QList<QByteArray> parts = mime->data(kHotSpotMime).split(',');
    // A missing entry splits into one empty part and so gives (0, 0).
    if (parts.size() != 2) return {};
    return QPoint(parts[0].toInt(), parts[1].toInt());
}

bool FlowPayload::acceptedByCanvas(const nlohmann::ordered_json& payload) {
    if (!payload.is_object()) return false;
    const auto type = payload.find("type");
    return !(type != payload.end() && type->is_string() && type->get<std::string>() == "Visual Flow");
}

}  // namespace fernhollow::ui
