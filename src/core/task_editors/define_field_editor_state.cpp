/*
 * Turns a saved Define Field configuration into editable values and back into text. Loading steps
 * down from a full definition to a name with a formula to a bare name, so text that does not parse
 * fully still fills what it can. Saving has a similar fallback when the definition class rejects
 * the values. The setters keep conditional and static apart, and because the values can also be
 * assigned directly, writing enforces that again, with static winning.
 */
#include "core/task_editors/define_field_editor_state.h"

#include <algorithm>

#include "core/acl/acl_field_category.h"
#include "core/task_editors/list_reorder.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

// Trimmed and upper-cased first, so " dfType " counts too. fieldConfig uses it to keep such
// entries out of the conditions it writes.
bool isTypeMarker(const std::string& text) { return config_text::toUpper(config_text::trim(text)) == "DFTYPE"; }

}  // namespace

DefineFieldEditorState::DefineFieldEditorState(const std::string& config, const FieldList& inputFields)
    : inputFields_(inputFields) {
    if (config.empty()) return;
    if (auto definition = FieldDefinition::fromString(config)) {
        fieldName = definition->fieldName();
        formula = definition->formula();
        conditional = definition->isConditional();
        isStatic = definition->isStatic();
        staticSource = definition->staticSourceField();
        conditions = definition->conditions();
    } else if (auto parts = FieldDefinition::namePartAndFormulaPart(config)) {
        fieldName = parts->name;
        formula = parts->formula;
    } else {
        fieldName = config_text::split(config, '|').front();
    }
    if (isStatic) {
        // A source that is no longer among the inputs is replaced by the first input, or by none
        // when there are no inputs. The name must match exactly, including case.
        const bool known = staticSource && std::any_of(inputFields_.begin(), inputFields_.end(),
                                                       [&](const AclField& f) { return f.name == *staticSource; });
        if (!known) {
            staticSource = inputFields_.empty() ? std::nullopt : std::optional<std::string>(inputFields_.front().name);
        }
    }
}

// Either direction discards data: on drops the static source, off drops all conditions, so
// switching off and on again starts with an empty list.
void DefineFieldEditorState::setConditional(bool on) {
    conditional = on;
    if (on) {
        isStatic = false;
        staticSource.reset();
    } else {
        conditions.clear();
    }
}

void DefineFieldEditorState::setStatic(bool on) {
    isStatic = on;
    if (on) {
        conditional = false;
        conditions.clear();
        if (inputFields_.empty()) {
            staticSource.reset();
        } else if (!staticSource) {
            // Only a missing source gets this default; one already chosen stays.
            staticSource = inputFields_.front().name;
        }
    } else {
        staticSource.reset();
    }
}

void DefineFieldEditorState::moveCondition(std::size_t from, std::size_t to) { moveListEntry(conditions, from, to); }

std::string DefineFieldEditorState::fieldConfig() const {
    const std::string name = config_text::trim(fieldName);
    const std::string text = config_text::trim(formula);
    const std::string source = config_text::trim(staticSource.value_or(""));
    std::vector<FieldCondition> kept;
    for (const FieldCondition& c : conditions) {
        if (!isTypeMarker(c.condition)) kept.push_back(c);
    }
    // A complete definition is written by its own class, which also carries a "|" safely.
    try {
        return FieldDefinition(name, text, conditional && !isStatic, isStatic,
                               isStatic ? std::optional<std::string>(source) : std::nullopt, true,
                               isStatic ? std::vector<FieldCondition>{} : kept)
            .toString();
    } catch (const FieldDefinitionError&) {
    }
    // Reached when the definition class throws, so an unfinished edit still yields text. Name
    // "Bal" with an empty formula and source "Acct" gives "Bal||STATIC|Acct|1".
    std::vector<std::string> pieces = {name, text};
    if (isStatic) {
        pieces.insert(pieces.end(), {"STATIC", source, "1"});
    } else if (conditional) {
        pieces.push_back("1");
        // The empty piece keeps a slot after the flag: "Bal|0|1|" rather than "Bal|0|1".
        if (kept.empty()) pieces.emplace_back();
        for (const FieldCondition& c : kept) pieces.insert(pieces.end(), {c.condition, c.value});
    }
    return config_text::join(pieces, "|");
}

std::string DefineFieldEditorState::configForSave(const std::string& type) const {
    const std::string trimmed = config_text::trim(type);
    return FieldDefinition::withConfirmedAclType(fieldConfig(), trimmed.empty() ? std::nullopt
                                                                                : std::optional<std::string>(trimmed));
}

std::string DefineFieldEditorState::staticType() const {
    for (const AclField& field : inputFields_) {
        if (staticSource && field.name == *staticSource) return field.type;
    }
    return "Character";
}

std::optional<AclField> DefineFieldEditorState::newField(const std::string& type) const {
    const std::string name = config_text::trim(fieldName);
    // The name is tested after trimming, so one made of blanks also yields no field.
    if (name.empty() || type.empty()) return std::nullopt;
    return AclField(name, normalizeAclFieldCategory(type), 0, 0, type == "Numeric" ? 2 : 0);
}

}  // namespace fernhollow
