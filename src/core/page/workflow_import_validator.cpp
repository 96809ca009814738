/*
 * Turns a loosely shaped flow document into one with fixed keys and value types, collecting
 * errors, warnings and review items on the way. validateAndSanitize drives it: each raw task goes
 * through cleanTask, the surviving ids decide which connections are kept, and the join and counter
 * checks then run on the cleaned arrays. That order matters, because the later steps read keys
 * without testing for them. Most defects are repaired or dropped with a warning; only a missing,
 * wrongly typed or finally empty task list is an error. The import source decides whether marks of
 * a saved flow survive.
 */
#include "core/page/workflow_import_validator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "core/models/join_table_config.h"
#include "core/models/unset_task_settings.h"
#include "core/page/flow_review_scan.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;
using Result = WorkflowImportValidationResult;

// The set is built once, on the first call. Matching is exact, so letter case and inner blanks
// count.
const std::set<std::string>& knownTypes() {
    static const std::set<std::string> types{
        "Open Table",   "Import Data",  "Extract Data",   "Sort Data",        "Join Table",   "Running Totals",
        "Summarize",    "Export to Excel", "Export to Delimited", "Export to PNG", "Append",  "Define Field",
        "Cleanse Fields", "Python",     "Comments",       "Duplicates",       "Do SCRIPT",    "Sample",
        "Set Variable", "Count",        "Total",          "Statistics",       "Benford Analysis", "Visualization",
        "Sequence",     "Flatten File", "Crosstab",       "Cross Tab",        "Unpivot",      "Unique",
        "Text to Columns", "Find and Replace"};
    return types;
}

// Plain decimal text of a real: no exponent, no trailing zeros after the point.
std::string plainDecimal(double value) {
    // Whole values below 9e15 are exactly representable in both double and long long, so the cast
    // loses nothing: 3.0 becomes "3".
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9e15) {
        return std::to_string(static_cast<long long>(value));
    }
    char buffer[64];
    // Fifteen decimals are printed and then cut back: 0.25 gives "0.250000000000000" and ends as
    // "0.25". A tiny value such as 1e-20 shrinks to "0.", which is why a bare point is removed
    // too.
    std::snprintf(buffer, sizeof buffer, "%.15f", value);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// The text form of a value; none for a missing key or null.
std::optional<std::string> textOf(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer() || it->is_number_unsigned()) return it->dump();
    if (it->is_number_float()) return plainDecimal(it->get<double>());
    // Booleans, arrays and objects come out as their JSON text, so a configuration given as an
    // object is still usable as a string.
    return it->dump();
}

// Missing, null and all-blank values give the same empty string, so callers need a single test for
// "not given".
std::string trimmedTextOf(const Json& object, const char* key) {
    return gentext::trim(textOf(object, key).value_or(""));
}

// Strings and booleans give none. A real is cut toward zero and clamped to int range before the
// cast, which would be undefined for a value long long cannot hold: 12.9 gives 12 and 1e12 gives
// 2147483647. JSON integers are not clamped.
std::optional<long long> integerOf(const Json& value) {
    if (value.is_number_integer() || value.is_number_unsigned()) return value.get<long long>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number)) return std::nullopt;
        constexpr double limit = static_cast<double>(std::numeric_limits<int>::max());
        return static_cast<long long>(std::clamp(std::trunc(number), -limit, limit));
    }
    return std::nullopt;
}

std::optional<Json> cleanOutputFields(const Json& task, ImportSource source) {
    auto it = task.find("outputFieldList");
    // None, rather than an empty array, tells cleanTask to leave the key out of the task
    // altogether.
    if (it == task.end() || !it->is_array() || it->empty()) return std::nullopt;
    Json fields = Json::array();
    for (const auto& element : *it) {
        if (!element.is_object()) continue;
        const std::string name = trimmedTextOf(element, "name");
        if (name.empty()) continue;
        Json field = Json::object();
        field["name"] = name;
        field["type"] = textOf(element, "type").value_or("Character");
        auto start = element.find("startPosition");
        const auto startValue = start == element.end() ? std::nullopt : integerOf(*start);
        // The default counts the kept fields, not the raw elements: if the second of three
        // elements is dropped, the third gets position 2.
        field["startPosition"] = startValue ? *startValue : static_cast<long long>(fields.size() + 1);
        auto length = element.find("length");
        const auto lengthValue = length == element.end() ? std::nullopt : integerOf(*length);
        field["length"] = lengthValue ? *lengthValue : 255;
        auto decimals = element.find("decimals");
        if (decimals != element.end()) {
            // Unlike position and length, decimals has no default; the key is absent unless a
            // number was given.
            if (const auto value = integerOf(*decimals)) field["decimals"] = *value;
        }
        // The import wizards' per-field marks decide what an Import Data task reads.
        auto mark = element.find("aclFieldType");
        if (source == ImportSource::flowFile && mark != element.end() && mark->is_string()) field["aclFieldType"] = *mark;
        auto header = element.find("sourceName");
        if (source == ImportSource::flowFile && header != element.end() && header->is_string()) field["sourceName"] = *header;
        auto width = element.find("sourceWidth");
        if (source == ImportSource::flowFile && width != element.end()) {
            if (const auto value = integerOf(*width)) field["sourceWidth"] = *value;
        }
        fields.push_back(std::move(field));
    }
    if (fields.empty()) return std::nullopt;
    return fields;
}

