// JSON documents as tables: the preview's parse of any text gives rows or a clear error, the
// same twice, every row as wide as its columns; and the import's record stream hands over the
// very records the preview's tree holds at the chosen path.
#include <nlohmann/json.hpp>

#include "core/importers/json/json_document_reader.h"
#include "core/importers/json/json_tabular_parser.h"
#include "fuzz_support.h"

using namespace fernhollow;
using fernhollow::fuzz::fail;

namespace json_tabular_fuzz {

std::string describe(const JsonTabularParseResult& result) {
    nlohmann::ordered_json out;
    out["error"] = result.error.value_or("-");
    out["selected"] = result.selectedLabel;
    for (const auto& path : result.dataPaths) out["paths"].push_back(path.label);
    out["columns"] = result.columns;
    for (const auto& row : result.rows) {
        nlohmann::ordered_json cells = nlohmann::ordered_json::array();
        for (const auto& [key, cell] : row) cells.push_back({key, cell});
        out["rows"].push_back(std::move(cells));
    }
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void checkShape(const JsonTabularParseResult& result) {
    if (result.hasError()) {
        if (!result.rows.empty()) fail("an error came with rows", *result.error, std::to_string(result.rows.size()));
        return;
    }
    if (result.dataPaths.empty()) fail("rows without a data path", result.selectedLabel, "");
    if (result.rows.size() > 50) fail("more preview rows than asked for", std::to_string(result.rows.size()), "50");
    for (const auto& row : result.rows) {
        if (row.size() != result.columns.size()) {
            fail("a row is not as wide as the columns", std::to_string(row.size()), std::to_string(result.columns.size()));
        }
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (row[i].first != result.columns[i]) fail("a cell under another column", row[i].first, result.columns[i]);
        }
    }
}

// The stream reads the records the tree has at the same path, one by one and in order.
void checkStreamAgreesWithTree(const std::string& text, const JsonTabularParseResult& result) {
    const JsonDataPathOption* selected = nullptr;
    for (const auto& option : result.dataPaths) {
        if (option.label == result.selectedLabel) selected = &option;
    }
    if (!selected) return;
    const nlohmann::ordered_json tree = readJsonDocument(text);
    const nlohmann::ordered_json* node = JsonTabularParser::resolveNodeAtPath(tree, selected->path);
    if (!node || !node->is_array()) fail("the selected path is no array", selected->label, "");
    // Compared once the stream has ended: a key repeated above the records is found only after
    // the records of its first value, and then the whole stream is refused.
    std::vector<nlohmann::ordered_json> records;
    JsonRecordStreamResult streamed;
    const auto streamFrom = [&](const std::string& document) {
        records.clear();
        streamed = streamJsonRecords(document, selected->path,
                                     [&](JsonStreamRecord& record) { records.push_back(record.decoded()); });
    };
    try {
        try {
            streamFrom(text);
        } catch (const JsonSyntaxError&) {
            // JSON lines: the import streams the array of their records, as the tree reads them.
            const std::optional<std::string> lines = jsonLinesAsArrayText(text);
            if (!lines) throw;
            streamFrom(*lines);
        }
    } catch (const JsonRecordStreamRepeatedKey&) {
        return;  // refused with its reason: the tree's reading tells what the document means
    }
    if (!streamed.foundRecords || records.size() != node->size() || streamed.records != static_cast<int64_t>(records.size())) {
        fail("the stream did not read every record", std::to_string(records.size()), std::to_string(node->size()));
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i] != (*node)[i]) fail("the stream read another record than the tree holds", records[i].dump(), std::to_string(i));
    }
}

}  // namespace json_tabular_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fernhollow::fuzz::Input in = fernhollow::fuzz::Input::split(data, size);
    // The selector picks a preferred path: none, the first key, or a two-key path.
    std::vector<std::string> preferred;
    if (in.selector % 3 == 1) preferred = {"data"};
    if (in.selector % 3 == 2) preferred = {"result", "items"};
    const JsonTabularParseResult first = JsonTabularParser::parseDocument(in.text, preferred);
    const JsonTabularParseResult second = JsonTabularParser::parseDocument(in.text, preferred);
    const std::string described = json_tabular_fuzz::describe(first);
    fernhollow::fuzz::expectSame("json preview: the same text twice", described, json_tabular_fuzz::describe(second));
    json_tabular_fuzz::checkShape(first);
    if (!first.hasError()) json_tabular_fuzz::checkStreamAgreesWithTree(in.text, first);
    const std::string shown = JsonTabularParser::prettyPrintForPreview(in.text);
    if (shown.size() > 4 * 12000 + 64) fail("the preview text is not cut", std::to_string(shown.size()), "");
    return 0;
}
