/*
 * Reads and writes the bar-separated text that stores a cross tab: row fields, column fields,
 * values and an optional sort flag. Parsing splits at the bars first, then the values part picks
 * its own separator and hands each token to the token parser. Two writers share the row, column
 * and sort parts and differ only in the values: one writes bare field names, the other field,
 * method and concat separator. One table of method names serves both directions, so reading and
 * writing agree on the spelling.
 */
#include "core/models/crosstab_config.h"

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

struct MethodRow {
    CrosstabAggMethod method;
    const char* name;
    const char* alias;
};

// The name column is what gets written, while an alias is accepted on reading only, so "average"
// comes back out as "avg".
const std::vector<MethodRow>& methodRows() {
    using M = CrosstabAggMethod;
    static const std::vector<MethodRow> rows = {
        {M::sum, "sum", nullptr},       {M::avg, "avg", "average"},        {M::count, "count", nullptr},
        {M::min, "min", nullptr},       {M::max, "max", nullptr},          {M::concat, "concat", "concatenate"},
        {M::first, "first", nullptr},   {M::last, "last", nullptr},
    };
    return rows;
}

// Splits the values part by the strongest separator found: any ";" wins, then a text with a colon
// that is not a plain method list stays whole, and the rest is cut at commas. So "a:sum,b:avg"
// gives two specs, "a,b" gives two sums, and "a:concat:," stays one token because concat is not in
// the pattern.
std::vector<CrosstabAggSpec> readValuePart(std::string_view raw) {
    const std::string text = config_text::trim(raw);
    std::vector<CrosstabAggSpec> specs;
    if (text.empty()) return specs;
    static const ConfigRegex methodList(
        R"(^[^;]+:(sum|avg|average|count|min|max|first|last)(,[^;]+:(sum|avg|average|count|min|max|first|last))*$)",
        true);
    std::vector<std::string> tokens;
    if (text.find(';') != std::string::npos) {
        tokens = config_text::split(text, ';');
    } else if (text.find(':') != std::string::npos && !methodList.matches(text)) {
        tokens = {text};  // a single concat token keeps its commas
    } else {
        tokens = config_text::split(text, ',');
    }
    for (const auto& token : tokens) {
        CrosstabAggSpec spec = CrosstabAggSpec::parseToken(token);
        // Drops tokens without a field, such as the empty one after a closing ";".
        if (!spec.field.empty()) specs.push_back(std::move(spec));
    }
    return specs;
}

}  // namespace

std::string crosstabAggMethodName(CrosstabAggMethod method) {
    for (const auto& row : methodRows()) {
        if (row.method == method) return row.name;
    }
    // Reached only for a value that has no row in the table.
    return "sum";
}

std::optional<CrosstabAggMethod> tryParseCrosstabAggMethod(std::string_view text) {
    const std::string t = config_text::toLower(config_text::trim(text));
    for (const auto& row : methodRows()) {
        // The null test must come first, since comparing a string with a null char pointer is
        // undefined.
        if (t == row.name || (row.alias != nullptr && t == row.alias)) return row.method;
    }
    return std::nullopt;
}

// Cuts at the first two colons only, so later colons belong to the separator. "a" and "a:unknown"
// both give sum, "a:concat" keeps the default "," and "a:concat:" gives an empty separator.
CrosstabAggSpec CrosstabAggSpec::parseToken(std::string_view raw) {
    const std::string token = config_text::trim(raw);
    CrosstabAggSpec spec;
    const auto colon = token.find(':');
    if (colon == std::string::npos) {
        spec.field = token;
        return spec;
    }
    spec.field = config_text::trim(token.substr(0, colon));
    const std::string rest = token.substr(colon + 1);
    const auto second = rest.find(':');
    if (second == std::string::npos) {
        spec.method = tryParseCrosstabAggMethod(rest).value_or(CrosstabAggMethod::sum);
        return spec;
    }
    spec.method = tryParseCrosstabAggMethod(rest.substr(0, second)).value_or(CrosstabAggMethod::sum);
    if (spec.method == CrosstabAggMethod::concat) {
        const std::string sep = rest.substr(second + 1);
        // An empty separator part is what the editor writes for an emptied separator.
        if (sep.find('%') != std::string::npos) {
            // "%2C" decodes to ","; if decoding yields nothing, the raw text is kept as the
            // separator.
            spec.separator = config_text::decodeUriComponent(sep).value_or(sep);
        } else {
            spec.separator = sep;
        }
    }
    return spec;
}

std::string CrosstabAggSpec::encode() const {
    if (method == CrosstabAggMethod::concat) return field + ":concat:" + config_text::encodeUriComponent(separator);
    return field + ":" + crosstabAggMethodName(method);
}

CrosstabAggSpec CrosstabAggSpec::copyWith(std::optional<CrosstabAggMethod> newMethod,
                                          std::optional<std::string> newSeparator) const {
    CrosstabAggSpec copy = *this;
    if (newMethod) copy.method = *newMethod;
    if (newSeparator) copy.separator = *newSeparator;
    // Runs last, so it also overrides a separator passed in. Specs that do not concatenate then
    // compare equal whatever separator they had before.
    if (copy.method != CrosstabAggMethod::concat) copy.separator = ",";
    return copy;
}

std::vector<std::string> CrosstabConfig::valueFieldNames() const {
    std::vector<std::string> names;
    for (const auto& spec : valueSpecs) {
        if (!spec.field.empty()) names.push_back(spec.field);
    }
    return names;
}

CrosstabConfig CrosstabConfig::parse(std::string_view text) {
    CrosstabConfig config;
    if (text.empty()) return config;
    const auto parts = config_text::split(text, '|');
    if (!parts[0].empty()) config.rowFields = config_text::trimmedParts(parts[0]);
    if (parts.size() > 1 && !parts[1].empty()) config.columnFields = config_text::trimmedParts(parts[1]);
    if (parts.size() > 2) config.valueSpecs = readValuePart(parts[2]);
    if (parts.size() > 3) {
        const std::string flag = config_text::toLower(config_text::trim(parts[3]));
        // Only "0" and "false" turn sorting off; a missing, empty or other flag leaves it on.
        config.sortByRowFields = !(flag == "0" || flag == "false");
    }
    return config;
}

namespace {

// The rows and columns parts, the values part, and the sort part only when sorting is off, so
// texts with sorting on stay as they always were.
std::string joinParts(const CrosstabConfig& config, const std::string& values) {
    return config_text::join(config.rowFields, ",") + "|" + config_text::join(config.columnFields, ",") + "|" +
           values + (config.sortByRowFields ? "" : "|0");
}

}  // namespace

// Methods and separators are lost here: a concat of field "a" is written as "a", which parses back
// as a sum.
std::string CrosstabConfig::encode() const {
    std::vector<std::string> values;
    for (const auto& spec : valueSpecs) values.push_back(spec.field);
    return joinParts(*this, config_text::join(values, ","));
}

// Joining with ";" is what lets the reader tell tokens apart when fields contain commas. A ";" or
// "|" inside a concat separator does no harm, because the token writes it percent-encoded.
std::string CrosstabConfig::encodeWithMethods() const {
    std::vector<std::string> tokens;
    for (const auto& spec : valueSpecs) tokens.push_back(spec.encode());
    std::string values = config_text::join(tokens, ";");
    // A lone token without ";" would be split at its commas: a closing ";" keeps a field
    // like "a,b" whole (the empty token after it is dropped on reading).
    if (tokens.size() == 1 && valueSpecs.front().field.find(',') != std::string::npos) values += ";";
    return joinParts(*this, values);
}

}  // namespace fernhollow
