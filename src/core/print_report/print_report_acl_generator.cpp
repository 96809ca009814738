#include "core/print_report/print_report_acl_generator.h"

#include <algorithm>
#include <array>
#include <optional>
#include <regex>
#include <string_view>

#include "core/acl/acl_text.h"
#include "core/acl_generators/import_data_acl_helper.h"
#include "core/print_report/print_report_definition.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace print_report_acl_detail {

struct RecordBlock {
    LineType lineType;
    const char* name;
    int number;
    const char* defaultLiteral;
};

// The order the records are written in, whatever order the fields were made in.
constexpr std::array<RecordBlock, 3> kRecordBlocks = {{{LineType::data, "Detail", 0, "."},
                                                       {LineType::header, "Header1", 1, "Product Class:"},
                                                       {LineType::footer, "Footer1", 2, "Class Totals:"}}};

std::string aclTypeLetter(const std::string& fieldType) {
    static constexpr std::array<std::pair<const char*, const char*>, 4> letters = {
        {{"Number", "N"}, {"Date", "D"}, {"DateTime", "D"}, {"Boolean", "L"}}};
    for (const auto& [type, letter] : letters) {
        if (fieldType == type) return letter;
    }
    return "C";
}

bool isPlainAclName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// One RECORD clause: its name, its test (the kind's default test at the first field when there is
// none) and its FIELD clauses.
std::string recordClause(const RecordBlock& block, const std::string& name, const std::optional<LineFilter>& test,
                         const std::vector<const PrintReportFieldDefinition*>& fields) {
    int column = 0;
    std::string literal;
    if (test) {
        column = test->column + 1;
        literal = test->literal;
    } else {
        // The detail test stands at the first field's end; the others at their first field's start.
        column = block.lineType == LineType::data ? fields.front()->endCol : fields.front()->startCol + 1;
        literal = block.defaultLiteral;
    }
    const std::string at = std::to_string(column);
    const std::string third = block.lineType == LineType::data ? at : "0";
    std::string text = "RECORD " + acl::aclQuotedToken(name) + " " + std::to_string(block.number) +
                       " 1 0 TEST 0 0 AT 1," + at + "," + third + " 7 " + acl::aclQuotedToken(literal) + " ";
    for (const PrintReportFieldDefinition* field : fields) {
        const int width = field->endCol - field->startCol;
        // The script keeps the 8 decimals it was always written with; the table here keeps more.
        const int decimals =
            field->fieldType == "Number" ? std::min(clampPrintReportDecimals(field->decimals), kMostNarrowDecimals) : 0;
        text += "FIELD " + acl::aclQuotedToken(field->name) + " " + aclTypeLetter(field->fieldType) + " AT 1," +
                std::to_string(field->startCol + 1) + " SIZE " + std::to_string(width) + ",1 DEC " +
                std::to_string(decimals) + " WID " + std::to_string(width) + "  PIC \"\" AS \"\" ";
    }
    return text;
}

// The records of one kind: where its header or footer fields keep their own tests (heading
// levels), one record per test with the fields marked on its lines, named apart (Header1,
// Header2, ...) as the definition names them; otherwise one record with the kind's first test
// and every field. `shared` receives the fields a record reads from fewer lines than the reader
// does: those that take any line of the kind, where the kind has more tests than their record.
struct KindRecords {
    std::string clauses;
    std::vector<const PrintReportFieldDefinition*> shared;
    std::vector<LineFilter> tests;
};

KindRecords kindRecords(const ReportReaderController& controller, const RecordBlock& block) {
    KindRecords out;
    std::vector<const PrintReportFieldDefinition*> fields;
    for (const PrintReportFieldDefinition& field : controller.fields()) {
        if (field.rowType == block.lineType) fields.push_back(&field);
    }
    if (fields.empty()) return out;
    for (const LineFilter& filter : controller.filters()) {
        if (filter.lineType == block.lineType && std::find(out.tests.begin(), out.tests.end(), filter) == out.tests.end())
            out.tests.push_back(filter);
    }
    std::vector<std::vector<const PrintReportFieldDefinition*>> byTest(std::max<std::size_t>(out.tests.size(), 1));
    for (const PrintReportFieldDefinition* field : fields) {
        const std::optional<LineFilter> own = controller.sourceTestOf(*field);
        const auto at = own ? std::find(out.tests.begin(), out.tests.end(), *own) : out.tests.end();
        if (at == out.tests.end()) {
            byTest.front().push_back(field);
            if (out.tests.size() > 1) out.shared.push_back(field);
        } else {
            byTest[static_cast<std::size_t>(at - out.tests.begin())].push_back(field);
        }
    }
    const std::string stem(block.name, std::char_traits<char>::length(block.name) - 1);  // "Header", "Footer"
    for (std::size_t i = 0; i < byTest.size(); ++i) {
        if (byTest[i].empty()) continue;
        const std::string name = i == 0 ? std::string(block.name) : stem + std::to_string(i + 1);
        out.clauses += recordClause(block, name, out.tests.empty() ? std::nullopt : std::optional<LineFilter>(out.tests[i]),
                                    byTest[i]);
    }
    return out;
}

