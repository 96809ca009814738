#include <gtest/gtest.h>

#include <tuple>

#include "core/print_report/report_field_suggestions.h"

namespace fernhollow {
namespace {

TEST(ReportFieldSuggestions, TypesFollowTheSelectedText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2024-01-31 08:15", "DateTime"}, {"3/5/2024 14:07:09", "DateTime"}, {"2024-01-31", "Date"},
        {"Jan 5, 2024", "Date"},          {"05 MAR 2024", "Date"},           {"05.03.2024", "Date"},
        {"1", "Number"},                  {"N", "Boolean"},                  {" off ", "Boolean"},
        {"0", "Number"},                  {"1.499,21", "Number"},            {"$ 10.000,00", "Number"},
        {"12,5", "Number"},
        {"12", "Number"},                 {"027", "String"},                 {"5.", "String"},
        {"-01", "String"},                {"0.50", "Number"},                {"1.0", "Number"},                 {"-12.50", "Number"},
        {"1,234.56", "Number"},           {"$1,619.73", "Number"},           {"€ 980.00", "Number"},
        {"$ 1,234.5", "String"},          {"12.5 %", "Number"},              {"   ", "String"},
        {"KISHI, DANIEL M", "String"},    {"99999999999999999999", "String"},
    };
    for (const auto& [text, type] : cases) EXPECT_EQ(suggestReportFieldType(text), type) << text;
}

// A number selected on one line is a String where the field would cut a code with a leading
// zero or a number with a trailing point from another line of its type.
TEST(ReportFieldSuggestions, TheOtherLinesOfTheSpanCanMakeANumberAString) {
    const std::vector<std::tuple<std::string, std::vector<std::string>, std::string>> cases = {
        {"120", {"120", "0108", "0561"}, "String"}, {"120", {"120", "7."}, "String"},
        {"120", {"120", "-", "", "33"}, "Number"},  {"120", {"120", "0", "0.5"}, "Number"},
        {"Smith", {"0108"}, "String"},              {"2024-01-31", {"0108"}, "Date"},
    };
    for (const auto& [selected, span, type] : cases) EXPECT_EQ(suggestReportFieldType(selected, span), type) << selected;
}

TEST(ReportFieldSuggestions, DecimalsFollowTheDigitsAfterThePoint) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"1,234.567", 3}, {"$12", 0}, {"abc", 2}, {"0.1234567890", 10}, {"0.12345678901234567890", 18}, {"1.2.3", 2}, {"£ 980.00", 2}, {"12.5 %", 1},
    };
    for (const auto& [text, decimals] : cases) EXPECT_EQ(suggestReportDecimals(text), decimals) << text;
}

// A comma before the decimals is proposed where the text can mean nothing else: points that
// group thousands before it, or one or two digits after it. "1,234" stays a thousand and more.
TEST(ReportFieldSuggestions, ADecimalCommaIsProposedWhereTheTextShowsOne) {
    const std::vector<std::tuple<std::string, bool, int>> cases = {
        {"1.499,21", true, 2}, {"$ 10.000,00", true, 2}, {"R$ 1.234,56", true, 2}, {"-12,5", true, 1},
        {"EUR 1.000,125", true, 3}, {"1,234", false, 0}, {"1,234.56", false, 2}, {"1.234", false, 3}, {"abc", false, 2},
    };
    for (const auto& [text, comma, decimals] : cases) {
        EXPECT_EQ(suggestReportDecimalComma(text), comma) << text;
        EXPECT_EQ(suggestReportDecimals(text), decimals) << text;
    }
}

}  // namespace
}  // namespace fernhollow
