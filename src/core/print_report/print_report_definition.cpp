/*
 * Turns the report reader's table name, line tests and fields into a JSON definition and rebuilds
 * the reader from one. Columns count from 0 in the reader and from 1 in the document, so writing
 * adds one and reading takes it off. Each record type in the document pairs one line test with the
 * fields read from its lines, and its name tells the kind of line. Loading goes in a fixed order:
 * report text, table name, clearing of the old tests and fields, then tests, then fields. Pasted
 * text, whether plain JSON or an IMPORT PRINT REPORT command, is first reduced to its JSON
 * payload, which the editor and file-info functions build on.
 */
#include "core/print_report/print_report_definition.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/print_report/report_text_columns.h"
#include "core/qxj/import_print_report_qxj_command.h"
#include "core/utils/config_text.h"
#include "core/utils/json_reading.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

// One kind of line in the document. `name` is what the kind's first test is written under; for
// headers and footers its last character must stay the single digit "1", because the code that
// numbers further tests cuts one character off to get the stem.
struct RecordKind {
    const char* name;
    LineType type;
    const char* defaultLiteral;  // of the test written when the type has fields but no filter
};

// In the order the document lists them.
constexpr std::array<RecordKind, 3> recordKinds = {{
    {"Detail", LineType::data, "."},
    {"Header1", LineType::header, "Product Class:"},
    {"Footer1", LineType::footer, "Class Totals:"},
}};

// A further header or footer test of a definition that names its tests apart ("Header2",
// "Footer3"): the kind it belongs to, and its place among the kind's tests (1 is the first).
struct RecordName {
    // Null when the name belongs to no kind; otherwise it points into the constant table above, so
    // it stays valid for the whole run.
    const RecordKind* kind = nullptr;
    int place = 1;
};

