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

// An SQL literal for empty text: the quotes belong to the expression. A plain empty C++ string
// would be no expression at all.
constexpr const char* kEmptyText = "''";

// The definition of one translated expression: conditional for a simple IF THEN ELSE.
FieldDefinition definitionFor(const std::string& name, const std::string& expression) {
    // The ELSE value becomes the definition's own value and the IF branch its one condition: IF x
    // > 0 THEN 'a' ELSE 'b' ENDIF gives 'b' with the condition x > 0 leading to 'a'. Anything else
    // is kept whole as a single expression.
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

// Expects an expression that is already in DuckDB form, as nothing from here on translates it.
Json formulaFieldTask(const AlteryxMappingContext& context, const std::string& name, const std::string& translated) {
    return defineFieldTask(context, definitionFor(name, translated));
}

// Returns the entries in document order, with names trimmed but not sanitised, so that
// classifyFormula can still tell which ones change. An entry without a field name is dropped; one
// without an expression is kept with an empty expression.
std::vector<FormulaFieldEntry> parseFormulaFields(const std::optional<std::string>& configXml) {
    std::vector<FormulaFieldEntry> entries;
    if (!configXml) return entries;
    static const ConfigRegex entry(R"(<FormulaField\b([^>]*?)/?>)", true);
    for (std::size_t offset = 0; const auto match = entry.search(*configXml, offset);) {
        offset = match->end;  // set first: GCC's optimiser misreads it in the loop's step
        const std::string attributes = match->group(1).value_or(std::string());
        const auto name = AlteryxConfigReader::attributeValue(attributes, "field");
        if (!name || config_text::isBlank(*name)) continue;
        const std::string expression = AlteryxConfigReader::attributeValue(attributes, "expression").value_or("");
        // Entities are decoded after the element has been cut out. The pattern ends at the first
        // ">", so a "&gt;" decoded earlier would cut the expression short there.
        entries.push_back({AlteryxFieldSanitize::decodeXmlEntities(expression), trim(*name),
                           AlteryxConfigReader::attributeValue(attributes, "type")});
    }
    return entries;
}

// Matches when the whole trimmed text is one IF. The last group takes as little as it can, which
// leaves a closing ENDIF to the optional part instead of the ELSE value. White space is required
// after IF, so the function form "if(a, b, c)" is not taken for one.
std::optional<IfThenElseParts> parseAlteryxIfThenElse(const std::string& expression) {
    static const ConfigRegex pattern(
        R"(IF\s+([\s\S]+?)\s+THEN\s+([\s\S]+?)\s+ELSE\s+([\s\S]+?)(?:\s+ENDIF)?\s*)", true);
    const auto match = pattern.matchWhole(trim(expression));
    if (!match) return std::nullopt;
    IfThenElseParts parts{trim(*match->group(1)), trim(*match->group(2)), trim(*match->group(3))};
    // The groups accept a run of mere white space, which is empty after trimming; such a part
    // could not stand as an expression.
    if (parts.condition.empty() || parts.thenValue.empty() || parts.elseValue.empty()) return std::nullopt;
    return parts;
}

// Maps the first formula of the tool; classifyFormula tells the user when there are more.
Json mapFormula(const AlteryxMappingContext& context) {
    const auto fields = parseFormulaFields(context.tool.configXml);
    if (fields.empty()) {
        const std::string annotation = trim(context.tool.annotation);
        // With no formula to read, the name comes from the annotation up to its first "=": "Total
        // = [A]+[B]" gives Total. Without a "=" the whole annotation is used.
        const std::string name = annotation.empty()
                                     ? std::string("Formula_Field")
                                     : AlteryxFieldSanitize::fieldName(trim(annotation.substr(0, annotation.find('='))));
        return defineFieldTask(context, FieldDefinition(name, kEmptyText));
    }
    const std::string name = AlteryxFieldSanitize::fieldName(fields.front().field);
    const std::string translated = context.expression(fields.front().expression);
    // Two cases arrive here with an empty translation: an expression that was blank from the start
    // gives empty text, while one that had content but could not be read gives NULL.
    if (translated.empty()) {
        // An expression that cannot be read leaves the field empty; the review says so.
        return defineFieldTask(
            context, FieldDefinition(name, config_text::isBlank(fields.front().expression) ? kEmptyText : "NULL"));
    }
    return defineFieldTask(context, definitionFor(name, translated));
}

AlteryxClassification classifyFormula(const AlteryxToolNode& tool, const Json&) {
    const auto fields = parseFormulaFields(tool.configXml);
    // Checks the name of the first field alone, as that is the one mapFormula creates.
    const std::string renamed =
        fields.empty() ? std::string() : AlteryxFieldSanitize::renamedFieldsNote({fields.front().field});
    if (fields.size() >= 2) {
        return {"Only first FormulaField mapped — add Define Field tasks for the rest." +
                    (renamed.empty() ? std::string() : " " + renamed),
                AlteryxImportOutcome::needsAttention};
    }
    if (!renamed.empty()) return {renamed, AlteryxImportOutcome::needsAttention};
    return {"Nothing to do.", AlteryxImportOutcome::mappedDirect};
}

}  // namespace fernhollow::alteryx_mappings
