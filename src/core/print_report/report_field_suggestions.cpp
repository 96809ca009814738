#include "core/print_report/report_field_suggestions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/importers/excel/xlsx_sheet_profile.h"
#include "core/utils/config_regex.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace report_field_suggestions_detail {

bool readsAsDouble(const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && errno != ERANGE;
}

bool readsAsInt64(const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    std::strtoll(text.c_str(), &end, 10);
    return end == text.c_str() + text.size() && errno != ERANGE;
}

bool matchesAny(const std::string& text, const std::vector<const ConfigRegex*>& patterns) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const ConfigRegex* p) { return p->matches(text); });
}

}  // namespace report_field_suggestions_detail

std::string suggestReportFieldType(const std::string& selected, const std::vector<std::string>& sameSpan) {
    using namespace report_field_suggestions_detail;
    const std::string suggested = suggestReportFieldType(selected);
    if (suggested != "Number") return suggested;
    // A code with a leading zero or a number written with a trailing point, on any line the field
    // cuts, would lose the zero or the point: text keeps it.
    const auto reshaped = [](const std::string& value) { return numberTextIsReshaped(config_text::trim(value)); };
    return std::any_of(sameSpan.begin(), sameSpan.end(), reshaped) ? "String" : suggested;
}

std::string suggestReportFieldType(const std::string& selected) {
    using namespace report_field_suggestions_detail;
    // A lone 1 or 0 is a Number: a page number or a count reads 1 on its first page and 2 on the
    // next, which a Boolean would empty.
    static const ConfigRegex yesNo("^(yes|no|true|false|y|n|t|f)$", true);
    static const ConfigRegex onOff("^(on|off)$", true);
    static const ConfigRegex isoDateTime(R"(^\d{4}-\d{2}-\d{2}[ T]\d{1,2}:\d{2})");
    static const ConfigRegex usDateTime(R"(^\d{1,2}/\d{1,2}/\d{2,4}\s+\d{1,2}:\d{2})");
    static const ConfigRegex isoDate(R"(^\d{4}-\d{2}-\d{2}$)");
    static const ConfigRegex slashDate(R"(^\d{2}/\d{2}/\d{4}$)");
    static const ConfigRegex dashDate(R"(^\d{2}-\d{2}-\d{4}$)");
    static const ConfigRegex ymdSlash(R"(^\d{4}/\d{2}/\d{2}$)");
    static const ConfigRegex shortSlash(R"(^\d{1,2}/\d{1,2}/\d{2,4}$)");
    static const ConfigRegex dotted(R"(^\d{2}\.\d{2}\.\d{4}$)");
    static const ConfigRegex monthFirst(R"(^[A-Z][a-z]{2}\s+\d{1,2},?\s+\d{4}$)", true);
    static const ConfigRegex dayFirst(R"(^\d{1,2}\s+[A-Z][a-z]{2}\s+\d{4}$)", true);
    static const ConfigRegex plainNumber(R"(^-?\d+\.?\d*$)");
    // The currency signs are alternatives, not a class: the pattern reads bytes.
    static const ConfigRegex grouped(R"(^(\$|€|£|¥)?\s*-?\d{1,3}(,\d{3})*(\.\d{2})?$)");
    static const ConfigRegex percent(R"(^-?\d+\.?\d*\s*%$)");
    const std::string t = config_text::trim(selected);
    if (t.empty()) return "String";
    if (yesNo.matches(t) || onOff.matches(t)) return "Boolean";
    if (isoDateTime.matches(t) || usDateTime.matches(t)) return "DateTime";
    if (matchesAny(t, {&isoDate, &slashDate, &dashDate, &ymdSlash, &shortSlash, &dotted, &monthFirst, &dayFirst}))
        return "Date";
    if (plainNumber.matches(t) && ((t.find('.') != std::string::npos && readsAsDouble(t)) || readsAsInt64(t)))
        return numberTextIsReshaped(t) ? "String" : "Number";  // "0108", "5.": a number drops the zero or point
    if (grouped.matches(t) || percent.matches(t) || suggestReportDecimalComma(t)) return "Number";
    return "String";
}

bool suggestReportDecimalComma(const std::string& selected) {
    using namespace report_field_suggestions_detail;
    // A currency sign or code, then digits grouped by points and decimals after a comma, or one
    // or two decimals after a comma ("1,234" is a thousand and more, as often as not).
    static const ConfigRegex commaDecimals(R"(^(\$|€|£|¥|R\$|[A-Z]{3})?\s*-?(\d{1,3}(\.\d{3})+,\d+|\d+,\d{1,2})$)");
    return commaDecimals.matches(config_text::trim(selected));
}

int suggestReportDecimals(const std::string& selected) {
    using namespace report_field_suggestions_detail;
    std::string t = config_text::trim(selected);
    if (suggestReportDecimalComma(t)) return static_cast<int>(std::min<std::size_t>(t.size() - t.rfind(',') - 1, kMostCsvDecimals));
    for (const char* sign : {"\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"}) {
        for (std::size_t at; (at = t.find(sign)) != std::string::npos;) t.erase(at, std::char_traits<char>::length(sign));
    }
    std::erase_if(t, [](char c) { return c == '$' || c == ',' || c == '%' || std::isspace(static_cast<unsigned char>(c)); });
    if (!readsAsDouble(t)) return 2;
    const auto point = t.find('.');
    if (point == std::string::npos) return 0;
    const auto digits = std::count_if(t.begin() + static_cast<std::ptrdiff_t>(point) + 1, t.end(),
                                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    return static_cast<int>(std::min<std::ptrdiff_t>(digits, kMostCsvDecimals));
}

}  // namespace fernhollow
