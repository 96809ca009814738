/*
 * Tests the path JSON takes into a DuckDB table: parsing a text into preview columns and cells,
 * proposing column types from that preview, checking a whole text against the chosen types, and
 * importing the file as typed rows. The parser and column-name tests work on texts in memory,
 * while the JsonImport fixture gives a test its own directory and open project, writes a file
 * there, runs the importer and reads the table back as text. Expected rows are written out by
 * hand, built beside the document, or taken from Python's json module run on the same data. Losses
 * are compared through a ConversionCheck that the importer fills, so a test that imports more than
 * once resets it or makes a new one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/import_column_names.h"
#include "core/duckdb/duckdb_exception.h"
#include "core/importers/json/json_document_reader.h"
#include "core/importers/json/json_duckdb_importer.h"
#include "core/importers/json/json_import_column_settings.h"
#include "core/importers/json/json_tabular_parser.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "core/utils/config_text.h"
#include "number_text_records.h"
#include "python_reading.h"
#include "query_text.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::writeFile;

// Flattens a parse result into one comparable string: column names each followed by a comma, a
// bar, then the cells of a row each followed by a semicolon and a bar to end the row. Two records
// under column a give "a,|1;|2;|". Cell keys are not printed, so a wrong key on a cell would not
// show here.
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
    // The key "A" falls into the column "a", which keeps the first spelling. The key "b" is null
    // in the one record that has it and makes no column.
    auto result = JsonTabularParser::parseDocument(R"([{"a": 1}, {"A": 2, "b": null}])", {});
    EXPECT_EQ(describe(result), "a,|1;|2;|");
    // Both arrays are candidates, and the array of objects is listed first although it is written
    // second. Nested objects become dotted columns, an inner array stays one cell of compact JSON,
    // and 1.0 keeps its decimal.
    result = JsonTabularParser::parseDocument(R"({"meta": {"items": [1]}, "data": [{"x": {"y": 1.0, "z": [1, 2]}}]})", {});
    ASSERT_EQ(result.dataPaths.size(), 2u);
    EXPECT_EQ(result.dataPaths[0].label, "$.data");
    EXPECT_EQ(result.selectedLabel, "$.data");
    EXPECT_EQ(describe(result), "x.y,x.z,|1.0;[1,2];|");
    // Without a choice the longest array of objects holds the records: not a GeoJSON's bounding
    // box, nor a pair of links before the results.
    for (const auto& [document, label] : std::vector<std::pair<std::string, std::string>>{
             {R"({"type": "FeatureCollection", "bbox": [1, 2, 3, 4, 5, 6], "features": [{"id": 1}, {"id": 2}]})",
              "$.features"},
             {R"({"a": {"links": [{"href": "x"}, {"href": "y"}]}, "results": [{"id": 1}, {"id": 2}, {"id": 3}]})",
              "$.results"},
             {R"({"b": [3, 4, 5], "a": [[1], [2]]})", "$.a"}}) {
        EXPECT_EQ(JsonTabularParser::parseDocument(document, {}).selectedLabel, label) << document;
    }
    // A path given by the caller wins over the choice the parser would make. Bare values have no
    // keys, so their column is called "value".
    result = JsonTabularParser::parseDocument(R"({"meta": {"items": [1]}, "data": [{"x": 1}]})", {"meta", "items"});
    EXPECT_EQ(describe(result), "value,|1;|");
    // Records that are arrays get numbered columns. The short record [3] is filled up with an
    // empty cell, and the lone "z" among arrays makes no row.
    EXPECT_EQ(describe(JsonTabularParser::parseDocument(R"([[1, 2], [3], "z"])", {})), "Column_1,Column_2,|1;2;|3;;|");
    // In a list of mostly bare values an object becomes its JSON text and null an empty cell.
    // Numbers are printed from their value: 1e2 comes back as 100.0.
    EXPECT_EQ(describe(JsonTabularParser::parseDocument(R"([1, "two", true, null, {"k": 1}, 1e2, 1.5e-7])", {})),
              "value,|1;|two;|true;|;|{\"k\":1};|100.0;|1.5e-7;|");
    // The array under f lies six keys down and is found, while the one under m lies seven keys
    // down and is not. One candidate therefore remains.
    const auto deep = JsonTabularParser::parseDocument(R"({"a":{"b":{"c":{"d":{"e":{"f":[1]}}}}},"g":{"h":{"i":{"j":{"k":{"l":{"m":[1]}}}}}}})", {});
    ASSERT_EQ(deep.dataPaths.size(), 1u);
    EXPECT_EQ(deep.dataPaths[0].label, "$.a.b.c.d.e.f");
    // Calling rfind with position 0 can match at the start alone, so this tests the prefix and
    // leaves the parser's own wording after it open.
    EXPECT_EQ(JsonTabularParser::parseDocument("{oops", {}).error->rfind("Invalid JSON: ", 0), 0u);
    EXPECT_EQ(JsonTabularParser::parseDocument(R"({"a": 1})", {}).error,
              "No array found in JSON. Use an array of objects, e.g. [{\"col\": \"val\"}, ...].");
    // A key with a dot read directly, before the nested path.
    const auto record = nlohmann::ordered_json::parse(R"({"a.b": 1, "a": {"b": 2}})");
    EXPECT_EQ(JsonTabularParser::jsonValueToCellString(JsonTabularParser::valueAtSourceKey(record, "a.b")), "1");
    // The dotted key and the nested path both flatten to "a.b", so they share one field instead of
    // making two.
    EXPECT_EQ(JsonTabularParser::flattenObjectFields(record).size(), 1u);
    // The limit is 12000 characters: with 12001, one is dropped and the marker is added on a new
    // line.
    EXPECT_EQ(JsonTabularParser::prettyPrintForPreview(std::string(12001, 'x')), std::string(12000, 'x') + "\n\u2026 (truncated)");
}

// A double holds about 17 significant digits. These numbers have 24 and 19, so passing either one
// through a double would change its last digits.
TEST(JsonTabularParser, LongNumbersKeepTheirDigits) {
    const auto result = JsonTabularParser::parseDocument(R"([{"n": 123456789012345678901234, "d": 1234567890.123456789}])", {});
    EXPECT_EQ(describe(result), "n,d,|123456789012345678901234;1234567890.123456789;|");
}

TEST(ImportColumnNames, SanitizedAndUnique) {
    // Names are trimmed, and a space or dash inside becomes an underscore. Uniqueness ignores
    // case, so "net-amount" clashes with "Net_Amount" and gets _2, and the third gets _3. A
    // leading digit gets the prefix c_, and a name with nothing left takes its 1-based position:
    // the fifth becomes Column_5.
    EXPECT_EQ(sanitizeImportColumnNames({" Net Amount ", "net-amount", "Net_Amount", "1st", "", "___"}),
              (std::vector<std::string>{"Net_Amount", "net_amount_2", "Net_Amount_3", "c_1st", "Column_5", "Column_6"}));
    // The second "a" would become a_2, but the third header already has that name, so the suffix
    // moves on to a_3 and the header's own name stays untouched.
    EXPECT_EQ(sanitizeImportColumnNames({"a", "a", "a_2"}), (std::vector<std::string>{"a", "a_3", "a_2"}));
    // Letters of every script stay; the spaces, dashes and signs between them do not.
    EXPECT_EQ(sanitizeImportColumnNames({"\u0418\u043c\u044f", "Caf\u00e9 Br\u00fbl\u00e9", "\u0421\u0443\u043c\u043c\u0430 \u2013 \u00a3",
                                         "\u00a0\u540d\u524d\u00a0", "\u00bf?"}),
              (std::vector<std::string>{"\u0418\u043c\u044f", "Caf\u00e9_Br\u00fbl\u00e9", "\u0421\u0443\u043c\u043c\u0430",
                                        "\u540d\u524d", "Column_5"}));
    // With the second argument true, names that differ in case alone count as different and get no
    // suffix.
    EXPECT_EQ(sanitizeImportColumnNames({"Name", "name"}, true), (std::vector<std::string>{"Name", "name"}));
}

// GoogleTest builds a new fixture object for each test, so no table, file or cancel request held
// by the manager carries over from one test to the next.
class JsonImport : public ::testing::Test {
protected:
    // The schema is set up through the manager, so the project has to be opened first.
    void SetUp() override {
        manager_.openProject((dir_ / "p.qxj").string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager_);
    }
    void TearDown() override { manager_.closeProject(); }
    // Gives a query's result as text: cells joined by a bar, a newline after each row, and NULL
    // for a null. Python's output is printed in the same shape so that the two can be compared
    // directly.
    std::string rows(const std::string& query) { return testing::queryText(manager_, query); }
    // The column vectors run in parallel: index i describes the same column in each of them, so a
    // test that changes the columns has to change the vectors together. Source keys may be dotted
    // paths into nested objects, as "customer.name" is, and the 2 in columnDecimals belongs to
    // "amount".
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
    // Declared before manager_, so it is destroyed after it: the directory object outlives the
    // manager whose project file lies in it.
    TempDir dir_;
    DuckDbManager manager_;
};

TEST_F(JsonImport, NestedRecordsBecomeTypedRows) {
    writeFile(dir_ / "o.json",
              R"({"meta": {"n": 3}, "data": [)"
              R"({"id": 1, "customer": {"name": "  Ann  "}, "amount": "1,234.5", "booked": "2024-01-15"},)"
              R"(5, {"id": 2, "customer": {"name": "   "}, "amount": 12345678901234.57, "booked": "bad"},)"
              R"({"id": 123456789012345678, "amount": "abc"}]})");
    // Four elements stand under "data", but the bare 5 has no members to fill several columns
    // with, so three rows are counted.
    EXPECT_EQ(JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, config("o.json"), "Visual Flow", true, "flow-7"), 3);
    // The grouping comma is dropped and the amount filled up to two decimals: "1,234.5" becomes
    // 1234.50. Strings keep their spaces, even one of spaces alone, while "bad" and "abc" become
    // NULL in their typed columns. The last record has no customer at all, which reads as NULL
    // too.
    EXPECT_EQ(rows("SELECT * FROM orders"),
              "1|  Ann  |1234.50|2024-01-15\n2|   |12345678901234.57|NULL\n123456789012345678|NULL|NULL|NULL\n");
    // The configured name "customer name" reaches the table in its sanitized form, so queries have
    // to use customer_name.
    EXPECT_EQ(rows("SELECT column_name FROM information_schema.columns WHERE table_name = 'orders' ORDER BY ordinal_position"),
              "id\ncustomer_name\namount\nwhen\n");
    EXPECT_EQ(rows("SELECT created_source, created_flow_id FROM qxj_meta.table_metadata WHERE table_name = 'orders'"),
              "Visual Flow|flow-7\n");
    EXPECT_NE(rows("SELECT command_text FROM qxj_meta.command_log WHERE source = 'Visual Flow'").find("IMPORT JSON INTO \"orders\""),
              std::string::npos);
}

// Python's json module's reading of the records under "data": per record the keys' values, a
// null or missing one as NULL, joined as the table's rows print.
std::string pythonJsonRows(const std::string& path, const std::vector<std::string>& keys) {
    // The script reads the path from argv[1] and the keys from argv[2] onwards, so the path must
    // come first and the keys must follow in column order.
    std::vector<std::string> args = {path};
    args.insert(args.end(), keys.begin(), keys.end());
    return testing::pythonOutput("import json, sys\nfor r in json.load(open(sys.argv[1]))[\"data\"]: "
                                 "print(\"|\".join(\"NULL\" if r.get(k) is None else str(r[k]) for k in sys.argv[2:]))",
                                 args);
}

// The wizard's proposals over small documents, then the import they make: every value is
// Python's reading of the document, each fault of a proposal or a reading a row. Run twice, the
// document's values changed in between.
TEST_F(JsonImport, ProposalsImportEveryValueAsTheDocumentHoldsIt) {
    struct Case {
        const char* what;
        std::string key;
        std::vector<std::string> values;  // per run, the JSON texts of the key's values
        // Has to be proposed in both runs, since the second run changes the values but not their
        // nature.
        ImportColumnKind proposed;
    };
    // Each case has a trap for the proposal. 20241399 has eight digits like a compact date but no
    // valid month, 2024-13-01 and 2024-02-30 are shaped like dates but name no day, and an empty
    // string must stay apart from null in the table although both look empty in the preview.
    const std::vector<Case> cases = {
        {"ids of eight digits", "id", {"12345678,87654321", "20241399,10000000"}, ImportColumnKind::numeric},
        {"a month 13 among dates", "booked", {"\"2024-13-01\",\"2024-01-31\"", "\"2024-02-30\",\"2024-03-01\""},
         ImportColumnKind::stringType},
        {"an empty string beside null", "memo", {"\"\",null,\"x\"", "\"  \",\"\",null"}, ImportColumnKind::stringType},
        {"dates only", "booked", {"\"2024-01-31\",\"2024-02-29\"", "\"2023-12-31\",\"2024-01-01\""}, ImportColumnKind::date},
    };
    for (const Case& k : cases) {
        for (const std::string& values : k.values) {
            SCOPED_TRACE(std::string(k.what) + ": " + values);
            std::string records;
            std::vector<std::vector<std::string>> preview;
            std::size_t start = 0;
            // Cuts the list at its commas, which works because no value here contains one. The
            // loop starts with comma at 0 just to get in, and ends after the piece for which find
            // returned npos.
            for (std::size_t comma = 0; comma != std::string::npos; start = comma + 1) {
                comma = values.find(',', start);
                const std::string value = values.substr(start, comma == std::string::npos ? comma : comma - start);
                records += std::string(records.empty() ? "" : ",") + "{\"" + k.key + "\": " + value + "}";
                // The preview cell goes through the parser's own conversion: a string loses its
                // quotes and a null becomes an empty cell, so the proposal sees what a preview
                // would show.
                const auto parsed = nlohmann::ordered_json::parse(value);
                preview.push_back({JsonTabularParser::jsonValueToCellString(&parsed)});
            }
            writeFile(dir_ / "p.json", "{\"data\": [" + records + "]}");
            JsonImportColumnSettings settings;
            settings.setPreview({k.key}, preview);
            EXPECT_EQ(settings.columnType(0), k.proposed);
            auto config = settings.tryBuildConfig((dir_ / "p.json").string(), {"data"}, "p");
            ASSERT_TRUE(config);
            ConversionCheck check;
            JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, *config, "json_import", true, std::nullopt, &check);
            EXPECT_TRUE(check.empty()) << conversionCheckSummary(check);
            // SQL promises no row order without ORDER BY. Sorting by rowid gives the order of
            // insertion, which is the order Python prints the records in.
            EXPECT_EQ(rows("SELECT * FROM p ORDER BY rowid"), pythonJsonRows((dir_ / "p.json").string(), {k.key}));
        }
    }
    // A date column forced over a month 13 empties it and says so; it is never the next year's January.
    writeFile(dir_ / "d.json", R"({"data": [{"booked": "2024-13-01"}, {"booked": "2024-01-31"}]})");
    JsonImportConfig forced;
    forced.filePath = (dir_ / "d.json").string();
    forced.recordsPath = {"data"};
    forced.tableName = "d";
    forced.columnNames = {"booked"};
    forced.sourceKeys = {"booked"};
    forced.columnTypes = {"date"};
    ConversionCheck check;
    JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, forced, "json_import", true, std::nullopt, &check);
    EXPECT_EQ(rows("SELECT * FROM d ORDER BY rowid"), "NULL\n2024-01-31\n");
    // The report names the source row, counted from 1, and the text as it was written, not the
    // NULL that was stored.
    EXPECT_EQ(conversionCheckSummary(check), "1 value did not convert:\nbooked: 1 became empty (row 1 \"2024-13-01\")");

    // Date-times with offsets keep their instant, in UTC as Python reads them, and the import says
    // so; a "Z" or "+00:00" names the zone as well, so a column of them is said to be UTC too.
    struct Stamps {
        const char* what;
        std::vector<std::string> values;
        // The whole conversion summary expected after the import.
        std::string said;
    };
    // In UTC, 09:15 at +05:30 is 03:45 on the same day, and 23:30 at -08:00 on 31 December is
    // 07:30 on 1 January 2025, so the date and the year have to move along with the hour.
    const std::vector<Stamps> stampCases = {
        {"offsets east, west and Z",
         {"2024-01-05T09:15:00+05:30", "2024-01-05T10:00:00Z", "2024-12-31T23:30:00-08:00"},
         "at: 3 date-times written with an offset from UTC stored as UTC (row 1 \"2024-01-05T09:15:00+05:30\")"},
        {"only Z and +00:00",
         {"2022-07-19T04:37:36Z", "2022-07-19T04:40:46+00:00"},
         "at: 2 date-times written with an offset from UTC stored as UTC (row 1 \"2022-07-19T04:37:36Z\")"},
    };
    for (const Stamps& k : stampCases) {
        SCOPED_TRACE(k.what);
        std::string records;
        std::vector<std::vector<std::string>> preview;
        for (const std::string& value : k.values) {
            records += std::string(records.empty() ? "" : ", ") + "{\"at\": \"" + value + "\"}";
            preview.push_back({value});
        }
        writeFile(dir_ / "t.json", "{\"data\": [" + records + "]}");
        JsonImportColumnSettings stamps;
        stamps.setPreview({"at"}, preview);
        // Asserted rather than expected, because the summary and the strftime query below make
        // sense for a date-time column alone.
        ASSERT_EQ(stamps.columnType(0), ImportColumnKind::dateTime);
        const auto utc = stamps.tryBuildConfig((dir_ / "t.json").string(), {"data"}, "t");
        ASSERT_TRUE(utc);
        // Without the reset, the value lost by the forced date column above could still be in the
        // report.
        check = {};
        JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, *utc, "json_import", true, std::nullopt, &check);
        EXPECT_EQ(conversionCheckSummary(check), k.said);
        // A shift to UTC is reported in the summary but is no loss, so the total stays 0.
        EXPECT_EQ(check.total(), 0);
        // Python turns the trailing Z into +00:00 first, because older versions of fromisoformat
        // do not accept the letter. Both sides print whole seconds in one layout, so the instants
        // are compared as text.
        EXPECT_EQ(rows("SELECT strftime(\"at\", '%Y-%m-%d %H:%M:%S') FROM t ORDER BY rowid"),
                  testing::pythonOutput("import json, sys, datetime\nfor r in json.load(open(sys.argv[1]))[\"data\"]: "
                                        "print(datetime.datetime.fromisoformat(r[\"at\"].replace(\"Z\", \"+00:00\"))"
                                        ".astimezone(datetime.timezone.utc).strftime(\"%Y-%m-%d %H:%M:%S\"))",
                                        {(dir_ / "t.json").string()}));
    }
}

TEST_F(JsonImport, Latin1FileImportsAsItPreviews) {
    // The byte E9 is é in Latin-1. Followed by a quote it is not valid UTF-8, so the file cannot
    // be read as UTF-8 as it stands.
    writeFile(dir_ / "l.json", "{\"data\": [{\"id\": 1, \"customer\": {\"name\": \"Jos\xE9\"}}]}");
    JsonImportConfig c = config("l.json");
    c.columnTypes = {"numeric", "string", "ignore", "ignore"};  // keys the file does not hold
    EXPECT_EQ(JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, c), 1);
    // The table holds é as the two UTF-8 bytes C3 A9, not the file's single byte.
    EXPECT_EQ(rows("SELECT \"customer_name\" FROM orders"), "Jos\xC3\xA9\n");
}

// JSON lines, records on one line or several, are read as the array of their records: the
// preview's and the import's rows are Python's reading of the values one after another.
TEST_F(JsonImport, JsonLinesAreReadAsTheirRecords) {
    // The second record runs over several lines and has escaped quotes and braces inside a string,
    // and the third has a lone "]" in one. Cutting the text at line ends or counting brackets
    // without regard to strings would split the records wrongly.
    const std::string text = "{\"a\": 2, \"b\": \"x\"}\n{\"b\": \"caf\u00e9 {\\\"q\\\"}\",\n  \"d\": [1,\n 2]}\n\n"
                             "{\"a\": 4,\n \"b\": \"]\"}\n";
    writeFile(dir_ / "r.ndjson", text);
    const auto parsed = JsonTabularParser::parseDocument(readJsonFileText((dir_ / "r.ndjson").string()), {});
    ASSERT_FALSE(parsed.hasError()) << *parsed.error;
    // The text has no outer array of its own. The records count as an array at the root, which is
    // why the import below is given an empty records path.
    EXPECT_EQ(parsed.selectedLabel, "$ (root)");
    EXPECT_EQ(parsed.columns, (std::vector<std::string>{"a", "b", "d"}));
    JsonImportColumnSettings settings;
    // Drops the keys and keeps the cells, since setPreview takes rows of plain texts that match
    // the columns by position.
    settings.setPreview(parsed.columns, [&] {
        std::vector<std::vector<std::string>> preview;
        for (const auto& row : parsed.rows) {
            preview.emplace_back();
            for (const auto& cell : row) preview.back().push_back(cell.second);
        }
        return preview;
    }());
    auto lines = settings.tryBuildConfig((dir_ / "r.ndjson").string(), {}, "r");
    ASSERT_TRUE(lines);
    // Forces text for the three columns, so the comparison with Python is about which values were
    // read and not about how a type prints them.
    lines->columnTypes = {"string", "string", "string"};
    ConversionCheck check;
    EXPECT_EQ(JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, *lines, "json_import", true, std::nullopt, &check), 3);
    // The records that lack a member are said: their empty cells lost nothing.
    EXPECT_EQ(conversionCheckSummary(check), "a: 1 record has no such member (left empty)\n"
                                             "d: 2 records have no such member (left empty)");
    // A missing member is mentioned in the summary but not counted as a value that failed to
    // convert.
    EXPECT_EQ(check.total(), 0);
    // raw_decode reads one value and returns where it ended, but it does not skip leading white
    // space, so the script moves past that first. The compact separators make Python print the
    // list as [1,2], the way the table holds it.
    EXPECT_EQ(rows("SELECT * FROM r ORDER BY rowid"),
              testing::pythonOutput("import json, sys\ntext = open(sys.argv[1], encoding=\"utf-8\").read()\n"
                                    "decoder, at = json.JSONDecoder(), 0\n"
                                    "while text[at:].strip():\n"
                                    "    at += len(text[at:]) - len(text[at:].lstrip())\n"
                                    "    r, at = decoder.raw_decode(text, at)\n"
                                    "    print(\"|\".join(\"NULL\" if r.get(k) is None else "
                                    "json.dumps(r[k], separators=(\",\", \":\")) if isinstance(r[k], list) else str(r[k]) "
                                    "for k in (\"a\", \"b\", \"d\")))",
                                    {(dir_ / "r.ndjson").string()}));
    // One value alone is no JSON lines text, nor is a value followed by anything but another.
    EXPECT_FALSE(jsonLinesAsArrayText("{\"a\": 1}\n").has_value());
    EXPECT_FALSE(jsonLinesAsArrayText("{\"a\": 1} 5").has_value());
    // A second record that breaks off makes the whole text an error; the complete first record is
    // not returned as if it were all.
    EXPECT_TRUE(JsonTabularParser::parseDocument("{\"a\": 1} {\"a\": ", {}).hasError());
}

TEST_F(JsonImport, FailuresLeaveTheOldTable) {
    // A table with another column than the import would make: if a failed import replaced or
    // emptied it, the final query could not give 42.
    manager_.execute("CREATE TABLE orders AS SELECT 42 AS old");
    struct Case {
        std::string document, message;
    };
    // The three failures are told apart. An empty array at the path has no rows, a path that leads
    // to an object no longer resolves while another array exists, and a document without an array
    // gets the parser's own message.
    const std::vector<Case> cases = {
        {R"({"data": [], "other": [1]})", "No rows found at the selected JSON path."},
        {R"({"data": {"x": 1}, "other": [1]})", "JSON records path no longer resolves to an array."},
        {R"({"data": {}})", "No array found in JSON. Use an array of objects, e.g. [{\"col\": \"val\"}, ...]."},
    };
    for (const Case& c : cases) {
        writeFile(dir_ / "f.json", c.document);
        try {
            JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, config("f.json"));
            // Reached when the import did not throw. ADD_FAILURE records that and lets the loop go
            // on to the other documents.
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
    // Checked once after the failures above, so it covers the bad paths, the broken text, the
    // ignored columns and the missing file together.
    EXPECT_EQ(rows("SELECT * FROM orders"), "42\n");
    // An underscore is a wildcard in LIKE, so it is escaped to match literally. No working table
    // with this prefix may be left behind by the failed imports.
    EXPECT_EQ(rows("SELECT count(*) FROM duckdb_tables() WHERE table_name LIKE '\\_\\_fernhollow\\_import%' ESCAPE '\\'"),
              "0\n");
}

// Where the records sit and what they are; a key given twice means its last value, as a
// decoded document reads it.
TEST_F(JsonImport, RecordShapesAndRepeatedKeys) {
    struct Case {
        std::string document;
        // An empty path means the root. Names and keys run in parallel, one pair for each column.
        std::vector<std::string> path, names, keys;
        std::string expected;
    };
    // Array records fill the columns by position: their keys are empty, and a third element
    // without a column is dropped. A table of one column does take bare values, null included. The
    // key "id" finds the member "ID". When "data" is given twice, the rows of the first array must
    // not stay: records 2 and 3 are expected, not 1.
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
        // Text for all columns, then numeric for the first, so the vector always has as many
        // entries as there are names.
        shape.columnTypes.assign(c.names.size(), "string");
        shape.columnTypes[0] = "numeric";
        shape.columnDecimals.assign(c.names.size(), 0);
        // Catches an exception for each document, so one shape that cannot be read is reported
        // with its text and the others still run.
        try {
            JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, shape);
            EXPECT_EQ(rows("SELECT * FROM shaped"), c.expected) << c.document;
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.document << ": " << error.what();
        }
    }
}

// A document of many record batches, whose records are decoded and typed apart from each other
// and must come back as one reading in order gives them: each row and each loss as the records
// were written, for two files (more records, members in the other order). Strings hold the
// brackets and quotes a record's end is found past; a fault anywhere is reported at its place.
TEST_F(JsonImport, ManyBatchesKeepTheirOrderValuesAndLosses) {
    struct Member {
        std::string json;
    };
    // A generated text together with what importing it has to give. Both are built in the same
    // loop, so a change to a member needs the matching change to the expected row and counters.
    struct Document {
        std::string text, rows;
        int64_t lostAmounts = 0, cutAmounts = 0, lostDates = 0, lostFlags = 0;
        // Counted from 1 over the records that make rows; the bare values between them are not
        // counted.
        int64_t firstLostAmountRow = 0;
    };
    const auto twoDigits = [](long n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    // The amount, date, flag and key spelling depend on r modulo 7, 5, 3 and 4. These share no
    // factor, so good and bad values meet in changing combinations. With reversed set, the members
    // of a record are written in the opposite order, while the expected row keeps the column
    // order.
    const auto document = [&](long records, bool reversed) {
        Document d;
        d.text = "{\"meta\": {\"n\": [1]}, \"data\": [\n";
        int64_t row = 0;
        for (long r = 1; r <= records; ++r) {
            if (r % 997 == 0) d.text += "42,\n";  // a lone value fills no row of several columns
            ++row;
            std::vector<std::string> members;
            std::string expected = std::to_string(r) + "|";
            members.push_back("\"id\": " + std::to_string(r));
            switch (r % 7) {
                case 0:
                    // Writes r as hundredths: r = 1407 divides by 7 and gives 14.07. Without the
                    // padding it would read 14.7.
                    members.push_back("\"amount\": " + std::to_string(r / 100) + "." + twoDigits(r % 100));
                    expected += std::to_string(r / 100) + "." + twoDigits(r % 100);
                    break;
                case 1:
                    members.push_back("\"amount\": \"1,234.5\"");
                    expected += "1234.50";
                    break;
                case 2:
                    members.push_back("\"amount\": null");
                    expected += "NULL";
                    break;
                case 3:
                    expected += "NULL";  // no member
                    break;
                case 4:
                    members.push_back("\"amount\": \"abc" + std::to_string(r) + "\"");
                    expected += "NULL";
                    // The old count is tested before it goes up, so the row is stored for the
                    // first loss alone. That is r = 4, in row 4.
                    if (d.lostAmounts++ == 0) d.firstLostAmountRow = row;
                    break;
                case 5:
                    members.push_back("\"amount\": 1.005");
                    // Rounding has to work on the written decimal: 1.005 as a double lies slightly
                    // below that value and would round to 1.00. The value counts as cut, not as
                    // lost.
                    expected += "1.01";
                    ++d.cutAmounts;
                    break;
                default:
                    members.push_back("\"amount\": " + std::to_string(r));
                    expected += std::to_string(r) + ".00";
            }
            expected += "|";
            if (r % 5 == 4) {
                members.push_back("\"when\": \"not a date\"");
                expected += "NULL";
                ++d.lostDates;
            } else {
                // Months run from 1 to 12 and days from 1 to 28, so each date exists: r = 27 gives
                // 2024-04-28.
                const std::string date = "2024-" + twoDigits(r % 12 + 1) + "-" + twoDigits(r % 28 + 1);
                members.push_back("\"when\": \"" + date + "\"");
                expected += date;
            }
            expected += "|";
            // Chosen by r modulo 3: true stays true, the string "no" reads as false, and the
            // number 7 is no boolean and becomes NULL, which is counted as a lost flag.
            const char* flags[] = {"true", "\"no\"", "7"};
            members.push_back(std::string("\"flag\": ") + flags[r % 3]);
            expected += r % 3 == 0 ? "true" : r % 3 == 1 ? "false" : "NULL";
            d.lostFlags += r % 3 == 2;
            // Brackets, quotes and a backslash inside strings; a key of another case.
            const std::string name = "N \\\"" + std::to_string(r) + "\\\" {[}] \\\\ \\\"}";
            // The column's source key is "customer.name", so in every fourth record it has to find
            // "Customer" in spite of the capital letter. The city comes first and has a bracket in
            // its string to get past.
            members.push_back(std::string(r % 4 == 0 ? "\"Customer\"" : "\"customer\"") + ": {\"city\": \"C]\", \"name\": \"" +
                              name + "\"}");
            expected += "|N \"" + std::to_string(r) + "\" {[}] \\ \"}";
            // Written with spaces after commas and colons but expected without them, since a
            // nested value is stored as compact JSON.
            members.push_back("\"tags\": [" + std::to_string(r) + ", \"t}\", {\"k\": null}]");
            expected += "|[" + std::to_string(r) + ",\"t}\",{\"k\":null}]";
            // Adding r's digits to these twenty gives at least 21, more than a 64-bit integer can
            // hold, so the text column must get the digits as they were written.
            members.push_back("\"big\": 12345678901234567890" + std::to_string(r));
            expected += "|12345678901234567890" + std::to_string(r) + "\n";
            if (reversed) std::reverse(members.begin(), members.end());
            d.text += "{";
            for (std::size_t m = 0; m < members.size(); ++m) d.text += (m ? ", " : "") + members[m];
            d.text += r < records ? "},\n" : "}\n";
            d.rows += expected;
        }
        d.text += "]}\n";
        return d;
    };
    JsonImportConfig c = config("many.json");
    // Every key the records hold, the city left out.
    c.columnNames = {"id", "amount", "when", "flag", "name", "tags", "big", "city"};
    c.sourceKeys = {"id", "amount", "when", "flag", "customer.name", "tags", "big", "customer.city"};
    c.columnTypes = {"numeric", "numeric", "date", "boolean", "string", "string", "string", "ignore"};
    c.columnDateFormats.assign(8, "");
    c.columnDateTimeFormats.assign(8, "");
    c.columnDecimals = {0, 2, 0, 0, 0, 0, 0, 0};
    // Gives the message that reading the whole text in one go produces. The import decodes its
    // records in batches, yet it has to report the same fault at the same place.
    const auto jsonError = [](const std::string& text) {
        try {
            readJsonDocument(text);
        } catch (const JsonSyntaxError& error) {
            return std::string("Invalid JSON: ") + error.what();
        }
        return std::string("no error");
    };
    for (const auto& [records, reversed] : {std::pair{14000L, false}, std::pair{17000L, true}}) {
        SCOPED_TRACE(records);
        const Document d = document(records, reversed);
        writeFile(dir_ / "many.json", d.text);
        ConversionCheck losses;
        // Returns the number of records with members; the bare 42s in the text are not part of it.
        EXPECT_EQ(JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, c, "json_import", false, std::nullopt, &losses),
                  records);
        // Compared with == inside EXPECT_TRUE, since EXPECT_EQ would print both texts of thousands
        // of rows on a mismatch.
        EXPECT_TRUE(rows("SELECT * FROM orders ORDER BY rowid") == d.rows) << "the rows differ";
        // The three columns with bad values, reported in column order: amount, when and flag. The
        // other columns lose nothing and have no entry.
        ASSERT_EQ(losses.columns.size(), 3u);
        EXPECT_EQ(losses.columns[0].column, "amount");
        EXPECT_EQ(losses.columns[0].becameNull, d.lostAmounts);
        EXPECT_EQ(losses.columns[0].wereCut, d.cutAmounts);
        ASSERT_FALSE(losses.columns[0].examples.empty());
        EXPECT_EQ(losses.columns[0].examples[0].row, d.firstLostAmountRow);
        EXPECT_EQ(losses.columns[1].becameNull, d.lostDates);
        EXPECT_EQ(losses.columns[2].becameNull, d.lostFlags);

        // Read unchecked, the records are the ones a checked reading decodes.
        std::vector<nlohmann::ordered_json> checked, unchecked;
        // Makes a callback that appends to the given vector. It holds a reference, so the vector
        // has to live until the streaming call returns.
        const auto keep = [](std::vector<nlohmann::ordered_json>& into) {
            return [&into](JsonStreamRecord& record) { into.push_back(record.decoded()); };
        };
        EXPECT_NO_THROW(streamJsonFileRecords(c.filePath, {"data"}, keep(unchecked), false));
        streamJsonFileRecords(c.filePath, {"data"}, keep(checked));
        // Streaming hands over the bare values as well, which the import leaves out: 14000 records
        // come with 14 of them, 17000 with 17.
        EXPECT_EQ(unchecked.size(), static_cast<std::size_t>(records + records / 997));
        EXPECT_TRUE(unchecked == checked);

        // A fault in a late record, and one after the records: the message names its place.
        const std::size_t late = d.text.find("\"id\": " + std::to_string(records - 700) + (reversed ? "}" : ","));
        ASSERT_NE(late, std::string::npos);
        std::string broken = d.text;
        broken.insert(late, "1.2.3, ");
        std::string trailing = d.text;
        // The last brace closes the document, so the broken member stands after the complete
        // array, when the records themselves have been read without a fault.
        trailing.insert(trailing.rfind('}'), ", \"x\": tru");
        for (const std::string& text : {broken, trailing}) {
            writeFile(dir_ / "many.json", text);
            try {
                JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, c);
                ADD_FAILURE() << "broken text imported";
            } catch (const std::exception& error) {
                EXPECT_EQ(std::string(error.what()), jsonError(text));
            }
        }
        EXPECT_TRUE(rows("SELECT * FROM orders ORDER BY rowid") == d.rows) << "a failed import changed the table";

        // A Stop ends the import at the first chunk and keeps the table as it was.
        writeFile(dir_ / "many.json", d.text);
        // Asked for before the import begins, so the test does not depend on the timing of a
        // second thread.
        manager_.cancelActiveOperation();
        EXPECT_THROW(JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, c), DuckDbCancelledException);
        // The request is still there to be taken after the import has thrown. It is taken here,
        // before the loop's next import.
        EXPECT_TRUE(manager_.consumeUserCancelRequest());
        EXPECT_EQ(rows("SELECT count(*) FROM orders"), std::to_string(records) + "\n");
    }
}

// Python's json module's reading of "v" in every record under "data" that is an object, as the
// table prints it: a number as its exact decimal without trailing zeros, a day-first date as
// ISO, anything else as its text.
std::string pythonJsonValues(const std::string& path, const std::string& kind) {
    // Floats are parsed as Decimal, since Python's own float would round 0.1234567890123456789.
    // Trailing zeros are stripped only after a decimal point, otherwise 100 would turn into 1.
    // Elements that are not objects are skipped, as the import skips them.
    return testing::pythonOutput(
        "import json, sys, decimal, datetime\n"
        "def shown(v):\n"
        "    if v is None: return 'NULL'\n"
        "    if sys.argv[2] == 'number':\n"
        "        t = format(decimal.Decimal(str(v)), 'f')\n"
        "        return t.rstrip('0').rstrip('.') if '.' in t else t\n"
        "    if sys.argv[2] == 'dmy': return datetime.datetime.strptime(v, '%d/%m/%Y').date().isoformat()\n"
        "    return str(v)\n"
        "for r in json.load(open(sys.argv[1]), parse_float=decimal.Decimal)['data']:\n"
        "    if isinstance(r, dict): print(shown(r.get('v')))\n",
        {path, kind});
}

// The types are proposed from the wizard's first 100 records; what a later record holds that
// they would lose, round or cut is named before anything is made, with the choice that keeps
// every value, and that choice then imports every value as Python reads it.
TEST_F(JsonImport, EveryRecordIsCheckedAgainstTheTypesBeforeTheImport) {
    struct Case {
        const char* what;
        std::string usual;                             // the JSON text of v in most records
        std::vector<std::pair<int, std::string>> odd;  // row (1-based) and JSON text of v there
        ImportColumnKind proposed;
        std::string said;
        // The column's type once the suggested fix is applied. It can equal the proposed type when
        // the fix changes the decimals or the date format alone.
        ImportColumnKind kept;
        // Which way pythonJsonValues prints the values: "number", "dmy" or, for anything else,
        // plain text.
        const char* python;
    };
    // The odd rows lie between 110 and 150, past the 100 previewed ones, so the proposal cannot
    // know of them. 3.14159 needs five decimals where 1.25 needs two. 01/02/2024 can be read
    // either way round, but 13/02/2024 has no month 13, and day first reads them all.
    const std::vector<Case> cases = {
        {"more decimals past the preview", "1.25", {{130, "3.14159"}, {150, "0.001"}}, ImportColumnKind::numeric,
         "v, row 130: \"3.14159\" would be rounded (2 values). Keeps every value: 5 decimals.", ImportColumnKind::numeric,
         "number"},
        {"a word among numbers", "7", {{125, "\"n/a\""}}, ImportColumnKind::numeric,
         "v, row 125: \"n/a\" would be lost. Keeps every value: String.", ImportColumnKind::stringType, "text"},
        {"a code with a leading zero", "\"42\"", {{110, "\"0042\""}}, ImportColumnKind::numeric,
         "v, row 110: \"0042\" would be cut of its leading zero. Keeps every value: String.", ImportColumnKind::stringType,
         "text"},
        {"more decimals than a number column keeps", "0.5", {{140, "0.1234567890123456789"}}, ImportColumnKind::numeric,
         "v, row 140: \"0.1234567890123456789\" would be rounded. Keeps every value: String.", ImportColumnKind::stringType,
         "text"},
        {"a day past 12 in dates read month first", "\"01/02/2024\"", {{120, "\"13/02/2024\""}, {121, "\"31/12/2023\""}},
         ImportColumnKind::date,
         "v, row 120: \"13/02/2024\" would be lost (2 values). Keeps every value: the date format DD/MM/YYYY.",
         ImportColumnKind::date, "dmy"},
        {"a day-first date-time no offered layout reads", "\"01/05/2024 10:00:00\"", {{150, "\"13/01/2024 09:15:00\""}},
         ImportColumnKind::dateTime, "v, row 150: \"13/01/2024 09:15:00\" would be lost. Keeps every value: String.",
         ImportColumnKind::stringType, "text"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A bare value among the records fills no row of two columns: the rows are counted
        // without it, as the conversion report counts them.
        std::string records = "5";
        std::vector<std::vector<std::string>> preview;
        // Makes 160 records with ids from 1; the rows in the cases count the same way, hence the i
        // + 1.
        for (int i = 0; i < 160; ++i) {
            std::string value = k.usual;
            for (const auto& [at, odd] : k.odd) {
                if (at == i + 1) value = odd;
            }
            records += ", {\"id\": " + std::to_string(i + 1) + ", \"v\": " + value + "}";
            const auto parsed = nlohmann::ordered_json::parse(value);
            // Stops filling at 100 rows, the number the wizard shows, while the text goes on to
            // 160.
            if (preview.size() < 100) preview.push_back({std::to_string(i + 1), JsonTabularParser::jsonValueToCellString(&parsed)});
        }
        const std::string path = (dir_ / "w.json").string();
        const std::string text = "{\"data\": [" + records + "]}";
        writeFile(path, text);
        JsonImportColumnSettings settings;
        settings.setPreview({"id", "v"}, preview);
        ASSERT_EQ(settings.columnType(1), k.proposed);
        const auto proposed = settings.tryBuildConfig(path, {"data"}, "w");
        ASSERT_TRUE(proposed);
        const auto found = JsonDuckDbImporter::checkTextAgainstColumns(*proposed, text);
        // One finding for the column even where two of its rows are at fault; the finding holds
        // the first row and the number of values.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(csvContradictionSentence(found[0]), k.said);

        // Changes the settings by the fix the finding suggests. The config has to be built again
        // afterwards, since the one in proposed was made earlier and is used once more below.
        settings.applyColumnFix(found[0]);
        EXPECT_EQ(settings.columnType(1), k.kept);
        const auto kept = settings.tryBuildConfig(path, {"data"}, "w");
        ASSERT_TRUE(kept);
        EXPECT_TRUE(JsonDuckDbImporter::checkTextAgainstColumns(*kept, text).empty());
        ConversionCheck check;
        EXPECT_EQ(JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, *kept, "json_import", true, std::nullopt, &check), 160);
        EXPECT_TRUE(check.empty()) << conversionCheckSummary(check);
        // A column of five decimals prints 1.25 as 1.25000. Stripping the zeros and then a bare
        // point gives the form Python prints.
        const std::string column = k.kept == ImportColumnKind::numeric
                                       ? "rtrim(rtrim(CAST(v AS VARCHAR), '0'), '.')"
                                       : "CAST(v AS VARCHAR)";
        EXPECT_EQ(rows("SELECT " + column + " FROM w ORDER BY rowid"), pythonJsonValues(path, k.python));

        // Imported as proposed, the import counts what the check named, a code's cut zero too.
        check = {};
        JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, *proposed, "json_import", true, std::nullopt, &check);
        // The check before the import and the import's own report have to agree on the number of
        // values: 2 for the first case.
        EXPECT_EQ(check.total(), found[0].lost) << conversionCheckSummary(check);
    }

    // Types that keep every record's value say nothing; nor does a text that is no JSON, which
    // the import itself reports.
    JsonImportConfig plain = config("o.json");
    // The second record lacks two members, and a missing member does not contradict a type. No
    // o.json is written in this test, so the check has to work from the text it is given.
    const std::string text = R"({"data": [{"id": 1, "amount": "1,234.5", "booked": "2024-01-15"}, {"id": 2}]})";
    EXPECT_TRUE(JsonDuckDbImporter::checkTextAgainstColumns(plain, text).empty());
    EXPECT_TRUE(JsonDuckDbImporter::checkTextAgainstColumns(plain, "{\"data\": [").empty());
}

// A JSON string that reads as a number but is written otherwise ("1.0", "007") is text on
// purpose: proposed String, and where a stored Numeric column takes it anyway, the check before
// the import and the import's own report name it. A JSON number is its number: 1.0 is one, and
// a Numeric column of no decimals stores it without a word.
TEST_F(JsonImport, StringsWrittenOtherwiseThanTheirNumberStayTextOrAreNamed) {
    const std::string path = (dir_ / "v.json").string();
    const std::string text = testing::kNumberTextRecords;
    writeFile(path, text);
    const JsonImportColumnSettings settings = testing::proposedAsTheWizardsDo(text);
    EXPECT_EQ(settings.columnType(0), ImportColumnKind::stringType);
    EXPECT_EQ(settings.columnType(1), ImportColumnKind::stringType);
    EXPECT_EQ(settings.columnType(2), ImportColumnKind::numeric);
    EXPECT_EQ(settings.columnType(3), ImportColumnKind::numeric);
    // Without knowing which cells are strings, "1.0" reads as the number it would be.
    const JsonTabularParseResult parsed = JsonTabularParser::parseDocument(text, {"data"});
    JsonImportColumnSettings blind;
    // rowTexts gives the bare cell texts, so a string "1.0" and a number 1.0 look alike to these
    // settings.
    blind.setPreview(parsed.columns, parsed.rowTexts());
    EXPECT_EQ(blind.columnType(0), ImportColumnKind::numeric);

    const auto proposed = settings.tryBuildConfig(path, {"data"}, "v");
    ASSERT_TRUE(proposed);
    EXPECT_TRUE(JsonDuckDbImporter::checkTextAgainstColumns(*proposed, text).empty());
    ConversionCheck check;
    JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, *proposed, "json_import", true, std::nullopt, &check);
    EXPECT_TRUE(check.empty()) << conversionCheckSummary(check);
    const std::string python = testing::pythonJsonDataRows(path, testing::kNumberTextKeys);
    EXPECT_EQ(rows("SELECT * FROM v ORDER BY rowid"), python);
    // Pins Python's own output as well, so a change to the shared records shows up here and not
    // just as two sides that still agree.
    EXPECT_EQ(python, "1.0|007|1|7\n2.0|12|12|-3\n");

    // Every column Numeric with no decimals: the strings are named, the numbers are not.
    JsonImportConfig numeric = *proposed;
    numeric.columnTypes = {"numeric", "numeric", "numeric", "numeric"};
    numeric.columnDecimals = {0, 0, 0, 0};
    const auto found = JsonDuckDbImporter::checkTextAgainstColumns(numeric, text);
    // Two findings for four columns: the two columns that hold JSON numbers fit without decimals
    // and are not named.
    ASSERT_EQ(found.size(), 2u);
    // Both "1.0" and "2.0" lose their zero, hence 2 values. In the next column "12" is already
    // written as its number, so "007" alone is named.
    EXPECT_EQ(csvContradictionSentence(found[0]),
              "version, row 1: \"1.0\" would be cut of its trailing zero (2 values). Keeps every value: String.");
    EXPECT_EQ(csvContradictionSentence(found[1]), "code, row 1: \"007\" would be cut of its leading zero. Keeps every value: String.");
    check = {};
    JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, numeric, "json_import", true, std::nullopt, &check);
    EXPECT_EQ(rows("SELECT * FROM v ORDER BY rowid"), testing::kNumberTextsAsNumbers);
    // The 3 values are the two versions and the one code. They are reported although a number was
    // stored for them, because the text can no longer be read back from it.
    EXPECT_EQ(conversionCheckSummary(check), "3 values did not convert:\n" + config_text::join(testing::kNumberTextsNamed, "\n"));
}

// The JSON reader shares the CSV layouts: a two-digit year under MM/DD/YYYY is no year 15 but a
// value not converted, the check offers MM/DD/YY, and that reads each as Python's datetime does.
TEST_F(JsonImport, AFourDigitYearLayoutReadsNoTwoDigitYear) {
    // The first date, 2/8/15, would fit a day-first layout as well, but 2/24/15 has no month 24,
    // and 12/31/2015 has four digits in its year.
    const std::string text =
        R"({"data": [{"id": 1, "booked": "2/8/15"}, {"id": 2, "booked": "2/24/15"}, {"id": 3, "booked": "12/31/2015"}]})";
    writeFile(dir_ / "y.json", text);
    JsonImportConfig c = config("y.json");
    c.tableName = "years";
    c.columnNames = {"id", "when"};
    c.sourceKeys = {"id", "booked"};
    c.columnTypes = {"numeric", "date"};
    c.columnDateFormats = {"", TextDateFormat(TextDateFormat::usMdySlash).storageId()};
    c.columnDateTimeFormats = {"", ""};
    c.columnDecimals = {0, 0};
    const auto found = JsonDuckDbImporter::checkTextAgainstColumns(c, text);
    ASSERT_EQ(found.size(), 1u);
    // The two dates with a short year are at fault; 12/31/2015 fits the chosen layout.
    EXPECT_EQ(found[0].lost, 2);
    EXPECT_EQ(found[0].text, "2/8/15");
    // Asserted before the format id is used, since the id is of use for a fix of this kind alone.
    ASSERT_EQ(found[0].fix.kind, CsvColumnFix::Kind::dateFormat);
    EXPECT_EQ(found[0].fix.formatId, TextDateFormat(TextDateFormat::usMdySlash2).storageId());
    ConversionCheck check;
    JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, c, "json_import", true, std::nullopt, &check);
    EXPECT_EQ(check.total(), 2) << conversionCheckSummary(check);
    EXPECT_EQ(rows("SELECT coalesce(CAST(\"when\" AS VARCHAR), 'NULL') FROM years ORDER BY rowid"), "NULL\nNULL\n2015-12-31\n");
    // Index 1 is the column "when". The layout is the one thing that changes for the second
    // import, so the difference in the result comes from it.
    c.columnDateFormats[1] = found[0].fix.formatId;
    check = {};
    JsonDuckDbImporter::importJsonConfigToDuckDb(manager_, c, "json_import", true, std::nullopt, &check);
    EXPECT_TRUE(check.empty()) << conversionCheckSummary(check);
    // Python picks %y or %Y by the length of the third part, and %y reads 15 as 2015. The expected
    // rows are therefore 2015-02-08, 2015-02-24 and 2015-12-31: the two-digit layout has to go on
    // reading the four-digit year as well.
    const std::string python = testing::pythonOutput(
        "import json, sys, datetime\nfor r in json.loads(sys.argv[1])['data']:\n"
        "    s = r['booked']\n    print(datetime.datetime.strptime(s, '%m/%d/%y' if len(s.split('/')[2]) == 2 else '%m/%d/%Y').date())",
        {text});
    EXPECT_EQ(rows("SELECT CAST(\"when\" AS VARCHAR) FROM years ORDER BY rowid"), python);
}

}  // namespace
}  // namespace fernhollow
