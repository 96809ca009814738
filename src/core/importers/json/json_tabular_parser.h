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
    // Per row, per cell of it: whether the value is a JSON string, written so on purpose ("1.0",
    // "007"), where a JSON number's text is its number's own (1.0 is the number one).
    std::vector<std::vector<bool>> stringCells;
    std::optional<std::string> error;
    bool hasError() const { return error && !error->empty(); }
    // The rows' texts in the order of `columns`, "" for a key a record lacks.
    std::vector<std::vector<std::string>> rowTexts() const;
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
    // Whether the cell of `value` is a JSON string's text. A number kept as its text for its
    // digits (readJsonDocument) counts as one too: the tree no longer tells them apart.
    static bool isStringCell(const Json* value) { return value && value->is_string(); }
    // The same text into `out`, whose storage is reused.
    static void jsonValueToCellString(const Json* value, std::string& out);
    // Leaves under flattened keys in document order; null values and empty objects add nothing.
    static std::vector<std::pair<std::string, const Json*>> flattenObjectFields(const Json& object);
    static std::string prettyPrintForPreview(const std::string& text);
};

std::string formatJsonPathLabel(const std::vector<std::string>& path);

}  // namespace fernhollow
