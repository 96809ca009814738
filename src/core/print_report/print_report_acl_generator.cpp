#include "core/print_report/print_report_acl_generator.h"

#include <algorithm>
#include <array>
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

std::string recordClause(const RecordBlock& block, const std::vector<const PrintReportFieldDefinition*>& fields,
                         const std::vector<LineFilter>& filters) {
    const auto filter = std::find_if(filters.begin(), filters.end(),
                                     [&](const LineFilter& f) { return f.lineType == block.lineType; });
    int column = 0;
    std::string literal;
    if (filter != filters.end()) {
        column = filter->column + 1;
        literal = filter->literal;
    } else {
        // The detail test stands at the first field's end; the others at their first field's start.
        column = block.lineType == LineType::data ? fields.front()->endCol : fields.front()->startCol + 1;
        literal = block.defaultLiteral;
    }
    const std::string at = std::to_string(column);
    const std::string third = block.lineType == LineType::data ? at : "0";
    std::string text = "RECORD \"" + std::string(block.name) + "\" " + std::to_string(block.number) +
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
    for (const RecordBlock& block : kRecordBlocks) {
        std::vector<const PrintReportFieldDefinition*> fields;
        for (const PrintReportFieldDefinition& field : controller.fields()) {
            if (field.rowType == block.lineType) fields.push_back(&field);
        }
        if (!fields.empty()) code += recordClause(block, fields, controller.filters());
    }
    return config_text::trim(code);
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
