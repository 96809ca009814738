// Select and the Cleanse macro: field-level tools that become a Cleanse Fields task.
#include <charconv>
#include <map>

#include "core/alteryx_import/alteryx_config_reader.h"
#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_tool_mapping.h"
#include "core/models/cleanse_fields_config.h"
#include "core/models/flexible_date_parse_spec.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow::alteryx_mappings {

namespace {

using Json = nlohmann::ordered_json;
using config_text::isBlank;
using config_text::toLower;
using config_text::trim;

// Reads a whole number, or gives none. The trimmed text has to be used up to its last character: "
// 254 " gives 254, while "254a" stops the parse early and gives none. Missing text, empty text and
// a number too large for an int give none as well, so a caller can supply its own default with
// value_or.
std::optional<int> integerOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string trimmed = trim(*text);
    int value = 0;
    const auto [ptr, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (ec != std::errc() || ptr != trimmed.data() + trimmed.size() || trimmed.empty()) return std::nullopt;
    return value;
}

// The order of the tests matters, because the later ones match parts of words. "date" is compared
// whole before the looser test, so "Date" gives DATE while "DateTime" and "Time" fall through to
// DATETIME. A name that meets none of the tests, the empty one included, becomes ASCII.
std::string alteryxTypeToAcl(const std::string& type) {
    using config_text::contains;
    const std::string t = toLower(trim(type));
    if (contains(t, "int")) return "INTEGER";
    if (contains(t, "double") || contains(t, "float") || t == "fixeddecimal") return "DOUBLE";
    if (contains(t, "bool")) return "LOGICAL";
    if (t == "date") return "DATE";
    if (contains(t, "date") || contains(t, "time")) return "DATETIME";
    return "ASCII";
}

// The table is asked first because it is finer than the detour through alteryxTypeToAcl: " Int64 "
// is trimmed and lowered to "int64" and gives BIGINT, where the detour would see just "int" and
// say INTEGER. A type the table does not hold still gets an answer through that detour.
std::string alteryxSelectTypeToCleanse(const std::string& type) {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"string", "VARCHAR"},      {"v_string", "VARCHAR"}, {"v_wstring", "VARCHAR"}, {"wstring", "VARCHAR"},
        {"varchar", "VARCHAR"},     {"bool", "BOOLEAN"},     {"boolean", "BOOLEAN"},   {"int64", "BIGINT"},
        {"byte", "INTEGER"},        {"int16", "INTEGER"},    {"int32", "INTEGER"},     {"int", "INTEGER"},
        {"float", "DOUBLE"},        {"double", "DOUBLE"},    {"fixeddecimal", "DECIMAL"}, {"decimal", "DECIMAL"},
        {"numeric", "DECIMAL"},     {"date", "DATE"},        {"datetime", "TIMESTAMP"}, {"time", "TIMESTAMP"},
    };
    const auto it = table.find(toLower(trim(type)));
    return it != table.end() ? it->second : normalizeAclTypeToCleanseType(alteryxTypeToAcl(type));
}

