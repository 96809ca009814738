/*
 * Holds the cleansing entries for a set of upstream fields and turns control edits into changed
 * entries. The constructor parses the stored config, reconciles it with the upstream fields and
 * selects the first entry, which loads the control texts. Each setter copies the selected entry,
 * changes the copy and hands it to update, which stores it and recomputes the error. The texts
 * belong to the selected entry alone, so select commits them before it moves on, and commitForSave
 * commits them once more before it serializes.
 */
#include "core/task_editors/cleanse_fields_editor_state.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using config_text::trim;

bool isDateBase(const std::string& base) { return base == "DATE" || base == "TIMESTAMP"; }

// A whole number, or the fallback for anything else.
int wholeNumber(const std::string& text, int fallback) {
    // Signs and limits follow from_chars: "-3" is accepted, while "+5", "12abc", the empty text
    // and a number too large for int give the fallback.
    const std::string t = trim(text);
    int value = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return t.empty() || ec != std::errc() || ptr != t.data() + t.size() ? fallback : value;
}


}  // namespace

const std::vector<std::string>& CleanseFieldsEditorState::outputTypes() {
    static const std::vector<std::string> types = {"VARCHAR", "INTEGER", "BIGINT", "DECIMAL",
                                                   "DOUBLE",  "BOOLEAN", "DATE",   "TIMESTAMP"};
    return types;
}

CleanseFieldsEditorState::CleanseFieldsEditorState(const std::string& config, std::string taskName,
                                                   const std::string& storedOutputTable, FieldList upstream,
                                                   bool ownMode)
    : taskName_(std::move(taskName)), storedOutputTable_(trim(storedOutputTable)), upstream_(std::move(upstream)),
      ownMode_(ownMode) {
    // A stored table name equal to the task's name counts as automatic, the same as none; only a
    // different name is shown as a custom one.
    autoNumber = storedOutputTable_.empty() || storedOutputTable_ == taskName_;
    if (!autoNumber) outputTableName = storedOutputTable_;
    const CleanseFieldsConfig reconciled =
        CleanseFieldsConfig::reconcileWithUpstream(CleanseFieldsConfig::parse(config), upstream_);
    fields = reconciled.fields;
    removeNullRows = reconciled.removeNullRows;
    removeNullColumns = reconciled.removeNullColumns;
    // Nothing is selected yet, so the commit inside select returns at once and the still blank
    // control texts can't overwrite an entry.
    if (!fields.empty()) select(fields.front().sourceFieldName);
}

// The pointer goes into the fields vector, so it lasts only until an entry is added or removed.
// The setters finish building their new entry from it before update assigns over the same element.
const CleanseFieldConfig* CleanseFieldsEditorState::current() const {
    return selected_ ? &fields[*selected_] : nullptr;
}

const AclField* CleanseFieldsEditorState::upstreamFor(const std::string& source) const {
    for (const AclField& field : upstream_) {
        if (field.name == source) return &field;
    }
    return nullptr;
}

void CleanseFieldsEditorState::select(const std::string& source) {
    // Must run while selected_ still names the old entry, because the texts belong to that one.
    commit();
    selected_.reset();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].sourceFieldName == source) selected_ = i;
    }
    // A source without an entry gets a new one named after itself, so after this call something is
    // selected even for an unknown name.
    if (!selected_) {
        CleanseFieldConfig fresh;
        fresh.sourceFieldName = fresh.outputFieldName = source;
        fields.push_back(fresh);
        selected_ = fields.size() - 1;
    }
    // Taken only after the push_back above, which can move the vector's elements and would leave
    // an earlier reference dangling.
    const CleanseFieldConfig& entry = fields[*selected_];
    outName = entry.outputFieldName;
    // Missing values show as 18 and 2, and the next commit writes those numbers into the entry
    // whatever its type is.
    precision = std::to_string(entry.decimalPrecision.value_or(18));
    scale = std::to_string(entry.decimalScale.value_or(2));
    replacement = entry.customReplacementValue().value_or("");
    error.clear();
}

