#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

class DuckDbManager;

// Where the packaged gzip assets come from, where they are unpacked, and the SHA-256 each unpacked
// extension must have before it is LOADed (the folder is user-writable).
struct ExcelExtensionEnvironment {
    std::filesystem::path assetRoot;          // folder holding assets/duckdb_extensions/...
    std::filesystem::path applicationSupport; // folder receiving duckdb_extensions/...
    // version -> expected lower-case hex SHA-256 of the unpacked file; a version without an entry is never
    // LOADed. Empty: the pinned table below.
    std::function<std::optional<std::string>(const std::string& version)> pinnedSha256;
};

class DuckDbExcelExtensionLoader {
public:
    static constexpr const char* kPlatform = "linux_amd64";
    static constexpr const char* kPackagedVersion = "v1.4.0";

    // Uses the default environment (packaged assets beside the executable, the application-support folder).
    static void ensureLoaded(DuckDbManager& gateway);
    static void ensureLoaded(DuckDbManager& gateway, const ExcelExtensionEnvironment& environment);

    static ExcelExtensionEnvironment defaultEnvironment();
    static std::optional<std::string> probeRuntimeVersion(DuckDbManager& gateway);
    static std::vector<std::string> candidateVersions(const std::optional<std::string>& runtimeVersion);
    static std::string gzAssetPath(const std::string& version);
    // The pinned SHA-256 of the packaged extension of a version (none for versions not shipped).
    static std::optional<std::string> pinnedSha256(const std::string& version);
    static std::string fileSha256(const std::filesystem::path& file);
    static std::filesystem::path resolveExtensionFile(const std::string& version,
                                                      const ExcelExtensionEnvironment& environment);
};

}  // namespace fernhollow
