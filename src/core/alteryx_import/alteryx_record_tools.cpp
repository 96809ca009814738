// Filter, Sort and Unique: record-level tools that become single tasks.
#include "core/alteryx_import/alteryx_config_reader.h"
#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_tool_mapping.h"
#include "core/models/unique_config.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow::alteryx_mappings {

namespace {

using Json = nlohmann::ordered_json;
using config_text::toLower;
using config_text::trim;

constexpr const char* kSortWithoutFields = "Imported from Alteryx Sort — configure fields in QXJ.";

// Reads the mode from how the tool is wired: only connections that leave this tool count, and
// their port names are compared trimmed and in lower case. One connection from "U" gives
// uniqueOnly, one from "Duplicates" gives duplicatesOnly. Repeated connections from the same port
// change nothing.
UniqueMode uniqueModeFromOutgoingPorts(const std::string& toolId, const std::vector<AlteryxConnection>& connections) {
    bool unique = false;
    bool duplicates = false;
    for (const auto& connection : connections) {
        if (connection.originToolId != toolId) continue;
        const std::string port = toLower(trim(connection.originPort));
        unique = unique || port == "unique" || port == "u";
        duplicates = duplicates || port == "duplicates" || port == "duplicate" || port == "d";
    }
    // Equal flags mean that both ports are wired or neither is, so no single side can be chosen.
    // classifyUnique asks the user to confirm this case.
    if (unique == duplicates) return UniqueMode::all;
    return unique ? UniqueMode::uniqueOnly : UniqueMode::duplicatesOnly;
}

}  // namespace

// Gives the sort keys in the order of the configuration, which is their priority: Amount with
// "Descending", then Name with "Ascending", becomes "Amount DESC,Name ASC". No configuration or no
// matching entry gives an empty text, on which mapSort falls back.
std::string sortFieldsSpec(const std::optional<std::string>& configXml) {
    if (!configXml) return {};
    // An entry matches only with field directly followed by order, both non-empty.
    static const ConfigRegex entry(R"re(<Field\s+field="([^"]+)"\s+order="([^"]+)")re", true);
    std::vector<std::string> items;
    for (std::size_t offset = 0; const auto match = entry.search(*configXml, offset);) {
        // Only the beginning is tested, so "desc" and "Descending" both count. Every other value
        // sorts ascending.
        const bool descending = toLower(*match->group(2)).rfind("desc", 0) == 0;
        items.push_back(AlteryxFieldSanitize::fieldName(trim(*match->group(1))) + (descending ? " DESC" : " ASC"));
        // Continuing behind the match is what moves the loop on; the same entry would be found
        // again otherwise.
        offset = match->end;
    }
    return config_text::join(items, ",");
}

