/*
 * Turns a JSON document into a table for preview. parseDocument decodes the text and passes the
 * tree to parseDecoded, which gathers the candidate arrays, takes the preferred one or a default,
 * and builds columns and rows by the kind of its first element. Records that are objects are
 * flattened to dotted keys first. Field lists and resolved nodes are pointers into the tree, so
 * the document must outlive them.
 */
#include "core/importers/json/json_tabular_parser.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/importers/json/json_document_reader.h"
#include "core/sql_utils/generator_text.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using Json = JsonTabularParser::Json;

constexpr int kMaxDepth = 6;
constexpr const char* kTabularNoArray = "No array found in JSON. Use an array of objects, e.g. [{\"col\": \"val\"}, ...].";

// Enters objects only: an array is recorded but not searched, so arrays inside records are not
// offered, and empty ones are passed over. The root has depth 0, so a path holds at most kMaxDepth
// keys. `path` is pushed and popped around each call and is unchanged on return.
void discover(const Json& node, std::vector<std::string>& path, int depth, std::vector<JsonDataPathOption>& out) {
    if (depth > kMaxDepth) return;
    if (node.is_array()) {
        if (node.empty()) return;
        const std::string label = formatJsonPathLabel(path);
        // Different paths can share a label: {"a": {"b": [1]}, "a.b": [2]} gives "$.a.b" twice,
        // and the one met first is kept.
        if (std::none_of(out.begin(), out.end(), [&](const JsonDataPathOption& o) { return o.label == label; }))
            out.push_back({label, path});
        return;
    }
    if (!node.is_object()) return;
    for (const auto& [key, value] : node.items()) {
        path.push_back(key);
        discover(value, path, depth + 1, out);
        path.pop_back();
    }
}

// The exact lookup goes first, so with both "ID" and "id" present each finds its own. Otherwise
// the first match in document order is taken.
const Json* memberIgnoringCase(const Json& object, const std::string& key) {
    if (!object.is_object()) return nullptr;
    if (auto exact = object.find(key); exact != object.end()) return &*exact;
    for (const auto& [name, value] : object.items()) {
        if (config_text::equalsIgnoreCase(name, key)) return &value;
    }
    return nullptr;
}

// `lowerKeys` runs parallel to `out`, index for index, so the two must grow together. Keys that
// differ only in case are one field under the first spelling met: {"Id": 1, "id": 2} yields just
// Id = 1.
void flatten(const Json& object, const std::string& prefix, int depth, std::vector<std::pair<std::string, const Json*>>& out,
             std::vector<std::string>& lowerKeys) {
    for (const auto& [key, value] : object.items()) {
        const std::string flat = prefix.empty() ? key : prefix + "." + key;
        // At kMaxDepth an object is no longer opened: it falls through and is kept whole as one
        // field, whose cell text is its JSON dump.
        if (value.is_object() && depth < kMaxDepth) {
            if (!value.empty()) flatten(value, flat, depth + 1, out, lowerKeys);
            continue;
        }
        // Skipped before the key is registered, so a null does not claim the name, and a key that
        // is null in every record gets no column.
        if (value.is_null()) continue;
        const std::string lower = gentext::toLower(flat);
        auto found = std::find(lowerKeys.begin(), lowerKeys.end(), lower);
        if (found == lowerKeys.end()) {
            lowerKeys.push_back(lower);
            out.emplace_back(flat, &value);
        } else {
            // The same flat key can come from two shapes: in {"a.b": 1, "a": {"b": 2}} the later
            // value 2 takes over the slot, which keeps its place in the order.
            auto& slot = out[static_cast<std::size_t>(found - lowerKeys.begin())];
            if (slot.first == flat) slot.second = &value;  // the same key again replaces; another case is dropped
        }
    }
}