// The panel's texts back into the selected entry. A replacement that is off stays off: only an
// entry that already replaces NULLs gets its mode and value rewritten.
void CleanseFieldsEditorState::commit() {
    if (!selected_) return;
    CleanseFieldConfig entry = fields[*selected_];
    const std::string name = trim(outName);
    // A blank name falls back to the source name, so committing never leaves the selected entry
    // with a blank name unless its source name is blank too.
    entry.outputFieldName = name.empty() ? entry.sourceFieldName : name;
    entry.decimalPrecision = wholeNumber(precision, 18);
    entry.decimalScale = wholeNumber(scale, 2);
    if (entry.replaceNullEnabled()) entry = withReplaceNull(entry, true, replacementMode(entry));
    fields[*selected_] = entry;
}

void CleanseFieldsEditorState::update(CleanseFieldConfig entry) {
    if (!selected_) return;
    fields[*selected_] = std::move(entry);
    // The check covers the whole list, not just the changed entry, so an edit here can show or
    // clear a clash between two other fields' names.
    error = nameProblem();
}

// The first enabled replaceNull action decides. Anything other than the string "custom" counts as
// the default, and is_string is tested first because get would throw on another JSON type.
std::string CleanseFieldsEditorState::replacementMode(const CleanseFieldConfig& entry) {
    for (const CleanseFieldAction& action : entry.actions) {
        if (!action.enabled || action.actionType != "replaceNull") continue;
        const auto it = action.paramsWhenOn.find("replacementMode");
        return it != action.paramsWhenOn.end() && it->is_string() && it->get<std::string>() == "custom"
                   ? "custom"
                   : "defaultForType";
    }
    return "defaultForType";
}

// Rebuilds the action from scratch rather than patching it, and puts it at the end of the list.
// The value comes from the panel's replacement text, not from the entry passed in, so this fits
// only the selected entry.
CleanseFieldConfig CleanseFieldsEditorState::withReplaceNull(const CleanseFieldConfig& entry, bool on,
                                                            const std::string& mode) const {
    CleanseFieldConfig out = entry.withAction("replaceNull", false);
    if (!on) return out;
    nlohmann::ordered_json params = {{"replacementMode", mode}};
    // In default mode the value isn't stored, but the panel text survives, so switching back to
    // custom without changing the selection brings it back.
    if (mode == "custom") params["replacementValue"] = replacement;
    CleanseFieldAction action;
    action.actionType = "replaceNull";
    action.paramsWhenOn = params;
    out.actions.push_back(action);
    return out;
}

// The conversion goes to the front of the action list, whereas a NULL replacement goes to the end.
// DATE and TIMESTAMP use "flexibleDate" and carry the parse spec; for other types the mode is
// "tryCast" and the spec passed in is ignored.
CleanseFieldConfig CleanseFieldsEditorState::withConvertType(const CleanseFieldConfig& entry, bool on,
                                                            const std::string& type,
                                                            const FlexibleDateParseSpec& spec) {
    CleanseFieldConfig out = entry.withAction("convertType", false);
    if (!on) return out;
    const std::string base = CleanseFieldType::baseType(type);
    nlohmann::ordered_json params = {{"conversionMode", isDateBase(base) ? "flexibleDate" : "tryCast"},
                                     {"targetType", {{"type", type}}}};
    if (isDateBase(base)) params["dateParse"] = spec.toJson();
    CleanseFieldAction action;
    action.actionType = "convertType";
    action.paramsWhenOn = params;
    out.actions.insert(out.actions.begin(), action);
    return out;
}

void CleanseFieldsEditorState::setReplaceNull(bool on) {
    // When replacement was off, replacementMode finds no enabled action, so turning it on starts
    // in the default mode.
    if (const CleanseFieldConfig* entry = current()) update(withReplaceNull(*entry, on, replacementMode(*entry)));
}

void CleanseFieldsEditorState::setCustomReplacement(bool custom) {
    if (const CleanseFieldConfig* entry = current()) {
        update(withReplaceNull(*entry, true, custom ? "custom" : "defaultForType"));
    }
}

