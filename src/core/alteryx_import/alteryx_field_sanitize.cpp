#include "core/alteryx_import/alteryx_field_sanitize.h"

#include <charconv>
#include <functional>
#include <set>
#include <vector>

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using config_text::trim;

// Every match, left to right, replaced by what the function makes of it.
std::string replaceEach(const ConfigRegex& regex, std::string_view text,
                        const std::function<std::string(const ConfigRegex::Match&)>& make) {
    std::string out;
    std::size_t copied = 0;
    while (copied <= text.size()) {
        const auto match = regex.search(text, copied);
        if (!match || match->end == match->start) break;  // the patterns here never match empty
        out.append(text.substr(copied, match->start - copied));
        out += make(*match);
        copied = match->end;
    }
    if (copied < text.size()) out.append(text.substr(copied));
    return out;
}

std::string group(const ConfigRegex::Match& match, std::size_t i) {
    return match.group(i).value_or(std::string());
}

long long rowOffset(const std::string& text) {
    long long value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end ? value : 0;
}

std::string rewriteNullTests(std::string text) {
    struct Rule {
        const char* pattern;
        std::string (*make)(const std::string& arg);
    };
    static const auto notNull = [](const std::string& a) { return "(" + a + ") IS NOT NULL"; };
    static const auto isNull = [](const std::string& a) { return "(" + a + ") IS NULL"; };
    static const auto notEmpty = [](const std::string& a) {
        return "((" + a + ") IS NOT NULL AND CAST((" + a + ") AS VARCHAR) != '')";
    };
    static const auto isEmpty = [](const std::string& a) {
        return "((" + a + ") IS NULL OR CAST((" + a + ") AS VARCHAR) = '')";
    };
    static const Rule rules[] = {
        {R"(!\s*IsNull\s*\(([^)]*)\))", +notNull},     {R"(\bNOT\s+IsNull\s*\(([^)]*)\))", +notNull},
        {R"(\bIsNull\s*\(([^)]*)\))", +isNull},        {R"(!\s*IsEmpty\s*\(([^)]*)\))", +notEmpty},
        {R"(\bNOT\s+IsEmpty\s*\(([^)]*)\))", +notEmpty}, {R"(\bIsEmpty\s*\(([^)]*)\))", +isEmpty},
    };
    static const std::vector<std::unique_ptr<ConfigRegex>> compiled = [] {
        std::vector<std::unique_ptr<ConfigRegex>> out;
        for (const Rule& rule : rules) out.push_back(std::make_unique<ConfigRegex>(rule.pattern, true));
        return out;
    }();
    for (std::size_t i = 0; i < compiled.size(); ++i) {
        text = replaceEach(*compiled[i], text,
                           [&](const ConfigRegex::Match& m) { return rules[i].make(trim(group(m, 1))); });
    }
    return text;
}

std::size_t countMatches(const ConfigRegex& regex, std::string_view text) {
    std::size_t count = 0;
    for (std::size_t offset = 0; const auto match = regex.search(text, offset);) {
        offset = match->end;
        ++count;
    }
    return count;
}

// Field names that DuckDB reserves are quoted where an expression names them.
std::string expressionFieldName(const std::string& raw) {
    static const std::set<std::string> reserved = {
        "all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric", "both", "case", "cast",
        "check", "collate", "column", "constraint", "create", "default", "deferrable", "desc", "describe",
        "distinct", "do", "else", "end", "except", "false", "fetch", "for", "foreign", "from", "grant", "group",
        "having", "in", "initially", "intersect", "into", "lateral", "leading", "limit", "not", "null", "offset",
        "on", "only", "or", "order", "pivot", "placing", "primary", "qualify", "references", "returning",
        "select", "show", "some", "summarize", "symmetric", "table", "then", "to", "trailing", "true", "union",
        "unique", "unpivot", "using", "variadic", "when", "where", "window", "with"};
    const std::string name = AlteryxFieldSanitize::fieldName(raw);
    return reserved.count(config_text::toLower(name)) ? "\"" + name + "\"" : name;
}

}  // namespace

std::string AlteryxFieldSanitize::fieldName(std::string_view name) {
    std::string out;
    bool pendingUnderscore = false;
    for (char c : trim(name)) {
        const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!word) {
            pendingUnderscore = true;  // "_" and every other character alike collapse into one
            continue;
        }
        if (pendingUnderscore && !out.empty()) out += '_';
        pendingUnderscore = false;
        out += c;
    }
    if (out.empty()) return "Field";
    if (out[0] >= '0' && out[0] <= '9') out = "f_" + out;
    return out;
}