Json position(double x, double y) {
    Json json = Json::object();
    json["x"] = x;
    json["y"] = y;
    return json;
}

// Gives none only when the id is missing; other defects get a default or a warning and the task
// stays. The index is the one in the raw array, so a skipped task leaves its place in the default
// layout empty.
std::optional<Json> cleanTask(const Json& input, std::size_t index, ImportSource source, Result& result) {
    const std::string id = trimmedTextOf(input, "id");
    if (id.empty()) {
        result.warnings.push_back("Skipped task at index " + std::to_string(index) + " (missing id).");
        return std::nullopt;
    }
    const std::string quotedId = "Task \"" + id + "\"";
    std::string type = trimmedTextOf(input, "type");
    if (type.empty()) {
        result.warnings.push_back(quotedId + ": missing type — defaulting to Open Table.");
        type = "Open Table";
    } else if (!WorkflowImportValidator::isKnownTypeName(type)) {
        // The unknown type is kept as written; the warning is the sole effect.
        result.warnings.push_back(quotedId + ": unknown type \"" + type + "\" — loader may treat as Open Table.");
    }
    std::string name = trimmedTextOf(input, "name");
    if (name.empty()) {
        result.warnings.push_back(quotedId + ": missing name — using id as name.");
        name = id;
    }
    // Starts from the default layout, so a position is replaced only when both coordinates are
    // numbers; one bad coordinate discards the pair.
    auto [x, y] = WorkflowImportValidator::defaultPosition(index);
    auto given = input.find("position");
    if (given != input.end() && given->is_object()) {
        auto gx = given->find("x");
        auto gy = given->find("y");
        if (gx != given->end() && gy != given->end() && gx->is_number() && gy->is_number()) {
            x = gx->get<double>();
            y = gy->get<double>();
        } else {
            result.warnings.push_back(quotedId + ": invalid position — using default layout.");
        }
    } else {
        result.warnings.push_back(quotedId + ": missing position — using default layout.");
    }
    std::string inputData = textOf(input, "inputData").value_or("");
    if (type == "Join Table" && !inputData.empty()) {
        // A configuration that parses is written back in JoinTableConfig's own form; one that does
        // not is kept as given, so the user can still open the task.
        if (const auto config = JoinTableConfig::parse(inputData)) {
            if (config->primaryFields.empty() && config->secondaryFields.empty()) {
                result.warnings.push_back(quotedId +
                                          " (Join Table): no output fields selected in config — open the task to "
                                          "choose fields before running the flow.");
            }
            inputData = config->serialize();
        } else {
            result.warnings.push_back(quotedId +
                                      " (Join Table): join configuration could not be parsed — open the task and "
                                      "re-save after selecting keys and fields.");
        }
    }
    // The task is built from nothing, so input keys not named below do not pass. Values run
    // through textOf are strings whatever their JSON type was, which lets checkJoinTasks read
    // inputData as a string without a test.
    Json task = Json::object();
    task["id"] = id;
    task["type"] = type;
    task["name"] = name;
    task["inputData"] = inputData;
    task["filter"] = textOf(input, "filter").value_or("");
    task["exportFilename"] = textOf(input, "exportFilename").value_or("");
    task["outputTableName"] = textOf(input, "outputTableName").value_or("");
    task["position"] = position(x, y);
    for (const char* key : {"printReportJson", "excelImportJson", "restApiImportJson", "alteryxTextInputJson",
                            "jsonImportJson", "googleSheetsImportJson", "odbcImportJson"}) {
        // These keys are written only when present and not null, so their absence still shows in
        // the cleaned task.
        if (auto text = textOf(input, key)) task[key] = *text;
    }
    if (const auto unset = input.find("unsetSettings"); unset != input.end()) {
        if (const auto settings = UnsetTaskSettings::fromJson(*unset)) task["unsetSettings"] = settings->toJson();
    }
    if (auto fields = cleanOutputFields(input, source)) task["outputFieldList"] = std::move(*fields);
    // A task the user turned off stays off: a file's disabled export must not run on load.
    auto disabled = input.find("isDisabled");
    // Only a real boolean counts; a text such as "true" is ignored, and so is the flag from any
    // source but a flow file.
    if (source == ImportSource::flowFile && disabled != input.end() && disabled->is_boolean()) {
        task["isDisabled"] = *disabled;
    }
    // The file's own last run lost values: its tables still hold the NULLs, so the warning stays.
    if (source == ImportSource::flowFile) {
        if (auto warning = textOf(input, "conversionWarning"); warning && !warning->empty()) {
            task["conversionWarning"] = *warning;
        }
        // What its file held beside the task's fields, so that its next run tells the same.
        if (const auto read = input.find("columnsReadPast"); read != input.end() && read->is_array()) {
            Json names = Json::array();
            for (const Json& name : *read) {
                if (name.is_string()) names.push_back(name);
            }
            // With no string left in the list the key is omitted, so a reader never meets an empty
            // array here.
            if (!names.empty()) task["columnsReadPast"] = std::move(names);
        }
    }
    return task;
}