// Tries the exact names first, then a header or footer stem followed by a number: "Header2" gives
// the header kind at place 2. "Detail2" is not a name, since detail tests are not numbered. Letter
// case counts.
RecordName recordNamed(const std::string& name) {
    for (const RecordKind& kind : recordKinds) {
        if (name == kind.name) return {&kind, 1};
    }
    for (const RecordKind& kind : recordKinds) {
        if (kind.type == LineType::data) continue;
        const std::string stem(kind.name, std::char_traits<char>::length(kind.name) - 1);  // "Header", "Footer"
        if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
        const std::string number = name.substr(stem.size());
        // The size check above leaves at least one character here, so reading the first is fine.
        // At most three digits keeps the conversion below within an int, and refusing a leading
        // zero gives each place one spelling: "Header02" and "Header1000" are both not read.
        if (number.size() > 3 || number[0] == '0' ||
            !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        return {&kind, std::stoi(number)};
    }
    return {};
}

const RecordKind* recordKindNamed(const std::string& name) { return recordNamed(name).kind; }

// The name a kind's test at `place` (1 is the first) is written under.
std::string recordNameAt(const RecordKind& kind, int place) {
    // The first place keeps the table's own name, so a kind with one test is written as "Header1"
    // or "Detail". Places above 1 are meant for headers and footers alone, whose names end in a
    // digit that can be replaced.
    if (place == 1) return kind.name;
    return std::string(kind.name, std::char_traits<char>::length(kind.name) - 1) + std::to_string(place);
}

struct MatchName {
    const char* read;
    MatchType type;
};

// Keys are in lower case because the text is lowered before the search. The spellings with and
// without "at" mean the same test.
constexpr std::array<MatchName, 12> matchNames = {{
    {"blank", MatchType::blank},       {"blankat", MatchType::blank},
    {"notblank", MatchType::notBlank}, {"notblankat", MatchType::notBlank},
    {"numeric", MatchType::numeric},   {"numericat", MatchType::numeric},
    {"text", MatchType::text},         {"textat", MatchType::text},
    {"contains", MatchType::contains}, {"startswith", MatchType::startsWith},
    {"endswith", MatchType::endsWith}, {"regex", MatchType::regex},
}};

// These tests look at a stretch of columns, and the length of their literal is what carries the
// width of that stretch. That is why they alone get a "width" when written and are cut or padded
// to one when read.
bool isSpanTest(MatchType type) {
    return type == MatchType::blank || type == MatchType::notBlank || type == MatchType::numeric ||
           type == MatchType::text;
}

const char* writtenMatchType(MatchType type) {
    switch (type) {
        case MatchType::blank: return "blankAt";
        case MatchType::notBlank: return "notBlankAt";
        case MatchType::numeric: return "numericAt";
        case MatchType::text: return "textAt";
        default: return "literalAt";
    }
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 127 can be where char is signed.
std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Blanks around the name and its letter case are ignored. A missing or unknown name means an exact
// match; "literalAt" has no entry in the table and is read that way too.
MatchType readMatchType(const std::string& text) {
    const std::string key = lowered(config_text::trim(text));
    for (const MatchName& name : matchNames) {
        if (key == name.read) return name.type;
    }
    return MatchType::exact;
}

std::string forwardSlashes(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

// Turns the JSON library's own exceptions into PrintReportFormatError, so malformed text reaches
// callers as a definition error with the parser's message.
Json decode(const std::string& text) {
    try {
        return Json::parse(text);
    } catch (const Json::exception& error) {  // also a number too large for a double
        throw PrintReportFormatError(error.what());
    }
}

// A whole number of a stored number (a fraction is cut off).
std::optional<int> wholeNumber(const Json& object, std::string_view key) {
    // 2.9 gives 2 and -2.9 gives -2; a missing or non-finite number gives none. The clamp comes
    // before the cast because converting a double outside int's range is undefined. Its bound also
    // leaves room for later sums: a start column and a width of a billion each still add up within
    // an int.
    const std::optional<double> value = json_reading::optionalNumber(object, key);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return static_cast<int>(std::clamp(std::trunc(*value), -1e9, 1e9));
}

// A missing key and a null are the same here, both give nullptr; a value of another type is an
// error. The pointer leads into `object`, which has to outlive it.
const Json* optionalObject(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    if (!found->is_object()) throw JsonTypeError("Expected " + std::string(key) + " to be an object");
    return &*found;
}

// Returns a reference so that callers can loop without copying. The empty array is static because
// a local one would be gone by the time the caller reads it.
const Json& arrayOrEmpty(const Json& object, std::string_view key) {
    static const Json empty = Json::array();
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return empty;
    if (!found->is_array()) throw JsonTypeError("Expected " + std::string(key) + " to be an array");
    return *found;
}

const Json& requireObject(const Json& value, const char* what) {
    if (!value.is_object()) throw JsonTypeError(std::string("Expected ") + what + " to be an object");
    return value;
}

// Writes one test as a record's "match" object; a test at column 4 of the reader is written with
// col 5. The width of a span test is measured with the same function that pads it on reading, so
// the two sides agree.
Json matchJson(const LineFilter& filter) {
    Json match;
    match["type"] = writtenMatchType(filter.matchType);
    match["row"] = 1;
    match["col"] = filter.column + 1;
    match["literal"] = filter.literal;
    if (isSpanTest(filter.matchType)) {
        const std::size_t width = report_columns::length(filter.literal);
        match["width"] = width == 0 ? 1 : width;
        // Read back, an empty span is one space wide: written so, it reads back the same.
        if (width == 0) match["literal"] = " ";
    }
    return match;
}

// A field's end column is exclusive, so the width is a plain difference: columns 10 to 18 are
// written as col 11, width 8, and are read back as start 10, end 18. The type goes out in lower
// case, which printReportFieldTypeFromDataType turns back into the reader's name.
Json fieldJson(const PrintReportFieldDefinition& field) {
    Json out;
    out["name"] = field.name;
    out["dataType"] = lowered(field.fieldType);
    out["location"] = Json{{"row", 1}, {"col", field.startCol + 1}};
    out["width"] = field.endCol - field.startCol;
    out["decimals"] = field.fieldType == "Number" ? clampPrintReportDecimals(field.decimals) : 0;
    // Written only when set: a definition without it reads as it always did.
    if (field.fieldType == "Number" && field.decimalComma) out["decimalComma"] = true;
    // A format is written only with the field type it belongs to, so one left over from an earlier
    // type of the field stays out of the document.
    if (field.fieldType == "Date" && field.dateFormatId && !field.dateFormatId->empty()) {
        out["dateFormat"] = *field.dateFormatId;
    }
    if (field.fieldType == "DateTime" && field.dateTimeFormatId && !field.dateTimeFormatId->empty()) {
        out["dateTimeFormat"] = *field.dateTimeFormatId;
    }
    return out;
}

constexpr int kWidestSpanTest = 1000000;

// Builds the test of one record. A record without a "match" gets an exact test for "." at the
// filter's default column. "matchType" wins over "type" where both are given, and a missing col
// counts as 1, the reader's column 0.
LineFilter filterFromRecord(const Json& record, LineType type) {
    LineFilter filter;
    filter.lineType = type;
    filter.literal = ".";
    const Json* match = optionalObject(record, "match");
    if (!match) return filter;
    std::optional<std::string> typeText = json_reading::optionalString(*match, "matchType");
    if (!typeText) typeText = json_reading::optionalString(*match, "type");
    filter.matchType = readMatchType(typeText.value_or(""));
    filter.column = wholeNumber(*match, "col").value_or(1) - 1;
    filter.literal = json_reading::optionalString(*match, "literal").value_or(".");
    const std::optional<int> width = wholeNumber(*match, "width");
    // The test's text is padded to its width: a pasted width of a billion would take gigabytes.
    if (width && *width > kWidestSpanTest && isSpanTest(filter.matchType)) {
        throw PrintReportFormatError("The test of record type \"" + json_reading::optionalString(record, "name").value_or("") +
                                     "\" is " + std::to_string(*width) + " columns wide; a test reads at most " +
                                     std::to_string(kWidestSpanTest) + " columns of a line");
    }
    // A missing, zero or negative width leaves the literal as it was given, and so does any width
    // on a test that is not a span test.
    if (width && *width > 0 && isSpanTest(filter.matchType)) {
        const std::size_t wanted = static_cast<std::size_t>(*width);
        // Cuts the literal to the wanted width, then fills it up with spaces: "AB" with width 4
        // becomes "AB" and two spaces, "ABCDEF" becomes "ABCD". The min below keeps the unsigned
        // subtraction from wrapping around.
        filter.literal = report_columns::span(filter.literal, 0, wanted);
        filter.literal.append(wanted - std::min(wanted, report_columns::length(filter.literal)), ' ');
    }
    // A span test covers one column at least, as it is written back.
    if (isSpanTest(filter.matchType) && filter.literal.empty()) filter.literal = " ";
    return filter;
}

// The quoted text after the keyword, its doubled quotes made single; none when no quote follows.
std::optional<std::string> quotedAfter(const std::string& text, const std::string& upper, const std::string& keyword) {
    // The keyword is looked up in the upper-case copy but the value is taken from the original, so
    // its letter case survives. This needs both strings to have the same length, which a
    // byte-by-byte upper-casing keeps.
    const std::size_t at = upper.find(keyword);
    if (at == std::string::npos) return std::nullopt;
    std::size_t i = at + keyword.size();
    while (i < text.size() && config_text::isBlankChar(text[i])) ++i;
    if (i >= text.size() || text[i] != '\'') return std::nullopt;
    std::string out;
    for (++i; i < text.size(); ++i) {
        if (text[i] != '\'') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\'') {
            // Two quotes in a row stand for one inside the value: 'It''s' gives It's. The extra
            // step skips the second quote, which would otherwise be taken for the closing one.
            out += '\'';
            ++i;
        } else {
            return out;
        }
    }
    // Reached when the text ends inside the quotes. It throws rather than returning none, since
    // none would send the caller on to try the next keyword.
    throw PrintReportFormatError("Unclosed quoted string in IMPORT PRINT REPORT command");
}

// Drops blank lines and "--" lines from the top, up to the first line of another kind; later lines
// starting with "--" are kept. CRLF pairs become single line feeds, while a lone carriage return
// stays. Text made of comments alone comes out empty.
std::string withoutLeadingComments(const std::string& text) {
    const std::string trimmed = config_text::trim(text);
    std::size_t start = 0;
    while (start < trimmed.size()) {
        const std::size_t feed = trimmed.find('\n', start);
        const std::size_t end = feed == std::string::npos ? trimmed.size() : feed;
        const std::string line = config_text::trim(std::string_view(trimmed).substr(start, end - start));
        if (!line.empty() && line.rfind("--", 0) != 0) break;
        // On a last line without a line feed the start moves to the end of the text, which ends
        // the loop and leaves nothing to return.
        start = feed == std::string::npos ? trimmed.size() : feed + 1;
    }
    std::string rest = trimmed.substr(start);
    std::string joined;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\r' && i + 1 < rest.size() && rest[i + 1] == '\n') continue;
        joined += rest[i];
    }
    return config_text::trim(joined);
}

}  // namespace

