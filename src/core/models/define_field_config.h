#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// A field definition that breaks one of the construction checks.
class FieldDefinitionError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

struct FieldCondition {
    std::string condition;
    std::string value;

    bool operator==(const FieldCondition&) const = default;
};

// The configuration of a Define Field task: one computed field, plain, conditional or static.
//
// Text form: name|formula, name|formula|1|cond|value|..., or name|formula|STATIC|source|1/0,
// optionally followed by |DFTYPE|<category>. When a name, formula, condition, value or source
// holds "|" (SQL's || concatenation), every piece is written with "%" as %25 and "|" as %7C and
// the body ends in the part DFENC; texts without "|" are written exactly as before. A body whose
// second-to-last piece would read as the type marker DFTYPE is written encoded too.
class FieldDefinition {
public:
    // Throws FieldDefinitionError with the message of the first check that fails.
    FieldDefinition(std::string fieldName, std::string formula, bool isConditional = false, bool isStatic = false,
                    std::optional<std::string> staticSourceField = std::nullopt, bool treatBlankAsNull = true,
                    std::vector<FieldCondition> conditions = {},
                    std::optional<std::string> confirmedAclType = std::nullopt);

    const std::string& fieldName() const { return fieldName_; }
    const std::string& formula() const { return formula_; }
    bool isConditional() const { return isConditional_; }
    bool isStatic() const { return isStatic_; }
    const std::optional<std::string>& staticSourceField() const { return staticSourceField_; }
    bool treatBlankAsNull() const { return treatBlankAsNull_; }
    const std::vector<FieldCondition>& conditions() const { return conditions_; }
    const std::optional<std::string>& confirmedAclType() const { return confirmedAclType_; }

    // None for a text too short or one that breaks a construction check. Never throws.
    static std::optional<FieldDefinition> fromString(const std::optional<std::string>& text);
    std::string toString() const;

    static std::optional<std::string> confirmedAclTypeFromConfig(const std::optional<std::string>& text);
    static std::string withConfirmedAclType(const std::string& text, const std::optional<std::string>& category);

    // Piece 0 and piece 1 of the body as stored (untrimmed, decoded), the default formula
    // running to the end of a plain body; none when the body has fewer than two pieces.
    struct NameAndFormula {
        std::string name;
        std::string formula;
    };
    static std::optional<NameAndFormula> namePartAndFormulaPart(const std::string& text);

    std::string toAclCode() const;
    nlohmann::ordered_json toJson() const;

    bool operator==(const FieldDefinition&) const = default;

private:
    std::string fieldName_;
    std::string formula_;
    bool isConditional_ = false;
    bool isStatic_ = false;
    std::optional<std::string> staticSourceField_;
    bool treatBlankAsNull_ = true;
    std::vector<FieldCondition> conditions_;
    std::optional<std::string> confirmedAclType_;
};

}  // namespace fernhollow
