#include "core/secrets/secret_picker_rows.h"

#include <algorithm>
#include <set>

#include "core/duckdb/duckdb_manager.h"
#include "core/utils/config_text.h"
#include "core/utils/config_regex.h"
#include "core/secrets/secret_resolver.h"
#include "core/secrets/secrets_repository.h"

namespace fernhollow {

namespace {

std::optional<std::string> firstPresent(const DbRow& row, std::initializer_list<const char*> columns) {
    for (const char* column : columns) {
        const DbValue* value = row.find(column);
        if (value && !isNull(*value) && !config_text::trim(dbValueText(*value)).empty()) return dbValueText(*value);
    }
    return std::nullopt;
}

std::optional<std::string> variableName(const DbRow& row) {
    if (auto name = firstPresent(row, {"name", "variable_name", "varname", "column0"})) return name;
    if (row.size() > 0 && !isNull(row.value(0)) && !config_text::trim(dbValueText(row.value(0))).empty())
        return dbValueText(row.value(0));
    return std::nullopt;
}

void addVariables(DuckDbManager& manager, std::vector<SecretPickRow>& rows) {
    static const ConfigRegex flowQualified("\\.Task\\d+(?:_Task\\d+)*$", true);
    std::set<std::string> seen;
    for (const auto& row : manager.query("SELECT * FROM duckdb_variables()")) {
        auto name = variableName(row);
        if (!name) continue;
        const std::string trimmedName = config_text::trim(*name);
        if (trimmedName.empty() || flowQualified.matches(trimmedName)) continue;
        if (!seen.insert(config_text::toLower(trimmedName)).second) continue;
        rows.push_back({"{{" + trimmedName + "}}", trimmedName,
                        firstPresent(row, {"type", "variable_type", "typeof", "column1"}).value_or("variable"),
                        "Variables"});
    }
}

}  // namespace

std::vector<SecretPickRow> SecretPickerRows::load(DuckDbManager& manager, const SecretsRepository& repository) {
    std::vector<SecretPickRow> rows;
    try {
        addVariables(manager, rows);
    } catch (const std::exception&) {
        rows.clear();
    }
    for (const auto& secret : repository.listSecrets(manager)) {
        for (const auto& field : SecretPlaceholderFields::pickerFieldsFor(secret)) {
            const std::string label = "SECRET." + secret.secretName() + "." + field;
            std::string detail = QxjSecretTypes::label(secret.type());
            if (secret.requiresReentry()) detail += " \u00b7 requires re-entry";
            rows.push_back({"{{" + label + "}}", label, detail, "Secrets"});
        }
    }
    sort(rows);
    return rows;
}

void SecretPickerRows::sort(std::vector<SecretPickRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const SecretPickRow& a, const SecretPickRow& b) {
        const bool aVariables = a.group == "Variables";
        const bool bVariables = b.group == "Variables";
        if (aVariables != bVariables) return aVariables;
        if (a.group != b.group) return a.group < b.group;
        return config_text::toLower(a.label) < config_text::toLower(b.label);
    });
}

std::vector<SecretPickRow> SecretPickerRows::filter(const std::vector<SecretPickRow>& rows, const std::string& query) {
    const std::string q = config_text::toLower(config_text::trim(query));
    if (q.empty()) return rows;
    std::vector<SecretPickRow> shown;
    for (const auto& row : rows) {
        for (const std::string* text : {&row.label, &row.detail, &row.insertText, &row.group}) {
            if (config_text::toLower(*text).find(q) != std::string::npos) {
                shown.push_back(row);
                break;
            }
        }
    }
    return shown;
}

std::vector<std::string> SecretsReferenceScanner::findReferencersForSecret(DuckDbManager& manager,
                                                                           const std::string& secretName) {
    std::string search;
    for (char c : secretName)
        if (c != '"') search += c;
    std::vector<std::string> referrers;
    struct Source {
        const char* sql;
        const char* textColumn;
        const char* prefix;
    };
    const Source sources[] = {{"SELECT name, flow_json FROM qxj_meta.flows", "flow_json", "Flow: "},
                              {"SELECT name, body FROM qxj_meta.sql_scripts", "body", "SQL Script: "}};
    for (const auto& source : sources) {
        try {
            for (const auto& row : manager.query(source.sql)) {
                const DbValue& text = row.get(source.textColumn);
                if (isNull(text) || dbValueText(text).find(search) == std::string::npos) continue;
                const DbValue& name = row.get("name");
                referrers.push_back(source.prefix + (isNull(name) ? std::string() : dbValueText(name)));
            }
        } catch (const std::exception&) {
            // A table that cannot be read lists no referrers.
        }
    }
    return referrers;
}

std::string SecretsReferenceScanner::deletionQuestion(const std::string& secretName,
                                                      const std::vector<std::string>& referrers) {
    const std::string quoted = "\"" + secretName + "\"";
    if (referrers.empty()) return "Delete secret " + quoted + "?";
    std::string text = "Secret " + quoted + " is referenced by:\n\n";
    for (const auto& referrer : referrers) text += "\u2022 " + referrer + "\n";
    return text + "\nDelete anyway?";
}

}  // namespace fernhollow