std::string AlteryxFieldSanitize::unwrapCdata(std::string_view text) {
    static const ConfigRegex cdata(R"(<!\[CDATA\[([\s\S]*?)\]\]>)", true);
    std::string current = trim(text);
    for (int level = 0; level < 3; ++level) {
        const auto match = cdata.search(current);
        if (!match) break;
        current = group(*match, 1);
    }
    return trim(current);
}

std::string AlteryxFieldSanitize::decodeXmlEntities(std::string_view text) {
    using config_text::replaceAll;
    std::string out = replaceAll(text, "&gt;", ">");
    out = replaceAll(out, "&lt;", "<");
    out = replaceAll(out, "&amp;", "&");
    out = replaceAll(out, "&quot;", "\"");
    return replaceAll(out, "&apos;", "'");
}

std::string AlteryxFieldSanitize::expressionToDuckDb(std::string_view expression) {
    static const ConfigRegex literal(R"re("([^"]*)"|'([^']*)')re");
    static const ConfigRegex rowReference(R"(\[Row([+-]\d+):([^\]]+)\])", true);
    static const ConfigRegex fieldReference(R"((?<!!)\[([^\]]+)\])");
    static const ConfigRegex keyword(R"(\b(AND|OR|NOT)\b)", true);
    static const ConfigRegex negation(R"(!(?!=))");
    static const ConfigRegex elseIf(R"(\bELSEIF\b)", true);
    static const ConfigRegex endIf(R"(\bENDIF\b)", true);
    static const ConfigRegex openIf(R"(\bIF\b)", true);
    static const ConfigRegex immediateIf(R"(\bIIF\s*\()", true);
    static const ConfigRegex placeholder("\x01(\\d+)\x02");
    static const ConfigRegex textPlus("\x02\\s*\\+|\\+\\s*\x01");

    std::string text = trim(decodeXmlEntities(unwrapCdata(expression)));
    if (text.empty()) return {};
    // String literals are set aside first: nothing inside them is an operator, a keyword or a field.
    std::vector<std::string> literals;
    text = replaceEach(literal, text, [&](const ConfigRegex::Match& m) {
        const std::string value = m.group(1) ? group(m, 1) : group(m, 2);
        literals.push_back("'" + config_text::replaceAll(value, "'", "''") + "'");
        return "\x01" + std::to_string(literals.size() - 1) + "\x02";
    });
    text = replaceEach(rowReference, text, [](const ConfigRegex::Match& m) {
        const long long offset = rowOffset(group(m, 1));
        const std::string name = expressionFieldName(group(m, 2));
        return offset == 0 ? name : "Fetch(" + name + ", " + std::to_string(offset) + ")";
    });
    text = replaceEach(fieldReference, text,
                       [](const ConfigRegex::Match& m) { return expressionFieldName(group(m, 1)); });
    text = rewriteNullTests(std::move(text));
    text = replaceEach(keyword, text, [](const ConfigRegex::Match& m) { return config_text::toUpper(group(m, 1)); });
    text = negation.replaceAll(text, "NOT ");
    // A chain of conditions is a CASE; a single IF THEN ELSE is left for the conditional field.
    if (elseIf.search(text)) {
        text = elseIf.replaceAll(text, "WHEN");
        const std::size_t ends = countMatches(endIf, text);
        text = endIf.replaceAll(text, "END");
        const std::size_t opens = countMatches(openIf, text);
        text = openIf.replaceAll(text, "CASE WHEN");
        for (std::size_t i = ends; i < opens; ++i) text += " END";  // a missing ENDIF closes at the end
    }
    text = immediateIf.replaceAll(text, "if(");
    // "+" next to text joins text.
    text = replaceEach(textPlus, text, [](const ConfigRegex::Match& m) {
        return group(m, 0).front() == '\x02' ? std::string("\x02 ||") : std::string("|| \x01");
    });
    return replaceEach(placeholder, text, [&](const ConfigRegex::Match& m) {
        const std::size_t index = std::stoul(group(m, 1));
        return index < literals.size() ? literals[index] : std::string();
    });
}

}  // namespace fernhollow
