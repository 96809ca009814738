/*
 * Loads the first records of one table's data file for direct viewing. The table name is looked up
 * in the project to get a file reference, the reference is resolved to an existing file, the
 * layout is checked against the record length, and then the file is parsed. Each step that cannot
 * go on throws, and loadDataFileDirectly turns the exception into a result with an error text.
 * Nothing is cached here: the project is asked again on each load, and each step is traced to the
 * log.
 */
#include "core/acl_data_viewer/acl_data_file_loader.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <regex>

#include "core/acl/acl_data_parser.h"
#include "core/acl/acl_data_record_decoder.h"
#include "core/acl/acl_project_parser.h"
#include "core/acl/acl_project_layout_source.h"
#include "core/utils/app_paths.h"
#include "core/utils/config_text.h"
#include "core/utils/console_log.h"
#include "core/utils/fernhollow_exception.h"
#include "core/utils/local_time.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;

void print(const std::string& line) { logTrace(line); }

// Uses the error_code form, so a path that cannot be examined counts as not found instead of
// throwing. A folder also gives false.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A project given as a bare file name has no folder part; "." then stands for the current folder,
// so that joining still gives a relative path.
std::string projectFolder(const std::string& projectPath) {
    const std::string folder = app_paths::directoryName(projectPath);
    return folder.empty() ? "." : folder;
}

// The exact name first, then the first name that matches ignoring case.
std::optional<std::string> referenceOf(const std::map<std::string, std::string>& paths, const std::string& table) {
    std::string keys;
    for (const auto& [name, path] : paths) keys += (keys.empty() ? "" : ", ") + name + ": " + path;
    print("Available data file paths: {" + keys + "}");
    print("Looking for table: " + table);
    const auto exact = paths.find(table);
    print(std::string("Exact match found: ") + (exact != paths.end() ? "true" : "false"));
    print("Case-insensitive search:");
    // This pass is for the trace alone and decides nothing; the choice is made below.
    for (const auto& [name, path] : paths)
        if (config_text::equalsIgnoreCase(name, table)) print("  " + name + " -> " + path);
    if (exact != paths.end()) return exact->second;
    print("Exact match failed, trying case-insensitive search...");
    // Names are visited in the map's sorted order, so with both CUSTOMER and Customer present, a
    // search for "customer" takes CUSTOMER, as capitals sort first.
    for (const auto& [name, path] : paths) {
        if (config_text::equalsIgnoreCase(name, table)) {
            print("Found case-insensitive match: " + name + " -> " + path);
            return path;
        }
    }
    return std::nullopt;
}

// A field that reaches past the record would be read from the next record's bytes.
void checkLayoutFitsRecord(const std::optional<AclTable>& table, const std::string& activeFile) {
    // Without a layout or a positive stated record length there is no limit to compare with, so
    // the check passes.
    if (!table || table->recordLength <= 0) return;
    for (const auto& field : table->fields) {
        if (isComputedAclField(field)) continue;
        // Start positions count from 1, so this is the number of the field's last byte: start 11
        // with length 10 gives 20, which still fits a 20-byte record. The cast makes the sum 64
        // bits wide.
        const int64_t end = static_cast<int64_t>(field.startPosition) - 1 + field.length;
        if (end > table->recordLength) {
            throw FernhollowException("The layout of table " + table->tableName + " in " + activeFile +
                                      " is longer than its record: field " + field.name + " ends at byte " +
                                      std::to_string(end) + " of a " + std::to_string(table->recordLength) +
                                      "-byte record");
        }
    }
}

