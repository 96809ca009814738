#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/import_column_names.h"
#include "core/importers/json/json_duckdb_importer.h"
#include "core/importers/json/json_tabular_parser.h"
#include "query_text.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::writeFile;

std::string describe(const JsonTabularParseResult& result) {
    std::string out;
    for (const auto& column : result.columns) out += column + ",";
    out += "|";
    for (const auto& row : result.rows) {
        for (const auto& [key, value] : row) out += value + ";";
        out += "|";
    }
    return out;
}

TEST(JsonTabularParser, CandidatesColumnsAndCells) {
    auto result = JsonTabularParser::parseDocument(R"([{"a": 1}, {"A": 2, "b": null}])", {});
    EXPECT_EQ(describe(result), "a,|1;|2;|");
    result = JsonTabularParser::parseDocument(R"({"meta": {"items": [1]}, "data": [{"x": {"y": 1.0, "z": [1, 2]}}]})", {});
    ASSERT_EQ(result.dataPaths.size(), 2u);
    EXPECT_EQ(result.dataPaths[0].label, "$.data");
    EXPECT_EQ(result.selectedLabel, "$.data");
    EXPECT_EQ(describe(result), "x.y,x.z,|1.0;[1,2];|");
    result = JsonTabularParser::parseDocument(R"({"meta": {"items": [1]}, "data": [{"x": 1}]})", {"meta", "items"});
    EXPECT_EQ(describe(result), "value,|1;|");
    EXPECT_EQ(describe(JsonTabularParser::parseDocument(R"([[1, 2], [3], "z"])", {})), "Column_1,Column_2,|1;2;|3;;|");
    EXPECT_EQ(describe(JsonTabularParser::parseDocument(R"([1, "two", true, null, {"k": 1}, 1e2, 1.5e-7])", {})),
              "value,|1;|two;|true;|;|{\"k\":1};|100.0;|1.5e-7;|");
    const auto deep = JsonTabularParser::parseDocument(R"({"a":{"b":{"c":{"d":{"e":{"f":[1]}}}}},"g":{"h":{"i":{"j":{"k":{"l":{"m":[1]}}}}}}})", {});
    ASSERT_EQ(deep.dataPaths.size(), 1u);
    EXPECT_EQ(deep.dataPaths[0].label, "$.a.b.c.d.e.f");
    EXPECT_EQ(JsonTabularParser::parseDocument("{oops", {}).error->rfind("Invalid JSON: ", 0), 0u);
    EXPECT_EQ(JsonTabularParser::parseDocument(R"({"a": 1})", {}).error,
              "No array found in JSON. Use an array of objects, e.g. [{\"col\": \"val\"}, ...].");
    // A key with a dot read directly, before the nested path.
    const auto record = nlohmann::ordered_json::parse(R"({"a.b": 1, "a": {"b": 2}})");
    EXPECT_EQ(JsonTabularParser::jsonValueToCellString(JsonTabularParser::valueAtSourceKey(record, "a.b")), "1");
    EXPECT_EQ(JsonTabularParser::flattenObjectFields(record).size(), 1u);
    EXPECT_EQ(JsonTabularParser::prettyPrintForPreview(std::string(12001, 'x')), std::string(12000, 'x') + "\n\u2026 (truncated)");
}

TEST(JsonTabularParser, LongNumbersKeepTheirDigits) {
    const auto result = JsonTabularParser::parseDocument(R"([{"n": 123456789012345678901234, "d": 1234567890.123456789}])", {});
    EXPECT_EQ(describe(result), "n,d,|123456789012345678901234;1234567890.123456789;|");
}

