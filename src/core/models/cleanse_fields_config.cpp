/*
 * Holds the per-field cleansing rules of a task, reads and writes them as JSON, and derives from
 * them the output fields and the SQL fragments for types and replacement values. Text from the
 * task goes through parse into field configurations, each with a list of actions, and
 * calculateOutputFields applies those to the incoming fields. When the incoming fields change,
 * reconcileWithUpstream matches the rules to them by source name. A field that changes nothing
 * counts as passthrough: it is not saved and its input record is handed on as it is. Type texts
 * are checked against a fixed set before they are put into SQL.
 */
#include "core/models/cleanse_fields_config.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/sql_utils/duckdb_type_map.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"
#include "core/utils/json_reading.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

// The gate for type names that enter SQL. The lookup below is case-sensitive, so callers
// upper-case the text first.
const std::vector<std::string> kCleanseTypes = {"VARCHAR", "INTEGER", "BIGINT", "DECIMAL",
                                                "DOUBLE",  "BOOLEAN", "DATE",   "TIMESTAMP"};

bool isCleanseType(const std::string& base) {
    return std::find(kCleanseTypes.begin(), kCleanseTypes.end(), base) != kCleanseTypes.end();
}

std::optional<int> optionalInt(const Json& object, const char* key) {
    const auto v = json_reading::optionalInteger(object, key);
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
}

// The same 18 and 2 stand in for an unset precision and scale in CleanseFieldConfig::toJson and
// formattedOutputTypeSql, so change them together.
struct DecimalSpec {
    int precision = 18;
    int scale = 2;
};

// The first DECIMAL(p,s) or NUMERIC(p,s) in the type, ignoring case; 18 and 2 otherwise.
DecimalSpec decimalSpecOf(std::string_view type) {
    static const ConfigRegex re(R"((?:DECIMAL|NUMERIC)\((\d+),\s*(\d+)\))", true);
    const auto m = re.search(type);
    if (!m) return {};
    // The pattern puts no limit on the number of digits, so std::stoi can throw on overflow; the
    // defaults then apply.
    try {
        return {std::stoi(*m->group(1)), std::stoi(*m->group(2))};
    } catch (const std::exception&) {
        return {};
    }
}

// A type text that may enter SQL as written: one of the eight types, or DECIMAL/NUMERIC(p, s).
// Anything else (a type text from a file could carry SQL) is replaced by its normalised form.
std::string safeSqlTypeText(std::string_view type) {
    static const ConfigRegex decimal(R"(^\s*(DECIMAL|NUMERIC)\s*\(\s*\d{1,2}\s*,\s*\d{1,2}\s*\)\s*$)", true);
    const std::string trimmed = config_text::trim(type);
    // The check ignores case but the text goes back in its own casing, as in "numeric(12, 2)". A
    // decimal type with extra text around it fails here and is rebuilt below from its two numbers
    // alone.
    if (decimal.matches(trimmed) || isCleanseType(config_text::toUpper(trimmed))) return trimmed;
    const std::string normalised = normalizeAclTypeToCleanseType(type);
    if (normalised == "DECIMAL") {
        const auto spec = decimalSpecOf(type);
        return "DECIMAL(" + std::to_string(spec.precision) + ", " + std::to_string(spec.scale) + ")";
    }
    return normalised;
}

// A plain number literal: what may stand unquoted in the SQL of a numeric replacement.
bool isNumberLiteral(const std::string& value) {
    // "-2", ".5" and "1e3" pass. "1,000" does not, so formatReplacementLiteral quotes it.
    static const ConfigRegex number(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)");
    return number.matches(value);
}

// The row order is the order in which badgeLabels shows the badges. changeCase has no row because
// its label depends on the chosen mode, and badgeLabels adds it separately.
const std::vector<std::pair<std::string, std::string>>& stringCleanseBadges() {
    static const std::vector<std::pair<std::string, std::string>> rows = {
        {"trim", "Trim"},         {"normalizeWhitespace", "WS"}, {"removeAllWhitespace", "NoWS"},
        {"removeLetters", "NoA"}, {"removeNumbers", "No9"},      {"removePunctuation", "NoP"},
    };
    return rows;
}