bool isPrintReportRecordTypeName(const std::string& name) { return recordKindNamed(name) != nullptr; }

// The type name is matched without regard to case, but not trimmed. An empty or unknown name
// becomes "String", so such a field is kept as text instead of being refused.
std::string printReportFieldTypeFromDataType(const std::string& dataType) {
    static constexpr std::array<std::pair<const char*, const char*>, 4> types = {
        {{"number", "Number"}, {"date", "Date"}, {"datetime", "DateTime"}, {"boolean", "Boolean"}}};
    const std::string key = lowered(dataType);
    for (const auto& [read, type] : types) {
        if (key == read) return type;
    }
    return "String";
}

// Works kind by kind: it collects the kind's fields and tests, supplies a default test where there
// are fields but no test, then writes one record per test. Fields go to the first record unless
// the kind's tests are told apart.
std::string generatePrintReportJson(const ReportReaderController& controller) {
    Json doc;
    const std::string table = controller.tableName();
    doc["import"] = Json{{"fromFile", controller.fromFile() ? forwardSlashes(*controller.fromFile()) : "Report.txt"},
                         {"toTable", table},
                         {"toFil", "C:/ACL/" + table + ".FIL"}};
    doc["recordTypes"] = Json::array();
    for (const RecordKind& kind : recordKinds) {
        std::vector<const PrintReportFieldDefinition*> group;
        for (const auto& field : controller.fields()) {
            if (field.rowType == kind.type) group.push_back(&field);
        }
        std::vector<LineFilter> tests;
        for (const LineFilter& filter : controller.filters()) {
            if (filter.lineType == kind.type) tests.push_back(filter);
        }
        // A test without fields still decides which lines become rows: a detail test picks them
        // (carrying the header's values), a header or footer test keeps its lines out of them.
        if (group.empty() && tests.empty()) continue;
        if (tests.empty()) {
            // The default detail test stands on the last column of the first field, the others on
            // the first column of theirs. A detail field from 10 to 18 gives a test at column 17,
            // written as col 18. The group cannot be empty here, as a kind with neither fields nor
            // tests was skipped above.
            tests.push_back(LineFilter{kind.type, kind.type == LineType::data ? group.front()->endCol - 1 : group.front()->startCol,
                                       kind.defaultLiteral, MatchType::exact});
        }
        // Header and footer fields marked on lines of different tests (heading levels) each go
        // with their own test,
        // the tests then named apart (Header1, Header2, ...). Otherwise the kind's fields go with
        // its first test, and every further test is a record type of the same name without
        // fields, so each line the reader picked is picked again.
        const auto testOf = [&tests](const PrintReportFieldDefinition& field) -> std::size_t {
            // The result is an index into the tests; their count stands for "no test of its own".
            // That covers a field without a trap as well as one whose trap is no longer among the
            // tests.
            if (!field.trap) return tests.size();
            return static_cast<std::size_t>(std::find(tests.begin(), tests.end(), *field.trap) - tests.begin());
        };
        // Detail tests are never numbered, since a name such as "Detail2" would be refused on
        // loading.
        const bool apart = kind.type != LineType::data && tests.size() > 1 && controller.fieldsKeepTheirTests(kind.type);
        for (std::size_t i = 0; i < tests.size(); ++i) {
            Json record;
            record["name"] = apart ? recordNameAt(kind, static_cast<int>(i) + 1) : std::string(kind.name);
            record["match"] = matchJson(tests[i]);
            record["fields"] = Json::array();
            for (const auto* field : group) {
                const std::size_t own = testOf(*field);
                // With tests told apart, a field goes to the record of its own test, and one
                // without such a test goes to the first record. With two header tests, a field
                // tied to the second is written under Header2 and an untied one under Header1 with
                // the flag set below. Each field is thus written once.
                if (apart ? (own == i || (own == tests.size() && i == 0)) : i == 0) {
                    Json written = fieldJson(*field);
                    // Marked before its tests were told apart: any line of its type feeds it.
                    if (apart && own == tests.size()) written["anyLineOfType"] = true;
                    record["fields"].push_back(std::move(written));
                }
            }
            doc["recordTypes"].push_back(std::move(record));
        }
    }
    return doc.dump(2);
}

