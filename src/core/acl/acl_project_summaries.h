#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow {

// What the ACL project dialogs show, read from the project file and its data files.
class AclProjectSummaries {
public:
    AclProjectSummaries() = delete;

    // The project information's table count: without "task<digits>..." and "t_temp_task<digits>..."
    // (lower-cased), a narrower rule than the sidebar's.
    static std::vector<std::string> countedTables(const std::vector<std::string>& tables);

    // "1023 B", "1.00 KB", "1.50 MB", "2.00 GB".
    static std::string formatFileSize(std::uint64_t bytes);
    // 1234567 -> "1,234,567".
    static std::string groupThousands(std::int64_t value);

    // The six lines of a stored flow's properties, each ended by a line feed. Throws
    // FernhollowException when "tasks" or "connections" is there but not a list.
    static std::string flowPropertiesText(const std::string& flowName, const nlohmann::ordered_json& document);

    struct TableProperties {
        std::string tableName;
        std::optional<std::string> location;   // the resolved data file, when it exists
        std::optional<std::uint64_t> fileSize;
        std::optional<std::int64_t> recordCount;
        struct FieldLine {
            std::string name;
            std::string detail;                    // ": TYPE (position: ..., length: ...)"
            std::optional<std::string> formula;
        };
        std::vector<FieldLine> fields;
    };
    static TableProperties tableProperties(const std::string& projectPath, const std::string& tableName);
    // The recorded data file: as recorded when it names a folder and exists there, else beside the
    // project file.
    static std::string resolveDataFile(const std::string& projectPath, const std::string& recorded);
};

}  // namespace fernhollow