// doubleText's result without printf and strtod, for the common value that %g writes in plain
// notation at the fewest digits that read back: those are the shortest digits to_chars finds
// whenever the correctly rounded text at their count is the same. None otherwise.
std::optional<std::string> plainShortestText(double value) {
    char shortest[40];
    char rounded[40];
    const char* const end = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
    const char* const e = std::find(static_cast<const char*>(shortest), end, 'e');
    if (e == end) return std::nullopt;
    std::string digits;
    for (const char* c = shortest; c != e; ++c)
        if (*c >= '0' && *c <= '9') digits += *c;
    const int count = static_cast<int>(digits.size());
    // Formats again with as many digits as the shortest form has; the precision counts only those
    // after the point, hence count - 1. If the texts differ, %g would print other digits at that
    // count, so the search in doubleText has to decide.
    const char* const roundedEnd =
        std::to_chars(rounded, rounded + sizeof rounded, value, std::chars_format::scientific, count - 1).ptr;
    if (std::string_view(shortest, end) != std::string_view(rounded, roundedEnd)) return std::nullopt;
    int exponent = 0;
    // from_chars takes a minus sign but no plus, so the '+' of "e+02" is stepped over.
    if (std::from_chars(e + 1 + (e[1] == '+'), end, exponent).ec != std::errc()) return std::nullopt;
    // 100.0 has the single digit 1 and exponent 2, so it leaves here; 123.0 has three digits with
    // the same exponent and stays.
    if (exponent < -4 || exponent >= count) return std::nullopt;  // %g writes these with an exponent
    std::string whole = "0";
    std::string fraction = digits;
    // Places the decimal point. 12.5 has digits 125 and exponent 1, which split into 12 and 5;
    // 0.05 has the digit 5 and exponent -2, so one zero goes in front of it.
    if (exponent >= 0) {
        whole = digits.substr(0, static_cast<std::size_t>(exponent) + 1);
        fraction = digits.substr(static_cast<std::size_t>(exponent) + 1);
    } else {
        fraction.insert(0, static_cast<std::size_t>(-exponent - 1), '0');
    }
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    // `digits` holds no sign, so it is taken from the scientific text; negative zero thus comes
    // out as "-0.0".
    return (shortest[0] == '-' ? "-" : "") + whole + "." + (fraction.empty() ? "0" : fraction);
}