std::string plural(std::size_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

// Reduces a type to its upper-case name so that types can be compared whatever their precision: "
// decimal(12,2)" becomes "DECIMAL".
std::string CleanseFieldType::baseType(std::string_view type) {
    std::string t = config_text::toUpper(config_text::trim(type));
    const auto paren = t.find('(');
    if (paren != std::string::npos) t = t.substr(0, paren);
    return t;
}

// The actions that hasStringCleanse looks for. An action type left out of this list would not stop
// a field from counting as passthrough, and serialize would then drop the field.
const std::vector<std::string>& cleanseStringActionTypes() {
    static const std::vector<std::string> types = {"trim",          "normalizeWhitespace", "removeAllWhitespace",
                                                   "removeLetters", "removeNumbers",       "removePunctuation",
                                                   "changeCase"};
    return types;
}

// --- actions ----------------------------------------------------------------------------------

CleanseFieldAction CleanseFieldAction::fromJson(const Json& object) {
    // An action without "enabled" counts as on. Whatever other keys it has are kept as parameters,
    // so toJson writes back even those this code does not know.
    CleanseFieldAction action;
    action.actionType = json_reading::optionalString(object, "actionType").value_or("");
    action.enabled = json_reading::optionalBool(object, "enabled").value_or(true);
    for (const auto& [key, value] : object.items()) {
        if (key == "actionType" || key == "enabled") continue;
        action.paramsWhenOn[key] = value;
    }
    return action;
}

Json CleanseFieldAction::toJson() const {
    Json json = Json::object();
    json["actionType"] = actionType;
    json["enabled"] = enabled;
    // Parameters sit beside the two fixed keys rather than in an object of their own. A parameter
    // with the name of a fixed key would overwrite it, which is why fromJson keeps those two names
    // out of paramsWhenOn.
    for (const auto& [key, value] : paramsWhenOn.items()) json[key] = value;
    return json;
}

// --- one field --------------------------------------------------------------------------------

CleanseFieldConfig CleanseFieldConfig::fromJson(const Json& object) {
    // The output type is accepted in two shapes, an object with type, precision and scale or a
    // plain string, and is VARCHAR when neither is there. Entries in "actions" that are not
    // objects are skipped.
    CleanseFieldConfig field;
    if (const auto it = object.find("actions"); it != object.end() && it->is_array()) {
        for (const auto& element : *it) {
            if (element.is_object()) field.actions.push_back(CleanseFieldAction::fromJson(element));
        }
    }
    const auto type = object.find("outputFieldType");
    if (type != object.end() && type->is_object()) {
        field.outputFieldType = config_text::toUpper(json_reading::optionalString(*type, "type").value_or("VARCHAR"));
        field.decimalPrecision = optionalInt(*type, "precision");
        field.decimalScale = optionalInt(*type, "scale");
    } else if (type != object.end() && type->is_string()) {
        field.outputFieldType = config_text::toUpper(type->get<std::string>());
    } else {
        field.outputFieldType = "VARCHAR";
    }
    // Precision and scale inside the type object win; the keys on the field itself only fill what
    // is still unset.
    if (!field.decimalPrecision) field.decimalPrecision = optionalInt(object, "decimalPrecision");
    if (!field.decimalScale) field.decimalScale = optionalInt(object, "decimalScale");
    field.sourceFieldName = json_reading::optionalString(object, "sourceFieldName").value_or("");
    field.outputFieldName = json_reading::optionalString(object, "outputFieldName").value_or("");
    field.missingSource = json_reading::optionalBool(object, "missingSource").value_or(false);
    return field;
}

Json CleanseFieldConfig::toJson() const {
    Json json = Json::object();
    json["sourceFieldName"] = sourceFieldName;
    json["outputFieldName"] = outputFieldName;
    Json type = Json::object();
    type["type"] = outputFieldType;
    // For other types precision and scale are left out, so values held in memory for them do not
    // survive a save and reload.
    if (CleanseFieldType::baseType(outputFieldType) == "DECIMAL") {
        type["precision"] = decimalPrecision.value_or(18);
        type["scale"] = decimalScale.value_or(2);
    }
    json["outputFieldType"] = std::move(type);
    // Written only when true, because fromJson reads an absent key as false.
    if (missingSource) json["missingSource"] = true;
    Json list = Json::array();
    for (const auto& a : actions) list.push_back(a.toJson());
    json["actions"] = std::move(list);
    return json;
}

// An unset member of the changes means "keep", so this cannot clear a precision or scale that is
// already set. An empty action list does count as a change and removes the actions.
CleanseFieldConfig CleanseFieldConfig::copyWith(const Changes& changes) const {
    CleanseFieldConfig copy = *this;
    if (changes.outputFieldName) copy.outputFieldName = *changes.outputFieldName;
    if (changes.outputFieldType) copy.outputFieldType = *changes.outputFieldType;
    if (changes.decimalPrecision) copy.decimalPrecision = changes.decimalPrecision;
    if (changes.decimalScale) copy.decimalScale = changes.decimalScale;
    if (changes.actions) copy.actions = *changes.actions;
    if (changes.missingSource) copy.missingSource = *changes.missingSource;
    return copy;
}

// Returns a copy with one action switched on or off. An existing action keeps its place in the
// list and a new one goes to the end.
CleanseFieldConfig CleanseFieldConfig::withAction(const std::string& actionType, bool enabled,
                                                  const std::optional<Json>& params) const {
    std::vector<CleanseFieldAction> list;
    bool replaced = false;
    for (const auto& a : actions) {
        if (a.actionType != actionType) {
            list.push_back(a);
            continue;
        }
        // Switching off removes the entry together with its parameters, so switching it on later
        // starts from empty parameters unless the caller passes some.
        if (!enabled) continue;
        CleanseFieldAction fresh;
        fresh.actionType = actionType;
        fresh.enabled = true;
        // Without new parameters the action keeps the ones it had.
        fresh.paramsWhenOn = params.value_or(a.paramsWhenOn);
        list.push_back(std::move(fresh));
        replaced = true;
    }
    if (enabled && !replaced) {
        CleanseFieldAction fresh;
        fresh.actionType = actionType;
        fresh.enabled = true;
        fresh.paramsWhenOn = params.value_or(Json::object());
        list.push_back(std::move(fresh));
    }
    CleanseFieldConfig copy = *this;
    copy.actions = std::move(list);
    return copy;
}

// A disabled entry counts as absent, the same as one that is not in the list.
bool CleanseFieldConfig::hasAction(std::string_view actionType) const {
    return std::any_of(actions.begin(), actions.end(),
                       [&](const CleanseFieldAction& a) { return a.enabled && a.actionType == actionType; });
}

// A blank output name is not a rename. The comparison is exact, so "amount" to "Amount" is one.
bool CleanseFieldConfig::hasRename() const {
    return !config_text::isBlank(outputFieldName) && outputFieldName != sourceFieldName;
}

bool CleanseFieldConfig::hasStringCleanse() const {
    return std::any_of(cleanseStringActionTypes().begin(), cleanseStringActionTypes().end(),
                       [this](const std::string& t) { return hasAction(t); });
}

// The output type plays no part: choosing another type without the convertType action leaves the
// field a passthrough. A blank output name differs from the source name, so such a field is not a
// passthrough even though hasRename is false.
bool CleanseFieldConfig::isPassthrough() const {
    return !missingSource && outputFieldName == sourceFieldName && !convertTypeEnabled() && !replaceNullEnabled() &&
           !hasStringCleanse();
}

// The first enabled changeCase entry decides. Its mode is compared trimmed and in lower case, so "
// Title " gives "title", and a missing or unknown mode gives "upper". Nothing is returned only
// when no such entry is enabled.
std::optional<std::string> CleanseFieldConfig::changeCaseMode() const {
    for (const auto& a : actions) {
        if (!a.enabled || a.actionType != "changeCase") continue;
        const auto it = a.paramsWhenOn.find("caseMode");
        const std::string mode = it == a.paramsWhenOn.end()
                                     ? ""
                                     : config_text::toLower(config_text::trim(config_text::jsonValueAsText(*it).value_or("")));
        if (mode == "upper" || mode == "lower" || mode == "title") return mode;
        return std::string("upper");
    }
    return std::nullopt;
}

// Gives a value only for an enabled replaceNull action in "custom" mode. A missing mode counts as
// "defaultForType", and nothing is then returned.
std::optional<std::string> CleanseFieldConfig::customReplacementValue() const {
    for (const auto& a : actions) {
        if (!a.enabled || a.actionType != "replaceNull") continue;
        const auto mode = a.paramsWhenOn.find("replacementMode");
        const std::string m =
            mode == a.paramsWhenOn.end() ? "defaultForType" : config_text::jsonValueAsText(*mode).value_or("defaultForType");
        if (m != "custom") continue;
        const auto value = a.paramsWhenOn.find("replacementValue");
        if (value == a.paramsWhenOn.end()) return std::nullopt;
        return config_text::jsonValueAsText(*value);
    }
    return std::nullopt;
}

// A convertType action without a "dateParse" object is passed over, and the default spec is
// returned if none has one.
FlexibleDateParseSpec CleanseFieldConfig::dateParseSpec() const {
    for (const auto& a : actions) {
        if (!a.enabled || a.actionType != "convertType") continue;
        const auto it = a.paramsWhenOn.find("dateParse");
        if (it != a.paramsWhenOn.end() && it->is_object()) return FlexibleDateParseSpec::fromJson(*it);
    }
    return {};
}

// The badges come in a fixed order whatever the order of the actions, so equal settings show the
// same row.
std::vector<std::string> CleanseFieldConfig::badgeLabels() const {
    std::vector<std::string> out;
    if (replaceNullEnabled()) out.push_back("Null");
    for (const auto& [type, badge] : stringCleanseBadges()) {
        if (hasAction(type)) out.push_back(badge);
    }
    if (const auto mode = changeCaseMode()) out.push_back(*mode == "lower" ? "lower" : *mode == "title" ? "Title" : "UPPER");
    if (hasRename()) out.push_back("Rename");
    if (convertTypeEnabled()) out.push_back("Type");
    return out;
}

// For DECIMAL the numbers come from decimalPrecision and decimalScale, not from the type text: 12
// and unset give "DECIMAL(12, 2)".
std::string CleanseFieldConfig::formattedOutputTypeSql() const {
    const std::string base = CleanseFieldType::baseType(outputFieldType);
    if (base == "DECIMAL") {
        return "DECIMAL(" + std::to_string(decimalPrecision.value_or(18)) + ", " + std::to_string(decimalScale.value_or(2)) +
               ")";
    }
    // The base type enters SQL: only the cleanse types may, anything else maps onto one.
    return isCleanseType(base) ? base : normalizeAclTypeToCleanseType(base);
}

// --- the configuration ------------------------------------------------------------------------

CleanseFieldsConfig CleanseFieldsConfig::parse(std::string_view text) {
    // Blank text, malformed JSON and JSON that is not an object give the default configuration, so
    // callers need no error handling for them.
    if (config_text::isBlank(text)) return {};
    const auto decoded = config_text::tryParseJson(text);
    if (!decoded || !decoded->is_object()) return {};
    const Json& o = *decoded;
    try {
        CleanseFieldsConfig config;
        if (const auto it = o.find("fields"); it != o.end() && it->is_array()) {
            for (const auto& element : *it) {
                if (element.is_object()) config.fields.push_back(CleanseFieldConfig::fromJson(element));
            }
        }
        config.configurationVersion = static_cast<int>(json_reading::optionalInteger(o, "configurationVersion").value_or(1));
        config.removeNullRows = json_reading::optionalBool(o, "removeNullRows").value_or(false);
        config.removeNullColumns = json_reading::optionalBool(o, "removeNullColumns").value_or(false);
        return config;
    } catch (const std::exception&) {
        // An exception on one value discards the fields read so far too; the result is the whole
        // configuration or the default one, never a part.
        return {};
    }
}

// Passthrough fields are left out, and reconcileWithUpstream creates them again from the incoming
// fields. Fields marked missingSource are not passthrough, so their rules are kept.
std::string CleanseFieldsConfig::serialize() const {
    Json o = Json::object();
    o["taskType"] = "cleanseFields";
    o["configurationVersion"] = configurationVersion;
    o["removeNullRows"] = removeNullRows;
    o["removeNullColumns"] = removeNullColumns;
    Json list = Json::array();
    for (const auto& f : fields) {
        if (!f.isPassthrough()) list.push_back(f.toJson());
    }
    o["fields"] = std::move(list);
    return config_text::dumpCompact(o);
}

// Counts fields, not actions: one field with trim and removeNumbers is "1 string cleanse". Two
// renamed fields with removeNullRows set read "2 renames, Remove null rows". Fields whose source
// is missing are not counted.
std::string CleanseFieldsConfig::summaryText() const {
    bool anyNull = false;
    std::size_t renames = 0;
    std::size_t conversions = 0;
    std::size_t cleanses = 0;
    for (const auto& f : fields) {
        if (f.missingSource) continue;
        anyNull = anyNull || f.replaceNullEnabled();
        if (f.hasRename()) ++renames;
        if (f.convertTypeEnabled()) ++conversions;
        if (f.hasStringCleanse()) ++cleanses;
    }
    std::vector<std::string> parts;
    if (anyNull) parts.emplace_back("NULL replacements");
    if (renames > 0) parts.push_back(plural(renames, "rename"));
    if (conversions > 0) parts.push_back(plural(conversions, "type conversion"));
    if (cleanses > 0) parts.push_back(plural(cleanses, "string cleanse"));
    if (removeNullRows) parts.emplace_back("Remove null rows");
    if (removeNullColumns) parts.emplace_back("Remove null columns");
    return parts.empty() ? "No cleanse actions" : config_text::join(parts, ", ");
}

// Walks the incoming fields, so their order is the output order and a rule for an unknown source
// adds nothing.
std::vector<AclField> CleanseFieldsConfig::calculateOutputFields(const std::vector<AclField>& inputFields) const {
    std::map<std::string, const CleanseFieldConfig*> bySource;
    // The map points into the fields vector, which must not change while the map is in use. With a
    // duplicated source name the last entry wins.
    for (const auto& f : fields) bySource[f.sourceFieldName] = &f;
    std::vector<AclField> out;
    for (const auto& input : inputFields) {
        const auto it = bySource.find(input.name);
        if (it == bySource.end() || it->second->isPassthrough()) {
            out.push_back(input);
            continue;
        }
        const CleanseFieldConfig& entry = *it->second;
        // The flag is taken as stored: a field marked missing is left out even if the input has
        // its name again, until reconcileWithUpstream clears the flag.
        if (entry.missingSource) continue;
        const std::string type =
            entry.convertTypeEnabled() ? entry.formattedOutputTypeSql() : normalizeAclTypeToCleanseType(input.type);
        // Falls back to the input name when the output name is blank, so an output field is not
        // left nameless by an empty entry.
        const std::string name = !config_text::isBlank(entry.outputFieldName) && entry.outputFieldName != entry.sourceFieldName
                                     ? entry.outputFieldName
                                     : input.name;
        out.push_back(cleanseTypeToAclFieldMeta(type, input, name));
    }
    return out;
}

// Puts the rules in the order of the incoming fields, with those whose source is gone at the end
// in their former order. Both arguments stay untouched.
CleanseFieldsConfig CleanseFieldsConfig::reconcileWithUpstream(const CleanseFieldsConfig& config,
                                                               const std::vector<AclField>& upstream) {
    std::map<std::string, const CleanseFieldConfig*> bySource;
    for (const auto& f : config.fields) bySource[f.sourceFieldName] = &f;
    CleanseFieldsConfig result;
    result.configurationVersion = config.configurationVersion;
    result.removeNullRows = config.removeNullRows;
    result.removeNullColumns = config.removeNullColumns;
    std::set<std::string> upstreamNames;
    for (const auto& field : upstream) {
        upstreamNames.insert(field.name);
        const auto it = bySource.find(field.name);
        if (it != bySource.end()) {
            CleanseFieldConfig copy = *it->second;
            // A source that has come back gets its earlier rules again, actions included.
            copy.missingSource = false;
            result.fields.push_back(std::move(copy));
            continue;
        }
        CleanseFieldConfig fresh;
        fresh.sourceFieldName = field.name;
        fresh.outputFieldName = field.name;
        fresh.outputFieldType = normalizeAclTypeToCleanseType(field.type);
        // The field length serves as precision only when decimals are set: length 10 with 2
        // decimals gives 10 and 2. Without decimals the precision is 18 and the scale stays unset.
        fresh.decimalPrecision = field.decimals && field.length > 0 ? field.length : 18;
        fresh.decimalScale = field.decimals;
        result.fields.push_back(std::move(fresh));
    }
    for (const auto& old : config.fields) {
        if (upstreamNames.count(old.sourceFieldName) > 0) continue;
        CleanseFieldConfig copy = old;
        // Marked rather than deleted, so the user's rules are not lost when a field disappears
        // upstream for a while.
        copy.missingSource = true;
        result.fields.push_back(std::move(copy));
    }
    return result;
}

// --- types and literals -----------------------------------------------------------------------

std::string normalizeAclTypeToCleanseType(std::string_view type) {
    const std::string t = config_text::toUpper(config_text::trim(type));
    auto has = [&t](const char* part) { return t.find(part) != std::string::npos; };
    if (has("DECIMAL") || has("NUMERIC")) return "DECIMAL";
    if (t == "BIGINT") return "BIGINT";
    if (has("INT")) return "INTEGER";
    if (t == "DOUBLE" || t == "REAL" || t == "FLOAT") return "DOUBLE";
    if (t == "BOOLEAN" || t == "BOOL" || t == "LOGICAL") return "BOOLEAN";
    if (t == "DATE") return "DATE";
    if (has("TIMESTAMP") || t == "DATETIME") return "TIMESTAMP";
    return "VARCHAR";
}

// Category and decimals come from the new type, while start position, ACL field type and formula
// are carried over from the input.
AclField cleanseTypeToAclFieldMeta(std::string_view type, const AclField& input, const std::string& outputName) {
    const DuckDbFieldShape shape = DuckDbTypeMap::shapeOf(type);
    // A type without a length of its own takes the input's length, or 255 when that is not
    // positive.
    const int length = shape.length.value_or(input.length > 0 ? input.length : 255);
    return AclField(outputName, shape.category, input.startPosition, length, shape.decimals, input.aclFieldType,
                    input.computedFormula);
}

// Each default is typed to match the column: "DECIMAL(12, 2)" gives "CAST(0 AS DECIMAL(12, 2))".
// Types not listed are treated as text and get an empty string.
std::string defaultNullReplacementSql(std::string_view type) {
    const std::string base = CleanseFieldType::baseType(type);
    if (base == "INTEGER") return "CAST(0 AS INTEGER)";
    if (base == "BIGINT") return "CAST(0 AS BIGINT)";
    if (base == "DECIMAL") return "CAST(0 AS " + safeSqlTypeText(type) + ")";
    if (base == "DOUBLE") return "CAST(0 AS DOUBLE)";
    if (base == "BOOLEAN") return "CAST(FALSE AS BOOLEAN)";
    if (base == "DATE") return "DATE '1900-01-01'";
    if (base == "TIMESTAMP") return "TIMESTAMP '1900-01-01 00:00:00'";
    return "''";
}

// Builds the SQL for a user's replacement value. For DOUBLE, "12.5" gives "CAST(12.5 AS DOUBLE)".
// Blank input for a number, date or timestamp falls back to the default of its type.
std::string formatReplacementLiteral(std::string_view value, std::string_view type) {
    const std::string base = CleanseFieldType::baseType(type);
    const std::string trimmed = config_text::trim(value);
    if (base == "INTEGER" || base == "BIGINT" || base == "DECIMAL" || base == "DOUBLE") {
        if (trimmed.empty()) return defaultNullReplacementSql(type);
        // A number stands as typed; any other text goes in as a string literal, so a value
        // taken from a configuration can never change what the statement does.
        const std::string operand = isNumberLiteral(trimmed) ? trimmed : duckDbSqlStringLiteral(trimmed);
        return "CAST(" + operand + " AS " + safeSqlTypeText(type) + ")";
    }
    // Accepts true, false, 1 and 0 in any casing; other text, blank included, gives the default,
    // which is FALSE.
    if (base == "BOOLEAN") {
        const std::string lower = config_text::toLower(trimmed);
        if (lower == "true" || lower == "1") return "CAST(TRUE AS BOOLEAN)";
        if (lower == "false" || lower == "0") return "CAST(FALSE AS BOOLEAN)";
        return defaultNullReplacementSql(type);
    }
    if (base == "DATE") return trimmed.empty() ? defaultNullReplacementSql(type) : "DATE " + duckDbSqlStringLiteral(trimmed);
    if (base == "TIMESTAMP") {
        return trimmed.empty() ? defaultNullReplacementSql(type) : "TIMESTAMP " + duckDbSqlStringLiteral(trimmed);
    }
    // Text uses the value as given, not the trimmed copy, so leading and trailing spaces in a
    // replacement are kept.
    return duckDbSqlStringLiteral(std::string(value));
}

// Only the first input list is used. Without one, or when it is empty, there is no result. Absent
// or non-string "inputData" is parsed as blank text, which gives no rules, so the input fields
// come back unchanged.
std::optional<std::vector<AclField>> cleanseFieldsOutputFields(const std::vector<std::vector<AclField>>& inputFieldLists,
                                                               const Json& configuration) {
    if (inputFieldLists.empty() || inputFieldLists.front().empty()) return std::nullopt;
    const auto it = configuration.find("inputData");
    const auto config = CleanseFieldsConfig::parse(it != configuration.end() && it->is_string() ? it->get<std::string>() : "");
    return config.calculateOutputFields(inputFieldLists.front());
}

}  // namespace fernhollow