std::string generatePrintReportJsonForConfig(const ReportReaderController& controller) {
    return printReportJsonForSqlCommand(generatePrintReportJson(controller));
}

void loadPrintReportFromJson(ReportReaderController& controller, const std::string& definition,
                             const PrintReportSourceReader& readSource, const PrintReportLoadOptions& options) {
    const Json doc = decode(definition);
    requireObject(doc, "the definition");
    const Json* import = optionalObject(doc, "import");
    if (!import) throw PrintReportFormatError("Expected an \"import\" object in JSON");
    std::string path = json_reading::optionalString(*import, "fromFile").value_or("");
    // A blank override counts as none. A given one replaces the stored path and also forces the
    // report to be read again, even when the path is the one already loaded.
    const bool overridden = options.filePathOverride && !config_text::isBlank(*options.filePathOverride);
    if (overridden) path = config_text::trim(*options.filePathOverride);
    if (path.empty()) throw PrintReportFormatError("import.fromFile is required");

    // Paths are compared with slashes made alike, so "C:\data\r.txt" and "C:/data/r.txt" are the
    // same report. In that case the lines already loaded are kept and the source is not read.
    const bool sameReport = !controller.lines().empty() && controller.fromFile() &&
                            forwardSlashes(*controller.fromFile()) == forwardSlashes(path);
    if (!sameReport || overridden) controller.loadReportFromText(readSource(path), path, options.maxPreviewLines);

    std::string table;
    // The table name comes from the caller's option first, then from the definition, and last from
    // the report's path.
    if (options.tableName && !config_text::isBlank(*options.tableName)) table = config_text::trim(*options.tableName);
    else if (auto stored = tableNameFromPrintReportJson(definition)) table = *stored;
    else table = suggestPrintReportTableNameFromFilePath(path);
    controller.setTableName(table);
    controller.clearFilters();
    controller.clearFields();

    const Json& records = arrayOrEmpty(doc, "recordTypes");
    // A record type the reader would not keep is named, not dropped with its fields.
    std::vector<std::string> unread;
    // Collects every unreadable name before throwing, so the message lists them all at once. The
    // loops further down rely on this check: they use the kind found for a name without testing it
    // for null.
    for (const Json& record : records) {
        requireObject(record, "a record type");
        const std::string name = json_reading::optionalString(record, "name").value_or("");
        if (!recordKindNamed(name)) unread.push_back("\"" + name + "\"");
    }
    if (!unread.empty()) {
        std::string names;
        for (std::size_t i = 0; i < unread.size(); ++i) names += (i ? ", " : "") + unread[i];
        throw PrintReportFormatError("Record type" + std::string(unread.size() == 1 ? " " : "s ") + names +
                                     " not read: a record type is Detail, Header1 (Header2, ...) or Footer1 (Footer2, ...)");
    }
    // Each record's own test, in document order.
    std::vector<LineFilter> tests;
    // Keeps one entry per record at the same index as the record, so `tests[r]` below is the test
    // of `records[r]`.
    for (const Json& record : records) {
        const RecordKind* kind = recordKindNamed(json_reading::optionalString(record, "name").value_or(""));
        tests.push_back(filterFromRecord(record, kind->type));
    }
    // Header and footer tests take precedence over the detail test.
    for (const bool detailPass : {false, true}) {
        // The first pass adds header and footer tests in document order, the second the detail
        // tests. Records listed as Detail, Header1, Footer1 are therefore added as Header1,
        // Footer1, Detail.
        for (std::size_t r = 0; r < records.size(); ++r) {
            const RecordKind* kind = recordKindNamed(json_reading::optionalString(records[r], "name").value_or(""));
            if ((kind->type == LineType::data) != detailPass) continue;
            controller.addFilter(tests[r]);
        }
    }
    // A header or footer field takes its value from the lines of its own record's test where the
    // definition names its tests apart, or holds one test of the kind; several tests under one
    // name (as written before fields were tied to their tests) feed every field of the kind.
    const auto ownTests = [&](LineType type) {
        // A lone Header1 ties its fields to its test, and so do Header1 and Header2 together. Two
        // records both named Header1 do not: the count is 2 and no place is above 1.
        int count = 0;
        bool apart = false;
        for (const Json& record : records) {
            const RecordName named = recordNamed(json_reading::optionalString(record, "name").value_or(""));
            if (named.kind->type != type) continue;
            ++count;
            apart = apart || named.place > 1;
        }
        return apart || count == 1;
    };
    const bool headerTied = ownTests(LineType::header);
    const bool footerTied = ownTests(LineType::footer);
    for (std::size_t r = 0; r < records.size(); ++r) {
        const Json& record = records[r];
        const RecordKind* kind = recordKindNamed(json_reading::optionalString(record, "name").value_or(""));
        // False for detail records, whose fields are never tied to a single test.
        const bool tied = kind->type == LineType::header ? headerTied : kind->type == LineType::footer && footerTied;
        for (const Json& field : arrayOrEmpty(record, "fields")) {
            requireObject(field, "a field");
            const std::string name = json_reading::optionalString(field, "name").value_or("");
            // A field without a name is skipped silently, unlike an unknown record type, which
            // stops the load.
            if (name.empty()) continue;
            const std::string type = printReportFieldTypeFromDataType(json_reading::optionalString(field, "dataType").value_or(""));
            const Json* location = optionalObject(field, "location");
            // A missing location or col means the first column, and a missing width means 1, so a
            // field holding just a name covers the single column 0.
            const int start = (location ? wholeNumber(*location, "col").value_or(1) : 1) - 1;
            const int width = wholeNumber(field, "width").value_or(1);
            const bool anyLine = json_reading::optionalBool(field, "anyLineOfType").value_or(false);
            // The end column passed is exclusive. The last argument ties the field to its record's
            // test; it is left out for a field flagged with "anyLineOfType", which restores what
            // the writer recorded for untied fields.
            controller.createField(name, start, start + width, kind->type, json_reading::optionalString(field, "dateFormat"),
                                   json_reading::optionalString(field, "dateTimeFormat"), wholeNumber(field, "decimals"),
                                   type, json_reading::optionalBool(field, "decimalComma").value_or(false),
                                   tied && !anyLine ? std::optional<LineFilter>(tests[r]) : std::nullopt);
        }
    }
}