// Does the work behind loadDataFileDirectly and reports failure by throwing, so it must be called
// inside that method's try block.
AclDataLoadResult load(const std::string& tableName, const std::optional<std::string>& aclProjectPath) {
    if (!aclProjectPath || aclProjectPath->empty()) {
        print("ERROR: No ACL project loaded");
        throw FernhollowException("No ACL project loaded");
    }
    const std::string& project = *aclProjectPath;
    const std::string active = AclProjectParser::getActiveAclFilePath(project);
    std::error_code ec;
    // The file time serves the trace only. If it cannot be read, a warning is printed and the load
    // goes on; a later step decides whether it fails.
    if (const auto modified = fs::last_write_time(active, ec); !ec) {
        const auto when = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(modified));
        print("ACL project file last modified: " + localTimestampText(when));
        print("Using ACL file: " + active);
    } else {
        print("WARNING: ACL project file does not exist!");
    }

    print("Reloading data file paths from ACL project...");
    // The reference is the path as the project states it, perhaps relative, and must go through
    // resolveDataFilePath before the file is opened.
    const auto reference = referenceOf(AclProjectParser::getDataFilePaths(project), tableName);
    print("Data file path for " + tableName + ": " + reference.value_or("null"));
    if (!reference) {
        print("ERROR: No data file found for table: " + tableName);
        std::string tables;
        // The paths are fetched a second time just to list the known table names in the trace.
        for (const auto& [name, path] : AclProjectParser::getDataFilePaths(project)) tables += (tables.empty() ? "" : ", ") + name;
        print("Available tables in ACL project: [" + tables + "]");
        print("The table " + tableName + " is not defined in the ACL project file");
        print("It might be a task-generated table name rather than an actual ACL table");
        throw FernhollowException("No data file found for table: " + tableName);
    }
    const std::string path = AclDataFileLoader::resolveDataFilePath(*reference, project);

    // A missing layout is a warning here, not a failure; the parser is given the project and table
    // name and has the last word.
    const auto table = AclProjectParser::getTable(project, tableName);
    if (table) {
        print("Successfully reloaded table definition: " + table->tableName + " with " +
              std::to_string(table->fields.size()) + " fields");
    } else {
        print("WARNING: No table definition found for " + tableName);
    }
    // Has to come before the parse, so that a layout too long for its record ends in a clear
    // message instead of wrong values.
    checkLayoutFitsRecord(table, active);

    print("Loading and parsing data file...");
    AclDataParseOptions options;
    options.startRecord = 0;
    // The end is one past the last record wanted, so 0 and 10 ask for records 0 to 9.
    options.endRecord = AclDataFileLoader::kFirstRecords;
    auto dataFile = AclDataParser::parseDataFile(path, project, tableName, AclProjectLayoutSource(), options);
    print(std::string("Parse result: ") + (dataFile ? "SUCCESS" : "FAILED"));
    // The parser signals failure with an empty optional; throwing here gives the caller a text
    // naming the file, table and project.
    if (!dataFile) {
        throw FernhollowException("The data file " + path + " could not be read with the layout of table " + tableName +
                                  " in " + active);
    }
    print("Parsed " + std::to_string(dataFile->recordCount()) + " records with " +
          std::to_string(dataFile->fields().size()) + " fields");
    // The record and field counts are printed before this line because the move empties the local
    // result of its content.
    return {std::move(dataFile), path, std::nullopt};
}

}  // namespace

bool AclDataFileLoader::isAbsoluteDataFilePath(const std::string& path) {
    // On POSIX systems std::filesystem does not see "C:\data\ap.fil" as absolute, so the drive
    // letter is matched by hand. No slash is required after the colon. The pattern is built once
    // and reused.
    static const std::regex drive("^[A-Za-z]:");
    return fs::path(path).is_absolute() || std::regex_search(path, drive);
}

std::string AclDataFileLoader::resolveDataFilePath(const std::string& reference, const std::string& aclProjectPath) {
    const bool absolute = isAbsoluteDataFilePath(reference);
    print("Original data file path from ^FORMAT: " + reference);
    print(std::string("Is absolute path: ") + (absolute ? "true" : "false"));
    std::string resolved;
    const std::string folder = projectFolder(aclProjectPath);
    if (absolute) {
        resolved = reference;
        print("Using absolute path as-is: " + resolved);
    } else {
        print("ACL project directory: " + folder);
        // Separators are normalized for relative references only; an absolute one is used exactly
        // as written.
        resolved = app_paths::join(folder, app_paths::normalizeSeparators(reference));
        print("Resolved relative path: " + resolved);
    }
    const bool found = fileExists(resolved);
    print(std::string("Data file exists at resolved path: ") + (found ? "true" : "false"));
    if (found) return resolved;
    print("ERROR: Data file not found at resolved path: " + resolved);
    // An absolute reference gets no second try by file name.
    if (absolute) {
        print("FINAL ERROR: Absolute path does not exist: " + resolved);
        throw FernhollowException("Data file not found: " + resolved);
    }
    print("=== TRYING ALTERNATIVE PATH RESOLUTIONS ===");
    // With the project in /proj, "data/ap.fil" is tried as /proj/data/ap.fil first and as
    // /proj/ap.fil second.
    const std::string byName = app_paths::join(folder, app_paths::fileName(reference));
    if (fileExists(byName)) {
        print("Found data file by its name in the project folder: " + byName);
        return byName;
    }
    print("FINAL ERROR: Data file not found at any of the attempted paths");
    print("Last attempted path: " + resolved);
    // The message names the first path tried, not the one by file name.
    throw FernhollowException("Data file not found: " + resolved);
}

AclDataLoadResult AclDataFileLoader::loadDataFileDirectly(const std::string& tableName,
                                                          const std::optional<std::string>& aclProjectPath) {
    print("=== LOADING DATA FILE DIRECTLY (RELOADING ACL PROJECT) ===");
    print("Table name: " + tableName);
    print("ACL project path: " + aclProjectPath.value_or("null"));
    print("Timestamp: " + localTimestampText(std::time(nullptr)));
    try {
        return load(tableName, aclProjectPath);
    } catch (const std::exception& error) {
        print(std::string("ERROR loading data file directly: ") + error.what());
        return {std::nullopt, "", std::string(error.what())};
    }
}

}  // namespace fernhollow