// Tries the quick form first, then looks for the fewest %g digits that strtod reads back as the
// same value; 17 are enough for any double. Size then decides the notation: an exponent from 1e21
// up and below 1e-6, plain digits in between.
std::string doubleText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (auto plain = plainShortestText(value)) return *std::move(plain);
    const double magnitude = std::fabs(value);
    char buffer[40];
    // No fewer digits than the shortest text that reads back can do: start the search there.
    const auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    int fewest = 0;
    for (const char* c = buffer; c != shortest && *c != 'e'; ++c) fewest += *c >= '0' && *c <= '9';
    for (int precision = std::max(1, fewest); precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    std::string text = buffer;
    if (magnitude != 0 && (magnitude >= 1e21 || magnitude < 1e-6)) {
        // 1e+21, 1.5e-7: the exponent without leading zeros
        const std::size_t e = text.find('e');
        if (e != std::string::npos) {
            std::string mantissa = text.substr(0, e);
            std::string exponent = text.substr(e + 1);
            const char sign = exponent[0];
            // The sign is set aside so that only the digits lose their leading zeros: "1e-07"
            // becomes "1e-7".
            exponent = exponent.substr(1);
            while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
            return mantissa + "e" + (sign == '-' ? "-" : "+") + exponent;
        }
        return text;
    }
    // Plain notation, ".0" after a whole value.
    if (text.find('e') != std::string::npos) {
        // %g turns to an exponent sooner than this function wants: 100.0 is "1e+02" at one digit.
        // The search is repeated in fixed notation for the fewest decimals that read back, here
        // "100" with none, and ".0" is added below.
        std::snprintf(buffer, sizeof buffer, "%.17f", value);
        text = buffer;
        for (int precision = 0; precision <= 17; ++precision) {
            std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
            if (std::strtod(buffer, nullptr) == value) {
                text = buffer;
                break;
            }
        }
    }
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

// Makes two passes. The first collects columns from all the objects, even those past maxRows, so a
// key that first appears in a late record still gets its column; the second fills at most maxRows
// rows. Elements that are not objects are skipped and do not count toward the limit. Entry i of
// `stringCells` belongs to row i, so both are pushed together.
std::vector<JsonPreviewRow> rowsOfObjects(const Json& array, int maxRows, std::vector<std::string>& columns,
                                          std::vector<std::vector<bool>>& stringCells) {
    std::vector<std::string> lowerColumns;
    for (const Json& element : array) {
        if (!element.is_object()) continue;
        for (const auto& [key, value] : JsonTabularParser::flattenObjectFields(element)) {
            const std::string lower = gentext::toLower(key);
            if (std::find(lowerColumns.begin(), lowerColumns.end(), lower) != lowerColumns.end()) continue;
            lowerColumns.push_back(lower);
            columns.push_back(key);
        }
    }
    std::vector<JsonPreviewRow> rows;
    for (const Json& element : array) {
        if (static_cast<int>(rows.size()) >= maxRows) break;
        if (!element.is_object()) continue;
        const auto fields = JsonTabularParser::flattenObjectFields(element);
        JsonPreviewRow row;
        std::vector<bool> strings;
        for (const std::string& column : columns) {
            // The exact spelling is tried before any other case, since records may spell a key
            // differently: after {"Id": 1}, the record {"id": 2} puts 2 in column Id. Without a
            // match the pointer stays null and the cell is empty.
            const Json* value = nullptr;
            for (const auto& [key, v] : fields) {
                if (key == column) value = v;
            }
            if (!value) {
                const std::string lower = gentext::toLower(column);
                for (const auto& [key, v] : fields) {
                    if (gentext::toLower(key) == lower) {
                        value = v;
                        break;
                    }
                }
            }
            row.emplace_back(column, JsonTabularParser::jsonValueToCellString(value));
            strings.push_back(JsonTabularParser::isStringCell(value));
        }
        rows.push_back(std::move(row));
        stringCells.push_back(std::move(strings));
    }
    return rows;
}

// The width is that of the longest inner array, also counting those past maxRows, and shorter rows
// are padded through a null value: [[1], [2, 3]] gives Column_1 and Column_2, with "1" and "" in
// the first row.
std::vector<JsonPreviewRow> rowsOfArrays(const Json& array, int maxRows, std::vector<std::string>& columns,
                                         std::vector<std::vector<bool>>& stringCells) {
    std::size_t width = 0;
    for (const Json& element : array) {
        if (element.is_array()) width = std::max(width, element.size());
    }
    for (std::size_t i = 0; i < width; ++i) columns.push_back("Column_" + std::to_string(i + 1));
    std::vector<JsonPreviewRow> rows;
    for (const Json& element : array) {
        if (static_cast<int>(rows.size()) >= maxRows) break;
        if (!element.is_array()) continue;
        JsonPreviewRow row;
        std::vector<bool> strings;
        for (std::size_t j = 0; j < width; ++j) {
            const Json* value = j < element.size() ? &element[j] : nullptr;
            row.emplace_back(columns[j], JsonTabularParser::jsonValueToCellString(value));
            strings.push_back(JsonTabularParser::isStringCell(value));
        }
        rows.push_back(std::move(row));
        stringCells.push_back(std::move(strings));
    }
    return rows;
}

}  // namespace

// Cells are found by column key, not by position, so each line has exactly one text per entry of
// `columns`.
std::vector<std::vector<std::string>> JsonTabularParseResult::rowTexts() const {
    std::vector<std::vector<std::string>> out;
    for (const JsonPreviewRow& record : rows) {
        std::vector<std::string> line;
        for (const std::string& column : columns) {
            const auto found = std::find_if(record.begin(), record.end(), [&](const auto& cell) { return cell.first == column; });
            line.push_back(found == record.end() ? std::string() : found->second);
        }
        out.push_back(std::move(line));
    }
    return out;
}

// Keys are joined without escaping, so a label is for display and ordering; finding the node again
// takes the path.
std::string formatJsonPathLabel(const std::vector<std::string>& path) {
    if (path.empty()) return "$ (root)";
    std::string label = "$";
    for (const std::string& key : path) label += "." + key;
    return label;
}

std::vector<JsonDataPathOption> JsonTabularParser::discoverDataPaths(const Json& document) {
    std::vector<JsonDataPathOption> out;
    std::vector<std::string> path;
    discover(document, path, 0, out);
    // The order matters beyond display: defaultDataPath relies on it to settle ties between arrays
    // of equal length.
    std::stable_sort(out.begin(), out.end(), [](const JsonDataPathOption& a, const JsonDataPathOption& b) {
        if (a.path.empty() != b.path.empty()) return a.path.empty();
        return a.label < b.label;
    });
    return out;
}