// Key fields in configuration order, repeated ones included. The pattern stops after the field
// attribute, so whatever else the element carries does not matter.
std::vector<std::string> uniqueFields(const std::optional<std::string>& configXml) {
    std::vector<std::string> fields;
    if (!configXml) return fields;
    static const ConfigRegex entry(R"re(<Field\s+field="([^"]*)")re", true);
    for (std::size_t offset = 0; const auto match = entry.search(*configXml, offset);) {
        fields.push_back(AlteryxFieldSanitize::fieldName(*match->group(1)));
        offset = match->end;
    }
    return fields;
}

// A filter built from a field, an operator and one operand; none when the settings are unreadable.
std::optional<std::string> simpleFilterCondition(const std::optional<std::string>& configXml) {
    struct SimpleOperator {
        const char* name;
        const char* sql;  // "%f" is the field, "%v" the operand
    };
    // The null and empty tests have no "%v", so an operand given with them is ignored. The casts
    // to VARCHAR let the text comparisons work on columns of other types.
    static const SimpleOperator operators[] = {
        {"=", "%f = %v"},
        {"!=", "%f != %v"},
        {">", "%f > %v"},
        {">=", "%f >= %v"},
        {"<", "%f < %v"},
        {"<=", "%f <= %v"},
        {"IsNull", "%f IS NULL"},
        {"IsNotNull", "%f IS NOT NULL"},
        {"IsEmpty", "(%f IS NULL OR CAST(%f AS VARCHAR) = '')"},
        {"IsNotEmpty", "(%f IS NOT NULL AND CAST(%f AS VARCHAR) != '')"},
        {"Contains", "contains(CAST(%f AS VARCHAR), %v)"},
        {"DoesNotContain", "NOT contains(CAST(%f AS VARCHAR), %v)"},
    };
    const auto field = AlteryxConfigReader::tagText(configXml, "Field");
    const auto op = AlteryxConfigReader::tagText(configXml, "Operator");
    // Field and operator are required; a missing operand is not an error and is compared as the
    // empty text.
    if (!field || trim(*field).empty() || !op) return std::nullopt;
    const std::string name = quoteFieldName(AlteryxFieldSanitize::fieldName(trim(*field)));
    // The operand is written as a text literal whatever the operator: Amount, > and 100 give a
    // comparison of the quoted Amount with '100'.
    const std::string operand = duckDbSqlStringLiteral(AlteryxConfigReader::tagText(configXml, "Operand").value_or(""));
    for (const auto& entry : operators) {
        // Operator names must match exactly, including case. An unlisted one ends in nullopt, so
        // mapFilter can still try the expression.
        if (trim(*op) != entry.name) continue;
        // The field goes in before the operand, so that a "%f" inside the operand's own text is
        // not replaced by the field name.
        std::string sql = config_text::replaceAll(entry.sql, "%f", name);
        return config_text::replaceAll(sql, "%v", operand);
    }
    return std::nullopt;
}

// Builds the filter task from one of two sources, the simple settings or the written expression.
// If neither can be read, the filter stays empty and classifyFilter reports it.
Json mapFilter(const AlteryxMappingContext& context) {
    const auto& config = context.tool.configXml;
    const auto expression = AlteryxConfigReader::tagText(config, "Expression");
    const bool simple = toLower(trim(AlteryxConfigReader::tagText(config, "Mode").value_or(""))) == "simple";
    AlteryxTaskSpec spec = context.spec("Extract Data");
    // An annotation describes the filter; it is no condition.
    std::optional<std::string> condition;
    // The simple settings come first in simple mode, or when there is no expression at all. In
    // simple mode the expression is still the second choice; in any other mode an expression that
    // cannot be converted does not lead back to the simple settings.
    if (simple || !expression) condition = simpleFilterCondition(config);
    if (!condition && expression) condition = context.expression(*expression);
    spec.filter = condition.value_or(std::string());
    return AlteryxTaskBuilder::task(spec);
}

// Judges the finished task, not the tool, so it sees exactly what mapFilter managed to write. A
// filter of blanks counts as none.
AlteryxClassification classifyFilter(const AlteryxToolNode&, const Json& task) {
    if (trim(task.value("filter", std::string())).empty()) {
        return {"Filter condition could not be read — every row would pass; set the condition.",
                AlteryxImportOutcome::needsAttention};
    }
    return {"Nothing to do.", AlteryxImportOutcome::mappedDirect};
}

Json mapSort(const AlteryxMappingContext& context) {
    AlteryxTaskSpec spec = context.spec("Sort Data");
    spec.inputData = sortFieldsSpec(context.tool.configXml);
    if (spec.inputData.empty()) spec.inputData = context.tool.annotation;
    // Last resort after the field list and the annotation: the task never ends up with an empty
    // inputData, and classifySort can still tell that the fields are missing.
    if (spec.inputData.empty()) spec.inputData = kSortWithoutFields;
    return AlteryxTaskBuilder::task(spec);
}

// The keys come from the tool's settings, the mode from its outgoing connections. Both travel
// encoded in inputData, from which classifyUnique parses them again.
Json mapUnique(const AlteryxMappingContext& context) {
    UniqueConfig config;
    config.keyFields = uniqueFields(context.tool.configXml);
    config.mode = uniqueModeFromOutgoingPorts(context.tool.toolId, context.connections);
    AlteryxTaskSpec spec = context.spec("Unique");
    spec.inputData = config.encode();
    return AlteryxTaskBuilder::task(spec);
}

AlteryxClassification classifySort(const AlteryxToolNode&, const Json& task) {
    const std::string inputData = trim(task.value("inputData", std::string()));
    if (!inputData.empty() && !config_text::startsWith(inputData, "Imported from Alteryx")) {
        return {"Nothing to do.", AlteryxImportOutcome::mappedDirect};
    }
    return {"Sort fields missing — configure in QXJ.", AlteryxImportOutcome::needsAttention};
}

AlteryxClassification classifyUnique(const AlteryxToolNode&, const Json& task) {
    const UniqueConfig config = UniqueConfig::parse(task.value("inputData", std::string()));
    // Missing keys are reported before the mode is looked at, since no mode is of use without
    // them.
    if (config.keyFields.empty()) {
        return {"Unique keys missing — select key fields in QXJ Unique.", AlteryxImportOutcome::needsAttention};
    }
    switch (config.mode) {
        case UniqueMode::uniqueOnly:
            return {"Unique → Unique (Unique Only) from Alteryx Unique port.", AlteryxImportOutcome::mappedDirect};
        case UniqueMode::duplicatesOnly:
            return {"Unique → Unique (Duplicates Only) from Alteryx Duplicates port.", AlteryxImportOutcome::mappedDirect};
        // Leaves the switch for the message below, because all stands both for two wired ports and
        // for none.
        case UniqueMode::all: break;
    }
    return {"Unique → Unique (All). Both Unique and Duplicates ports were used (or none) — confirm radio / "
            "UniqueStatus filtering.",
            AlteryxImportOutcome::needsAttention};
}

}  // namespace fernhollow::alteryx_mappings
