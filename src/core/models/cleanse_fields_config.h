#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/flexible_date_parse_spec.h"
#include "core/records/acl_field.h"

namespace fernhollow {

struct CleanseFieldType {
    // Trimmed, upper case, cut before the first "(".
    static std::string baseType(std::string_view type);
};

// One action of a field: type, on/off, and its parameters in their stored order.
struct CleanseFieldAction {
    std::string actionType;
    bool enabled = true;
    nlohmann::ordered_json paramsWhenOn = nlohmann::ordered_json::object();

    static CleanseFieldAction fromJson(const nlohmann::ordered_json& object);
    nlohmann::ordered_json toJson() const;
};

// One configured source field of a Cleanse Fields task.
struct CleanseFieldConfig {
    std::string sourceFieldName;
    std::string outputFieldName;
    std::string outputFieldType = "VARCHAR";
    std::optional<int> decimalPrecision;
    std::optional<int> decimalScale;
    std::vector<CleanseFieldAction> actions;
    bool missingSource = false;

    // Throws JsonTypeError on a value of the wrong JSON type.
    static CleanseFieldConfig fromJson(const nlohmann::ordered_json& object);
    nlohmann::ordered_json toJson() const;

    struct Changes {
        std::optional<std::string> outputFieldName{};
        std::optional<std::string> outputFieldType{};
        std::optional<int> decimalPrecision{};
        std::optional<int> decimalScale{};
        std::optional<std::vector<CleanseFieldAction>> actions{};
        std::optional<bool> missingSource{};
    };
    CleanseFieldConfig copyWith(const Changes& changes) const;
    CleanseFieldConfig withAction(const std::string& actionType, bool enabled,
                                  const std::optional<nlohmann::ordered_json>& params = std::nullopt) const;

    bool hasAction(std::string_view actionType) const;
    bool hasRename() const;
    bool replaceNullEnabled() const { return hasAction("replaceNull"); }
    bool convertTypeEnabled() const { return hasAction("convertType"); }
    bool isPassthrough() const;
    bool hasStringCleanse() const;
    std::optional<std::string> changeCaseMode() const;
    std::optional<std::string> customReplacementValue() const;
    FlexibleDateParseSpec dateParseSpec() const;
    std::vector<std::string> badgeLabels() const;

    // The target type as written in SQL: DECIMAL(p, s), or one of the other cleanse types.
    std::string formattedOutputTypeSql() const;
};

// Configuration of a Cleanse Fields task (compact JSON).
struct CleanseFieldsConfig {
    int configurationVersion = 2;
    std::vector<CleanseFieldConfig> fields;
    bool removeNullRows = false;
    bool removeNullColumns = false;

    // Never fails: an absent, blank, malformed or wrongly typed text gives the empty configuration.
    static CleanseFieldsConfig parse(std::string_view text);
    std::string serialize() const;
    std::string summaryText() const;

    std::vector<AclField> calculateOutputFields(const std::vector<AclField>& inputFields) const;
    static CleanseFieldsConfig reconcileWithUpstream(const CleanseFieldsConfig& config,
                                                     const std::vector<AclField>& upstream);
};

// The seven string cleanses, in their order.
const std::vector<std::string>& cleanseStringActionTypes();

// One of the eight cleanse types for a field type word.
std::string normalizeAclTypeToCleanseType(std::string_view type);
AclField cleanseTypeToAclFieldMeta(std::string_view type, const AclField& input, const std::string& outputName);
std::string defaultNullReplacementSql(std::string_view type);
std::string formatReplacementLiteral(std::string_view value, std::string_view type);

// The Cleanse Fields member of the field rules.
std::optional<std::vector<AclField>> cleanseFieldsOutputFields(const std::vector<std::vector<AclField>>& inputFieldLists,
                                                               const nlohmann::ordered_json& configuration);

}  // namespace fernhollow
