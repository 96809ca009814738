/*
 * Places Alteryx tools on the flow canvas and writes the JSON of tasks and connections. A canvas
 * fit is first measured over all tools of a workflow and then maps each tool's coordinates with
 * that one scale and origin, so the tools keep their relative layout. Tool ids become task ids
 * here, and a task's id also serves as its name and, unless another is given, as its output table
 * name. The functions keep no state between calls.
 */
#include "core/alteryx_import/alteryx_task_builder.h"

#include <algorithm>
#include <charconv>

#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/flow_canvas/flow_snap_grid.h"
#include "core/models/output_field_list_json.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

// Bounds of the usable canvas area. fromTools derives the scale from them and map clamps to them,
// so both must work with the same values.
constexpr double kLeft = 58;
constexpr double kRight = 1024;
constexpr double kTop = 74;
constexpr double kBottom = 600;

}  // namespace

AlteryxCanvasFit AlteryxCanvasFit::fromTools(const std::vector<AlteryxToolNode>& tools) {
    AlteryxCanvasFit fit;
    if (tools.empty()) return fit;
    // Starting from the first tool matters: the default zeros would pull the origin into the
    // bounds even when every tool lies far from it.
    fit.minX = fit.maxX = tools.front().x;
    fit.minY = fit.maxY = tools.front().y;
    for (const auto& tool : tools) {
        fit.minX = std::min(fit.minX, tool.x);
        fit.maxX = std::max(fit.maxX, tool.x);
        fit.minY = std::min(fit.minY, tool.y);
        fit.maxY = std::max(fit.maxY, tool.y);
    }
    // A single tool, or tools in one row or column, have a span of 0; the minimum of 1 avoids
    // dividing by it.
    const double spanX = std::max(fit.maxX - fit.minX, 1.0);
    const double spanY = std::max(fit.maxY - fit.minY, 1.0);
    // One scale for both axes keeps the proportions. A layout 1932 wide and 526 high gives 966 /
    // 1932 = 0.5 and 526 / 526 = 1, so 0.5 is used.
    fit.scale = std::min({(kRight - kLeft) / spanX, (kBottom - kTop) / spanY, 1.0});
    return fit;
}

Point AlteryxCanvasFit::map(double x, double y) const {
    const double mappedX = FlowSnapGrid::snapStoredPositionX((x - minX) * scale + kLeft);
    const double mappedY = FlowSnapGrid::snapStoredPositionY((y - minY) * scale + kTop);
    // Clamping comes after snapping, because a snapped position may land just outside the area.
    return Point{std::clamp(mappedX, kLeft, kRight), std::clamp(mappedY, kTop, kBottom)};
}

// The common keys are written even when their texts are empty; only the import texts and the
// output field list are left out then.
Json AlteryxTaskBuilder::task(const AlteryxTaskSpec& spec) {
    Json task = Json::object();
    task["id"] = spec.id;
    task["type"] = spec.type;
    task["name"] = spec.id;
    task["inputData"] = spec.inputData;
    task["filter"] = spec.filter;
    task["exportFilename"] = spec.exportFilename;
    task["outputTableName"] = spec.outputTableName.empty() ? spec.id : spec.outputTableName;
    task["position"] = Json{{"x", spec.position.x}, {"y", spec.position.y}};
    task["availableFields"] = Json::array();
    if (!spec.restApiImportJson.empty()) task["restApiImportJson"] = spec.restApiImportJson;
    if (!spec.excelImportJson.empty()) task["excelImportJson"] = spec.excelImportJson;
    if (!spec.alteryxTextInputJson.empty()) task["alteryxTextInputJson"] = spec.alteryxTextInputJson;
    if (!spec.outputFieldList.empty()) task["outputFieldList"] = serializeOutputFieldList(spec.outputFieldList);
    return task;
}

Json AlteryxTaskBuilder::connection(const std::string& sourceTaskId, const std::string& targetTaskId) {
    return Json{{"sourceTaskId", sourceTaskId}, {"targetTaskId", targetTaskId}};
}

std::string AlteryxTaskBuilder::taskIdFromToolId(const std::string& toolId) {
    const std::string trimmed = config_text::trim(toolId);
    long long number = 0;
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    const auto [ptr, ec] = std::from_chars(begin, end, number);
    // The whole text must be a number that fits: "12a" or a value too long for long long takes the
    // "Task_" form below.
    if (!trimmed.empty() && ec == std::errc() && ptr == end) {
        std::string digits = std::to_string(number < 0 ? -number : number);
        // Pads to three digits and never cuts: 7 gives Task007, 1234 gives Task1234 and -5 gives
        // Task-005. The ids "7" and "007" therefore share one task id.
        if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
        return std::string("Task") + (number < 0 ? "-" : "") + digits;
    }
    return "Task_" + AlteryxFieldSanitize::fieldName(trimmed);
}

std::string AlteryxTaskBuilder::toolLabel(const AlteryxToolNode& tool) {
    const std::string shortPlugin = tool.shortPlugin();
    std::string label = "Tool " + tool.toolId + " " + (shortPlugin.empty() ? tool.plugin : shortPlugin);
    if (!tool.annotation.empty()) label += " — " + tool.annotation;
    return label;
}

std::string AlteryxTaskBuilder::sanitizeTableToken(const std::string& text) {
    // Only the exact token "Field" is swapped; "Field_2", for example, passes unchanged.
    const std::string token = AlteryxFieldSanitize::fieldName(text);
    return token == "Field" ? "Alteryx_Input" : token;
}

}  // namespace fernhollow
