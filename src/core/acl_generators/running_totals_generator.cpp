/*
 * Turns a running-total task into an ACL script. The configuration string is parsed into a
 * RunningTotalsConfig, and names missing from the input table are dropped from it. What remains
 * drives the text: an optional sort into a temporary table, one zeroed variable per field, then a
 * GROUP block that updates the variables and extracts them beside the input's fields. The dropping
 * has to come before the sort, the comments and the group are written, because they read the same
 * config.
 */
#include <algorithm>
#include <array>
#include <functional>

#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/duckdb/console_print.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

namespace {

struct SortKey {
    std::string field;
    bool descending = false;
};

struct RunningTotalsConfig {
    std::vector<std::string> fields;
    std::vector<std::string> breakFields;
    std::vector<SortKey> sortKeys;
    bool presort = false;
};

void addSortKeys(const std::string& list, std::vector<SortKey>& keys) {
    for (const std::string& piece : config_text::nonEmptyParts(list)) {
        SortKey key{piece, false};
        // The last colon splits off a direction only when text stands on both sides of it and the
        // suffix is asc or desc in any case. "a:DESC" gives field a, descending, while "a:x" stays
        // a field named "a:x", ascending.
        const std::size_t colon = piece.rfind(':');
        if (colon != std::string::npos && colon != 0 && colon != piece.size() - 1) {
            const std::string suffix = config_text::toLower(piece.substr(colon + 1));
            if (suffix == "asc" || suffix == "desc") key = {piece.substr(0, colon), suffix == "desc"};
        }
        if (key.field.empty()) continue;
        // A later key for the same field only sets its direction.
        auto existing = std::find_if(keys.begin(), keys.end(), [&](const SortKey& k) { return k.field == key.field; });
        if (existing != keys.end()) {
            // The key keeps the place of its first mention, so "a,b,a:desc" sorts by a descending
            // and then by b.
            existing->descending = key.descending;
        } else {
            keys.push_back(key);
        }
    }
}

// "fields:a,b;break:c;presort:1;sort:a:desc,b": parts by their prefix, other parts ignored.
RunningTotalsConfig parseConfig(const std::string& configuration) {
    RunningTotalsConfig config;
    using Reader = std::function<void(RunningTotalsConfig&, const std::string&)>;
    // The list readers for fields and breaks assign, so a repeated "fields:" part replaces the
    // earlier one. The sort reader appends instead, so repeated "sort:" parts build up one key
    // list.
    static const std::array<std::pair<const char*, Reader>, 4> kParts = {{
        {"fields:", [](RunningTotalsConfig& c, const std::string& rest) { c.fields = config_text::nonEmptyParts(rest); }},
        {"break:", [](RunningTotalsConfig& c, const std::string& rest) { c.breakFields = config_text::nonEmptyParts(rest); }},
        {"presort:", [](RunningTotalsConfig& c, const std::string& rest) { c.presort = rest == "1"; }},
        {"sort:", [](RunningTotalsConfig& c, const std::string& rest) { addSortKeys(rest, c.sortKeys); }},
    }};
    if (configuration.empty()) return config;
    for (const std::string& part : config_text::split(configuration, ';')) {
        for (const auto& [prefix, read] : kParts) {
            if (config_text::startsWith(part, prefix)) {
                // The string_view measures the prefix up to its terminator. "sort:a:desc,b"
                // therefore hands on "a:desc,b" with the inner colon intact.
                read(config, part.substr(std::string_view(prefix).size()));
                break;
            }
        }
    }
    return config;
}

// Names the input table does not hold are dropped, when its field list is known.
void keepInputFieldsOnly(RunningTotalsConfig& config, const AnalyticsTaskModel* input) {
    // An empty field list counts as unknown, not as a table without fields; otherwise every
    // configured name would be erased below.
    if (input == nullptr || input->availableFields.empty()) return;
    auto known = [&](const std::string& name) {
        return std::any_of(input->availableFields.begin(), input->availableFields.end(),
                           [&](const AclField& field) { return field.name == name; });
    };
    std::erase_if(config.fields, [&](const std::string& name) { return !known(name); });
    std::erase_if(config.breakFields, [&](const std::string& name) { return !known(name); });
    std::erase_if(config.sortKeys, [&](const SortKey& key) { return !known(key.field); });
}

// The decimals of the input's field of that name; 2 when unknown.
int decimalsOf(const std::string& name, const AnalyticsTaskModel* input) {
    if (input == nullptr) return 2;
    for (const AclField& field : input->availableFields) {
        // A negative count is raised to 0, which also keeps the cast in zeroWithDecimals from
        // wrapping to a huge length.
        if (field.name == name) return field.decimals ? std::max(0, *field.decimals) : 2;
    }
    return 2;
}

// The zeros after the point carry the decimals into the script: 2 gives "0.00", and 0 gives "0"
// with no point.
std::string zeroWithDecimals(int decimals) {
    return decimals == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(decimals), '0');
}