// Accepts either a JSON definition or a command holding one, with comment lines allowed on top,
// and returns the JSON text as it was given, not reformatted. Throws PrintReportFormatError when
// no object with an "import" object comes out.
std::string extractPrintReportJsonPayload(const std::string& text) {
    std::string payload = withoutLeadingComments(text);
    if (payload.empty()) throw PrintReportFormatError("JSON is empty");
    std::string upper = payload;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A text that is JSON is a definition, even when one of its strings (a path, a match text)
    // holds the command's words: read as a command it would be refused.
    if (upper.find("IMPORT PRINT REPORT") != std::string::npos && !Json::accept(payload)) {
        // The quoted text after FROM CONFIG is tried first, then the one after FROM JSON. The full
        // command parser is the last resort and gets the command on one line; its errors are
        // passed on as format errors.
        std::optional<std::string> quoted = quotedAfter(payload, upper, "FROM CONFIG");
        if (!quoted) quoted = quotedAfter(payload, upper, "FROM JSON");
        if (!quoted) {
            std::string oneLine = payload;
            for (char& c : oneLine) {
                if (c == '\n') c = ' ';
            }
            try {
                quoted = parseImportPrintReportCommand(oneLine).configJson;
            } catch (const std::exception& error) {
                throw PrintReportFormatError(std::string("Could not parse IMPORT PRINT REPORT command: ") + error.what());
            }
        }
        payload = *quoted;
    }
    // Parsed here for checking alone; the result is dropped and callers that need the document
    // decode the returned text again.
    const Json doc = decode(payload);
    if (!doc.is_object()) throw PrintReportFormatError("Expected a JSON object");
    const auto import = doc.find("import");
    if (import == doc.end() || !import->is_object()) throw PrintReportFormatError("Expected an \"import\" object in JSON");
    return payload;
}

