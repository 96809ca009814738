#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records/acl_field.h"

namespace fernhollow {

enum class FindReplaceFindMode { beginning, anyPart, entire };
enum class FindReplaceReplaceMode { replaceText, append };

// Configuration of a Find and Replace task (compact JSON with "v": 1).
struct FindReplaceConfig {
    std::string findTaskId;
    std::string replaceTaskId;
    std::string findWithinField;
    std::string findValueField;
    FindReplaceFindMode findMode = FindReplaceFindMode::entire;
    bool caseInsensitive = false;
    bool matchWholeWord = false;
    FindReplaceReplaceMode replaceMode = FindReplaceReplaceMode::replaceText;
    std::string replaceWithField;
    bool replaceMultipleFound = false;
    // How multiple found items are replaced. Off (every task made here, and every one stored
    // before the choice existed): each lookup row in turn over the text the rows before it left.
    // On (a converted workflow's tool): one pass, the first row that matches at a place wins and a
    // replacement is not searched again. Stored only when on.
    bool replaceMultipleInOnePass = false;
    std::vector<std::string> appendFields;

    // Never fails; a malformed text gives the default configuration.
    static FindReplaceConfig parse(std::string_view text);
    std::string encode() const;
    bool isComplete() const;

    static std::string encodeFindMode(FindReplaceFindMode mode);
    static std::string encodeReplaceMode(FindReplaceReplaceMode mode);
    static FindReplaceFindMode parseFindMode(std::string_view text);
    static FindReplaceReplaceMode parseReplaceMode(std::string_view text);
    static FindReplaceFindMode fromAlteryxFindMode(const std::optional<std::string>& text);
    static FindReplaceReplaceMode fromAlteryxReplaceMode(const std::optional<std::string>& text);

    // (find task id, replace task id) kept in step with the live input task ids.
    static std::pair<std::string, std::string> resolvePorts(const FindReplaceConfig& config,
                                                            const std::vector<std::string>& liveInputIds);
    // The configuration with resolved ports, and the input order (F first, R second, then the rest).
    static std::pair<FindReplaceConfig, std::vector<std::string>> syncPortsToLiveConnections(
        const FindReplaceConfig& config, const std::vector<std::string>& liveInputIds);
};

// The Find and Replace member of the field rules.
std::optional<std::vector<AclField>> findReplaceOutputFields(const std::vector<std::vector<AclField>>& inputFieldLists,
                                                             const nlohmann::ordered_json& configuration);

}  // namespace fernhollow