void CleanseFieldsEditorState::setReplacementValue(const std::string& text) {
    // The text is remembered even while replacement is off or in default mode; it reaches the
    // entry only in custom mode.
    replacement = text;
    if (const CleanseFieldConfig* entry = current(); entry && entry->replaceNullEnabled()) {
        update(withReplaceNull(*entry, true, replacementMode(*entry)));
    }
}

void CleanseFieldsEditorState::setOutputName(const std::string& text) {
    outName = text;
    if (const CleanseFieldConfig* entry = current()) {
        const std::string name = trim(text);
        // The entry takes the trimmed name or the source name, while outName keeps exactly what
        // was typed, so the control isn't rewritten during typing.
        update(entry->copyWith({.outputFieldName = name.empty() ? entry->sourceFieldName : name}));
    }
}

void CleanseFieldsEditorState::setConvert(bool on) {
    const CleanseFieldConfig* entry = current();
    if (!entry) return;
    if (on) {
        // Turning conversion on keeps the current output type's base and the entry's date spec.
        // Turning it off sets the output type back to the normalized input type.
        const std::string base = CleanseFieldType::baseType(entry->outputFieldType);
        update(withConvertType(entry->copyWith({.outputFieldType = base}), true, base, entry->dateParseSpec()));
    } else {
        const std::string input = normalizeAclTypeToCleanseType(inputType(*entry));
        update(withConvertType(entry->copyWith({.outputFieldType = input}), false, input, {}));
    }
}

void CleanseFieldsEditorState::setOutputType(const std::string& type) {
    const CleanseFieldConfig* entry = current();
    if (!entry) return;
    // Picking the input's own type switches conversion off. For an input that normalizes to
    // VARCHAR, VARCHAR removes the conversion, while DATE adds one with a default date spec,
    // discarding earlier date settings.
    const bool differs = type != normalizeAclTypeToCleanseType(inputType(*entry));
    update(withConvertType(entry->copyWith({.outputFieldType = type}), differs, type, FlexibleDateParseSpec{}));
}

void CleanseFieldsEditorState::setPrecisionText(const std::string& text) {
    precision = text;
    // Unreadable text stays in the control while the entry gets the fallback: "abc" is shown but
    // 18 is stored.
    if (const CleanseFieldConfig* entry = current()) update(entry->copyWith({.decimalPrecision = wholeNumber(text, 18)}));
}

void CleanseFieldsEditorState::setScaleText(const std::string& text) {
    scale = text;
    if (const CleanseFieldConfig* entry = current()) update(entry->copyWith({.decimalScale = wholeNumber(text, 2)}));
}

void CleanseFieldsEditorState::setStringAction(const std::string& actionType, bool on) {
    const CleanseFieldConfig* entry = current();
    if (!entry) return;
    if (actionType == "changeCase") {
        // The action needs a mode, so the entry's present one is reused and "upper" serves when
        // there is none.
        const std::string mode = entry->changeCaseMode().value_or("upper");
        update(entry->withAction(actionType, on, nlohmann::ordered_json{{"caseMode", mode}}));
        return;
    }
    update(entry->withAction(actionType, on, nlohmann::ordered_json::object()));
}

void CleanseFieldsEditorState::setCaseMode(const std::string& mode) {
    if (const CleanseFieldConfig* entry = current()) {
        // Choosing a mode also turns the action on.
        update(entry->withAction("changeCase", true, nlohmann::ordered_json{{"caseMode", mode}}));
    }
}

void CleanseFieldsEditorState::setDateSpec(const FlexibleDateParseSpec& spec) {
    if (const CleanseFieldConfig* entry = current()) {
        // Turns conversion on if it was off. The spec is stored only when the output type's base
        // is DATE or TIMESTAMP.
        update(withConvertType(*entry, true, entry->outputFieldType, spec));
    }
}

std::string CleanseFieldsEditorState::inputType(const CleanseFieldConfig& entry) const {
    const AclField* field = upstreamFor(entry.sourceFieldName);
    // An entry whose upstream field has gone has no input type to look up, so its own output type
    // stands in.
    return field ? field->type : entry.outputFieldType;
}