// Returns the first key whose value is not null, in the order given. An empty string counts as a
// value: with "sourceTaskId" empty and "from" set to "A", the result is empty and the connection
// is reported as lacking an end.
std::optional<std::string> endOf(const Json& connection, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (auto text = textOf(connection, key)) return text;
    }
    return std::nullopt;
}

// Whether `to` already reaches `from` along the kept connections (a new from → to would close
// a cycle).
bool reaches(const std::map<std::string, std::vector<std::string>>& successors, const std::string& start,
             const std::string& goal) {
    // Depth-first walk with its own stack instead of recursion, so a long chain of tasks cannot
    // exhaust the call stack. The visited set keeps a task reached by several paths from being
    // expanded again.
    std::vector<std::string> stack{start};
    std::set<std::string> visited;
    while (!stack.empty()) {
        const std::string id = stack.back();
        stack.pop_back();
        if (id == goal) return true;
        if (!visited.insert(id).second) continue;
        auto it = successors.find(id);
        if (it == successors.end()) continue;
        for (const auto& next : it->second) stack.push_back(next);
    }
    return false;
}

// Connections are judged in input order against those already kept, so the earlier one wins. With
// A → B, B → C and C → A, the third is dropped, because A already reaches C.
Json cleanConnections(const Json& input, const std::set<std::string>& taskIds, Result& result) {
    Json kept = Json::array();
    auto it = input.find("connections");
    // A flow without connections is legitimate, so neither a missing key nor null earns a warning.
    if (it == input.end() || it->is_null()) return kept;
    if (!it->is_array()) {
        result.warnings.push_back("\"connections\" was not an array — ignored.");
        return kept;
    }
    std::set<std::pair<std::string, std::string>> pairs;
    std::map<std::string, std::vector<std::string>> successors;
    for (std::size_t j = 0; j < it->size(); ++j) {
        const Json& element = (*it)[j];
        const std::string index = std::to_string(j);
        if (!element.is_object()) {
            result.warnings.push_back("Skipped connection at index " + index + " (not an object).");
            continue;
        }
        const std::string source = endOf(element, {"sourceTaskId", "fromTaskId", "from"}).value_or("");
        const std::string target = endOf(element, {"targetTaskId", "toTaskId", "to"}).value_or("");
        const std::string arrow = source + " → " + target;
        if (source.empty() || target.empty()) {
            result.warnings.push_back("Skipped connection at index " + index + " (missing source or target).");
        } else if (!taskIds.count(source)) {
            result.warnings.push_back("Skipped connection " + arrow + " (unknown source task).");
        } else if (!taskIds.count(target)) {
            result.warnings.push_back("Skipped connection " + arrow + " (unknown target task).");
        } else if (source == target) {
            // Tested before the cycle search, which would also match here, since a task trivially
            // reaches itself; this way the user gets the more precise message.
            result.warnings.push_back("Skipped self-connection on task \"" + source + "\".");
        } else if (pairs.count({source, target})) {
            // The cycle search would not catch a repeat: with A → B kept, B still does not reach
            // A, so a second A → B needs this test.
            result.warnings.push_back("Skipped repeated connection " + arrow + ".");
        } else if (reaches(successors, target, source)) {
            result.warnings.push_back("Skipped connection " + arrow + " (it would close a cycle).");
        } else {
            // Only kept connections enter the two lookups, so a dropped one cannot cause a later
            // one to be refused. The output uses one pair of key names, whichever spelling the
            // input had.
            pairs.insert({source, target});
            successors[source].push_back(target);
            Json connection = Json::object();
            connection["sourceTaskId"] = source;
            connection["targetTaskId"] = target;
            kept.push_back(std::move(connection));
        }
    }
    return kept;
}

