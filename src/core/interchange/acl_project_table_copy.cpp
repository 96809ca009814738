/*
 * Copies ACL tables between projects on the file level and lists what a project offers for import.
 * copyTables picks a free name for each requested table and hands it to importTable, which finds
 * the source data file through resolveSourceFilPath, copies it and then writes layout and format
 * into the target project. The list of taken names grows during a run, so a later table in the
 * same call cannot get a name already used. A table that importTable reports as failed becomes an
 * error in the outcome and the loop goes on with the next one.
 */
#include "core/interchange/acl_project_table_copy.h"

#include <filesystem>
#include <iostream>

#include "core/acl/acl_project_parser.h"
#include "core/acl/acl_project_summaries.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/interchange/interchange_sql.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;

void print(const std::string& line) { std::cout << line << '\n'; }

// Tests only the beginning of the name, so "Task_01" and "T_TEMP3" match, and so does a name like
// "Tasks2024".
bool isTaskTable(const std::string& name) {
    const std::string lower = config_text::toLower(name);
    return config_text::startsWith(lower, "task") || config_text::startsWith(lower, "t_temp");
}

// With the error_code overload a path that cannot be examined counts as "no file" instead of
// throwing.
bool isFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Empty when the path is a bare file name; importTable checks for that before it creates
// directories.
fs::path folderOf(const std::string& projectPath) {
    return fs::path(DuckDbManager::normalizePath(projectPath)).parent_path();
}

// The target file, or its project file when the path names the working copy.
bool targetExists(const std::string& targetPath) {
    if (isFile(targetPath)) return true;
    const std::string lower = config_text::toLower(targetPath);
    // Cuts the three characters of ".ac" and puts ".ACL" in their place: "audit.ac" is looked up
    // as "audit.ACL".
    return config_text::endsWith(lower, ".ac") && isFile(targetPath.substr(0, targetPath.size() - 3) + ".ACL");
}

}  // namespace

QxjProjectNames aclImportableNames(const std::string& aclProjectPath) {
    QxjProjectNames names;
    for (auto& name : AclProjectParser::getTableNames(aclProjectPath)) {
        if (!isTaskTable(name)) names.tables.push_back(std::move(name));
    }
    for (auto& name : AclProjectParser::getScriptNames(aclProjectPath)) {
        // An exact comparison, unlike the task table test above: only this very spelling is left
        // out.
        if (name != AclProjectParser::kGeneratedBatchName) names.scripts.push_back(std::move(name));
    }
    names.flows = AclProjectParser::getFlowNames(aclProjectPath);
    return names;
}

// `partly` is written only when there are errors, so a caller must give it a value beforehand.
// With nothing imported and three errors the text quotes the first one and adds "(and 2 more)".
std::optional<std::string> AclTableCopyOutcome::errorMessage(bool* partly) const {
    if (errors.empty()) return std::nullopt;
    if (partly) *partly = imported > 0;
    const std::string count = std::to_string(errors.size());
    if (imported > 0) return "Some items failed to import: " + count + " error(s). Check console for details.";
    std::string text = "Import failed: " + errors.front();
    if (errors.size() > 1) text += " (and " + std::to_string(errors.size() - 1) + " more)";
    return text + ". Check console for details.";
}