// Matches keys exactly, unlike valueAtSourceKey. An empty path gives the document itself; a
// missing key, or a step into something that is not an object, gives null.
const Json* JsonTabularParser::resolveNodeAtPath(const Json& document, const std::vector<std::string>& path) {
    const Json* node = &document;
    for (const std::string& key : path) {
        if (!node->is_object()) return nullptr;
        auto found = node->find(key);
        if (found == node->end()) return nullptr;
        node = &*found;
    }
    return node;
}

// Trimming comes before splitting, so the outer spaces reach neither `key` nor `parts`.
JsonSourceKey::JsonSourceKey(const std::string& sourceKey) : key(gentext::trim(sourceKey)) {
    if (key.find('.') != std::string::npos) parts = gentext::split(key, '.');
}

const Json* JsonTabularParser::valueAtSourceKey(const Json& record, const std::string& sourceKey) {
    return valueAtSourceKey(record, JsonSourceKey(sourceKey));
}

// The whole key is tried as one member before its parts are walked, so for "a.b" the record
// {"a.b": 1, "a": {"b": 2}} gives 1. Each step of the walk ignores case in the same way, and the
// first missing part ends it with null.
const Json* JsonTabularParser::valueAtSourceKey(const Json& record, const JsonSourceKey& sourceKey) {
    if (sourceKey.key.empty()) return nullptr;
    if (const Json* direct = memberIgnoringCase(record, sourceKey.key)) return direct;
    const Json* node = sourceKey.parts.empty() ? nullptr : &record;
    for (const std::string& part : sourceKey.parts) {
        node = memberIgnoringCase(*node, part);
        if (!node) return nullptr;
    }
    return node;
}

std::string JsonTabularParser::jsonValueToCellString(const Json* value) {
    std::string out;
    jsonValueToCellString(value, out);
    return out;
}

// Replaces whatever `out` held. A missing value, a null and an empty string all give "", and only
// isStringCell tells the last from the others. Arrays, and objects too deep to flatten, become
// compact JSON.
void JsonTabularParser::jsonValueToCellString(const Json* value, std::string& out) {
    if (!value || value->is_null()) {
        out.clear();
    } else if (value->is_string()) {
        out.assign(value->get_ref<const std::string&>());
    } else if (value->is_boolean()) {
        out.assign(value->get<bool>() ? "true" : "false");
    } else if (value->is_number_integer()) {
        // Both 64-bit extremes take 20 characters, the signed one with its minus. Unsigned values
        // are read as such because those above the signed maximum would not fit the other type.
        char buffer[24];
        const auto end = value->is_number_unsigned()
                             ? std::to_chars(buffer, buffer + sizeof buffer, value->get<std::uint64_t>()).ptr
                             : std::to_chars(buffer, buffer + sizeof buffer, value->get<std::int64_t>()).ptr;
        out.assign(buffer, end);
    } else if (value->is_number_float()) {
        out = doubleText(value->get<double>());
    } else {
        out = value->dump();
    }
}

// A value that is not an object gives an empty list. The pointers refer to `object`, which must
// not be changed or destroyed while they are used.
std::vector<std::pair<std::string, const Json*>> JsonTabularParser::flattenObjectFields(const Json& object) {
    std::vector<std::pair<std::string, const Json*>> out;
    std::vector<std::string> lowerKeys;
    if (object.is_object()) flatten(object, "", 0, out, lowerKeys);
    return out;
}

namespace {

// The records proposed when none were chosen: of the arrays of objects, the one with the most
// elements (a GeoJSON's "features" before its "bbox" of six numbers, an API's list of results
// before a pair of links), the first by label of those as long; without any, the first array by
// label below the root, else the root.
const JsonDataPathOption* defaultDataPath(const nlohmann::ordered_json& document,
                                          const std::vector<JsonDataPathOption>& options) {
    const JsonDataPathOption* longest = nullptr;
    std::size_t most = 0;
    const JsonDataPathOption* firstBelowRoot = nullptr;
    for (const auto& option : options) {
        if (option.path.empty()) continue;
        if (!firstBelowRoot) firstBelowRoot = &option;
        const nlohmann::ordered_json* node = JsonTabularParser::resolveNodeAtPath(document, option.path);
        // Judged by the first element alone, as in parseDecoded, so the array proposed is one that
        // will be laid out as objects.
        if (!node || !node->is_array() || node->empty() || !node->front().is_object()) continue;
        // Strictly greater, so of two arrays with five elements each the one earlier by label
        // stays.
        if (node->size() > most) {
            most = node->size();
            longest = &option;
        }
    }
    if (longest) return longest;
    // With no path below the root, the root array is the sole option, since discover() does not
    // look inside arrays. The caller has already returned on an empty list, which front() could
    // not take.
    return firstBelowRoot ? firstBelowRoot : &options.front();
}

}  // namespace

