// Join: an inner Join Table task whose inputs and fields are known only once the flow's tasks and
// connectors exist.
#include <set>

#include "core/alteryx_import/alteryx_config_reader.h"
#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_tool_mapping.h"
#include "core/models/join_table_config.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow::alteryx_mappings {

namespace {

using Json = nlohmann::ordered_json;
using config_text::join;
using config_text::startsWith;
using config_text::toLower;

void appendNames(const Json& list, std::vector<std::string>& names) {
    if (!list.is_array()) return;
    for (const auto& entry : list) {
        if (!entry.is_object()) continue;
        const auto name = entry.find("name");
        if (name == entry.end()) continue;
        const std::string text = config_text::trim(config_text::jsonValueAsText(*name).value_or(""));
        if (!text.empty() && std::find(names.begin(), names.end(), text) == names.end()) names.push_back(text);
    }
}

std::vector<std::string> fieldNamesFromTaskMap(const Json& task) {
    std::vector<std::string> names;
    if (const auto it = task.find("outputFieldList"); it != task.end()) appendNames(*it, names);
    if (names.empty()) {
        if (const auto it = task.find("availableFields"); it != task.end()) appendNames(*it, names);
    }
    return names;
}

std::vector<std::string> allFieldNamesFromUpstream(const Json& connections, const std::string& taskId,
                                                   const std::vector<Json>& tasks, std::set<std::string>& visiting) {
    if (taskId.empty() || !visiting.insert(taskId).second) return {};
    const auto task = std::find_if(tasks.begin(), tasks.end(),
                                   [&](const Json& t) { return t.value("id", std::string()) == taskId; });
    if (task == tasks.end()) return {};
    std::vector<std::string> names = fieldNamesFromTaskMap(*task);
    if (!names.empty()) return names;
    for (const auto& connection : connections) {
        if (connection.value("targetTaskId", std::string()) != taskId) continue;
        for (auto& name : allFieldNamesFromUpstream(connections, connection.value("sourceTaskId", std::string()),
                                                    tasks, visiting)) {
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
        }
    }
    return names;
}

struct SelectedSide {
    std::vector<std::string> fields;
    bool seen = false;
};

void readSelectedFields(const std::optional<std::string>& configXml, SelectedSide& left, SelectedSide& right) {
    if (!configXml) return;
    static const ConfigRegex entry(R"(<SelectField\s+([^>]*?)\s*/>)", true);
    static const ConfigRegex selected(R"re(selected="True")re", true);
    for (std::size_t offset = 0; const auto match = entry.search(*configXml, offset);) {
        offset = match->end;  // set first: GCC's optimiser misreads it in the loop's step
        const std::string attributes = *match->group(1);
        const auto field = AlteryxConfigReader::attributeValue(attributes, "field");
        if (!field || field->empty() || *field == "*Unknown") continue;
        // The field the input holds; a rename is only the output's name for it.
        std::string name = *field;
        const std::string input = toLower(AlteryxConfigReader::attributeValue(attributes, "input").value_or(""));
        const bool isSelected = selected.matches(attributes);
        if (startsWith(name, "Right_") || startsWith(input, "right")) {
            right.seen = true;
            if (!isSelected) continue;
            if (startsWith(name, "Right_")) name = name.substr(6);
            right.fields.push_back(AlteryxFieldSanitize::fieldName(name));
            continue;
        }
        left.seen = true;
        if (!isSelected) continue;
        const bool tagged = startsWith(name, "Left_") || startsWith(input, "left");
        if (tagged && startsWith(name, "Left_")) name = name.substr(5);
        left.fields.push_back(AlteryxFieldSanitize::fieldName(name));
    }
}

std::string lastOriginOnPort(const std::vector<AlteryxConnection>& connections, const std::string& toolId,
                             const char* port) {
    std::string origin;
    for (const auto& connection : connections) {
        if (connection.destinationToolId == toolId && toLower(connection.destinationPort) == port) {
            origin = connection.originToolId;
        }
    }
    return origin;
}

}  // namespace

