// The two status words of a canvas task, by its display name.

#include <functional>
#include <map>
#include <string>

#include "core/models/analytics_task.h"
#include "core/models/find_replace_config.h"
#include "core/models/join_table_config.h"
#include "core/models/python_task_config.h"
#include "core/models/text_to_columns_config.h"
#include "core/models/unique_config.h"
#include "core/models/unpivot_config.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using Check = std::function<bool(const AnalyticsTask&)>;

bool hasInput(const AnalyticsTask& t) { return !t.inputData.empty(); }
bool always(const AnalyticsTask&) { return true; }

// An absent optional and one holding only blanks both fail; the && stops before the dereference
// when there is no value.
bool presentNonBlank(const std::optional<std::string>& text) { return text && !config_text::isBlank(*text); }

// inputData names the import source. For a wizard source the verdict rests on that wizard's own
// JSON member; for other sources a non-empty inputData is enough.
bool importDataCorrect(const AnalyticsTask& t) {
    // The values are pointers to members, so one lookup picks the text to test: "EXCEL" leads to
    // excelImportJson. Keys match exactly, so "excel" falls through to the plain inputData test.
    static const std::map<std::string, std::optional<std::string> AnalyticsTask::*> wizardSources = {
        {"PRINT_REPORT", &AnalyticsTask::printReportJson}, {"EXCEL", &AnalyticsTask::excelImportJson},
        {"REST_API", &AnalyticsTask::restApiImportJson},   {"JSON", &AnalyticsTask::jsonImportJson},
        {"GOOGLE_SHEETS", &AnalyticsTask::googleSheetsImportJson}, {"ODBC", &AnalyticsTask::odbcImportJson},
    };
    const auto it = wizardSources.find(t.inputData);
    if (it != wizardSources.end()) return presentNonBlank(t.*(it->second));
    return hasInput(t);
}

bool joinTableCorrect(const AnalyticsTask& t) {
    if (!hasInput(t)) return false;
    // Text that yields no config still counts as correct. A parsed config fails only when
    // joinHasFuzzyWithoutEquality returns true for its conditions.
    const auto config = JoinTableConfig::parse(t.inputData);
    return !config || !joinHasFuzzyWithoutEquality(config->conditions);
}

