#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/alteryx_import/alteryx_yxmd_parser.h"
#include "core/models/point.h"
#include "core/records/acl_field.h"

namespace fernhollow {

// How the Alteryx layout is shrunk (never enlarged) into the canvas area 58..1024 x 74..600.
struct AlteryxCanvasFit {
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;
    double scale = 1;

    static AlteryxCanvasFit fromTools(const std::vector<AlteryxToolNode>& tools);
    // Scaled, snapped to the canvas grid and kept inside the area.
    Point map(double x, double y) const;
    Point position(const AlteryxToolNode& tool) const { return map(tool.x, tool.y); }
};

// What one task of a converted flow carries; the optional texts are written only when non-empty.
struct AlteryxTaskSpec {
    std::string id;
    std::string type;
    std::string inputData;
    Point position;
    std::string filter;
    std::string exportFilename;
    std::string outputTableName;  // the task name when empty
    std::string restApiImportJson;
    std::string excelImportJson;
    std::string alteryxTextInputJson;
    std::vector<AclField> outputFieldList;
};

class AlteryxTaskBuilder {
public:
    AlteryxTaskBuilder() = delete;

    // The task map of the flow-document form; every task is named by its id.
    static nlohmann::ordered_json task(const AlteryxTaskSpec& spec);
    static nlohmann::ordered_json connection(const std::string& sourceTaskId, const std::string& targetTaskId);

    // "Task007" for ToolID 7, "Task_abc_1" for abc-1.
    static std::string taskIdFromToolId(const std::string& toolId);
    // "Tool 12 Formula — Add tax"
    static std::string toolLabel(const AlteryxToolNode& tool);
    // The sanitised name, "Alteryx_Input" instead of "Field".
    static std::string sanitizeTableToken(const std::string& text);
};

}  // namespace fernhollow