std::optional<std::string> AclProjectTableCopy::resolveSourceFilPath(
    const std::string& sourcePath, const std::string& tableName,
    const std::map<std::string, std::string>& dataFilePaths) {
    const fs::path folder = folderOf(sourcePath);
    // The exact spelling wins; only without it does the scan take the first entry, in map order,
    // that differs in case alone.
    auto entry = dataFilePaths.find(tableName);
    if (entry == dataFilePaths.end()) {
        for (auto it = dataFilePaths.begin(); it != dataFilePaths.end(); ++it) {
            if (config_text::equalsIgnoreCase(it->first, tableName)) {
                entry = it;
                break;
            }
        }
    }
    // A blank entry counts as no entry, and an entry whose file is missing is only printed; both
    // go on to the directory search.
    if (entry != dataFilePaths.end() && !config_text::isBlank(entry->second)) {
        const std::string candidate = DuckDbManager::normalizePath(
            AclProjectSummaries::resolveDataFile(DuckDbManager::normalizePath(sourcePath), entry->second));
        if (isFile(candidate)) {
            print("Resolved .fil via ^FORMAT: " + candidate);
            return candidate;
        }
        print("^FORMAT path missing on disk: " + candidate);
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    const std::string wanted = config_text::toLower(tableName) + ".fil";
    // Any iteration error ends the search with no result rather than an exception. Directory order
    // is unspecified, so with two files of the wanted name in different subfolders either may be
    // found.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        // Links are passed over, and so is a folder that happens to be named like the data file.
        if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
        if (config_text::toLower(it->path().filename().string()) == wanted) {
            print("Resolved .fil via directory search: " + it->path().string());
            return it->path().string();
        }
    }
    return std::nullopt;
}

bool AclProjectTableCopy::importTable(const std::string& sourcePath, const std::string& targetPath,
                                      const std::string& name, const std::string& newName) {
    fs::path copied;
    try {
        const auto layout = AclProjectParser::getTable(sourcePath, name);
        if (!layout) return false;
        const auto dataFile = resolveSourceFilPath(sourcePath, name, AclProjectParser::getDataFilePaths(sourcePath));
        if (!dataFile) return false;
        const fs::path folder = folderOf(targetPath);
        if (!folder.empty()) fs::create_directories(folder);
        const fs::path target = folder / (newName + ".fil");
        // Never over another file: the new name was chosen so that this one is free.
        fs::copy_file(*dataFile, target, fs::copy_options::none);
        // Set only after the copy has succeeded. If the target file already exists, copy_file
        // throws, `copied` stays empty and the cleanup below leaves that file alone.
        copied = target;
        if (AclProjectParser::saveTableLayout(targetPath, newName, layout->fields) &&
            AclProjectParser::saveTableFormat(targetPath, newName, newName + ".fil")) {
            return true;
        }
    } catch (const std::exception& error) {
        print("Error importing table " + name + ": " + error.what());
    }
    // A data file that no layout names would only lie in the way of the next import.
    std::error_code ec;
    // The error_code keeps a failed removal from throwing; the result is false either way.
    if (!copied.empty()) fs::remove(copied, ec);
    return false;
}

AclTableCopyOutcome AclProjectTableCopy::copyTables(const std::string& sourcePath, const std::string& targetPath,
                                                    const std::vector<std::string>& tableNames) {
    if (!targetExists(targetPath)) throw FernhollowException("Target file does not exist: " + targetPath);
    AclTableCopyOutcome outcome;
    std::vector<std::string> taken = AclProjectParser::getTableNames(targetPath);
    const fs::path folder = folderOf(targetPath);
    for (const std::string& name : tableNames) {
        std::string newName = interchange_sql::resolveNameConflict(name, taken, true);
        // A data file of that name in the target's folder (the source's own, when both share it)
        // makes the name taken too.
        while (isFile(folder / (newName + ".fil"))) {
            // Without this entry resolveNameConflict would get the same input again and the loop
            // would not end.
            taken.push_back(newName);
            newName = interchange_sql::resolveNameConflict(name, taken, true);
        }
        if (importTable(sourcePath, targetPath, name, newName)) {
            ++outcome.imported;
            // Only a successful import takes the name; after a failure it stays free for the
            // tables that follow.
            taken.push_back(newName);
        } else {
            outcome.errors.push_back("Failed to import table \"" + name + "\"");
        }
    }
    print("Import summary: " + std::to_string(outcome.imported) + " table(s) imported, " +
          std::to_string(outcome.errors.size()) + " error(s)");
    for (const auto& error : outcome.errors) print("  " + error);
    return outcome;
}

}  // namespace fernhollow