// A test as the reader's filter list shows it: Position 0: "WAREHOUSE:", with its kind when it
// is not an exact match.
std::string shownTest(const LineFilter& test) {
    std::string shown = "Position " + std::to_string(test.column) + ": \"" + test.literal + "\"";
    if (test.matchType != MatchType::exact) shown += std::string(" (") + matchTypeName(test.matchType) + ")";
    return shown;
}

// The COMMENT line naming the fields a kind's records read from fewer lines than the reader.
std::string leftOutComment(const RecordBlock& block, const KindRecords& records) {
    static constexpr std::array<const char*, 3> kinds = {"Detail", "Heading", "Footer"};
    std::string names;
    for (const PrintReportFieldDefinition* field : records.shared) names += (names.empty() ? "\"" : ", \"") + field->name + "\"";
    std::string others;
    for (std::size_t i = 1; i < records.tests.size(); ++i) others += (others.empty() ? "" : "; ") + shownTest(records.tests[i]);
    std::string comment = std::string("COMMENT ") + kinds[static_cast<std::size_t>(block.number)] + " fields " + names +
                          " are read here only from the lines of the test " + shownTest(records.tests.front()) +
                          ", the report reader reads them also from the lines of " + others +
                          ": one test to a record, the command leaves those lines out.";
    // One line, whatever a name or a test holds: a line break would start a command of its own.
    std::replace_if(comment.begin(), comment.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return comment;
}

// `text` matched literally inside an ECMAScript pattern.
std::string literalPattern(const std::string& text) {
    static constexpr std::string_view special = R"(\^$.|?*+()[]{})";
    std::string out;
    for (char c : text) {
        if (special.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace print_report_acl_detail

std::string generatePrintReportAclCode(const ReportReaderController& controller) {
    using namespace print_report_acl_detail;
    const std::string& table = controller.tableName();
    const std::string safeTable = isPlainAclName(table) ? table : sanitizeFieldName(table);
    std::string code = "IMPORT PRINT TO " + safeTable + " " + acl::aclQuotedPath("C:/ACL/" + safeTable + ".FIL") +
                       " FROM " + acl::aclQuotedPath(controller.fromFile().value_or("Report.txt")) + " 0 ";
    std::string comments;
    for (const RecordBlock& block : kRecordBlocks) {
        const KindRecords records = kindRecords(controller, block);
        code += records.clauses;
        if (!records.shared.empty()) comments += leftOutComment(block, records) + "\n";
    }
    return comments + config_text::trim(code);
}

std::optional<AclFieldClause> findPrintReportAclFieldClause(const std::string& code, const std::string& name) {
    using namespace print_report_acl_detail;
    // The name as the clause writes it: quoted, inner quotes doubled.
    const std::regex clause(R"(FIELD\s+)" + literalPattern(acl::aclQuotedToken(name)) +
                            R"(\s+[A-Z]\s+AT\s+\d+,\d+\s+SIZE\s+\d+,\d+\s+DEC\s+\d+\s+WID\s+\d+\s+PIC\s+""\s+AS\s+"")");
    std::smatch match;
    if (!std::regex_search(code, match, clause)) return std::nullopt;
    return AclFieldClause{static_cast<std::size_t>(match.position(0)), static_cast<std::size_t>(match.length(0))};
}

std::string PrintReportAclCodeGenerator::aclImportCode(const std::string& reportJson,
                                                       const acl::ReportFileReader& readFile) const {
    ReportReaderController controller;
    loadPrintReportFromJson(controller, reportJson, [&](const std::string& path) { return readFile(path); });
    return generatePrintReportAclCode(controller);
}

}  // namespace fernhollow