bool visualizationCorrect(const AnalyticsTask& t) {
    const std::string text = config_text::trim(t.inputData);
    if (text.empty()) return false;
    // The key is looked for in a lowercased copy, while the regex below runs on the trimmed text
    // with its case intact.
    if (!config_text::contains(config_text::toLower(text), "\"visualizationname\"")) return false;
    static const ConfigRegex nameValue(R"re("visualizationName"\s*:\s*"([^"]*))re", true);
    const auto m = nameValue.search(text);
    // Group 1 takes part in every match, though it may be empty, so there is a value to
    // dereference. "visualizationName": "" captures an empty name and fails; an unquoted value
    // such as 5 gives no match and fails too.
    return m && !config_text::isBlank(*m->group(1));
}

// The fallback for a display name that has no entry in settingsRules().
bool anySettingGiven(const AnalyticsTask& t) {
    return !t.inputData.empty() || !t.filter.empty() || !t.exportFilename.empty();
}

// Settings rules by display name. Both spellings of the cross-tab kind share its rule: the
// current name "Crosstab" and the former "Cross Tab" that older flows still carry.
const std::map<std::string, Check>& settingsRules() {
    // Built once, on the first call. A key has to equal the task's type string exactly; a misspelt
    // key raises no error, and the task is then judged by anySettingGiven().
    static const std::map<std::string, Check> rules = [] {
        std::map<std::string, Check> r;
        for (const char* n : {"Open Table", "Sort Data", "Count", "Total", "Statistics", "Benford Analysis",
                              "Duplicates", "Summarize", "Sequence", "Cross Tab", "Crosstab", "Sample",
                              "Running Totals", "Define Field", "Set Variable", "Comments", "Flatten File"}) {
            r[n] = hasInput;
        }
        // These kinds are correct even when their settings are empty.
        for (const char* n : {"Do SCRIPT", "Append", "Cleanse Fields"}) r[n] = always;
        r["Import Data"] = importDataCorrect;
        // A filter alone is enough here, unlike the kinds that use hasInput.
        r["Extract Data"] = [](const AnalyticsTask& t) { return !t.inputData.empty() || !t.filter.empty(); };
        r["Python"] = [](const AnalyticsTask& t) {
            const auto c = PythonTaskConfig::fromInputData(t.inputData);
            return c.isConfigured() && c.mappingsComplete();
        };
        r["Join Table"] = joinTableCorrect;
        r["Find and Replace"] = [](const AnalyticsTask& t) { return FindReplaceConfig::parse(t.inputData).isComplete(); };
        // The editors keep the export path in inputData's first segment; exportFilename is the older place.
        r["Export to Excel"] = [](const AnalyticsTask& t) {
            // With no exportFilename, "out.xlsx|Sheet1" passes on its first segment, while
            // "|Sheet1" fails because that segment is blank.
            return !t.exportFilename.empty() || !config_text::isBlank(config_text::split(t.inputData, '|')[0]);
        };
        // This copies the check, so the Excel entry must be assigned first: operator[] on a
        // missing key would insert an empty std::function, whose call throws and would end as
        // kStatusIncorrect.
        r["Export to Delimited"] = r["Export to Excel"];
        r["Export to PNG"] = [](const AnalyticsTask& t) { return !config_text::isBlank(t.inputData); };
        r["Visualization"] = visualizationCorrect;
        r["Unpivot"] = [](const AnalyticsTask& t) { return UnpivotConfig::parse(t.inputData).isComplete(); };
        r["Unique"] = [](const AnalyticsTask& t) { return UniqueConfig::parse(t.inputData).isComplete(); };
        // Empty inputData parses to a default config with a blank source field, so it is
        // incomplete.
        r["Text to Columns"] = [](const AnalyticsTask& t) { return TextToColumnsConfig::parse(t.inputData).isComplete(); };
        return r;
    }();
    return rules;
}

const std::map<std::string, Check>& propagationRules() {
    static const std::map<std::string, Check> rules = [] {
        std::map<std::string, Check> r;
        const Check inputs = [](const AnalyticsTask& t) { return t.hasInputFields(); };
        for (const char* n : {"Extract Data", "Append", "Sort Data", "Export to Excel", "Export to Delimited",
                              "Visualization", "Count", "Total", "Statistics", "Benford Analysis", "Duplicates",
                              "Summarize", "Sequence", "Cross Tab", "Crosstab", "Unpivot", "Unique", "Text to Columns",
                              "Sample", "Running Totals", "Define Field", "Cleanse Fields", "Python", "Comments",
                              "Flatten File"}) {
            r[n] = inputs;
        }
        r["Open Table"] = hasInput;
        // Judged on output fields, where the kinds in the loop above are judged on input fields.
        r["Import Data"] = [](const AnalyticsTask& t) { return t.hasOutputFields(); };
        r["Do SCRIPT"] = always;
        // Complete once no incoming fields are left pending; the input fields themselves are not
        // looked at.
        r["Join Table"] = [](const AnalyticsTask& t) { return t.pendingIncomingFields.empty(); };
        r["Find and Replace"] = r["Join Table"];
        r["Export to PNG"] = [](const AnalyticsTask& t) { return !t.inputConnections.empty(); };
        // Unconnected, the task is complete as it stands; once connected, it needs input fields as
        // well.
        r["Set Variable"] = [](const AnalyticsTask& t) { return t.inputConnections.empty() || t.hasInputFields(); };
        return r;
    }();
    return rules;
}

}  // namespace

// Looks up type and runs its check on this task. An exception thrown by a check, for example while
// it parses inputData, becomes kStatusIncorrect instead of reaching the caller.
std::string AnalyticsTask::determineSettingsStatus() const {
    try {
        const auto it = settingsRules().find(type);
        const bool correct = it != settingsRules().end() ? it->second(*this) : anySettingGiven(*this);
        return correct ? kStatusCorrect : kStatusIncorrect;
    } catch (const std::exception&) {
        return kStatusIncorrect;
    }
}

std::string AnalyticsTask::determineFieldPropagationStatus() const {
    try {
        const auto it = propagationRules().find(type);
        // A type without a rule must have both input and output fields, a stricter test than the
        // rules in the table apply.
        const bool complete = it != propagationRules().end() ? it->second(*this) : hasInputFields() && hasOutputFields();
        return complete ? kStatusComplete : kStatusNeedsAttention;
    } catch (const std::exception&) {
        return kStatusNeedsAttention;
    }
}

}  // namespace fernhollow
