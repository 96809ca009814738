// Formula and Multi-Row Formula: one computed field each, a Define Field task.
#include "core/alteryx_import/alteryx_config_reader.h"
#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_tool_mapping.h"
#include "core/models/define_field_config.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow::alteryx_mappings {

namespace {

using Json = nlohmann::ordered_json;
using config_text::trim;

constexpr const char* kEmptyText = "''";

// The definition of one translated expression: conditional for a simple IF THEN ELSE.
FieldDefinition definitionFor(const std::string& name, const std::string& expression) {
    if (const auto parts = parseAlteryxIfThenElse(expression)) {
        return FieldDefinition(name, parts->elseValue, true, false, std::nullopt, true,
                               {FieldCondition{parts->condition, parts->thenValue}});
    }
    return FieldDefinition(name, expression);
}

Json defineFieldTask(const AlteryxMappingContext& context, const FieldDefinition& definition) {
    AlteryxTaskSpec spec = context.spec("Define Field");
    spec.inputData = definition.toString();
    return AlteryxTaskBuilder::task(spec);
}

}  // namespace

std::vector<FormulaFieldEntry> parseFormulaFields(const std::optional<std::string>& configXml) {
    std::vector<FormulaFieldEntry> entries;
    if (!configXml) return entries;
    static const ConfigRegex entry(R"(<FormulaField\b([^>]*?)/?>)", true);
    for (std::size_t offset = 0; const auto match = entry.search(*configXml, offset); offset = match->end) {
        const std::string attributes = match->group(1).value_or(std::string());
        const auto name = AlteryxConfigReader::attributeValue(attributes, "field");
        if (!name || config_text::isBlank(*name)) continue;
        const std::string expression = AlteryxConfigReader::attributeValue(attributes, "expression").value_or("");
        entries.push_back({AlteryxFieldSanitize::decodeXmlEntities(expression), trim(*name),
                           AlteryxConfigReader::attributeValue(attributes, "type")});
    }
    return entries;
}

std::optional<IfThenElseParts> parseAlteryxIfThenElse(const std::string& expression) {
    static const ConfigRegex pattern(
        R"(IF\s+([\s\S]+?)\s+THEN\s+([\s\S]+?)\s+ELSE\s+([\s\S]+?)(?:\s+ENDIF)?\s*)", true);
    const auto match = pattern.matchWhole(trim(expression));
    if (!match) return std::nullopt;
    IfThenElseParts parts{trim(*match->group(1)), trim(*match->group(2)), trim(*match->group(3))};
    if (parts.condition.empty() || parts.thenValue.empty() || parts.elseValue.empty()) return std::nullopt;
    return parts;
}

Json mapFormula(const AlteryxMappingContext& context) {
    const auto fields = parseFormulaFields(context.tool.configXml);
    if (fields.empty()) {
        const std::string annotation = trim(context.tool.annotation);
        const std::string name = annotation.empty()
                                     ? std::string("Formula_Field")
                                     : AlteryxFieldSanitize::fieldName(trim(annotation.substr(0, annotation.find('='))));
        return defineFieldTask(context, FieldDefinition(name, kEmptyText));
    }
    const std::string name = AlteryxFieldSanitize::fieldName(fields.front().field);
    const std::string translated = context.expression(fields.front().expression);
    return defineFieldTask(context,
                           translated.empty() ? FieldDefinition(name, kEmptyText) : definitionFor(name, translated));
}

Json mapMultiRowFormula(const AlteryxMappingContext& context) {
    const auto& config = context.tool.configXml;
    const bool update = config_text::toLower(AlteryxConfigReader::attribute(config, "UpdateField", "value").value_or("")) ==
                        "true";
    const char* nameTag = update ? "UpdateField_Name" : "CreateField_Name";
    auto candidate = AlteryxConfigReader::attribute(config, nameTag, "value");
    if (!candidate) candidate = AlteryxConfigReader::tagText(config, nameTag);
    std::string name = trim(candidate.value_or(std::string()));
    if (name.empty()) name = trim(context.tool.annotation);
    if (name.empty()) name = "MultiRow_Field";
    name = AlteryxFieldSanitize::fieldName(name);
    const std::string translated = context.expression(AlteryxConfigReader::tagText(config, "Expression").value_or(""));
    return defineFieldTask(context, translated.empty() ? FieldDefinition(name, "0") : definitionFor(name, translated));
}

// Fetch reads the rows as they came in: a formula that reads the field it updates on an earlier
// row (a fill-down) sees the old value, not the one it just wrote.
AlteryxClassification classifyMultiRowFormula(const AlteryxToolNode& tool, const Json&) {
    const auto& config = tool.configXml;
    using R = AlteryxConfigReader;
    const bool update = config_text::toLower(R::attribute(config, "UpdateField", "value").value_or("")) == "true";
    const std::string field = trim(R::attribute(config, "UpdateField_Name", "value")
                                       .value_or(R::tagText(config, "UpdateField_Name").value_or("")));
    const std::string expression = AlteryxConfigReader::tagText(config, "Expression").value_or("");
    const ConfigRegex ownEarlierRow(R"(\[Row-\d+:\s*)" + AlteryxConfigReader::escapePattern(field) + R"(\s*\])", true);
    if (update && !field.empty() && ownEarlierRow.search(expression)) {
        return {"Reads the updated field on an earlier row: Alteryx sees the value just computed (a fill-down "
                "fills every row), the converted task sees the incoming value and fills one row. Rebuild it.",
                AlteryxImportOutcome::needsAttention};
    }
    return {"Multi-row refs mapped to Fetch(...) (ORDER BY rowid at run time).", AlteryxImportOutcome::mappedDirect};
}

AlteryxClassification classifyFormula(const AlteryxToolNode& tool, const Json&) {
    if (parseFormulaFields(tool.configXml).size() >= 2) {
        return {"Only first FormulaField mapped — add Define Field tasks for the rest.",
                AlteryxImportOutcome::needsAttention};
    }
    return {"Nothing to do.", AlteryxImportOutcome::mappedDirect};
}

}  // namespace fernhollow::alteryx_mappings