// Lays the payload out with an indent of two spaces. The ordered JSON type keeps the keys in the
// order the text had them.
std::string formatPrintReportJsonForEditor(const std::string& text) {
    return decode(extractPrintReportJsonPayload(text)).dump(2);
}

// Gives the path, table name and fields a definition expects, without touching a reader. It is
// more lenient than loading: record names are not checked, and records or fields that are not
// objects are passed over.
std::optional<PrintReportExpectedFileInfo> expectedFileInfoFromPrintReportJson(const std::optional<std::string>& text) {
    if (!text || config_text::isBlank(*text)) return std::nullopt;
    try {
        const Json doc = decode(extractPrintReportJsonPayload(*text));
        PrintReportExpectedFileInfo info;
        // The key is sure to be there, since the payload extraction throws for a document without
        // an "import" object.
        const Json& import = doc.at("import");
        info.path = config_text::trim(json_reading::optionalString(import, "fromFile").value_or(""));
        info.tableName = config_text::trim(json_reading::optionalString(import, "toTable").value_or(""));
        for (const Json& record : arrayOrEmpty(doc, "recordTypes")) {
            if (!record.is_object()) continue;
            for (const Json& field : arrayOrEmpty(record, "fields")) {
                if (!field.is_object()) continue;
                const std::string name = config_text::trim(json_reading::optionalString(field, "name").value_or(""));
                if (name.empty()) continue;
                std::optional<std::string> type = json_reading::optionalString(field, "dataType");
                // "type" is read as a fallback for "dataType". The text is kept as written apart
                // from trimming, not mapped to the reader's type names.
                if (!type) type = json_reading::optionalString(field, "type");
                info.fields.push_back({name, config_text::trim(type.value_or(""))});
            }
        }
        // A definition that names no path, no table and no field tells nothing to compare with, so
        // it counts as no information.
        if (info.path.empty() && info.tableName.empty() && info.fields.empty()) return std::nullopt;
        return info;
    } catch (const std::exception&) {
        // Text that cannot be read as a definition is an ordinary case here and gives none, the
        // same answer as blank text, so the caller cannot tell the two apart.
        return std::nullopt;
    }
}

}  // namespace fernhollow
