/*
 * Holds the Find and Replace settings as JSON text, matches their two input roles to the
 * connections that are live, and predicts the task's output fields. parse() and encode() convert
 * between text and struct, resolvePorts() decides which input is searched and which supplies
 * replacements, and syncPortsToLiveConnections() writes that decision back.
 * findReplaceOutputFields() parses the configuration itself and reads the input lists by position,
 * find side first, the same order the sync step returns. Bad text leads to default settings, which
 * isComplete() then rejects.
 */
#include "core/models/find_replace_config.h"

#include <algorithm>
#include <set>

#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

// A missing key and a value without a text form both read as "", which the rest of the code treats
// as "not set".
std::string findReplaceTextOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return "";
    return config_text::jsonValueAsText(*it).value_or("");
}

// Just a JSON boolean true counts; the string "true" or the number 1 reads as false.
bool isTrue(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Doesn't report errors: blank text, invalid JSON and a non-object give a default config. Missing
// modes go through the mode parsers as "", giving entire and replaceText.
FindReplaceConfig FindReplaceConfig::parse(std::string_view text) {
    FindReplaceConfig config;
    if (config_text::isBlank(text)) return config;
    const auto decoded = config_text::tryParseJson(text);
    if (!decoded || !decoded->is_object()) return config;
    const Json& o = *decoded;
    config.findTaskId = findReplaceTextOf(o, "findTaskId");
    config.replaceTaskId = findReplaceTextOf(o, "replaceTaskId");
    config.findWithinField = findReplaceTextOf(o, "findWithinField");
    config.findValueField = findReplaceTextOf(o, "findValueField");
    config.replaceWithField = findReplaceTextOf(o, "replaceWithField");
    config.findMode = parseFindMode(findReplaceTextOf(o, "findMode"));
    config.replaceMode = parseReplaceMode(findReplaceTextOf(o, "replaceMode"));
    config.caseInsensitive = isTrue(o, "caseInsensitive");
    config.matchWholeWord = isTrue(o, "matchWholeWord");
    config.replaceMultipleFound = isTrue(o, "replaceMultipleFound");
    config.replaceMultipleInOnePass = isTrue(o, "replaceMultipleInOnePass");
    if (const auto it = o.find("appendFields"); it != o.end() && it->is_array()) {
        for (const auto& element : *it) {
            // Null and blank entries are dropped and names are trimmed, but order and duplicates
            // are kept; the output prediction gives a duplicate its own name.
            if (element.is_null()) continue;
            std::string name = config_text::trim(config_text::jsonValueAsText(element).value_or(""));
            if (!name.empty()) config.appendFields.push_back(std::move(name));
        }
    }
    return config;
}

std::string FindReplaceConfig::encode() const {
    // The ordered JSON type writes keys in the order they are set here, so equal settings give
    // equal text.
    Json o = Json::object();
    o["v"] = 1;
    o["findTaskId"] = findTaskId;
    o["replaceTaskId"] = replaceTaskId;
    o["findWithinField"] = findWithinField;
    o["findValueField"] = findValueField;
    o["findMode"] = encodeFindMode(findMode);
    o["caseInsensitive"] = caseInsensitive;
    o["matchWholeWord"] = matchWholeWord;
    o["replaceMode"] = encodeReplaceMode(replaceMode);
    o["replaceWithField"] = replaceWithField;
    o["replaceMultipleFound"] = replaceMultipleFound;
    // Written just when set. parse() reads a missing key as false, so the setting survives a round
    // trip either way.
    if (replaceMultipleInOnePass) o["replaceMultipleInOnePass"] = true;
    o["appendFields"] = appendFields;
    return config_text::dumpCompact(o);
}

// Both ports and both find fields are needed in either mode. Append mode then needs at least one
// field to append, and text replacement needs the field holding the new text.
bool FindReplaceConfig::isComplete() const {
    if (findTaskId.empty() || replaceTaskId.empty() || findWithinField.empty() || findValueField.empty()) return false;
    if (replaceMode == FindReplaceReplaceMode::append) return !appendFields.empty();
    return !replaceWithField.empty();
}

std::string FindReplaceConfig::encodeFindMode(FindReplaceFindMode mode) {
    switch (mode) {
        case FindReplaceFindMode::beginning: return "beginning";
        case FindReplaceFindMode::anyPart: return "anyPart";
        // Leaves the switch so that entire and any value outside the enum share the final return.
        case FindReplaceFindMode::entire: break;
    }
    return "entire";
}

std::string FindReplaceConfig::encodeReplaceMode(FindReplaceReplaceMode mode) {
    return mode == FindReplaceReplaceMode::append ? "append" : "replaceText";
}

// Accepts several spellings per mode, ignoring case and outer spaces: " FindAny " becomes
// "findany" and gives anyPart. Unknown or empty text means entire.
FindReplaceFindMode FindReplaceConfig::parseFindMode(std::string_view text) {
    const std::string t = config_text::toLower(config_text::trim(text));
    if (t == "beginning" || t == "findbegin" || t == "begin") return FindReplaceFindMode::beginning;
    if (t == "anypart" || t == "findany" || t == "any") return FindReplaceFindMode::anyPart;
    return FindReplaceFindMode::entire;
}

FindReplaceReplaceMode FindReplaceConfig::parseReplaceMode(std::string_view text) {
    return config_text::toLower(config_text::trim(text)) == "append" ? FindReplaceReplaceMode::append
                                                                     : FindReplaceReplaceMode::replaceText;
}

// Case-sensitive, and its fallback differs from parseFindMode(): missing or unknown text gives
// anyPart here, not entire.
FindReplaceFindMode FindReplaceConfig::fromAlteryxFindMode(const std::optional<std::string>& text) {
    const std::string t = config_text::trim(text.value_or(""));
    if (t == "FindBegin") return FindReplaceFindMode::beginning;
    if (t == "FindAll") return FindReplaceFindMode::entire;
    return FindReplaceFindMode::anyPart;
}

FindReplaceReplaceMode FindReplaceConfig::fromAlteryxReplaceMode(const std::optional<std::string>& text) {
    return config_text::trim(text.value_or("")) == "Append" ? FindReplaceReplaceMode::append
                                                            : FindReplaceReplaceMode::replaceText;
}

// Keeps a configured id as long as it is live and fills the other role from the remaining inputs.
// With live a, b, find b and a replace id that is gone, the result is b, a. An id is empty when no
// input is left for its role.
std::pair<std::string, std::string> FindReplaceConfig::resolvePorts(const FindReplaceConfig& config,
                                                                    const std::vector<std::string>& liveInputIds) {
    std::vector<std::string> live;
    for (const auto& id : liveInputIds) {
        if (!config_text::isBlank(id)) live.push_back(id);
    }
    const std::string find = config_text::trim(config.findTaskId);
    const std::string replace = config_text::trim(config.replaceTaskId);
    const bool findLive = !find.empty() && contains(live, find);
    const bool replaceLive = !replace.empty() && contains(live, replace);
    auto firstOther = [&live](const std::string& other) -> std::string {
        for (const auto& id : live) {
            if (id != other) return id;
        }
        return "";
    };
    if (findLive && replaceLive) return {find, replace};
    if (findLive) return {find, firstOther(find)};
    if (replaceLive) return {firstOther(replace), replace};
    // Neither configured id is live, so the roles go by connection order: first input find, second
    // replace.
    return {live.size() > 0 ? live[0] : "", live.size() > 1 ? live[1] : ""};
}

// Returns a copy of the config with the resolved ports, plus the input ids reordered to find,
// replace, then the rest in live order. Live a, b, c with find c and replace a gives c, a, b.
std::pair<FindReplaceConfig, std::vector<std::string>> FindReplaceConfig::syncPortsToLiveConnections(
    const FindReplaceConfig& config, const std::vector<std::string>& liveInputIds) {
    const auto [find, replace] = resolvePorts(config, liveInputIds);
    std::vector<std::string> order;
    if (!find.empty()) order.push_back(find);
    // One input can hold both roles when the config names it twice; it must appear once in the
    // order.
    if (!replace.empty() && replace != find) order.push_back(replace);
    for (const auto& id : liveInputIds) {
        if (!id.empty() && !contains(order, id)) order.push_back(id);
    }
    FindReplaceConfig synced = config;
    synced.findTaskId = find;
    synced.replaceTaskId = replace;
    return {synced, order};
}

std::optional<std::vector<AclField>> findReplaceOutputFields(const std::vector<std::vector<AclField>>& inputFieldLists,
                                                             const Json& configuration) {
    if (inputFieldLists.empty() || inputFieldLists.front().empty()) return std::nullopt;
    const auto it = configuration.find("inputData");
    const FindReplaceConfig config =
        FindReplaceConfig::parse(it != configuration.end() && it->is_string() ? it->get<std::string>() : "");
    std::vector<AclField> out;
    if (!config.isComplete()) return out;
    const auto& f = inputFieldLists[0];
    // Gives the reference below something lasting to bind to when there is no second input.
    static const std::vector<AclField> none;
    const auto& r = inputFieldLists.size() > 1 ? inputFieldLists[1] : none;
    std::set<std::string> used;
    for (const auto& field : f) {
        // Repeated names in the find input are predicted once; the set also feeds the clash check
        // for appended fields.
        if (!used.insert(field.name).second) continue;
        out.emplace_back(field.name, field.type, field.startPosition, field.length, field.decimals);
    }
    if (config.replaceMode != FindReplaceReplaceMode::append) return out;
    for (const auto& name : config.appendFields) {
        const AclField* source = nullptr;
        for (const auto& field : r) {
            if (field.name == name) {
                source = &field;
                break;
            }
        }
        // An appended name that clashes gets "_R", then "_2" until it is free: City becomes
        // City_R, or City_R_2 if City_R is taken too.
        std::string outName = name;
        if (used.count(outName) > 0) outName += "_R";
        while (used.count(outName) > 0) outName += "_2";
        used.insert(outName);
        if (source != nullptr) {
            // Missing decimals become 0 here, whereas the find input's fields keep them unset.
            out.emplace_back(outName, source->type, source->startPosition, source->length, source->decimals.value_or(0));
        } else {
            // A field the replace input doesn't have still gets its column, as Character of length
            // 0.
            out.emplace_back(outName, "Character", 0, 0, 0);
        }
    }
    return out;
}

}  // namespace fernhollow