// Adds warnings and changes nothing. It needs the arrays made by cleanTask and cleanConnections,
// because indexing a const JSON object by a key it lacks is undefined.
void checkJoinTasks(const Json& tasks, const Json& connections, Result& result) {
    for (const auto& task : tasks) {
        if (task["type"] != "Join Table") continue;
        const auto config = JoinTableConfig::parse(task["inputData"].get<std::string>());
        // Text that is not empty and does not parse was already reported by cleanTask, so it is
        // not reported again.
        if (!config) continue;
        const std::string id = task["id"].get<std::string>();
        std::vector<std::string> sources;
        for (const auto& connection : connections) {
            const std::string source = connection["sourceTaskId"].get<std::string>();
            if (connection["targetTaskId"] == id && std::find(sources.begin(), sources.end(), source) == sources.end()) {
                sources.push_back(source);
            }
        }
        const std::string join = "Join \"" + id + "\": ";
        // With fewer than two sources the primary and secondary checks are skipped, since they
        // would mostly repeat the same complaint.
        if (sources.size() < 2) {
            result.warnings.push_back(join + "needs two input connections (has " + std::to_string(sources.size()) + ").");
            continue;
        }
        const auto connected = [&](const std::string& taskId) {
            return std::find(sources.begin(), sources.end(), taskId) != sources.end();
        };
        // An empty id means no choice is recorded, which is no mismatch.
        if (!config->primaryTaskId.empty() && !connected(config->primaryTaskId)) {
            result.warnings.push_back(join + "primary task id " + config->primaryTaskId + " is not connected.");
        }
        if (!config->secondaryTaskId.empty() && !connected(config->secondaryTaskId)) {
            result.warnings.push_back(join + "secondary task id " + config->secondaryTaskId + " is not connected.");
        }
    }
}

// A counter below the names in use would hand out a name a task already has.
void checkTaskCounter(Json& document, const Json& tasks, Result& result) {
    std::vector<std::string> names;
    for (const auto& task : tasks) names.push_back(task["name"].get<std::string>());
    const long long suggested = WorkflowImportValidator::suggestTaskCounter(names);
    auto it = document.find("taskCounter");
    // A counter that is absent or null is filled in silently; warnings are for values that were
    // given and then replaced.
    if (it == document.end() || it->is_null()) {
        document["taskCounter"] = suggested;
        return;
    }
    // The loader reads the counter as a whole number of int range.
    const bool whole = (it->is_number_integer() || it->is_number_unsigned()) && it->get<long long>() >= 1 &&
                       it->get<long long>() <= std::numeric_limits<int>::max();
    if (!whole) {
        result.warnings.push_back("\"taskCounter\" is not a positive whole number — using " +
                                  std::to_string(suggested) + ".");
        *it = suggested;
    } else if (it->get<long long>() < suggested) {
        // For example, a counter of 3 beside a task named "Task007" is raised to 8. A counter
        // above the suggestion is left alone.
        result.warnings.push_back("\"taskCounter\" " + std::to_string(it->get<long long>()) +
                                  " is below the task names in use — using " + std::to_string(suggested) + ".");
        *it = suggested;
    }
}

}  // namespace

bool WorkflowImportValidator::isKnownTypeName(const std::string& type) {
    return knownTypes().count(type) > 0;
}

// Columns are 180 apart and rows 120, starting at (100, 100). Index 7 is column 2 of row 1, which
// gives (460, 220).
std::pair<double, double> WorkflowImportValidator::defaultPosition(std::size_t index) {
    return {100.0 + 180.0 * static_cast<double>(index % 5), 100.0 + 120.0 * static_cast<double>(index / 5)};
}