TEST(ImportColumnNames, SanitizedAndUnique) {
    EXPECT_EQ(sanitizeImportColumnNames({" Net Amount ", "net-amount", "Net_Amount", "1st", "", "___"}),
              (std::vector<std::string>{"Net_Amount", "net_amount_2", "Net_Amount_3", "c_1st", "Column_5", "Column_6"}));
    EXPECT_EQ(sanitizeImportColumnNames({"a", "a", "a_2"}), (std::vector<std::string>{"a", "a_3", "a_2"}));
    // Letters of every script stay; the spaces, dashes and signs between them do not.
    EXPECT_EQ(sanitizeImportColumnNames({"\u0418\u043c\u044f", "Caf\u00e9 Br\u00fbl\u00e9", "\u0421\u0443\u043c\u043c\u0430 \u2013 \u00a3",
                                         "\u00a0\u540d\u524d\u00a0", "\u00bf?"}),
              (std::vector<std::string>{"\u0418\u043c\u044f", "Caf\u00e9_Br\u00fbl\u00e9", "\u0421\u0443\u043c\u043c\u0430",
                                        "\u540d\u524d", "Column_5"}));
    EXPECT_EQ(sanitizeImportColumnNames({"Name", "name"}, true), (std::vector<std::string>{"Name", "name"}));
}

class JsonImport : public ::testing::Test {
protected:
    void SetUp() override {
        manager_.openProject((dir_ / "p.qxj").string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager_);
    }
    void TearDown() override { manager_.closeProject(); }
    std::string rows(const std::string& query) { return testing::queryText(manager_, query); }
    JsonImportConfig config(const std::string& file) const {
        JsonImportConfig c;
        c.filePath = (dir_ / file).string();
        c.recordsPath = {"data"};
        c.tableName = "orders";
        c.columnNames = {"id", "customer name", "amount", "when"};
        c.sourceKeys = {"id", "customer.name", "amount", "booked"};
        c.columnTypes = {"numeric", "string", "numeric", "date"};
        c.columnDateFormats = {"", "", "", ""};
        c.columnDateTimeFormats = {"", "", "", ""};
        c.columnDecimals = {0, 0, 2, 0};
        return c;
    }
    TempDir dir_;
    DuckDbManager manager_;
};

TEST_F(JsonImport, NestedRecordsBecomeTypedRows) {
    writeFile(dir_ / "o.json",
              R"({"meta": {"n": 3}, "data": [)"
              R"({"id": 1, "customer": {"name": "  Ann  "}, "amount": "1,234.5", "booked": "2024-01-15"},)"
              R"(5, {"id": 2, "customer": {"name": "   "}, "amount": 12345678901234.57, "booked": "bad"},)"
              R"({"id": 123456789012345678, "amount": "abc"}]})");
    EXPECT_EQ(JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, config("o.json"), "Visual Flow", true, "flow-7"), 3);
    EXPECT_EQ(rows("SELECT * FROM orders"),
              "1|  Ann  |1234.50|2024-01-15\n2|NULL|12345678901234.57|NULL\n123456789012345678|NULL|NULL|NULL\n");
    EXPECT_EQ(rows("SELECT column_name FROM information_schema.columns WHERE table_name = 'orders' ORDER BY ordinal_position"),
              "id\ncustomer_name\namount\nwhen\n");
    EXPECT_EQ(rows("SELECT created_source, created_flow_id FROM qxj_meta.table_metadata WHERE table_name = 'orders'"),
              "Visual Flow|flow-7\n");
    EXPECT_NE(rows("SELECT command_text FROM qxj_meta.command_log WHERE source = 'Visual Flow'").find("IMPORT JSON INTO \"orders\""),
              std::string::npos);
}

TEST_F(JsonImport, Latin1FileImportsAsItPreviews) {
    writeFile(dir_ / "l.json", "{\"data\": [{\"id\": 1, \"customer\": {\"name\": \"Jos\xE9\"}}]}");
    JsonImportConfig c = config("l.json");
    c.columnTypes = {"numeric", "string", "ignore", "ignore"};  // keys the file does not hold
    EXPECT_EQ(JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, c), 1);
    EXPECT_EQ(rows("SELECT \"customer_name\" FROM orders"), "Jos\xC3\xA9\n");
}

