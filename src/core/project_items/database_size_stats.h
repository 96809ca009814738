#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/records/db_value.h"

namespace fernhollow {

class DuckDbManager;

// The size figures of one project database file.
struct DatabaseSizeStats {
    std::string databasePath;
    int64_t totalBytes = 0;
    int64_t usedBytes = 0;
    int64_t freeBytes = 0;
};

class DatabaseSizeStatsReader {
public:
    // Opens the project when needed and closes it again then; errors propagate.
    static DatabaseSizeStats load(DuckDbManager& manager, const std::string& projectPath);
    // The figures before anything is read: the file's size on disk, nothing used or free.
    static DatabaseSizeStats placeholder(const std::string& projectPath);

    static std::optional<int64_t> parseHumanReadableSizeToBytes(const DbValue& value);
    static std::optional<int64_t> toInt(const DbValue& value);
    static std::string formatBytes(int64_t bytes);
    static int64_t fileSize(const std::string& path);  // 0 when missing
};

}  // namespace fernhollow
