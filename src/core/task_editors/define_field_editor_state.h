#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/define_field_config.h"

namespace fernhollow {

// What the Define Field editor changes: the new field's name and either a formula (with
// conditional branches tried in order) or a static field that carries a source field's last
// non-blank value downward. Conditional and static are never both on.
class DefineFieldEditorState {
public:
    DefineFieldEditorState(const std::string& config, const FieldList& inputFields);

    std::string fieldName;
    std::string formula;
    bool conditional = false;
    bool isStatic = false;
    std::optional<std::string> staticSource;
    std::vector<FieldCondition> conditions;

    void setConditional(bool on);
    void setStatic(bool on);
    void moveCondition(std::size_t from, std::size_t to);

    // The configuration text without a type pair.
    std::string fieldConfig() const;
    // The text saved: fieldConfig with the confirmed category as its type pair (none: no pair).
    std::string configForSave(const std::string& type) const;
    // The static field's type: its source's, else "Character".
    std::string staticType() const;
    // The field the save hands back; none without a name or a type.
    std::optional<AclField> newField(const std::string& type) const;

private:
    FieldList inputFields_;
};

}  // namespace fernhollow
