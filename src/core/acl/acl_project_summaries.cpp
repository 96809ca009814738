/*
 * Turns a project's tables, flows and data files into values ready for display. The name filter
 * and the text formatting work on their arguments alone, while tableProperties goes to the disk:
 * it takes the layout and the recorded paths from AclProjectParser, settles the file with
 * resolveDataFile and asks AclDataParser for the record count. A missing data file leaves its
 * optional values empty and does not fail the whole result.
 */
#include "core/acl/acl_project_summaries.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "core/acl/acl_data_parser.h"
#include "core/acl/acl_project_layout_source.h"
#include "core/acl/acl_project_parser.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;

// "<prefix>" followed by at least one digit.
bool prefixThenDigit(const std::string& lower, std::string_view prefix) {
    // The size test guards the index behind it: "task" alone is refused, "task1x" matches and
    // "tasks" does not. The name must already be lower-cased.
    return lower.size() > prefix.size() && lower.starts_with(prefix) &&
           std::isdigit(static_cast<unsigned char>(lower[prefix.size()]));
}

bool exists(const std::string& path) {
    // With an error code the test does not throw on file-system errors; a path that cannot be
    // examined counts as absent.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string shown(const nlohmann::ordered_json& document, const char* key) {
    const auto it = document.find(key);
    if (it == document.end() || it->is_null()) return "N/A";
    // Strings are shown without their JSON quotes; other values appear as JSON text, so the number
    // 3 gives "3".
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::size_t listLength(const nlohmann::ordered_json& document, const char* key) {
    const auto it = document.find(key);
    if (it == document.end() || it->is_null()) return 0;
    if (!it->is_array()) throw FernhollowException(std::string("\"") + key + "\" is not a list");
    return it->size();
}

}  // namespace

std::vector<std::string> AclProjectSummaries::countedTables(const std::vector<std::string>& tables) {
    std::vector<std::string> counted;
    for (const auto& name : tables) {
        // Lower-casing serves the test only; the name is returned as it was written.
        const std::string lower = config_text::toLower(name);
        if (prefixThenDigit(lower, "task") || prefixThenDigit(lower, "t_temp_task")) continue;
        counted.push_back(name);
    }
    return counted;
}

std::string AclProjectSummaries::formatFileSize(std::uint64_t bytes) {
    static constexpr struct {
        std::uint64_t unit;
        const char* suffix;
    } kUnits[] = {{1ULL << 30, " GB"}, {1ULL << 20, " MB"}, {1ULL << 10, " KB"}};
    // The units must run from largest to smallest, since the first that fits wins: 1536 skips GB
    // and MB and gives "1.50 KB". Rounding does not move a value up a unit, so 1048575 gives
    // "1024.00 KB".
    for (const auto& [unit, suffix] : kUnits) {
        if (bytes < unit) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / static_cast<double>(unit));
        return text + std::string(suffix);
    }
    return std::to_string(bytes) + " B";
}

std::string AclProjectSummaries::groupThousands(std::int64_t value) {
    // Front to back: GCC's optimiser takes inserts into the middle for copies out of bounds.
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string text = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in when the digits still to come are a multiple of three: 1234567 gets one
        // at i = 1 (six left) and at i = 4 (three left). The i > 0 test keeps 123 from starting
        // with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string AclProjectSummaries::flowPropertiesText(const std::string& flowName, const nlohmann::ordered_json& document) {
    std::string text = "Flow Name: " + flowName + "\n";
    text += "Version: " + shown(document, "version") + "\n";
    text += "Created: " + shown(document, "createdDate") + "\n";
    text += "Number of Tasks: " + std::to_string(listLength(document, "tasks")) + "\n";
    text += "Number of Connections: " + std::to_string(listLength(document, "connections")) + "\n";
    text += "Task Counter: " + shown(document, "taskCounter") + "\n";
    return text;
}

std::string AclProjectSummaries::resolveDataFile(const std::string& projectPath, const std::string& recorded) {
    const auto backslash = recorded.find_last_of('\\');
    // A relative name with forward slashes, such as "data/x.fil", does not count as having a
    // folder and is taken relative to the project's folder.
    const bool withFolder = backslash != std::string::npos || fs::path(recorded).is_absolute();
    if (withFolder && exists(recorded)) return recorded;
    // A Windows path names its file after the last backslash; it is looked for beside the project.
    const std::string relative = backslash == std::string::npos ? recorded : recorded.substr(backslash + 1);
    return (fs::path(projectPath).parent_path() / relative).string();
}

AclProjectSummaries::TableProperties AclProjectSummaries::tableProperties(const std::string& projectPath,
                                                                          const std::string& tableName) {
    TableProperties properties;
    properties.tableName = tableName;
    const auto layout = AclProjectParser::getTableFields(projectPath, tableName);
    for (const auto& field : layout) {
        std::string detail = ": " + field.aclFieldType.value_or(field.type) + " (position: " +
                             std::to_string(field.startPosition) + ", length: " + std::to_string(field.length);
        if (field.decimals) detail += ", " + std::to_string(*field.decimals) + " decimals";
        detail += ")";
        properties.fields.push_back({field.name, detail, field.computedFormula});
    }
    const auto paths = AclProjectParser::getDataFilePaths(projectPath);
    const auto recorded = paths.find(tableName);
    // From here on an early return still carries the fields; only location, size and record count
    // stay empty.
    if (recorded == paths.end()) return properties;
    const std::string file = resolveDataFile(projectPath, recorded->second);
    if (!exists(file)) return properties;
    properties.location = file;
    std::error_code ec;
    properties.fileSize = static_cast<std::uint64_t>(fs::file_size(file, ec));
    try {
        AclDataParseOptions options;
        // The narrow record range keeps the parse short; the count is taken from totalRecords(),
        // not from the number of records parsed.
        options.startRecord = 0;
        options.endRecord = 1;
        options.suppressPerRecordLogging = true;
        if (const auto data = AclDataParser::parseDataFile(file, projectPath, tableName, AclProjectLayoutSource{}, options)) {
            properties.recordCount = data->totalRecords();
        }
    } catch (const std::exception& e) {
        // A failed parse costs only the record count; location and size are already set and are
        // still returned.
        std::cout << "Error parsing data file for row count: " << e.what() << std::endl;
    }
    return properties;
}

}  // namespace fernhollow
