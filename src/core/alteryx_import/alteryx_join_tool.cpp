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

// What the tool's settings say about one input. Both members hold cleaned names without a side
// prefix, so they compare directly with the names an input gives.
struct SelectedSide {
    std::vector<std::string> fields;
    std::set<std::string> deselected;
};

// Sorts the listed fields by side and by whether they are ticked. Deselected ones are remembered
// too, because keepInputFields must tell a field that was switched off from one that was never
// listed.
void readSelectedFields(const std::optional<std::string>& configXml, SelectedSide& left, SelectedSide& right) {
    if (!configXml) return;
    static const ConfigRegex entry(R"(<SelectField\s+([^>]*?)\s*/>)", true);
    static const ConfigRegex selected(R"re(selected="True")re", true);
    for (std::size_t offset = 0; const auto match = entry.search(*configXml, offset);) {
        offset = match->end;  // set first: GCC's optimiser misreads it in the loop's step
        const std::string attributes = *match->group(1);
        const auto field = AlteryxConfigReader::attributeValue(attributes, "field");
        // "*Unknown" is no field but the rule for unlisted ones, which unlistedFieldsSelected
        // reads.
        if (!field || field->empty() || *field == "*Unknown") continue;
        // The field the input holds; a rename is only the output's name for it.
        std::string name = *field;
        const std::string input = toLower(AlteryxConfigReader::attributeValue(attributes, "input").value_or(""));
        const bool isSelected = selected.matches(attributes);
        // Either mark is enough: the prefix in "Right_Price" or an input attribute that starts
        // with "right". Both file the field under "Price" on the right.
        if (startsWith(name, "Right_") || startsWith(input, "right")) {
            if (startsWith(name, "Right_")) name = name.substr(6);
            (isSelected ? right.fields.push_back(AlteryxFieldSanitize::fieldName(name))
                        : void(right.deselected.insert(AlteryxFieldSanitize::fieldName(name))));
            continue;
        }
        // A field with no mark of either side also ends up on the left; the tag only decides
        // whether a prefix is cut off.
        const bool tagged = startsWith(name, "Left_") || startsWith(input, "left");
        if (tagged && startsWith(name, "Left_")) name = name.substr(5);
        (isSelected ? left.fields.push_back(AlteryxFieldSanitize::fieldName(name))
                    : void(left.deselected.insert(AlteryxFieldSanitize::fieldName(name))));
    }
}

// When several connections enter the port, the last in the list wins. The port must be passed in
// lower case, as only the connection's side is lowered. The pointer leads into the given list and
// is valid only as long as that is unchanged.
const AlteryxConnection* lastFeedOnPort(const std::vector<AlteryxConnection>& connections, const std::string& toolId,
                                        const char* port) {
    const AlteryxConnection* feed = nullptr;
    for (const auto& connection : connections) {
        if (connection.destinationToolId == toolId && toLower(connection.destinationPort) == port) feed = &connection;
    }
    return feed;
}

std::string lastOriginOnPort(const std::vector<AlteryxConnection>& connections, const std::string& toolId,
                             const char* port) {
    const AlteryxConnection* feed = lastFeedOnPort(connections, toolId, port);
    return feed ? feed->originToolId : std::string();
}

// The fields the tool wrote from the output on its workflow's last run, as its field declarations
// keep them (the one declaration, or the one of that output); empty when none is kept.
std::vector<std::string> declaredOutputFields(const AlteryxToolNode* tool, const std::string& port) {
    std::vector<std::string> names;
    if (!tool || !tool->configXml) return names;
    static const ConfigRegex section(R"re(<MetaInfo\b([^>]*)>([\s\S]*?)</MetaInfo>)re", true);
    std::vector<std::pair<std::string, std::string>> sections;  // output -> declarations
    for (std::size_t offset = 0; const auto match = section.search(*tool->configXml, offset);) {
        offset = match->end;
        const std::string attributes = match->group(1).value_or(std::string());
        sections.emplace_back(toLower(AlteryxConfigReader::attributeValue(attributes, "connection").value_or("")),
                              match->group(2).value_or(std::string()));
    }
    // A single section is taken whatever output it names. Of several, only the one for this port
    // will do: with "join" and "left" sections, port "Left" picks the second. If none fits, the
    // result is empty and the caller falls back on the task's fields.
    const std::string* chosen = sections.size() == 1 ? &sections.front().second : nullptr;
    for (const auto& [output, text] : sections) {
        if (output == toLower(port)) chosen = &text;
    }
    if (!chosen) return names;
    for (const auto& [name, type] : AlteryxConfigReader::metaInfoFields(*chosen)) {
        // Names that become equal once cleaned are kept once.
        config_text::appendOnce(names, AlteryxFieldSanitize::fieldName(name));
    }
    return names;
}

// The fields of one side that reach the join's output: of what the input gives, those not
// deselected (the listed ones alone when unlisted fields are deselected). Listed fields the input
// does not give are left out.
void keepInputFields(SelectedSide& side, const std::vector<std::string>& inputFields, bool unlistedSelected) {
    // An input that gives no known fields cannot be used as a filter, so the listed fields stay as
    // they are.
    if (inputFields.empty()) return;
    std::vector<std::string> kept;
    // The result follows the input's order, not the settings'. With input A, B, C, where B is
    // listed and C deselected, it is A, B when unlisted fields are selected and B alone when they
    // are not.
    for (const auto& name : inputFields) {
        if (side.deselected.count(name)) continue;
        const bool listed = std::find(side.fields.begin(), side.fields.end(), name) != side.fields.end();
        if (listed || unlistedSelected) kept.push_back(name);
    }
    side.fields = std::move(kept);
}

