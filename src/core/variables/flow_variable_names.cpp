/*
 * Takes apart, orders and merges variable names of the form base.Task<digits>, and words a hint
 * for placeholders that use only the base. The splitting functions cut at the last dot, and the
 * display order compares first the task part and then the base. The merge uses lower-cased names
 * as keys and returns its list in that display order. Names are trimmed before they are examined,
 * and no state is kept between calls.
 */
#include "core/variables/flow_variable_names.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <unordered_map>

#include "core/records/variable_data_type.h"
#include "core/utils/variable_text_utils.h"
#include "core/variables/placeholder_scanner.h"

namespace fernhollow {
namespace {

using variable_text::toLower;
using variable_text::trim;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int compareText(const std::string& a, const std::string& b) {
    int result = a.compare(b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

}  // namespace

bool isTaskQualifiedFlowVariableName(const std::string& name) {
    const std::string text = trim(name);
    size_t end = text.size();
    // Read "Task<digits>" groups from the right; "_" continues, "." ends a match.
    while (true) {
        // In "vCount.Task001_Task002" the first round reads Task002 and finds "_" at 14, so end
        // becomes 14; the second reads Task001, finds "." at 6 and returns true.
        size_t digitsStart = end;
        while (digitsStart > 0 && isDigit(text[digitsStart - 1])) --digitsStart;
        // Five characters must precede the digits, four for "task" and one for the separator,
        // which keeps both index subtractions below in range.
        if (digitsStart == end || digitsStart < 5) return false;
        if (!variable_text::equalsIgnoreCase(std::string_view(text).substr(digitsStart - 4, 4), "task")) {
            return false;
        }
        char separator = text[digitsStart - 5];
        if (separator == '.') return true;
        if (separator != '_') return false;
        end = digitsStart - 5;
    }
}

std::string baseNameFromQualifiedOrPlain(const std::string& name) {
    const std::string text = trim(name);
    size_t dot = text.rfind('.');
    // A dot at the very start leaves no base, so the whole text is returned; "a.b.Task001" gives
    // "a.b".
    if (dot == std::string::npos || dot == 0) return text;
    return trim(text.substr(0, dot));
}

std::optional<std::string> taskKeySuffixFromQualifiedName(const std::string& name) {
    const std::string text = trim(name);
    size_t dot = text.rfind('.');
    // A trailing dot has nothing after it and counts as no suffix. Whatever else follows the last
    // dot is returned unchecked, so "a.b" gives "b".
    if (dot == std::string::npos || dot + 1 == text.size()) return std::nullopt;
    return trim(text.substr(dot + 1));
}

// Reads the digits right after "task" and ignores the rest, so Task002_Task003 gives 2.
std::optional<long long> taskOrdinalFromTaskKey(const std::string& key) {
    const std::string text = trim(key);
    if (!variable_text::startsWithIgnoreCase(text, "task")) return std::nullopt;
    size_t position = 4;
    if (position >= text.size() || !isDigit(text[position])) return std::nullopt;
    long long ordinal = 0;
    constexpr long long kMax = std::numeric_limits<long long>::max();
    for (; position < text.size() && isDigit(text[position]); ++position) {
        int digit = text[position] - '0';
        // The limit is tested before multiplying because signed overflow is undefined; digits
        // after saturation leave the value at kMax.
        ordinal = ordinal > (kMax - digit) / 10 ? kMax : ordinal * 10 + digit;  // saturate
    }
    return ordinal;
}

int compareFlowVariableDisplayKeys(const std::string& a, const std::string& b,
                                   const std::optional<std::string>& fallbackTaskKeyA,
                                   const std::optional<std::string>& fallbackTaskKeyB) {
    // A task key in the name itself takes precedence; the fallback is used only for a name without
    // one.
    const std::string keyA = taskKeySuffixFromQualifiedName(a).value_or(fallbackTaskKeyA.value_or(""));
    const std::string keyB = taskKeySuffixFromQualifiedName(b).value_or(fallbackTaskKeyB.value_or(""));
    const auto ordinalA = taskOrdinalFromTaskKey(keyA);
    const auto ordinalB = taskOrdinalFromTaskKey(keyB);
    // Comparing as numbers puts Task2 before Task10. A key with a number sorts before one without,
    // and two keys without numbers compare as text. Task1 and Task001 tie here, so the base name
    // decides.
    if (ordinalA && ordinalB) {
        if (*ordinalA != *ordinalB) return *ordinalA < *ordinalB ? -1 : 1;
    } else if (ordinalA || ordinalB) {
        return ordinalA ? -1 : 1;
    } else if (int byKey = compareText(toLower(keyA), toLower(keyB)); byKey != 0) {
        return byKey;
    }
    return compareText(toLower(baseNameFromQualifiedOrPlain(a)), toLower(baseNameFromQualifiedOrPlain(b)));
}

int compareTaskScalarVariablesForDisplay(const TaskScalarVariable& a, const TaskScalarVariable& b) {
    int byKeys = compareFlowVariableDisplayKeys(a.qualifiedName, b.qualifiedName, a.sourceTaskId, b.sourceTaskId);
    if (byKeys != 0) return byKeys;
    return compareText(toLower(a.baseVariableName), toLower(b.baseVariableName));
}

void sortTaskScalarVariablesForDisplay(std::vector<TaskScalarVariable>& variables) {
    // The stable sort keeps variables that compare equal in their incoming order.
    std::stable_sort(variables.begin(), variables.end(), [](const TaskScalarVariable& a, const TaskScalarVariable& b) {
        return compareTaskScalarVariablesForDisplay(a, b) < 0;
    });
}

std::vector<TaskScalarVariable> mergePropagatedWithLiveFlowVariableNames(
    const std::vector<TaskScalarVariable>& propagated, const std::vector<std::string>& liveNames,
    const std::map<std::string, std::string>& liveTypes) {
    std::vector<TaskScalarVariable> merged;
    std::unordered_map<std::string, size_t> indexByKey;
    for (const auto& variable : propagated) {
        const std::string qualified = trim(variable.qualifiedName);
        if (qualified.empty()) continue;
        const std::string key = toLower(qualified);
        auto found = indexByKey.find(key);
        if (found != indexByKey.end()) {
            // A later propagated entry replaces an earlier one of the same name but keeps its
            // slot, so the stored indexes stay right.
            merged[found->second] = variable;
        } else {
            indexByKey.emplace(key, merged.size());
            merged.push_back(variable);
        }
    }
    for (const auto& liveName : liveNames) {
        const std::string name = trim(liveName);
        const std::string key = toLower(name);
        // Live names only fill gaps: a propagated variable of the same name, ignoring case, is
        // kept with its own type. Names without a task suffix are dropped.
        if (!isTaskQualifiedFlowVariableName(name) || indexByKey.count(key) != 0) continue;
        const std::string taskKey = taskKeySuffixFromQualifiedName(name).value_or("");
        std::string dataType;
        // Looked up by the trimmed, lower-cased name, so the keys of liveTypes must be written
        // that way. A missing or blank type becomes text.
        if (auto type = liveTypes.find(key); type != liveTypes.end()) dataType = trim(type->second);
        if (dataType.empty()) dataType = variable_data_type::kText;
        indexByKey.emplace(key, merged.size());
        merged.push_back(TaskScalarVariable{baseNameFromQualifiedOrPlain(name), name, taskKey, taskKey,
                                            "variable_value", dataType});
    }
    sortTaskScalarVariablesForDisplay(merged);
    return merged;
}

// Reports only the first placeholder that names a variable by its base alone, and returns none if
// there is none.
std::optional<std::string> bareFlowVariableHint(const std::string& text, const std::vector<TaskScalarVariable>& reaching) {
    for (const PlaceholderOccurrence& found : scanPlaceholders(text)) {
        const std::string name = variable_text::trim(found.innerText);
        if (name.empty() || name.find('.') != std::string::npos) continue;
        bool held = false;
        std::vector<std::string> working;
        for (const TaskScalarVariable& variable : reaching) {
            if (variable_text::equalsIgnoreCase(variable.qualifiedName, name)) held = true;
            else if (variable_text::equalsIgnoreCase(variable.baseVariableName, name) && !variable.qualifiedName.empty())
                working.push_back(variable.qualifiedName);
        }
        // A name that is itself some variable's qualified name needs no hint, and without a
        // qualified name to suggest there is nothing to say.
        if (held || working.empty()) continue;
        std::string names;
        // Three names are joined as "{{a}}, {{b}} or {{c}}"; two get just the "or".
        for (std::size_t i = 0; i < working.size(); ++i)
            names += (i == 0 ? "" : i + 1 == working.size() ? " or " : ", ") + std::string("{{") + working[i] + "}}";
        return "{{" + name + "}} is not a name the run can find: this task receives the variable as " + names +
               ". Write that name instead (Save again keeps {{" + name + "}}, for a variable the project sets itself).";
    }
    return std::nullopt;
}

}  // namespace fernhollow
