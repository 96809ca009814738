#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow {

// One candidate array of records: its label ("$ (root)", "$.a.b") and key path from the root.
struct JsonDataPathOption {
    std::string label;
    std::vector<std::string> path;
};

// A row: one (column key, cell text) pair per column, in column order.
using JsonPreviewRow = std::vector<std::pair<std::string, std::string>>;

struct JsonTabularParseResult {
    std::vector<JsonDataPathOption> dataPaths;
    std::string selectedLabel;
    std::vector<std::string> columns;
    std::vector<JsonPreviewRow> rows;
    std::optional<std::string> error;
    bool hasError() const { return error && !error->empty(); }
};

// A record's source key prepared once for many records: trimmed, and its dotted parts.
struct JsonSourceKey {
    explicit JsonSourceKey(const std::string& sourceKey);
    std::string key;
    std::vector<std::string> parts;  // empty without a dot
};

// Reads a JSON document as a table: the arrays that can be the records, the chosen one's
// columns (nested objects flattened to dotted keys) and its first rows as texts. Stateless.
class JsonTabularParser {
public:
    using Json = nlohmann::ordered_json;

    // Never throws.
    static JsonTabularParseResult parseDocument(const std::string& text, const std::vector<std::string>& preferredPath,
                                                int previewMaxRows = 50);
    static JsonTabularParseResult parseDecoded(const Json& document, const std::vector<std::string>& preferredPath,
                                               int previewMaxRows = 50);
    static std::vector<JsonDataPathOption> discoverDataPaths(const Json& document);
    static const Json* resolveNodeAtPath(const Json& document, const std::vector<std::string>& path);
    // The member named by the key (matched exactly, else ignoring case), else the dotted path.
    static const Json* valueAtSourceKey(const Json& record, const std::string& sourceKey);
    static const Json* valueAtSourceKey(const Json& record, const JsonSourceKey& sourceKey);
    static std::string jsonValueToCellString(const Json* value);
    // The same text into `out`, whose storage is reused.
    static void jsonValueToCellString(const Json* value, std::string& out);
    // Leaves under flattened keys in document order; null values and empty objects add nothing.
    static std::vector<std::pair<std::string, const Json*>> flattenObjectFields(const Json& object);
    static std::string prettyPrintForPreview(const std::string& text);
};

std::string formatJsonPathLabel(const std::vector<std::string>& path);

}  // namespace fernhollow
