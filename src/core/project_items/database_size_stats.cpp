#include "core/project_items/database_size_stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "core/duckdb/duckdb_manager.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"
#include "core/utils/console_log.h"

namespace fernhollow {
namespace {

struct Unit {
    const char* name;
    int64_t multiplier;
};

// Names are in upper case because the parsed unit is raised to upper case before the comparison.
// KB and KIB both count 1024 bytes, and so on upwards, so a decimal spelling gives the same result
// as a binary one.
constexpr std::array<Unit, 11> kUnits{{{"B", 1},
                                       {"BYTE", 1},
                                       {"BYTES", 1},
                                       {"KB", 1024},
                                       {"KIB", 1024},
                                       {"MB", 1048576},
                                       {"MIB", 1048576},
                                       {"GB", 1073741824},
                                       {"GIB", 1073741824},
                                       {"TB", 1099511627776},
                                       {"TIB", 1099511627776}}};

constexpr const char* kSizeQuery =
    "SELECT\n  database_name,\n  database_size,\n  block_size,\n  total_blocks,\n  used_blocks,\n  free_blocks\n"
    "FROM pragma_database_size();\n";

}  // namespace

std::optional<int64_t> DatabaseSizeStatsReader::parseHumanReadableSizeToBytes(const DbValue& value) {
    if (isNull(value)) return std::nullopt;
    const std::string text = config_text::trim(dbValueText(value));
    if (text.empty()) return std::nullopt;
    // Requires a number followed by a unit, with nothing else around them. "1.5 KiB" gives 1.5 and
    // KIB, so 1536 bytes; a bare "1536" does not match and is left to toInt.
    static const ConfigRegex pattern(R"(^([0-9]+(?:\.[0-9]+)?)\s*([A-Za-z]+)$)");
    const auto match = pattern.search(text);
    if (!match) return std::nullopt;
    const double number = std::stod(*match->group(1));
    const std::string unit = config_text::toUpper(*match->group(2));
    for (const auto& entry : kUnits) {
        if (unit == entry.name) return static_cast<int64_t>(std::llround(number * static_cast<double>(entry.multiplier)));
    }
    return std::nullopt;
}

std::optional<int64_t> DatabaseSizeStatsReader::toInt(const DbValue& value) {
    if (isNull(value)) return std::nullopt;
    if (const auto* integer = std::get_if<int64_t>(&value)) return *integer;
    // Drops the fraction towards zero: -2.7 becomes -2.
    if (const auto* real = std::get_if<double>(&value)) return static_cast<int64_t>(std::trunc(*real));
    if (const auto* text = std::get_if<std::string>(&value)) {
        std::string kept;
        for (char c : *text) {
            // Grouping marks fall away, so "1,234" reads as 1234.
            if ((c >= '0' && c <= '9') || c == '-') kept += c;
        }
        if (kept.empty() || kept == "-") return std::nullopt;
        try {
            size_t used = 0;
            const long long parsed = std::stoll(kept, &used);
            // A minus sign inside the digits stops stoll early: "12-3" is refused, not read as 12.
            // A number too large for the type throws and also gives nothing.
            if (used != kept.size()) return std::nullopt;
            return parsed;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return dbValueInteger(value);
}

std::string DatabaseSizeStatsReader::formatBytes(int64_t bytes) {
    // Negative counts show as zero. 1572864 bytes give "1.50 MB", and 1073741824 bytes reach 1024
    // MB and switch to "1.00 GB".
    const double mb = static_cast<double>(std::max<int64_t>(bytes, 0)) / 1048576.0;
    char buffer[64];
    if (mb >= 1024) {
        std::snprintf(buffer, sizeof buffer, "%.2f GB", mb / 1024.0);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.2f MB", mb);
    }
    return buffer;
}

int64_t DatabaseSizeStatsReader::fileSize(const std::string& path) {
    // The error code overload keeps a missing file from throwing.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

DatabaseSizeStats DatabaseSizeStatsReader::placeholder(const std::string& projectPath) {
    return {projectPath, fileSize(projectPath), 0, 0};
}

DatabaseSizeStats DatabaseSizeStatsReader::load(DuckDbManager& manager, const std::string& projectPath) {
    const int64_t fallbackSize = fileSize(projectPath);
    logTrace(logText("[ProjectProperties] Loading stats from projectPath=", projectPath, " (fallback file size=", fallbackSize, ")"));
    const auto held = manager.holdProject(projectPath);
    // Asked after the hold, so that it names the database that is open; the given path serves when
    // there is none.
    const std::string databasePath = manager.currentPath().value_or(projectPath);
    const int64_t diskSize = fileSize(databasePath);
    const int64_t onDisk = diskSize < 1 ? fallbackSize : diskSize;
    const auto rows = manager.query(kSizeQuery);
    if (rows.empty()) return {databasePath, onDisk, 0, 0};
    const DbRow& row = rows.front();
    const int64_t blockSize = toInt(row.get("block_size")).value_or(0);
    const int64_t totalBlocks = toInt(row.get("total_blocks")).value_or(0);
    const int64_t freeBlocksRaw = toInt(row.get("free_blocks")).value_or(0);
    // Both counts are kept between 0 and the total. The upper bound is raised to at least 0
    // because std::clamp needs its low bound not to exceed its high one.
    const int64_t usedBlocks = std::clamp<int64_t>(totalBlocks - freeBlocksRaw, 0, std::max<int64_t>(totalBlocks, 0));
    const int64_t freeBlocks = std::clamp<int64_t>(freeBlocksRaw, 0, std::max<int64_t>(totalBlocks, 0));
    auto pragmaTotal = parseHumanReadableSizeToBytes(row.get("database_size"));
    if (!pragmaTotal) pragmaTotal = toInt(row.get("database_size"));
    int64_t total = pragmaTotal.value_or(0);
    const int64_t blockBytes = blockSize * usedBlocks + blockSize * freeBlocks;
    // The size text is rounded and can fall below the blocks it describes. With blocks of 262144
    // bytes, 10 in total and 3 free, the blocks make 2621440 bytes; "2.4 MiB" reads as 2516582, so
    // the larger of the block sum and the disk size is used.
    if (total < 1 || (blockBytes > 0 && total < blockBytes)) {
        total = std::max(blockBytes, onDisk);
        logTrace(logText("[ProjectProperties] Overriding implausible pragma total (", pragmaTotal.value_or(0), ") with ", total, "."));
    }
    return {databasePath, total, blockSize * usedBlocks, blockSize * freeBlocks};
}

}  // namespace fernhollow