// A preferred path that is not among the options is no error: the default is taken instead, and
// selectedLabel tells which array was used. This also applies to a path whose array is empty or
// lies deeper than kMaxDepth.
JsonTabularParseResult JsonTabularParser::parseDecoded(const Json& document, const std::vector<std::string>& preferredPath,
                                                       int previewMaxRows) {
    JsonTabularParseResult result;
    result.selectedLabel = formatJsonPathLabel({});
    result.dataPaths = discoverDataPaths(document);
    if (result.dataPaths.empty()) {
        result.error = kTabularNoArray;
        return result;
    }
    const JsonDataPathOption* selected = nullptr;
    for (const auto& option : result.dataPaths) {
        if (option.path == preferredPath) {
            selected = &option;
            break;
        }
    }
    if (!selected) selected = defaultDataPath(document, result.dataPaths);
    result.selectedLabel = selected->label;
    const Json* node = resolveNodeAtPath(document, selected->path);
    if (!node || !node->is_array()) {
        result.error = "Selected path does not point to an array.";
        return result;
    }
    // front() below needs at least one element.
    if (node->empty()) return result;
    const Json& first = node->front();
    // The first element alone picks the layout, and elements of another kind are then skipped: in
    // [{"a": 1}, 5] the 5 makes no row. When the first is neither object nor array nothing is
    // skipped, and a later object goes into the "value" column as JSON text.
    if (first.is_object()) {
        result.rows = rowsOfObjects(*node, previewMaxRows, result.columns, result.stringCells);
    } else if (first.is_array()) {
        result.rows = rowsOfArrays(*node, previewMaxRows, result.columns, result.stringCells);
    } else {
        result.columns = {"value"};
        for (const Json& element : *node) {
            if (static_cast<int>(result.rows.size()) >= previewMaxRows) break;
            result.rows.push_back({{"value", jsonValueToCellString(&element)}});
            result.stringCells.push_back({isStringCell(&element)});
        }
    }
    return result;
}

// Exceptions are turned into `error`, leaving columns and rows empty and the root label selected.
// Malformed JSON is marked by a prefix, while other failures carry their own message alone.
JsonTabularParseResult JsonTabularParser::parseDocument(const std::string& text, const std::vector<std::string>& preferredPath,
                                                        int previewMaxRows) {
    try {
        return parseDecoded(readJsonDocument(text), preferredPath, previewMaxRows);
    } catch (const JsonSyntaxError& error) {
        JsonTabularParseResult result;
        result.selectedLabel = formatJsonPathLabel({});
        result.error = std::string("Invalid JSON: ") + error.what();
        return result;
    } catch (const std::exception& error) {
        JsonTabularParseResult result;
        result.selectedLabel = formatJsonPathLabel({});
        result.error = error.what();
        return result;
    }
}

// Text that cannot be decoded is shown as it came, under the same length limit.
std::string JsonTabularParser::prettyPrintForPreview(const std::string& text) {
    constexpr std::size_t kLimit = 12000;
    std::string shown;
    try {
        shown = readJsonDocument(text).dump(2);
    } catch (const std::exception&) {
        shown = text;
    }
    // Lengths in UTF-16 code units: cut at the unit limit without splitting a character.
    std::size_t units = 0, i = 0;
    while (i < shown.size()) {
        const unsigned char c = static_cast<unsigned char>(shown[i]);
        // The lead byte tells the length of the UTF-8 sequence. A four-byte character is a
        // surrogate pair in UTF-16 and counts as two units: at 11999 units it no longer fits, and
        // the cut falls before it.
        const std::size_t bytes = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const std::size_t width = bytes == 4 ? 2 : 1;
        if (units + width > kLimit) return shown.substr(0, i) + "\n\u2026 (truncated)";
        units += width;
        i += bytes;
    }
    return shown;
}

}  // namespace fernhollow