std::vector<std::string> joinRenamedFields(const std::optional<std::string>& configXml) {
    std::vector<std::string> renamed;
    if (!configXml) return renamed;
    static const ConfigRegex entry(R"(<SelectField\s+([^>]*?)\s*/>)", true);
    static const ConfigRegex selected(R"re(selected="True")re", true);
    for (std::size_t offset = 0; const auto match = entry.search(*configXml, offset);) {
        offset = match->end;
        const std::string attributes = *match->group(1);
        const auto field = AlteryxConfigReader::attributeValue(attributes, "field");
        const auto rename = AlteryxConfigReader::attributeValue(attributes, "rename");
        if (!field || !rename || *field == "*Unknown" || !selected.matches(attributes)) continue;
        std::string plain = *field;
        for (const char* prefix : {"Right_", "Left_"}) {
            if (startsWith(plain, prefix)) plain = plain.substr(std::char_traits<char>::length(prefix));
        }
        if (trim(*rename).empty() || *rename == plain || *rename == *field) continue;
        renamed.push_back(*field + " → " + *rename);
    }
    return renamed;
}

std::vector<std::string> joinInfoFields(const std::optional<std::string>& configXml, const std::string& side) {
    std::vector<std::string> fields;
    if (!configXml) return fields;
    const ConfigRegex section("<JoinInfo\\s+connection=\"" + side + "\"[^>]*>([\\s\\S]*?)</JoinInfo>", true);
    const auto match = section.search(*configXml);
    if (!match) return fields;
    static const ConfigRegex field(R"re(<Field\s+field="([^"]*)")re", true);
    const std::string inner = *match->group(1);
    for (std::size_t offset = 0; const auto f = field.search(inner, offset);) {
        fields.push_back(AlteryxFieldSanitize::fieldName(*f->group(1)));
        offset = f->end;
    }
    return fields;
}

Json mapJoin(const AlteryxMappingContext& context) {
    return AlteryxTaskBuilder::task(context.spec("Join Table"));
}

std::string buildJoinInputData(const AlteryxToolNode& tool, const std::vector<AlteryxConnection>& alteryxConnections,
                               const std::unordered_map<std::string, std::string>& toolTask,
                               const std::vector<Json>& tasks, const Json& flowConnections) {
    const auto taskOf = [&](const std::string& toolId) {
        const auto it = toolTask.find(toolId);
        return it == toolTask.end() ? std::string() : it->second;
    };
    JoinTableConfig config;
    config.primaryTaskId = taskOf(lastOriginOnPort(alteryxConnections, tool.toolId, "left"));
    config.secondaryTaskId = taskOf(lastOriginOnPort(alteryxConnections, tool.toolId, "right"));
    config.primaryKeys = join(joinInfoFields(tool.configXml, "Left"), ",");
    config.secondaryKeys = join(joinInfoFields(tool.configXml, "Right"), ",");
    SelectedSide left;
    SelectedSide right;
    readSelectedFields(tool.configXml, left, right);
    std::set<std::string> visitingLeft;
    std::set<std::string> visitingRight;
    if (!left.seen) left.fields = allFieldNamesFromUpstream(flowConnections, config.primaryTaskId, tasks, visitingLeft);
    if (!right.seen) {
        right.fields = allFieldNamesFromUpstream(flowConnections, config.secondaryTaskId, tasks, visitingRight);
    }
    config.primaryFields = join(left.fields, ",");
    config.secondaryFields = join(right.fields, ",");
    return config.serialize();
}

void orderFirstInputBeforeSecond(const std::vector<Json>& tasks, Json& connections, const std::string& type,
                                 InputPair (*inputsOf)(const std::string& inputData)) {
    for (const auto& task : tasks) {
        if (task.value("type", std::string()) != type) continue;
        const std::string id = task.value("id", std::string());
        const InputPair inputs = inputsOf(task.value("inputData", std::string()));
        if (id.empty() || inputs.first.empty() || inputs.second.empty()) continue;
        std::optional<std::size_t> first;
        std::optional<std::size_t> second;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            if (connections[i].value("targetTaskId", std::string()) != id) continue;
            const std::string source = connections[i].value("sourceTaskId", std::string());
            if (!first && source == inputs.first) first = i;
            if (!second && source == inputs.second) second = i;
        }
        if (!first || !second || *first <= *second) continue;
        Json moved = connections[*first];
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(*first));
        connections.insert(connections.begin() + static_cast<std::ptrdiff_t>(*second), std::move(moved));
    }
}

InputPair joinInputs(const std::string& inputData) {
    const auto config = JoinTableConfig::parse(inputData);
    if (!config) return {};
    return {config->primaryTaskId, config->secondaryTaskId};
}

}  // namespace fernhollow::alteryx_mappings
