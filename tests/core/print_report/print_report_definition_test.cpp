/*
 * Checks the JSON definition of a print report in both directions: generatePrintReportJson writes
 * it from a ReportReaderController and loadPrintReportFromJson builds a reader from it, taking the
 * report text from a FakeSource. Round trips compare the extracted rows, and in several tests the
 * definition written a second time, since a definition that loads but picks other lines would be
 * wrong without any error. Other tests cover hand-written definitions, refusals and their
 * messages, payloads inside import commands, table names, the note on fields that overwrite each
 * other, and reading source files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "core/print_report/print_report_definition.h"
#include "core/print_report/print_report_source.h"
#include "core/print_report/report_shared_heading_note.h"
#include "core/utils/config_text.h"
#include "core/utils/json_reading.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

// The column numbers in the tests count on this text: the item is at 2 to 5, the customer at 10 to
// 13, the detail amount at 21 to 25 and the total at 17 to 21. Moving a space here breaks the
// fields and the tests' expected rows.
const char* kReport =
    "Customer: C001\n"
    "  1001 Widget        12.50\n"
    "Total:           12.50\n";

// The loader's source reader, counting its reads.
struct FakeSource {
    int reads = 0;
    std::string text = kReport;
    PrintReportSourceReader reader() {
        // The callback holds a pointer to this FakeSource, which therefore has to outlive the
        // load. It ignores the path, so a changed path shows up in the count of reads and not in
        // the text.
        return [this](const std::string&) {
            ++reads;
            return text;
        };
    }
};

ReportReaderController loadedReader() {
    ReportReaderController reader;
    reader.loadReportFromText(kReport, "C:\\reports\\jan.txt");
    reader.addFilter({LineType::header, 0, "Customer:", MatchType::exact});
    reader.addFilter({LineType::header, 0, "ACME", MatchType::exact});  // a second one has no fields
    reader.addFilter({LineType::footer, 0, "Total", MatchType::regex});
    reader.addFilter({LineType::data, 2, "    ", MatchType::numeric});
    // The fields are created out of type order, amount, customer, item, total, so that the order
    // after reading back shows the grouping by record.
    reader.createField("Amount", 20, 26, LineType::data, std::nullopt, std::nullopt, 3, "Number");
    reader.createField("Customer", 10, 14, LineType::header, std::nullopt, std::nullopt, std::nullopt, "String");
    reader.createField("Item", 2, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    reader.createField("Total", 17, 22, LineType::footer, std::nullopt, std::nullopt, std::nullopt, "Number");
    return reader;
}

TEST(PrintReportDefinition, WritesTheDocumentAndReadsItBack) {
    ReportReaderController reader = loadedReader();
    const Json doc = Json::parse(generatePrintReportJson(reader));
    EXPECT_EQ(doc["import"], (Json{{"fromFile", "C:/reports/jan.txt"}, {"toTable", "jan"}, {"toFil", "C:/ACL/jan.FIL"}}));
    // One record for the detail test, two for the header tests and one for the footer test.
    ASSERT_EQ(doc["recordTypes"].size(), 4u);
    const Json& detail = doc["recordTypes"][0];
    EXPECT_EQ(detail["name"], "Detail");
    // The filter's column 2 is written as col 3, and the width 4 is the length of its four-space
    // literal.
    EXPECT_EQ(detail["match"], (Json{{"type", "numericAt"}, {"row", 1}, {"col", 3}, {"literal", "    "}, {"width", 4}}));
    EXPECT_EQ(detail["fields"][0], (Json{{"name", "Amount"}, {"dataType", "number"}, {"location", {{"row", 1}, {"col", 21}}},
                                         {"width", 6}, {"decimals", 3}}));
    // A text field without decimals is written with 0.
    EXPECT_EQ(detail["fields"][1]["decimals"], 0);
    EXPECT_EQ(doc["recordTypes"][1]["match"]["literal"], "Customer:");
    // Both header records are called Header1 here, because the header field was created without a
    // test of its own.
    EXPECT_EQ(doc["recordTypes"][2]["name"], "Header1");
    EXPECT_EQ(doc["recordTypes"][2]["match"]["literal"], "ACME");
    EXPECT_EQ(doc["recordTypes"][2]["fields"], Json::array());
    // A regex test is written as a literal test on its pattern.
    EXPECT_EQ(doc["recordTypes"][3]["match"], (Json{{"type", "literalAt"}, {"row", 1}, {"col", 1}, {"literal", "Total"}}));

    FakeSource source;
    ReportReaderController back;
    loadPrintReportFromJson(back, doc.dump(), source.reader());
    EXPECT_EQ(source.reads, 1);
    EXPECT_EQ(back.tableName(), "jan");
    // Header and footer tests first; the fields in Detail, Header1, Footer1 order.
    ASSERT_EQ(back.filters().size(), 4u);
    EXPECT_EQ(back.filters()[0].lineType, LineType::header);
    EXPECT_EQ(back.filters()[1].literal, "ACME");
    // The footer test went out as a literal test on its pattern, so it comes back as exact and no
    // longer as regex.
    EXPECT_EQ(back.filters()[2].matchType, MatchType::exact);
    EXPECT_EQ(back.filters()[3].lineType, LineType::data);
    std::vector<std::string> names;
    for (const auto& field : back.fields()) names.push_back(field.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Amount", "Item", "Customer", "Total"}));
    // Column 21 with width 6 comes back as 20 up to but not including 26, the range the field was
    // created with.
    EXPECT_EQ(back.fields()[0].startCol, 20);
    EXPECT_EQ(back.fields()[0].endCol, 26);
    EXPECT_EQ(back.fields()[0].decimals, 3);
    // The amount's range begins one column before the number, and the value comes out without that
    // blank. Header and footer values stand in the same row as the detail line between them.
    const std::vector<PrintReportRow> rows = {{{"Amount", "12.50"}, {"Item", "1001"}, {"Customer", "C001"}, {"Total", "12.50"}}};
    EXPECT_EQ(back.extractedTableRows(), rows);

    // The same report is not read again; an override is.
    loadPrintReportFromJson(back, doc.dump(), source.reader(), {.tableName = "  Sales "});
    // The path is the one already loaded, so the text in the reader is used again and the count
    // stays at 1. The given table name is trimmed and wins over the definition's toTable.
    EXPECT_EQ(source.reads, 1);
    EXPECT_EQ(back.tableName(), "Sales");
    loadPrintReportFromJson(back, doc.dump(), source.reader(), {.filePathOverride = "/other/feb.txt"});
    EXPECT_EQ(source.reads, 2);
    EXPECT_EQ(back.fromFile(), "/other/feb.txt");
}

// A detail filter without fields of its own still picks the lines that carry the header's values
// into rows: the written definition keeps it, or the table written back would have no rows.
TEST(PrintReportDefinition, AFilterWithoutFieldsIsWrittenAndKeepsTheRows) {
    ReportReaderController reader;
    reader.loadReportFromText(kReport, "jan.txt");
    reader.addFilter({LineType::header, 0, "Customer:", MatchType::exact});
    reader.addFilter({LineType::data, 2, "    ", MatchType::numeric});
    reader.createField("Customer", 10, 14, LineType::header, std::nullopt, std::nullopt, std::nullopt, "String");
    const auto rows = reader.extractedTableRows();
    // Just the second report line has digits at columns 2 to 5, so the customer's value is carried
    // into one row.
    ASSERT_EQ(rows.size(), 1u);

    const std::string written = generatePrintReportJson(reader);
    const Json doc = Json::parse(written);
    // Customer goes to the header record and the detail record is written with an empty list of
    // fields.
    ASSERT_EQ(doc["recordTypes"].size(), 2u);
    EXPECT_EQ(doc["recordTypes"][0]["name"], "Detail");
    EXPECT_EQ(doc["recordTypes"][0]["fields"], Json::array());
    FakeSource source;
    ReportReaderController again;
    loadPrintReportFromJson(again, written, source.reader());
    EXPECT_EQ(again.extractedTableRows(), rows);
}

// Every test the reader holds picks lines: written back, a second detail test still gives its rows.
TEST(PrintReportDefinition, EveryTestOfAKindIsWrittenAndPicksItsLinesAgain) {
    ReportReaderController reader;
    reader.loadReportFromText(kReport, "jan.txt");
    reader.addFilter({LineType::data, 2, "    ", MatchType::numeric});
    // This test picks the totals line as a detail line, which gives the second row; with the
    // numeric test alone there would be one.
    reader.addFilter({LineType::data, 0, "Total:", MatchType::exact});
    reader.createField("Item", 2, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    const auto rows = reader.extractedTableRows();
    ASSERT_EQ(rows.size(), 2u);
    const std::string written = generatePrintReportJson(reader);
    FakeSource source;
    ReportReaderController back;
    loadPrintReportFromJson(back, written, source.reader());
    EXPECT_EQ(back.extractedTableRows(), rows);
    // Writing the reader that was read back gives the same text, so saving a definition again and
    // again does not change it.
    EXPECT_EQ(generatePrintReportJson(back), written);
}

TEST(PrintReportDefinition, DefaultTestsForTypesWithFieldsButNoFilter) {
    ReportReaderController reader;
    reader.loadReportFromText(kReport, "/r/a.txt");
    reader.addFilter({LineType::header, 0, "Customer", MatchType::startsWith});  // no header fields
    reader.addFilter({LineType::footer, 0, "", MatchType::blank});
    // There is no data filter, so the detail record gets the default test: a "." in the field's
    // last column, here 18 counted from one.
    reader.createField("Item", 10, 18, LineType::data, std::nullopt, std::nullopt, std::nullopt, "Date");
    // Both a date format and a date-time format are given for a field of type Date; just the first
    // is written.
    reader.createField("Total", 4, 9, LineType::footer, "dd/mm/yyyy", "x", std::nullopt, "Date");
    const std::string written = generatePrintReportJson(reader);
    const Json doc = Json::parse(written);
    ASSERT_EQ(doc["recordTypes"].size(), 3u);
    EXPECT_EQ(doc["recordTypes"][0]["match"], (Json{{"type", "literalAt"}, {"row", 1}, {"col", 18}, {"literal", "."}}));
    // The header test keeps its lines out of the rows though it has no fields.
    EXPECT_EQ(doc["recordTypes"][1]["match"]["literal"], "Customer");
    EXPECT_EQ(doc["recordTypes"][1]["fields"], Json::array());
    // An empty literal has no length to take a width from, so the blank test is written one column
    // wide with a single space.
    EXPECT_EQ(doc["recordTypes"][2]["match"]["width"], 1);
    EXPECT_EQ(doc["recordTypes"][2]["match"]["literal"], " ");
    EXPECT_EQ(doc["recordTypes"][2]["fields"][0]["dateFormat"], "dd/mm/yyyy");
    EXPECT_FALSE(doc["recordTypes"][2]["fields"][0].contains("dateTimeFormat"));
    FakeSource source;
    ReportReaderController back;
    loadPrintReportFromJson(back, written, source.reader());
    EXPECT_EQ(back.filters()[1].literal, " ");  // blank on an empty literal reads back on one space
    // The reader now holds " " where the first one held an empty literal, yet both write the same
    // definition.
    EXPECT_EQ(generatePrintReportJson(back), written);
    EXPECT_EQ(back.extractedTableRows(), reader.extractedTableRows());
}

TEST(PrintReportDefinition, ReadsLooseAndOlderDefinitions) {
    // Each record is loose in its own way: a matchType beside a type, a fractional column, a
    // missing location, width or match, nameless fields, type names in other case, and a literal
    // longer or shorter than its width.
    const std::string definition = R"({
      "import": {"fromFile": "/r/a.txt"},
      "recordTypes": [
        {"name": "Detail", "match": {"matchType": "regex", "type": "literalAt", "col": 3.9, "literal": "^\\d+"},
         "fields": [{"name": "Amount", "dataType": "NUMBER", "location": {"col": 1}, "width": 12},
                    {"name": "Big", "dataType": "number", "decimals": 25},
                    {"name": ""}, {"dataType": "date"}]},
        {"name": "Footer1", "match": {"type": "BlankAt", "col": 1, "literal": "ab", "width": 5},
         "fields": [{"name": "Amount", "dataType": "Boolean"}]},
        {"name": "Footer2", "fields": [{"name": "Kept"}]},
        {"name": "Header1", "match": {"type": "textat", "literal": "abc", "width": 1}, "fields": []}
      ]})";
    FakeSource source;
    ReportReaderController reader;
    loadPrintReportFromJson(reader, definition, source.reader());
    EXPECT_EQ(reader.tableName(), "a");
    ASSERT_EQ(reader.filters().size(), 4u);
    // The tests of headers and footers come first in document order and the detail test last. The
    // literal "ab" is padded with blanks to the width 5.
    EXPECT_EQ(reader.filters()[0].literal, "ab   ");
    // A second footer record is a footer test of its own, its field kept (not dropped unsaid).
    EXPECT_EQ(reader.filters()[1], (LineFilter{LineType::footer, 0, ".", MatchType::exact}));
    // The other direction: "abc" with width 1 is cut to its first character.
    EXPECT_EQ(reader.filters()[2].literal, "a");
    EXPECT_EQ(reader.filters()[2].matchType, MatchType::text);
    // matchType wins over the type "literalAt" in the same match.
    EXPECT_EQ(reader.filters()[3].matchType, MatchType::regex);
    // Column 3.9 loses its fraction and becomes 3, which is 2 counted from zero.
    EXPECT_EQ(reader.filters()[3].column, 2);
    // Amount, Big and Kept: the entry with an empty name and the one with no name at all are
    // passed over.
    ASSERT_EQ(reader.fields().size(), 3u);
    // The Footer1 Amount replaces the Detail one in its place.
    EXPECT_EQ(reader.fields()[0].rowType, LineType::footer);
    EXPECT_EQ(reader.fields()[0].fieldType, "Boolean");
    // Decimals of 25 are capped at 18. With neither location nor width the field covers one column
    // at the line's start.
    EXPECT_EQ(reader.fields()[1].decimals, 18);
    EXPECT_EQ(reader.fields()[1].startCol, 0);
    EXPECT_EQ(reader.fields()[1].endCol, 1);
    EXPECT_EQ(reader.fields()[2].name, "Kept");
    // Footer2 has a name of its own, so its field is tied to the test of that record and not to
    // footer lines in general.
    EXPECT_EQ(reader.fields()[2].trap, reader.filters()[1]);
}

// Warehouse, vendor and candy headings, each value at column 11.
const char* kCandyReport =
    "WAREHOUSE: W1\n"
    "VENDOR:    V10\n"
    "CANDY:     C01\n"
    "  1001  Fudge\n"
    "  1002  Toffee\n"
    "CANDY:     C02\n"
    "  1003  Nougat\n"
    "VENDOR:    V20\n"
    "CANDY:     C01\n"
    "  1004  Fudge\n"
    "WAREHOUSE: W2\n"
    "VENDOR:    V10\n"
    "CANDY:     C03\n"
    "  1005  Caramel\n";

// Each row's warehouse, vendor, candy and item, as the report prints them.
const char* kCandyRows = "W1 V10 C01 1001\nW1 V10 C01 1002\nW1 V10 C02 1003\nW1 V20 C01 1004\nW2 V10 C03 1005\n";

std::string candyRowsText(const std::vector<PrintReportRow>& rows) {
    std::string out;
    for (const PrintReportRow& row : rows) {
        std::string line;
        for (const char* wanted : {"Warehouse", "Vendor", "Candy", "Item"}) {
            // Cells are looked up by name because a reader built field by field and one read back
            // can list them in different orders. A field that is absent prints as "?", so it
            // cannot pass for an empty value.
            const auto cell = std::find_if(row.begin(), row.end(), [&](const auto& entry) { return entry.first == wanted; });
            line += (line.empty() ? "" : " ") + (cell == row.end() ? std::string("?") : cell->second);
        }
        out += line + "\n";
    }
    return out;
}

// Heading fields marked on three kinds of heading line each keep their own line's value, in the
// reader, in the definition it writes (its tests named apart) and in a definition pasted with
// Header1, Header2 and Header3; several tests written under one name, as before, still feed
// every field from the nearest heading; a record type the reader does not keep is refused.
TEST(PrintReportDefinition, HeadingFieldsFromSeveralHeadingLinesKeepTheirOwnValues) {
    ReportReaderController reader;
    reader.loadReportFromText(kCandyReport, "/r/candy.txt");
    for (const char* heading : {"WAREHOUSE:", "VENDOR:", "CANDY:"}) reader.addFilter({LineType::header, 0, heading, MatchType::exact});
    reader.addFilter({LineType::data, 2, "    ", MatchType::numeric});
    // The number is the zero-based line on which the field is marked, and typingFilter gives the
    // test that picked that line. The filters above have to be in place first.
    for (const auto& [name, line] : {std::pair("Warehouse", 0), std::pair("Vendor", 1), std::pair("Candy", 2)})
        reader.createField(name, 11, 14, LineType::header, std::nullopt, std::nullopt, std::nullopt, "String", false,
                           reader.typingFilter(line));
    reader.createField("Item", 2, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    EXPECT_EQ(candyRowsText(reader.extractedTableRows()), kCandyRows);

    const std::string written = generatePrintReportJson(reader);
    const Json doc = Json::parse(written);
    std::vector<std::string> records;
    for (const Json& record : doc["recordTypes"])
        records.push_back(record["name"].get<std::string>() + ":" + std::to_string(record["fields"].size()));
    // Fields marked with tests of their own get numbered record names, one field in each. That
    // numbering is what lets the loader tie each field to its test again.
    EXPECT_EQ(records, (std::vector<std::string>{"Detail:1", "Header1:1", "Header2:1", "Header3:1"}));
    FakeSource source;
    // FakeSource gives the customer report unless told otherwise.
    source.text = kCandyReport;
    ReportReaderController back;
    loadPrintReportFromJson(back, written, source.reader());
    EXPECT_EQ(candyRowsText(back.extractedTableRows()), kCandyRows);
    EXPECT_EQ(generatePrintReportJson(back), written);

    // Pasted by hand, the fields before the detail, as a definition of the other program lists them.
    const auto heading = [](const char* record, const char* literal, const char* field) {
        // Builds one heading record; col 12 with width 3 is the range 11 to 14 that the reader
        // above uses.
        return Json{{"name", record},
                    {"match", {{"type", "literalAt"}, {"col", 1}, {"literal", literal}}},
                    {"fields", {{{"name", field}, {"dataType", "string"}, {"location", {{"col", 12}}}, {"width", 3}}}}};
    };
    const Json detail = {{"name", "Detail"},
                         {"match", {{"type", "numericAt"}, {"col", 3}, {"literal", "    "}, {"width", 4}}},
                         {"fields", {{{"name", "Item"}, {"location", {{"col", 3}}}, {"width", 4}}}}};
    // The detail record comes last here, while the writer puts it first: the order of records must
    // not change which heading a field reads.
    Json pasted = {{"import", {{"fromFile", "/r/candy.txt"}}},
                   {"recordTypes",
                    {heading("Header1", "WAREHOUSE:", "Warehouse"), heading("Header2", "VENDOR:", "Vendor"),
                     heading("Header3", "CANDY:", "Candy"), detail}}};
    ReportReaderController fromPaste;
    loadPrintReportFromJson(fromPaste, pasted.dump(), source.reader());
    EXPECT_EQ(candyRowsText(fromPaste.extractedTableRows()), "W1 V10 C01 1001\nW1 V10 C01 1002\nW1 V10 C02 1003\n"
                                                             "W1 V20 C01 1004\nW2 V10 C03 1005\n");

    // Three tests under the one name Header1, every field with the first: as before, each field
    // takes the nearest heading of any kind.
    Json older = {{"import", {{"fromFile", "/r/candy.txt"}}},
                  {"recordTypes", {heading("Header1", "WAREHOUSE:", "Warehouse"), heading("Header1", "VENDOR:", "Vendor"),
                                   heading("Header1", "CANDY:", "Candy"), detail}}};
    // Starts at 1 because record 0 collects the fields of the others. Each field is copied before
    // its own list is emptied.
    for (std::size_t r = 1; r < 3; ++r) {
        older["recordTypes"][0]["fields"].push_back(older["recordTypes"][r]["fields"][0]);
        older["recordTypes"][r]["fields"] = Json::array();
    }
    ReportReaderController fromOlder;
    loadPrintReportFromJson(fromOlder, older.dump(), source.reader());
    // The fields read the same columns of the nearest heading, which is a CANDY line above every
    // item, so all three show its value: C02 three times for item 1003.
    EXPECT_EQ(candyRowsText(fromOlder.extractedTableRows()), "C01 C01 C01 1001\nC01 C01 C01 1002\nC02 C02 C02 1003\n"
                                                             "C01 C01 C01 1004\nC03 C03 C03 1005\n");

    // An unknown word, a number below the first allowed one and an empty name. Each is put on the
    // second record of a definition that otherwise loads, so the refusal can come from the name
    // alone.
    for (const char* unread : {"Trailer", "Header0", ""}) {
        Json other = pasted;
        other["recordTypes"][1]["name"] = unread;
        ReportReaderController refused;
        try {
            loadPrintReportFromJson(refused, other.dump(), source.reader());
            ADD_FAILURE() << unread << " was read";
        } catch (const PrintReportFormatError& error) {
            EXPECT_EQ(std::string(error.what()), "Record type \"" + std::string(unread) +
                                                     "\" not read: a record type is Detail, Header1 (Header2, ...) or "
                                                     "Footer1 (Footer2, ...)");
        }
    }
}

// Two tests that pick the same kind of heading ("Customer:" and "Client:" lines), a field marked
// on one of them: every data line takes the nearest heading of either, as before, and so does
// the definition read back.
TEST(PrintReportDefinition, AFieldBesideOtherTestsOfTheSameHeadingTakesTheNearestOfThem) {
    // Both headings hold their value at column 10, so one field can read either line.
    const char* report = "Customer: C001\n  1001\nClient:   C002\n  1002\n";
    ReportReaderController reader;
    reader.loadReportFromText(report, "/r/c.txt");
    reader.addFilter({LineType::header, 0, "Customer:", MatchType::exact});
    reader.addFilter({LineType::header, 0, "Client:", MatchType::exact});
    reader.addFilter({LineType::data, 2, "    ", MatchType::numeric});
    // The field is marked on the "Customer:" line, yet the second row below expects C002 from the
    // "Client:" line. Here each heading has rows of its own under it, unlike the stacked
    // warehouse, vendor and candy lines.
    reader.createField("Customer", 10, 14, LineType::header, std::nullopt, std::nullopt, std::nullopt, "String", false,
                       reader.typingFilter(0));
    reader.createField("Item", 2, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    const std::vector<PrintReportRow> expected = {{{"Customer", "C001"}, {"Item", "1001"}}, {{"Customer", "C002"}, {"Item", "1002"}}};
    EXPECT_EQ(reader.extractedTableRows(), expected);
    FakeSource source;
    source.text = report;
    ReportReaderController back;
    loadPrintReportFromJson(back, generatePrintReportJson(reader), source.reader());
    // The same values as before in another order: after reading back, detail fields stand ahead of
    // header fields.
    EXPECT_EQ(back.extractedTableRows(), (std::vector<PrintReportRow>{{{"Item", "1001"}, {"Customer", "C001"}},
                                                                      {{"Item", "1002"}, {"Customer", "C002"}}}));
}

// Fields that take the nearest line of their type whatever its test are named where lines of
// two of the type's tests stand one after another before the rows; not where the type has one
// test, its fields keep their own tests, or each line of the other test has rows of its own.
TEST(PrintReportDefinition, FieldsThatOverwriteEachOtherUnderOneHeadingTypeAreNamed) {
    const std::string levels =
        "Heading fields \"Warehouse\", \"Vendor\", \"Candy\" share one heading type: each row takes them all from the "
        "nearest heading line above it, whichever of the type's 3 tests typed it, so line 2 (\"VENDOR:    V10\") "
        "overwrites line 1 (\"WAREHOUSE: W1\") in every one of them. Mark each field again on its own heading line in "
        "the report reader.";
    const std::string footers =
        "Footer fields \"Sum\" share one footer type: each row takes them all from the nearest footer line below it, "
        "whichever of the type's 2 tests typed it, so line 2 (\"Total 5\") overwrites line 3 (\"Grand 9\") in every one "
        "of them. Mark each field again on its own footer line in the report reader.";
    struct Case {
        const char* what;
        const char* report;
        std::vector<const char*> tests;  // header tests, then "=" and footer tests
        bool marked;                     // each heading field marked on its own heading line
        std::string note;
    } cases[] = {
        {"levels, as saved before", kCandyReport, {"WAREHOUSE:", "VENDOR:", "CANDY:"}, false, levels},
        {"levels, each field marked on its line", kCandyReport, {"WAREHOUSE:", "VENDOR:", "CANDY:"}, true, ""},
        {"one heading test", kCandyReport, {"CANDY:"}, false, ""},
        {"two tests of one kind of heading", "Customer: C01\n  1001\nClient:   C02\n  1002\n", {"Customer:", "Client:"}, false, ""},
        {"stacked footers", "  1001\nTotal 5\nGrand 9\n", {"=", "Total", "Grand"}, false, footers},
    };
    for (const Case& c : cases) {
        ReportReaderController reader;
        reader.loadReportFromText(c.report, "/r/x.txt");
        // Tests are header tests until "=" is met, which switches the type for the ones after it.
        // A list beginning with "=" therefore gives footer tests alone.
        LineType type = LineType::header;
        for (const char* test : c.tests) {
            if (std::string(test) == "=") type = LineType::footer;
            else reader.addFilter({type, 0, test, MatchType::exact});
        }
        reader.addFilter({LineType::data, 2, "    ", MatchType::numeric});
        if (type == LineType::footer) {
            // Column 6 is the digit in both "Total 5" and "Grand 9", so either line could fill the
            // field.
            reader.createField("Sum", 6, 7, LineType::footer, std::nullopt, std::nullopt, std::nullopt, "String");
        } else {
            for (const auto& [name, line] : {std::pair("Warehouse", 0), std::pair("Vendor", 1), std::pair("Candy", 2)})
                reader.createField(name, 11, 14, LineType::header, std::nullopt, std::nullopt, std::nullopt, "String", false,
                                   c.marked ? reader.typingFilter(line) : std::nullopt);
        }
        // An empty string means there is nothing to tell the user; the wording is compared in
        // full, line numbers and quoted lines included.
        EXPECT_EQ(sharedHeadingFieldsNote(reader), c.note) << c.what;
    }
}

TEST(PrintReportDefinition, LoadFailuresSayWhatIsWrong) {
    struct Case {
        std::string definition;
        std::string message;
    };
    // A message given here has to occur somewhere in the error's text. The huge width is brought
    // down to 1000000000 before it is refused, which is the number the message shows; the last
    // case stands exactly at the limit of 1000000.
    const std::vector<Case> cases = {
        {"[1]", "Expected the definition to be an object"},
        {R"({"recordTypes": []})", "Expected an \"import\" object in JSON"},
        {R"({"import": {"fromFile": "  "}})", ""},
        {R"({"import": {}})", "import.fromFile is required"},
        {R"({"import": {"fromFile": 3}})", "fromFile"},
        {R"({"import": {"fromFile": "/a.txt"}, "recordTypes": {}})", "Expected recordTypes to be an array"},
        // A test's text is padded to its width: a pasted width of a billion is refused, not allocated.
        {R"({"import": {"fromFile": "/a.txt"}, "recordTypes": [{"name": "Detail", "match": {"type": "numericAt",
            "row": 1, "col": 3, "literal": "  ", "width": 6666666666666666666664}}]})",
         "The test of record type \"Detail\" is 1000000000 columns wide; a test reads at most 1000000 columns of a line"},
        {R"({"import": {"fromFile": "/a.txt"}, "recordTypes": [{"name": "Detail", "match": {"type": "numericAt",
            "row": 1, "col": 3, "literal": "  ", "width": 1000000}}]})", ""},
    };
    for (const Case& c : cases) {
        FakeSource source;
        ReportReaderController reader;
        try {
            loadPrintReportFromJson(reader, c.definition, source.reader());
            // Reached when the load went through, which is a failure for a case that names a
            // message.
            EXPECT_TRUE(c.message.empty()) << c.definition;
        } catch (const FernhollowException& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.definition << ": " << error.what();
        }
    }
    FakeSource source;
    ReportReaderController reader;
    // The first text is no JSON at all. The second is well formed, but 1e309 is beyond the range
    // of a double, which the JSON library reports as a different kind of exception; callers should
    // see PrintReportFormatError for both.
    for (const char* broken : {"{oops", R"({"import": {"fromFile": "/a.txt", "width": 1e309}})"}) {
        EXPECT_THROW(loadPrintReportFromJson(reader, broken, source.reader()), PrintReportFormatError) << broken;
        EXPECT_THROW(formatPrintReportJsonForEditor(broken), PrintReportFormatError) << broken;
    }
}

TEST(PrintReportDefinition, PayloadsFromDefinitionsAndCommandTexts) {
    const std::string command =
        "-- Import Data: Task001\n  -- print report\n"
        "IMPORT PRINT REPORT INTO \"T\" FROM CONFIG '{\"import\": {\"fromFile\": \"/r/O''Brien.txt\"}}';";
    // The comment lines ahead of the command are skipped and the doubled quote of the SQL string
    // becomes one, so the path reads O'Brien.
    EXPECT_EQ(extractPrintReportJsonPayload(command), "{\"import\": {\"fromFile\": \"/r/O'Brien.txt\"}}");
    // Keywords in lower case, an unquoted table name, JSON in place of CONFIG and no closing
    // semicolon are accepted as well.
    EXPECT_EQ(extractPrintReportJsonPayload("import print report into T from json '{\"import\":{}}'"), "{\"import\":{}}");
    EXPECT_EQ(formatPrintReportJsonForEditor("{\"import\":{\"fromFile\":\"a\"}}"), "{\n  \"import\": {\n    \"fromFile\": \"a\"\n  }\n}");
    // A definition whose strings hold the command's words is still a definition, for the editor too.
    const std::vector<std::string> definitionsNamingTheCommand = {
        "{\"import\": {\"fromFile\": \"/r/IMPORT PRINT REPORT.txt\"}}",
        "{\"import\": {\"fromFile\": \"a\"}, \"recordTypes\": [{\"name\": \"Header1\", \"match\": "
        "{\"text\": \"import print report into T from config 'x'\"}}]}",
        "\n  {\"import\": {\"fromFile\": \"a\", \"toTable\": \"IMPORT PRINT REPORT\"}}  ",
    };
    for (const std::string& definition : definitionsNamingTheCommand) {
        // The text comes back whole apart from the blanks around it, so the words inside its
        // strings did not start the reading of a command.
        EXPECT_EQ(extractPrintReportJsonPayload(definition), config_text::trim(definition));
        EXPECT_EQ(formatPrintReportJsonForEditor(definition), Json::parse(definition).dump(2));
        EXPECT_TRUE(expectedFileInfoFromPrintReportJson(definition)) << definition;
    }
    const std::vector<std::pair<std::string, std::string>> failures = {
        {"-- only a comment\n  \n", "JSON is empty"},
        {"IMPORT PRINT REPORT INTO T FROM CONFIG '{\"import\": {}}", "Unclosed quoted string in IMPORT PRINT REPORT command"},
        {"IMPORT PRINT REPORT INTO T", "Could not parse IMPORT PRINT REPORT command: "},
        {"[1, 2]", "Expected a JSON object"},
        {"{\"import\": []}", "Expected an \"import\" object in JSON"},
    };
    for (const auto& [text, message] : failures) {
        try {
            extractPrintReportJsonPayload(text);
            ADD_FAILURE() << text;
        } catch (const PrintReportFormatError& error) {
            // The error has to begin with the message; the "Could not parse" one is followed by
            // further text that is not compared.
            EXPECT_EQ(std::string(error.what()).rfind(message, 0), 0u) << text << ": " << error.what();
        }
    }
}

TEST(PrintReportDefinition, ExpectedFilesAndTableNames) {
    // The record name "Other", which loading refuses, does no harm here: this reading just
    // collects the path, the table and the fields. The blank name, the bare 7 and the bare 3 are
    // passed over, and "type" serves where "dataType" is missing.
    const std::string definition = R"({"import": {"fromFile": " /r/a.txt ", "toTable": " Sales "},
        "recordTypes": [{"name": "Other", "fields": [{"name": " A ", "dataType": "number"}, {"name": "B", "type": "date"},
                                                    {"name": " "}, 7]}, 3]})";
    const auto info = expectedFileInfoFromPrintReportJson(definition);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, "/r/a.txt");
    EXPECT_EQ(info->tableName, "Sales");
    ASSERT_EQ(info->fields.size(), 2u);
    EXPECT_EQ(info->fields[0].name, "A");
    EXPECT_EQ(info->fields[1].type, "date");
    // No definition, one without a path and text that is not JSON give an empty result and no
    // exception, so a caller can ask before the definition is complete.
    EXPECT_FALSE(expectedFileInfoFromPrintReportJson(std::nullopt));
    EXPECT_FALSE(expectedFileInfoFromPrintReportJson("{\"import\": {}}"));
    EXPECT_FALSE(expectedFileInfoFromPrintReportJson("not json"));

    // A table name equal to the task's own name counts as not chosen, so the definition's toTable
    // is used. "Q3" differs from the task name and is kept.
    EXPECT_EQ(resolvePrintReportOutputTableName("Task001", definition, "Task001"), "Sales");
    EXPECT_EQ(resolvePrintReportOutputTableName("Q3", definition, "Task001"), "Q3");
    // With no name given the task's name is used, its blanks and brackets each turned into an
    // underscore: " (" gives two.
    EXPECT_EQ(resolvePrintReportOutputTableName("", printReportJsonForSqlCommand(definition), "Task 1 (copy)"), "Task_1__copy_");
    // Text that is not a definition object comes back unchanged.
    EXPECT_EQ(printReportJsonForSqlCommand("[1]"), "[1]");
}

TEST(PrintReportSource, ReadsTextFilesWithTheLatin1FallbackAndALineCap) {
    testing::TempDir dir;
    const std::string latin = (dir / "caf.txt").string();
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // read. A lone 0xE9 before a line break is not valid UTF-8, so the file is read as Latin-1 and
    // the character becomes the two bytes C3 A9.
    std::ofstream(latin, std::ios::binary) << "caf\xE9\nline 2\nline 3";
    EXPECT_EQ(readPrintReportSourceFile(latin), "caf\xC3\xA9\nline 2\nline 3");
    // The text stops after the second line, without the line break that followed it.
    EXPECT_EQ(readPrintReportSourceFile(latin, 2), "caf\xC3\xA9\nline 2");
    EXPECT_EQ(readPrintReportSourceFile(latin, 3), "caf\xC3\xA9\nline 2\nline 3");
    // A cap of 0 reads the whole file here, while the PDF layout gives one line for it.
    EXPECT_EQ(readPrintReportSourceFile(latin, 0), "caf\xC3\xA9\nline 2\nline 3");
    const std::string missing = (dir / "none.txt").string();
    try {
        readPrintReportSourceFile(missing);
        ADD_FAILURE();
    } catch (const FernhollowException& error) {
        EXPECT_EQ(std::string(error.what()), "File not found: " + missing);
    }
    EXPECT_TRUE(isPdfReportPath("/r/Report.PDF"));
    // The file was not written, so reading it fails, and the failure must arrive as a
    // FernhollowException like that of a missing text file.
    EXPECT_THROW(readPrintReportSourceFile((dir / "r.pdf").string()), FernhollowException);
}

}  // namespace
}  // namespace fernhollow