bool unlistedFieldsSelected(const std::optional<std::string>& configXml) {
    static const ConfigRegex unknown(R"re(<SelectField\s+[^>]*field="\*Unknown"[^>]*/>)re", true);
    static const ConfigRegex selected(R"re(selected="True")re", true);
    const auto match = configXml ? unknown.search(*configXml) : std::nullopt;
    // Settings without the "*Unknown" entry count as selecting unlisted fields. The order matters
    // too: without settings there is no match, and the test ends before configXml is read.
    return !match || selected.matches(std::string_view(*configXml).substr(match->start, match->end - match->start));
}

}  // namespace

// Lists the renames of selected fields as text, such as "Right_Price → Cost". readSelectedFields
// ignores these renames, so the join's own data does not carry them.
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
        // Giving a field its own name back is no rename: "Right_Price" renamed to "Price" or to
        // "Right_Price" is left out.
        if (trim(*rename).empty() || *rename == plain || *rename == *field) continue;
        renamed.push_back(*field + " → " + *rename);
    }
    return renamed;
}

std::vector<std::string> joinInfoFields(const std::optional<std::string>& configXml, const std::string& side) {
    std::vector<std::string> fields;
    if (!configXml) return fields;
    // Built anew on each call because it contains the side. The side goes into the pattern
    // unescaped, so it must be plain text such as "Left".
    const ConfigRegex section("<JoinInfo\\s+connection=\"" + side + "\"[^>]*>([\\s\\S]*?)</JoinInfo>", true);
    const auto match = section.search(*configXml);
    if (!match) return fields;
    static const ConfigRegex field(R"re(<Field\s+field="([^"]*)")re", true);
    const std::string inner = *match->group(1);
    for (std::size_t offset = 0; const auto f = field.search(inner, offset);) {
        // Keys stay in the order of the settings and repeats are kept, so the Left and Right lists
        // still match by position.
        fields.push_back(AlteryxFieldSanitize::fieldName(*f->group(1)));
        offset = f->end;
    }
    return fields;
}

Json mapJoin(const AlteryxMappingContext& context) {
    // Carries no inputs or fields yet; buildJoinInputData supplies that text.
    return AlteryxTaskBuilder::task(context.spec("Join Table"));
}

// Works in three steps: finds the task behind each input, reads keys and selected fields from the
// settings, then narrows each side to the fields its input really gives.
std::string buildJoinInputData(const AlteryxToolNode& tool, const std::vector<AlteryxConnection>& alteryxConnections,
                               const std::unordered_map<std::string, std::string>& toolTask,
                               const std::map<std::string, std::vector<std::string>>& taskFields,
                               const std::vector<AlteryxToolNode>& tools) {
    const auto taskOf = [&](const std::string& toolId) {
        const auto it = toolTask.find(toolId);
        // A tool that became no task gives an empty id, which orderFirstInputBeforeSecond later
        // takes as a reason to skip the join.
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
    // What each input gave on the workflow's last run decides which of its fields there are.
    const auto toolNamed = [&](const std::string& id) -> const AlteryxToolNode* {
        const auto found = std::find_if(tools.begin(), tools.end(), [&](const AlteryxToolNode& t) { return t.toolId == id; });
        return found == tools.end() ? nullptr : &*found;
    };
    // Else the fields the task on that anchor gives, as the converted flow computes them: a
    // Summarize gives its groups and totals, not the fields of the table before it.
    const auto fieldsOfTask = [&](const std::string& id) {
        const auto found = taskFields.find(id);
        return found == taskFields.end() ? std::vector<std::string>() : found->second;
    };
    const bool unlisted = unlistedFieldsSelected(tool.configXml);
    // Pointers let the loop change left and right in place, and comparing them tells which side's
    // task id applies.
    const std::pair<SelectedSide*, const char*> sides[] = {{&left, "left"}, {&right, "right"}};
    for (const auto& [side, port] : sides) {
        const AlteryxConnection* feed = lastFeedOnPort(alteryxConnections, tool.toolId, port);
        // An unconnected side keeps its listed fields unfiltered.
        if (!feed) continue;
        const std::string& taskId = side == &left ? config.primaryTaskId : config.secondaryTaskId;
        std::vector<std::string> given = declaredOutputFields(toolNamed(feed->originToolId), feed->originPort);
        // The declarations of the last run win; the task's computed fields are used only when
        // there are none. If both are empty, keepInputFields changes nothing.
        if (given.empty()) given = fieldsOfTask(taskId);
        keepInputFields(*side, given, unlisted);
    }
    config.primaryFields = join(left.fields, ",");
    config.secondaryFields = join(right.fields, ",");
    return config.serialize();
}

// Puts the connection from a task's first input ahead of the one from its second, for tasks of the
// given type. How the two inputs are read from the input data is left to the passed function, such
// as joinInputs.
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
            // Only the earliest connection from each source counts. If both inputs are the same
            // task, the two indexes are equal and nothing is moved.
            if (!first && source == inputs.first) first = i;
            if (!second && source == inputs.second) second = i;
        }
        if (!first || !second || *first <= *second) continue;
        // The element is copied before the erase destroys it. As first lies behind second here,
        // erasing it leaves second's index valid. With B, X, A and A as first input, indexes 2 and
        // 0 give A, B, X.
        Json moved = connections[*first];
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(*first));
        connections.insert(connections.begin() + static_cast<std::ptrdiff_t>(*second), std::move(moved));
    }
}

InputPair joinInputs(const std::string& inputData) {
    const auto config = JoinTableConfig::parse(inputData);
    // Text that does not parse gives two empty ids, and orderFirstInputBeforeSecond passes over
    // such a task.
    if (!config) return {};
    return {config->primaryTaskId, config->secondaryTaskId};
}

}  // namespace fernhollow::alteryx_mappings