long long WorkflowImportValidator::suggestTaskCounter(const std::vector<std::string>& taskNames) {
    // The counter feeds three-digit names; a number beyond int range is clamped.
    constexpr long long limit = std::numeric_limits<int>::max() - 1;
    // The limit is one below the int maximum so that the final + 1 still fits the range
    // checkTaskCounter accepts.
    long long largest = 0;
    for (const auto& name : taskNames) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // A "task" without digits moves the search on: "Subtask of TASK012" passes the first match
        // and yields 12.
        for (std::size_t at = lower.find("task"); at != std::string::npos; at = lower.find("task", at + 1)) {
            std::size_t end = at + 4;
            long long number = 0;
            while (end < lower.size() && std::isdigit(static_cast<unsigned char>(lower[end]))) {
                // Clamping at every digit keeps the product far below the long long limit, however
                // many digits the name has.
                number = std::min(limit, number * 10 + (lower[end] - '0'));
                ++end;
            }
            if (end > at + 4) {
                largest = std::max(largest, number);
                // Only the first numbered match of a name counts, so "Task3 copy of Task9"
                // contributes 3.
                break;
            }
        }
    }
    return largest + 1;
}

// With five warnings and three shown, the text is the first three followed by " (+2 more)".
std::string WorkflowImportValidator::summarizeWarnings(const std::vector<std::string>& warnings, std::size_t shown) {
    std::string text;
    for (std::size_t i = 0; i < warnings.size() && i < shown; ++i) text += (i ? " " : "") + warnings[i];
    if (warnings.size() > shown) text += " (+" + std::to_string(warnings.size() - shown) + " more)";
    return text;
}

WorkflowImportValidationResult WorkflowImportValidator::validateAndSanitize(const Json& document, ImportSource source) {
    Result result;
    Json& cleaned = result.document;
    // A document that is not an object is treated as an empty one and so ends in the missing
    // "tasks" error below.
    const Json input = document.is_object() ? document : Json::object();
    if (input.contains("workflowName")) {
        // The default name stands in for a null; a document without the key gets no name at all.
        cleaned["workflowName"] = textOf(input, "workflowName").value_or("Untitled Workflow");
    }
    for (const char* key : {"version", "taskCounter", "aclProjectPath"}) {
        // Copied unchecked. The counter is corrected later by checkTaskCounter, which the early
        // return below does not reach.
        if (input.contains(key)) cleaned[key] = input[key];
    }
    auto tasksIt = input.find("tasks");
    if (tasksIt == input.end() || tasksIt->is_null() || !tasksIt->is_array()) {
        const bool absent = tasksIt == input.end() || tasksIt->is_null();
        result.errors.push_back(absent ? "Workflow has no \"tasks\" array." : "\"tasks\" must be a JSON array.");
        // Both arrays are set even on failure, so the returned document has the same two keys
        // either way.
        cleaned["tasks"] = Json::array();
        cleaned["connections"] = Json::array();
        return result;
    }
    Json tasks = Json::array();
    std::set<std::string> ids;
    for (std::size_t i = 0; i < tasksIt->size(); ++i) {
        const Json& element = (*tasksIt)[i];
        if (!element.is_object()) {
            result.warnings.push_back("Skipped task at index " + std::to_string(i) + " (not an object).");
            continue;
        }
        auto task = cleanTask(element, i, source, result);
        if (!task) continue;
        const std::string id = (*task)["id"].get<std::string>();
        // The comparison uses the trimmed id, so "T1 " repeats "T1". The repeat has already been
        // through cleanTask, so its own warnings stay in the list.
        if (!ids.insert(id).second) {
            result.warnings.push_back("Duplicate task id \"" + id + "\" — kept first occurrence only.");
            continue;
        }
        tasks.push_back(std::move(*task));
    }
    // The remaining steps still run on the empty list; every connection then fails the known-task
    // test.
    if (tasks.empty()) result.errors.push_back("No valid tasks after validation.");
    Json connections = cleanConnections(input, ids, result);
    checkJoinTasks(tasks, connections, result);
    checkTaskCounter(cleaned, tasks, result);
    // The arrays are moved only after the checks above have read them, and the scan follows
    // because it needs the finished document.
    cleaned["tasks"] = std::move(tasks);
    cleaned["connections"] = std::move(connections);
    result.reviewItems = FlowReviewScan::scanDocument(cleaned);
    return result;
}

}  // namespace fernhollow
