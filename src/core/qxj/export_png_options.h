#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace fernhollow {

// Local wall-clock fields of the export moment (the caller converts the clock to local time).
struct LocalDateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    static LocalDateTime now();
};

struct ExportPngOptions {
    std::string path;
    bool includeDateTime = false;
    bool includeMetadataFooter = false;

    bool operator==(const ExportPngOptions&) const = default;

    // Stored form: path, or path|<empty>|datetime-or-empty|footer-or-empty.
    static ExportPngOptions fromFieldConfig(const std::optional<std::string>& text);
    std::string toFieldConfig() const;

    static std::string resolveSavePath(const std::string& path, bool includeDateTime,
                                       const std::optional<LocalDateTime>& at = std::nullopt);
    static std::string previewFileName(const std::string& path, const std::optional<LocalDateTime>& at,
                                       bool includeDateTime);
    // (folder or none, base file name) for the task editor's fields.
    static std::pair<std::optional<std::string>, std::string> splitStoredPath(const std::string& path);
};

}  // namespace fernhollow