TEST_F(JsonImport, FailuresLeaveTheOldTable) {
    manager_.execute("CREATE TABLE orders AS SELECT 42 AS old");
    struct Case {
        std::string document, message;
    };
    const std::vector<Case> cases = {
        {R"({"data": [], "other": [1]})", "No rows found at the selected JSON path."},
        {R"({"data": {"x": 1}, "other": [1]})", "JSON records path no longer resolves to an array."},
        {R"({"data": {}})", "No array found in JSON. Use an array of objects, e.g. [{\"col\": \"val\"}, ...]."},
    };
    for (const Case& c : cases) {
        writeFile(dir_ / "f.json", c.document);
        try {
            JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, config("f.json"));
            ADD_FAILURE() << c.document;
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    // Records already written when the text turns out broken, or every column ignored.
    writeFile(dir_ / "f.json", R"({"data": [{"id": 1}, {"id": 2}], "tail": })");
    try {
        JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, config("f.json"));
        ADD_FAILURE() << "broken text imported";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Invalid JSON: ", 0), 0u) << error.what();
    }
    writeFile(dir_ / "f.json", R"({"data": [{"id": 1}]})");
    JsonImportConfig ignored = config("f.json");
    ignored.columnTypes = {"ignore", "ignore", "ignore", "ignore"};
    EXPECT_THROW(JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, ignored), std::exception);
    EXPECT_THROW(JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, config("missing.json")), std::exception);
    EXPECT_EQ(rows("SELECT * FROM orders"), "42\n");
    EXPECT_EQ(rows("SELECT count(*) FROM duckdb_tables() WHERE table_name LIKE '\\_\\_fernhollow\\_import%' ESCAPE '\\'"),
              "0\n");
}

// Where the records sit and what they are; a key given twice means its last value, as a
// decoded document reads it.
TEST_F(JsonImport, RecordShapesAndRepeatedKeys) {
    struct Case {
        std::string document;
        std::vector<std::string> path, names, keys;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {R"([{"id": 1, "v": "a"}, {"id": 2}])", {}, {"id", "v"}, {"id", "v"}, "1|a\n2|NULL\n"},
        {R"({"a": {"b": [[1, "x", true], [2]]}})", {"a", "b"}, {"id", "v"}, {"", ""}, "1|x\n2|NULL\n"},
        {R"({"data": [7, "8", null]})", {"data"}, {"id"}, {"id"}, "7\n8\nNULL\n"},
        {R"({"data": [{"id": 1, "v": {"deep": [1, 2]}}]})", {"data"}, {"id", "v"}, {"id", "v.deep"}, "1|[1,2]\n"},
        {R"({"data": [{"ID": 3, "v": "p", "V": "q"}]})", {"data"}, {"id", "v"}, {"id", "V"}, "3|q\n"},
        {R"({"data": [{"id": 1, "id": 4}]})", {"data"}, {"id"}, {"id"}, "4\n"},
        {R"({"data": [{"id": 1}], "data": [{"id": 2}, {"id": 3}]})", {"data"}, {"id"}, {"id"}, "2\n3\n"},
        {R"({"x": {"data": [{"id": 1}]}, "x": {"data": [{"id": 5}]}})", {"x", "data"}, {"id"}, {"id"}, "5\n"},
        {R"({"data": [{"id": 1}], "m": 1, "m": 2})", {"data"}, {"id"}, {"id"}, "1\n"},
    };
    for (const Case& c : cases) {
        writeFile(dir_ / "s.json", c.document);
        JsonImportConfig shape;
        shape.filePath = (dir_ / "s.json").string();
        shape.recordsPath = c.path;
        shape.tableName = "shaped";
        shape.columnNames = c.names;
        shape.sourceKeys = c.keys;
        shape.columnTypes.assign(c.names.size(), "string");
        shape.columnTypes[0] = "numeric";
        shape.columnDecimals.assign(c.names.size(), 0);
        try {
            JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, shape);
            EXPECT_EQ(rows("SELECT * FROM shaped"), c.expected) << c.document;
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.document << ": " << error.what();
        }
    }
}

}  // namespace
}  // namespace fernhollow