// Compares each break field with its own value one record back. For fields c and d, the arguments
// " <> " and " or " give "c <> RECOFFSET(c,-1) or d <> RECOFFSET(d,-1)".
std::string breakCondition(const std::vector<std::string>& breakFields, const char* compare, const char* joiner) {
    std::vector<std::string> terms;
    for (const std::string& field : breakFields) terms.push_back(field + compare + "RECOFFSET(" + field + ",-1)");
    return config_text::join(terms, joiner);
}

}  // namespace

std::string generateRunningTotalsCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                      const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);
    RunningTotalsConfig config = parseConfig(task.inputData);
    keepInputFieldsOnly(config, input);
    text.inputTableLines(task, input);

    // The presort flag alone has no effect: at least one sort key must be left after unknown names
    // were dropped.
    if (config.presort && !config.sortKeys.empty()) {
        const std::string temporary = "t_temp_" + task.name;
        std::vector<std::string> described;
        std::vector<std::string> written;
        for (const SortKey& key : config.sortKeys) {
            described.push_back(key.field + (key.descending ? " DESC" : " ASC"));
            written.push_back(key.field + (key.descending ? " D" : ""));
        }
        text.explain("Presorting data for running totals on fields: " + commentList(described));
        text.line("SORT ON " + commandList(written) + " TO " + temporary);
        // The commands after this name no source table, so the sorted table has to be opened for
        // the group to run over it.
        text.line("OPEN " + temporary);
    }

    // Also reached when every configured field was dropped as unknown. A table under the task's
    // name is still written, from the sorted data if a presort came before.
    if (config.fields.empty()) {
        text.comment("No field specified for running total");
        text.comment("Please select one or more numeric fields from the task configuration");
        text.line("EXTRACT FIELDS ALL TO " + task.name + " OPEN");
        text.statusEcho(task, path);
        return text.take();
    }

    text.explain("Calculating running total for fields: " + commentList(config.fields));
    if (!config.breakFields.empty()) text.explain("Breaking on fields: " + commentList(config.breakFields));
    for (const std::string& field : config.fields) {
        const int decimals = decimalsOf(field, input);
        logInfo("ACL Running Totals " + task.name + ": field " + field + ", decimals " +
                     std::to_string(decimals));
        // The starting value has to be set outside the GROUP block, or the total would begin again
        // at zero for each record.
        text.line("v_RunningTotal_" + field + " = " + zeroWithDecimals(decimals));
    }
    text.line("");
    text.line("GROUP");
    std::vector<std::string> outputs;
    for (const std::string& field : config.fields) {
        const std::string variable = "v_RunningTotal_" + field;
        if (config.breakFields.empty()) {
            text.line(" " + variable + " = " + variable + " + " + field);
        } else {
            // The two lines carry opposite conditions, so one of them applies to a record: all
            // break fields equal adds to the total, and any difference restarts it at the current
            // value. Values 5 and 3 in one break group followed by 4 in the next give totals 5, 8
            // and 4.
            text.line(" " + variable + " = " + variable + " + " + field + " if " +
                      breakCondition(config.breakFields, " = ", " and "));
            text.line(" " + variable + " = " + field + " if " + breakCondition(config.breakFields, " <> ", " or "));
        }
        outputs.push_back(variable + " AS \"RunningTotal_" + field + "\"");
    }
    text.line(" EXTRACT FIELDS ALL " + commandList(outputs) + " TO " + task.name);
    text.line("");
    text.line("END");
    text.line("OPEN " + task.name);
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
