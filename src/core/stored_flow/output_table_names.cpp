/*
 * Works out which table name each task passes on, using nothing but the task list. updateAll
 * visits the tasks in upstreamFirstOrder and either names a task's own table or copies the name of
 * its first input, so a new name travels down a whole chain in one pass. detectOutputTableName
 * looks at a single task and starts from the stored name, so that name is current only after
 * updateAll has run. Task kinds are matched by their exact type text.
 */
#include "core/stored_flow/output_table_names.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/sql_utils/generator_text.h"

namespace fernhollow {
namespace {

// Open Table and Import Data are absent because updateAll has a separate rule for each of them.
const std::set<std::string>& ownTableKinds() {
    static const std::set<std::string> kinds{
        "Extract Data", "Append",     "Sort Data", "Join Table",      "Find and Replace", "Duplicates",
        "Summarize",    "Running Totals", "Sequence", "Sample",       "Flatten File",     "Crosstab",
        "Unpivot",      "Unique",     "Text to Columns", "Benford Analysis", "Cleanse Fields", "Python",
        "Define Field"};
    return kinds;
}

// Kinds whose custom output table name survives the update.
bool keepsCustomName(const std::string& type) {
    return type == "Extract Data" || type == "Benford Analysis" || type == "Cleanse Fields";
}

// Kinds whose shown table in ACL mode is the task's name.
const std::set<std::string>& namedAfterTaskInAcl() {
    // Wider than ownTableKinds: it also holds kinds such as Count, Total and Set Variable, and
    // accepts both spellings of the crosstab kind. Define Field is left out, in line with
    // writesOwnTable for an ACL script.
    static const std::set<std::string> kinds{
        "Import Data", "Sort Data",   "Extract Data", "Join Table",   "Find and Replace", "Summarize",
        "Duplicates",  "Count",       "Total",        "Statistics",   "Benford Analysis", "Cleanse Fields",
        "Python",      "Running Totals", "Append",    "Flatten File", "Sample",           "Unpivot",
        "Unique",      "Text to Columns", "Crosstab", "Cross Tab",    "Sequence",         "Set Variable"};
    return kinds;
}

// Canvas indices, each after the tasks its input connections name; tasks on a cycle follow in
// canvas order.
std::vector<std::size_t> upstreamFirstOrder(const std::vector<AnalyticsTask>& tasks) {
    std::map<std::string, std::size_t> indexById;
    // emplace keeps the first entry, so with a repeated id the earliest task on the canvas is the
    // one that connections find.
    for (std::size_t i = 0; i < tasks.size(); ++i) indexById.emplace(tasks[i].id, i);
    std::vector<std::vector<std::size_t>> downstream(tasks.size());
    std::vector<int> pending(tasks.size(), 0);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        // A set, so two connections from the same source count once. Unknown ids and links from a
        // task to itself are left out, because nothing would ever bring their count in pending
        // down to zero.
        std::set<std::size_t> sources;
        for (const auto& id : tasks[i].inputConnections) {
            auto it = indexById.find(id);
            if (it != indexById.end() && it->second != i) sources.insert(it->second);
        }
        for (std::size_t source : sources) downstream[source].push_back(i);
        pending[i] = static_cast<int>(sources.size());
    }
    std::vector<std::size_t> order;
    std::vector<bool> placed(tasks.size(), false);
    // Ordered by canvas index, so begin() is the earliest task that is ready. If task 0 reads from
    // task 2 and task 1 has no input, ready starts as 1, 2 and the order becomes 1, 2, 0.
    std::set<std::size_t> ready;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (pending[i] == 0) ready.insert(i);
    }
    while (order.size() < tasks.size()) {
        // Two tasks 0 and 1 that feed each other both start with pending 1, so nothing is ready.
        // Forcing 0 in lowers the count of 1 to zero, and 1 follows by the normal path. Without
        // this step the loop would never end.
        if (ready.empty()) {
            // A cycle: take the first task in canvas order not yet placed.
            for (std::size_t i = 0; i < tasks.size(); ++i) {
                if (!placed[i]) {
                    ready.insert(i);
                    break;
                }
            }
        }
        const std::size_t next = *ready.begin();
        ready.erase(ready.begin());
        if (placed[next]) continue;
        placed[next] = true;
        order.push_back(next);
        for (std::size_t target : downstream[next]) {
            // The placed test keeps a task that was forced in to break a cycle from being queued
            // again once its sources are placed.
            if (!placed[target] && --pending[target] <= 0) ready.insert(target);
        }
    }
    return order;
}

}  // namespace

bool OutputTableNames::writesOwnTable(const std::string& type, bool aclScript) {
    if (aclScript && type == "Define Field") return false;
    return ownTableKinds().count(type) > 0;
}

// Each name is written straight into the task, and later tasks in the order read it from there;
// visiting in canvas order instead could copy a name that is about to change.
void OutputTableNames::updateAll(std::vector<AnalyticsTask>& tasks, bool aclScript) {
    std::map<std::string, std::size_t> indexById;
    for (std::size_t i = 0; i < tasks.size(); ++i) indexById.emplace(tasks[i].id, i);
    for (std::size_t index : upstreamFirstOrder(tasks)) {
        AnalyticsTask& task = tasks[index];
        if (writesOwnTable(task.type, aclScript)) {
            // Custom means filled in and different from the task's present name. With task name
            // "Step1" and stored name "Big", an Extract Data task keeps "Big", while a Sort Data
            // task goes back to "Step1".
            const bool custom = !task.outputTableName.empty() && task.outputTableName != task.name;
            if (!(keepsCustomName(task.type) && custom)) task.outputTableName = task.name;
        } else if (task.type == "Open Table") {
            task.outputTableName = task.inputData;
        } else if (task.type == "Import Data") {
            // The wizard's table name, the user's choice; clearing it would send the import to a
            // table named after its file.
        } else if (task.inputConnections.empty()) {
            task.outputTableName.clear();
        } else {
            // Only the first input decides; further inputs have no say in the name passed through.
            auto upstream = indexById.find(task.inputConnections.front());
            task.outputTableName = upstream == indexById.end() ? std::string() : tasks[upstream->second].outputTableName;
        }
    }
}

// The first rule that yields a name wins, and the task itself isn't changed. An Open Table with
// blank inputData ends in none instead of trying the later rules.
std::optional<std::string> OutputTableNames::detectOutputTableName(const AnalyticsTask& task) {
    const std::string stored = gentext::trim(task.outputTableName);
    if (!stored.empty()) return stored;
    if (task.type == "Open Table") {
        const std::string table = gentext::trim(task.inputData);
        return table.empty() ? std::nullopt : std::optional<std::string>(table);
    }
    if (namedAfterTaskInAcl().count(task.type)) return task.name;
    if (task.type == "Export to Excel" || task.type == "Export to Delimited") {
        const std::string file = gentext::trim(task.exportFilename);
        if (file.empty()) return task.name;
        // Cuts at the last dot only: "sales.v2.xlsx" gives "sales.v2", and a name without a dot
        // stays whole.
        const auto dot = file.rfind('.');
        return dot == std::string::npos ? file : file.substr(0, dot);
    }
    return std::nullopt;
}

}  // namespace fernhollow
