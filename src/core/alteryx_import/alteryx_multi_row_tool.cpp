// Multi-Row Formula: a Define Field over the rows in their order, each group on its own.
#include <cstdlib>

#include "core/alteryx_import/alteryx_config_reader.h"
#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_tool_mapping.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow::alteryx_mappings {

namespace {

using Json = nlohmann::ordered_json;
using R = AlteryxConfigReader;
using config_text::toLower;
using config_text::trim;

std::string quoted(const std::string& rawName) { return "\"" + AlteryxFieldSanitize::fieldName(rawName) + "\""; }

struct MultiRowSettings {
    bool update = false;
    std::string field;  // as written
    std::optional<std::string> createType;
    std::vector<std::string> groups;  // sanitised
    bool otherRowsNull = false;       // rows outside the data read as NULL, not as 0 or empty
    bool otherRowsNearest = false;    // rows outside the data read as the nearest row of the data
    std::string expression;           // entities decoded
};

MultiRowSettings readSettings(const AlteryxToolNode& tool) {
    const auto& config = tool.configXml;
    MultiRowSettings settings;
    settings.update = toLower(R::attribute(config, "UpdateField", "value").value_or("")) == "true";
    const char* nameTag = settings.update ? "UpdateField_Name" : "CreateField_Name";
    settings.field = trim(R::attribute(config, nameTag, "value").value_or(R::tagText(config, nameTag).value_or("")));
    if (settings.field.empty()) settings.field = trim(tool.annotation);
    if (settings.field.empty()) settings.field = "MultiRow_Field";
    settings.createType = R::attribute(config, "CreateField_Type", "value");
    if (!settings.createType) settings.createType = R::tagText(config, "CreateField_Type");
    static const ConfigRegex groupSection(R"(<GroupByFields[^>]*>([\s\S]*?)</GroupByFields>)", true);
    static const ConfigRegex groupField(R"re(<Field\s+field="([^"]*)")re", true);
    const std::string text = config.value_or(std::string());
    if (const auto section = groupSection.search(text)) {
        const std::string fields = section->group(1).value_or(std::string());
        for (std::size_t offset = 0; const auto match = groupField.search(fields, offset);) {
            offset = match->end;
            settings.groups.push_back(quoted(AlteryxFieldSanitize::decodeXmlEntities(*match->group(1))));
        }
    }
    const std::string otherRows =
        toLower(R::attribute(config, "OtherRows", "value").value_or(R::tagText(config, "OtherRows").value_or("")));
    settings.otherRowsNull = config_text::contains(otherRows, "null");
    settings.otherRowsNearest = config_text::contains(otherRows, "nearest");
    settings.expression = AlteryxFieldSanitize::decodeXmlEntities(R::tagText(config, "Expression").value_or(""));
    return settings;
}

std::string groupWindow(const MultiRowSettings& settings) {
    return settings.groups.empty() ? std::string() : "PARTITION BY " + config_text::join(settings.groups, ", ");
}

std::string orderedWindow(const MultiRowSettings& settings) {
    const std::string group = groupWindow(settings);
    return (group.empty() ? std::string() : group + " ") + "ORDER BY rowid";
}

// [Row-k:X] or [Row+k:X] where a row outside the group reads the group's first or last row.
std::string nearestRead(const MultiRowSettings& settings, const std::string& field, long long rows) {
    const std::string ordered = "(" + orderedWindow(settings) + ")";
    const std::string k = std::to_string(std::llabs(rows));
    if (rows < 0) {
        return "CASE WHEN row_number() OVER " + ordered + " > " + k + " THEN lag(" + quoted(field) + ", " + k +
               ") OVER " + ordered + " ELSE first_value(" + quoted(field) + ") OVER " + ordered + " END";
    }
    return "CASE WHEN count(*) OVER (" + groupWindow(settings) + ") - row_number() OVER " + ordered + " >= " + k +
           " THEN lead(" + quoted(field) + ", " + k + ") OVER " + ordered + " ELSE last_value(" + quoted(field) +
           ") OVER (" + orderedWindow(settings) + " ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING) END";
}

// [Row-1:F] + x (or x + [Row-1:F]) over numbers: a running sum of x, per group. Alteryx's first
// row reads 0 before it, and a NULL x makes every later sum NULL.
std::optional<std::string> runningSum(const AlteryxMappingContext& context, const MultiRowSettings& settings) {
    if (settings.otherRowsNull || settings.otherRowsNearest) return std::nullopt;
    const std::string self = R"(\[Row-1:\s*)" + R::escapePattern(settings.field) + R"(\s*\])";
    const ConfigRegex before("^\\s*" + self + R"(\s*\+\s*([\s\S]+?)\s*$)", true);
    const ConfigRegex after(R"(^\s*([\s\S]+?)\s*\+\s*)" + self + "\\s*$", true);
    auto match = before.search(settings.expression);
    if (!match) match = after.search(settings.expression);
    if (!match) return std::nullopt;
    const std::string added = *match->group(1);
    if (config_text::contains(toLower(added), "[row")) return std::nullopt;
    // The sum is one of numbers only when the field is known to hold numbers.
    std::optional<bool> text;
    if (settings.update) {
        const auto kinds = context.fieldKinds ? *context.fieldKinds : AlteryxFieldKinds{};
        const auto it = kinds.find(toLower(AlteryxFieldSanitize::fieldName(settings.field)));
        if (it != kinds.end()) text = it->second;
    } else if (settings.createType) {
        text = AlteryxFieldSanitize::isTextType(*settings.createType);
    }
    if (text != false) return std::nullopt;
    const std::string x = context.expression(added);
    if (x.empty()) return std::nullopt;
    const std::string window = "(" + orderedWindow(settings) + " ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW)";
    return "CASE WHEN count(*) OVER " + window + " = count(" + x + ") OVER " + window + " THEN sum(" + x + ") OVER " +
           window + " END";
}

// Every [Row±k:X] of another field read with lag or lead within the group. A row outside the
// data reads as NULL, or as 0 or '' as Alteryx's "0 or empty" asks where X's type says which.
std::string offsetReads(const AlteryxMappingContext& context, const MultiRowSettings& settings,
                        std::vector<std::string>& losses) {
    static const ConfigRegex reference(R"(\[Row([+-]\d+):([^\]]+)\])", true);
    AlteryxFieldKinds kinds = context.fieldKinds ? *context.fieldKinds : AlteryxFieldKinds{};
    std::vector<std::string> reads;
    std::vector<std::string> untyped;
    std::string expression;
    std::size_t copied = 0;
    for (std::size_t offset = 0; const auto match = reference.search(settings.expression, offset);) {
        offset = match->end;
        expression += settings.expression.substr(copied, match->start - copied);
        copied = match->end;
        const long long rows = std::strtoll(match->group(1)->c_str(), nullptr, 10);
        const std::string field = trim(*match->group(2));
        if (rows == 0) {
            expression += "[" + field + "]";
            continue;
        }
        const auto kind = kinds.find(toLower(AlteryxFieldSanitize::fieldName(field)));
        std::string fallback;
        const std::string token = "QxjRowRead" + std::to_string(reads.size());
        if (settings.otherRowsNearest) {
            if (kind != kinds.end()) kinds[toLower(token)] = kind->second;
            reads.push_back(nearestRead(settings, field, rows));
            expression += "[" + token + "]";
            continue;
        }
        if (!settings.otherRowsNull) {
            if (kind == kinds.end()) {
                untyped.push_back(field);
            } else {
                fallback = kind->second ? ", ''" : ", 0";
            }
        }
        if (kind != kinds.end()) kinds[toLower(token)] = kind->second;
        reads.push_back(std::string(rows < 0 ? "lag(" : "lead(") + quoted(field) + ", " +
                        std::to_string(std::llabs(rows)) + fallback + ") OVER (" + orderedWindow(settings) + ")");
        expression += "[" + token + "]";
    }
    expression += settings.expression.substr(copied);
    if (!untyped.empty()) {
        losses.push_back("Rows before the first or after the last read as 0 or empty in Alteryx; the type of " +
                         config_text::join(untyped, ", ") + " is not known, so they read as NULL here.");
    }
    const AlteryxMappingContext typed{context.tool, context.taskId, context.fit, context.connections, &kinds,
                                      context.expressionReview};
    std::string sql = typed.expression(expression);
    for (std::size_t i = reads.size(); i-- > 0;) {
        sql = config_text::replaceAll(sql, "QxjRowRead" + std::to_string(i), reads[i]);
    }
    return sql;
}

}  // namespace

Json mapMultiRowFormula(const AlteryxMappingContext& context) {
    const MultiRowSettings settings = readSettings(context.tool);
    const std::string name = AlteryxFieldSanitize::fieldName(settings.field);
    std::vector<std::string> losses;
    std::string sql;
    const ConfigRegex ownResult(R"(\[Row[+-]\d+:\s*)" + R::escapePattern(settings.field) + R"(\s*\])", true);
    if (config_text::isBlank(settings.expression)) {
        sql = "0";
    } else if (!ownResult.search(settings.expression)) {
        sql = offsetReads(context, settings, losses);
    } else if (auto sum = runningSum(context, settings)) {
        sql = *sum;
    } else {
        // Alteryx reads the value it has just computed on the row before: a recurrence that one
        // pass over the incoming rows does not give.
        sql = settings.update ? quoted(settings.field) : "NULL";
        losses.push_back("Reads its own result on another row ([Row-1:" + settings.field +
                         "]); only a running sum ([Row-1:" + settings.field +
                         "] + a number) converts. " +
                         (settings.update ? "The field keeps its incoming values" : "The field is left empty") +
                         "; rebuild the computation.");
    }
    if (context.expressionReview) {
        for (auto& loss : losses) context.expressionReview->losses.push_back(std::move(loss));
    }
    if (sql.empty()) sql = settings.update ? quoted(settings.field) : "NULL";  // not readable: reviewed
    return formulaFieldTask(context, name, sql);
}

// What a multi-row formula computes otherwise is reported while it is mapped; a field it makes
// under a name the project does not take is listed.
AlteryxClassification classifyMultiRowFormula(const AlteryxToolNode& tool, const Json&) {
    const std::string renamed = AlteryxFieldSanitize::renamedFieldsNote({readSettings(tool).field});
    if (!renamed.empty()) return {renamed, AlteryxImportOutcome::needsAttention};
    return {"Nothing to do.", AlteryxImportOutcome::mappedDirect};
}

}  // namespace fernhollow::alteryx_mappings