std::string CleanseFieldsEditorState::outputType(const CleanseFieldConfig& entry) const {
    return entry.convertTypeEnabled() ? entry.formattedOutputTypeSql() : inputType(entry);
}

std::string CleanseFieldsEditorState::outputNameLabel(const CleanseFieldConfig& entry) const {
    const std::string name = trim(entry.outputFieldName);
    return name.empty() ? entry.sourceFieldName : name;
}

std::string CleanseFieldsEditorState::changeLine(const CleanseFieldConfig& entry) const {
    // A missing source hides the entry's other changes, since this text is returned alone.
    if (entry.missingSource) return "Missing upstream field";
    std::vector<std::string> items;
    if (entry.replaceNullEnabled()) {
        const auto custom = entry.customReplacementValue();
        items.push_back(custom && !custom->empty() ? "Replace NULLs with \"" + *custom + "\"" : "Replace NULLs");
    }
    for (const std::string& badge : entry.badgeLabels()) {
        // "Null" would repeat the item added above, and "Rename" and "Type" are left out of this
        // line as well.
        if (badge == "Null" || badge == "Rename" || badge == "Type") continue;
        items.push_back(badge);
    }
    return config_text::join(items, " \u00b7 ");
}

std::string CleanseFieldsEditorState::effectiveBaseType(const CleanseFieldConfig& entry) const {
    return entry.convertTypeEnabled() ? CleanseFieldType::baseType(entry.outputFieldType)
                                      : normalizeAclTypeToCleanseType(inputType(entry));
}

// The results are positions in the full fields list, not in the shown subset, and a blank filter
// returns them all.
std::vector<std::size_t> CleanseFieldsEditorState::filtered(const std::string& filter) const {
    const std::string needle = config_text::toLower(trim(filter));
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const bool match = needle.empty() ||
                           config_text::toLower(fields[i].sourceFieldName).find(needle) != std::string::npos ||
                           config_text::toLower(fields[i].outputFieldName).find(needle) != std::string::npos;
        if (match) shown.push_back(i);
    }
    return shown;
}

std::string CleanseFieldsEditorState::summary() const {
    CleanseFieldsConfig config;
    config.fields = fields;
    config.removeNullRows = removeNullRows;
    config.removeNullColumns = removeNullColumns;
    return config.summaryText();
}

std::string CleanseFieldsEditorState::nameProblem() const {
    std::set<std::string> seen;
    for (const CleanseFieldConfig& entry : fields) {
        // Entries without an upstream field are skipped, so a leftover entry can't clash with a
        // live one.
        if (entry.missingSource) continue;
        const std::string name = trim(entry.outputFieldName);
        if (name.empty()) return "Output name for \"" + entry.sourceFieldName + "\" cannot be blank.";
        // Names are compared in lower case: after "Total", "total" fails to insert and is the one
        // quoted in the message.
        if (!seen.insert(config_text::toLower(name)).second) return "Duplicate output field name: \"" + name + "\".";
    }
    return {};
}

std::optional<std::string> CleanseFieldsEditorState::saveProblem() const {
    // Name problems come before the table name, which matters only in own mode with auto-numbering
    // off.
    if (std::string names = nameProblem(); !names.empty()) return names;
    if (ownMode_ && !autoNumber && trim(outputTableName).empty()) {
        return "Enter an output table name, or turn auto-numbering on.";
    }
    return std::nullopt;
}

CleanseFieldsEditorState::Saved CleanseFieldsEditorState::commitForSave() {
    commit();
    CleanseFieldsConfig config;
    config.configurationVersion = 2;
    config.fields = fields;
    config.removeNullRows = removeNullRows;
    config.removeNullColumns = removeNullColumns;
    Saved saved{config.serialize(), {}};
    if (ownMode_) {
        // In own mode the controls decide the table name. Otherwise a stored custom name passes
        // through unchanged, and one equal to the task's name becomes the empty text.
        saved.outputTableName = autoNumber ? std::string() : trim(outputTableName);
    } else if (!storedOutputTable_.empty() && storedOutputTable_ != taskName_) {
        saved.outputTableName = storedOutputTable_;
    }
    return saved;
}

}  // namespace fernhollow