// Takes the quoted names when there are any and splits at commas when there are none. A comma
// inside quotes therefore stays part of its name: "Name","Last Name" gives Name and Last_Name. The
// names come back sanitised, which mapCleanse relies on when it looks up their types.
std::vector<std::string> parseCleanseListBoxFields(const std::optional<std::string>& value) {
    std::vector<std::string> names;
    if (!value || isBlank(*value)) return names;
    static const ConfigRegex quoted(R"re("([^"]*)")re");
    for (std::size_t offset = 0; const auto match = quoted.search(*value, offset);) {
        names.push_back(AlteryxFieldSanitize::fieldName(*match->group(1)));
        // Going on behind the closing quote keeps the comma between two names from being read as a
        // quoted name of its own.
        offset = match->end;
    }
    if (!names.empty()) return names;
    for (const auto& part : config_text::split(*value, ',')) names.push_back(AlteryxFieldSanitize::fieldName(trim(part)));
    return names;
}

// Shared last step of mapSelect and mapCleanse: the config travels as serialised text in the
// spec's inputData, so it has to be complete before this call.
Json cleanseFieldsTask(const AlteryxMappingContext& context, const CleanseFieldsConfig& config) {
    AlteryxTaskSpec spec = context.spec("Cleanse Fields");
    spec.inputData = config.serialize();
    return AlteryxTaskBuilder::task(spec);
}

}  // namespace

// Sorts the entries into selected and deselected, keeping the names as Alteryx spells them.
// mapSelect sanitises them itself, while classifySelect shows them to the user and needs the
// original spelling. Without a config both lists stay empty.
SelectFields parseSelectFields(const std::optional<std::string>& configXml) {
    SelectFields out;
    if (!configXml) return out;
    static const ConfigRegex entry(R"(<SelectField\s+([^>]*?)\s*/>)", true);
    static const ConfigRegex selected(R"re(selected="True")re", true);
    for (std::size_t offset = 0; const auto match = entry.search(*configXml, offset);) {
        offset = match->end;  // set first: GCC's optimiser misreads it in the loop's step
        const std::string attributes = *match->group(1);
        const auto field = AlteryxConfigReader::attributeValue(attributes, "field");
        // "*Unknown" is Alteryx's placeholder for columns that are not listed, not a field, so it
        // must reach neither list.
        if (!field || *field == "*Unknown") continue;
        if (!selected.matches(attributes)) {
            out.deselected.push_back(*field);
            continue;
        }
        using R = AlteryxConfigReader;
        // A size that is not a plain whole number is stored as none and leaves the choice of
        // precision to mapSelect.
        out.selected.push_back({*field, R::attributeValue(attributes, "rename"),
                                integerOf(R::attributeValue(attributes, "size")), R::attributeValue(attributes, "type")});
    }
    return out;
}

// Turns each selected entry into a rename, a type conversion or both. Deselected entries are not
// looked at here; classifySelect reports them instead.
Json mapSelect(const AlteryxMappingContext& context) {
    CleanseFieldsConfig config;
    for (const auto& entry : parseSelectFields(context.tool.configXml).selected) {
        CleanseFieldConfig field;
        field.sourceFieldName = AlteryxFieldSanitize::fieldName(entry.field);
        // A blank rename counts as no rename. Both names go through fieldName, so the comparison
        // further down is between sanitised names.
        field.outputFieldName = entry.rename && !isBlank(*entry.rename) ? AlteryxFieldSanitize::fieldName(*entry.rename)
                                                                         : field.sourceFieldName;
        if (entry.type && !isBlank(*entry.type)) {
            field.outputFieldType = alteryxSelectTypeToCleanse(*entry.type);
            const std::string base = CleanseFieldType::baseType(field.outputFieldType);
            if (base == "DECIMAL") {
                // Size is taken as the total number of digits and the scale is fixed: a size of 12
                // gives precision 12 and scale 2, no size gives 18 and 2.
                field.decimalPrecision = entry.size.value_or(18);
                field.decimalScale = 2;
            }
            // Dates and timestamps are parsed flexibly and need the dateParse settings beside the
            // mode; the other types go through tryCast, which takes no such settings.
            const bool dated = base == "DATE" || base == "TIMESTAMP";
            CleanseFieldAction convert;
            convert.actionType = "convertType";
            convert.paramsWhenOn["conversionMode"] = dated ? "flexibleDate" : "tryCast";
            convert.paramsWhenOn["targetType"] = Json{{"type", base}};
            if (dated) convert.paramsWhenOn["dateParse"] = FlexibleDateParseSpec{}.toJson();
            field.actions.push_back(std::move(convert));
        }
        // An entry that changes nothing is left out, since unlisted fields pass through. "Order
        // ID" without rename or type is Order_ID on both sides with no action, and so adds no
        // field.
        if (field.outputFieldName != field.sourceFieldName || !field.actions.empty()) {
            config.fields.push_back(std::move(field));
        }
    }
    return cleanseFieldsTask(context, config);
}

// Builds one entry per field in the macro's list box, with the same actions for each apart from
// the null replacement, which depends on the field's type. The order in which actions are added is
// kept in the config: null replacement, then the removals, then the change of case.
Json mapCleanse(const AlteryxMappingContext& context) {
    const auto& xml = context.tool.configXml;
    const auto on = [&](const char* name) { return AlteryxConfigReader::valueIsTrue(xml, name); };
    // The macro's own boxes: 84 blanks for null text, 117 zero for null numbers.
    const bool textNulls = on("Check Box (84)");
    const bool numericNulls = on("Check Box (117)");
    // A missing setting and an unrecognised one both end as "upper", so caseMode holds one of
    // three values from here on.
    std::string caseMode = toLower(trim(AlteryxConfigReader::valueNamed(xml, "Drop Down (81)").value_or("upper")));
    if (caseMode != "upper" && caseMode != "lower" && caseMode != "title") caseMode = "upper";

    // Keyed by the sanitised name, because the list box names are sanitised too; a raw key such as
    // "Last Name" would never be found as Last_Name. When two names sanitise to the same key, the
    // later type stays.
    std::map<std::string, std::string> knownTypes;
    for (const auto& [name, type] : AlteryxConfigReader::metaInfoFields(xml)) {
        knownTypes[AlteryxFieldSanitize::fieldName(name)] = type;
    }
    // Leading and trailing whitespace, tabs and line breaks, all whitespace, letters, numbers,
    // punctuation: the boxes in the macro's own order.
    static const std::pair<const char*, const char*> kStringActions[] = {
        {"Check Box (15)", "trim"},           {"Check Box (109)", "normalizeWhitespace"},
        {"Check Box (122)", "removeAllWhitespace"}, {"Check Box (53)", "removeLetters"},
        {"Check Box (58)", "removeNumbers"},  {"Check Box (70)", "removePunctuation"},
    };

    CleanseFieldsConfig config;
    for (const auto& name : parseCleanseListBoxFields(AlteryxConfigReader::valueNamed(xml, "List Box (11)"))) {
        CleanseFieldConfig field;
        field.sourceFieldName = name;
        field.outputFieldName = name;
        const auto known = knownTypes.find(name);
        // A field without a known type is treated as text, which also makes the text flag below
        // true for it.
        field.outputFieldType =
            known == knownTypes.end() ? "VARCHAR" : normalizeAclTypeToCleanseType(alteryxTypeToAcl(known->second));
        const std::string base = CleanseFieldType::baseType(field.outputFieldType);
        const bool numeric = base == "INTEGER" || base == "BIGINT" || base == "DECIMAL" || base == "DOUBLE";
        const bool text = base == "VARCHAR";
        // A field of unknown type gets the replacement when either box is ticked. As it already
        // counts as text, the last clause matters when just the number box is on. A known BOOLEAN
        // or date field meets none of the three clauses.
        if ((textNulls && text) || (numericNulls && numeric) || (known == knownTypes.end() && (textNulls || numericNulls))) {
            CleanseFieldAction replace;
            replace.actionType = "replaceNull";
            replace.paramsWhenOn["replacementMode"] = "defaultForType";
            field.actions.push_back(std::move(replace));
        }
        for (const auto& [box, action] : kStringActions) {
            if (!on(box)) continue;
            CleanseFieldAction plain;
            plain.actionType = action;
            field.actions.push_back(std::move(plain));
        }
        // The chosen case has an effect only with this box ticked; caseMode alone, with its
        // default of "upper", changes nothing.
        if (on("Check Box (77)")) {
            CleanseFieldAction changeCase;
            changeCase.actionType = "changeCase";
            changeCase.paramsWhenOn["caseMode"] = caseMode;
            field.actions.push_back(std::move(changeCase));
        }
        // Unlike in mapSelect, a listed field is added even when it has no actions.
        config.fields.push_back(std::move(field));
    }
    // These two belong to the whole table, so they are set even when the list box names no field.
    config.removeNullRows = on("Check Box (128)");
    config.removeNullColumns = on("Check Box (129)");
    return cleanseFieldsTask(context, config);
}

// Reads the config with the same parser as mapSelect, so the note and the task speak of the same
// entries. The outcome is needsAttention in every case, even for a Select that changes nothing.
AlteryxClassification classifySelect(const AlteryxToolNode& tool, const Json&) {
    const SelectFields fields = parseSelectFields(tool.configXml);
    std::vector<std::string> sentences = {"Select → Cleanse Fields; unlisted fields pass through."};
    std::vector<std::string> casts;
    for (const auto& entry : fields.selected) {
        // Shows the types as Alteryx names them, not the converted ones: a field Amt of type
        // Double reads "Amt→Double".
        if (entry.type && !isBlank(*entry.type)) casts.push_back(entry.field + "→" + *entry.type);
    }
    if (!casts.empty()) sentences.push_back("Casts: " + config_text::join(casts, ", ") + ".");
    // Collects the names before sanitising, since renamedFieldsNote does that itself to find the
    // ones that change. "Amt" renamed to "Net Amt" is reported as becoming Net_Amt.
    std::vector<std::string> outputs;
    for (const auto& entry : fields.selected) {
        outputs.push_back(entry.rename && !isBlank(*entry.rename) ? *entry.rename : entry.field);
    }
    if (const std::string renamed = AlteryxFieldSanitize::renamedFieldsNote(outputs); !renamed.empty()) {
        sentences.push_back(renamed);
    }
    if (!fields.deselected.empty()) {
        sentences.push_back("Deselected in Alteryx (not dropped by Cleanse): " + config_text::join(fields.deselected, ", ") +
                            ".");
    }
    return {config_text::join(sentences, " "), AlteryxImportOutcome::needsAttention};
}

}  // namespace fernhollow::alteryx_mappings
