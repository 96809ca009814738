/*
 * Turns Alteryx field names, types and expressions into the forms used in DuckDB SQL.
 * translateExpression works in a fixed order: string literals and then fields are swapped for
 * numbered markers between control characters, the remaining text is rewritten step by step, and
 * the markers are filled in again at the end. resolvePlus reads those markers and the known field
 * kinds to decide whether a plus sign joins text or adds. fieldName is the shared naming rule,
 * used for expressions, kind lookups and notes alike, so that they agree on a column's name.
 */
#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_function_table.h"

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
    // The position copied is both the end of the text already written and the place where the
    // search resumes. Replacements go to a separate string and are not searched again, so they may
    // contain what the pattern looks for.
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

// A group that took no part in the match reads as empty text.
std::string group(const ConfigRegex::Match& match, std::size_t i) {
    return match.group(i).value_or(std::string());
}

long long rowOffset(const std::string& text) {
    long long value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars accepts a minus sign but no plus sign, so "+1" is read from its digit while
    // "-2" is read whole. Overflow or leftover characters give 0, which translateExpression treats
    // as the current row.
    if (begin != end && *begin == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end ? value : 0;
}

// Rewrites IsNull and IsEmpty tests as SQL conditions. The negated rules stand before their plain
// forms, because the plain rule would otherwise consume the call and leave the negation stranded
// in front. Fields are markers by now, so brackets within a field name cannot upset the argument
// pattern.
std::string rewriteNullTests(std::string text) {
    struct Rule {
        const char* pattern;
        std::string (*make)(const std::string& arg);
    };
    static const auto notNull = [](const std::string& a) { return "(" + a + ") IS NOT NULL"; };
    static const auto isNull = [](const std::string& a) { return "(" + a + ") IS NULL"; };
    // The cast to VARCHAR lets a numeric or date field be compared with an empty string.
    static const auto notEmpty = [](const std::string& a) {
        return "((" + a + ") IS NOT NULL AND CAST((" + a + ") AS VARCHAR) != '')";
    };
    static const auto isEmpty = [](const std::string& a) {
        return "((" + a + ") IS NULL OR CAST((" + a + ") AS VARCHAR) = '')";
    };
    // An argument with calls of its own is left to the function table, which follows nesting.
    static const Rule rules[] = {
        {R"(!\s*IsNull\s*\(([^()]*)\))", +notNull},     {R"(\bNOT\s+IsNull\s*\(([^()]*)\))", +notNull},
        {R"(\bIsNull\s*\(([^()]*)\))", +isNull},        {R"(!\s*IsEmpty\s*\(([^()]*)\))", +notEmpty},
        {R"(\bNOT\s+IsEmpty\s*\(([^()]*)\))", +notEmpty}, {R"(\bIsEmpty\s*\(([^()]*)\))", +isEmpty},
    };
    // Compiled once, in the order of the rules, so that one index serves both lists.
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

// Needs a pattern that cannot match empty text; otherwise the offset would stand still and the
// loop would not end.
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
    // The name is made a plain identifier first, so it holds no quote that would need escaping.
    // Only the comparison uses lower case: Order comes out as "Order" in double quotes, with its
    // capital kept.
    const std::string name = AlteryxFieldSanitize::fieldName(raw);
    return reserved.count(config_text::toLower(name)) ? "\"" + name + "\"" : name;
}

// An operand next to a "+": a set-aside literal (\x01 n \x02), a set-aside field (\x03 n \x04)
// or anything else.
struct PlusOperand {
    std::size_t start = std::string::npos;  // npos: not a set-aside operand
    bool literal = false;
    // For a literal or a call result this number belongs to another list, so it may index the
    // fields only when literal is false.
    std::size_t field = 0;
};

// Set-aside operands open and close with these pairs: literals, fields, text results of calls.
bool isOperandClose(char c) { return c == '\x02' || c == '\x04' || c == '\x06'; }
// Each closing mark is the opening mark's code plus one; the two operand functions compute one
// from the other.
bool isOperandOpen(char c) { return c == '\x01' || c == '\x03' || c == '\x05'; }
// A literal or a call's text result: text whatever the fields are.
bool isTextOperand(char open) { return open != '\x03'; }

// Finds the marker that ends just before the plus sign, skipping blanks. The position of its
// opening mark identifies the operand when chains are built. A number or a bracket there gives no
// operand.
PlusOperand plusOperandBefore(const std::string& text, std::size_t plus) {
    std::size_t end = plus;
    while (end > 0 && config_text::isBlankChar(text[end - 1])) --end;
    if (end == 0 || !isOperandClose(text[end - 1])) return {};
    const char open = static_cast<char>(text[end - 1] - 1);
    const std::size_t start = text.rfind(open, end - 1);
    if (start == std::string::npos) return {};
    // Here end lies one past the closing mark. For a marker numbered 12 that starts at 0, end is 4
    // and the length 4 - 0 - 2 covers the two digits.
    return {start, isTextOperand(open), static_cast<std::size_t>(std::stoul(text.substr(start + 1, end - start - 2)))};
}

// The mirror of plusOperandBefore, except that end is the position of the closing mark itself,
// hence the different length in the number's substring.
PlusOperand plusOperandAfter(const std::string& text, std::size_t plus) {
    std::size_t start = plus + 1;
    while (start < text.size() && config_text::isBlankChar(text[start])) ++start;
    if (start >= text.size() || !isOperandOpen(text[start])) return {};
    const char close = static_cast<char>(text[start] + 1);
    const std::size_t end = text.find(close, start);
    if (end == std::string::npos) return {};
    return {start, isTextOperand(text[start]), static_cast<std::size_t>(std::stoul(text.substr(start + 1, end - start - 1)))};
}

// Alteryx's "+" joins text and adds numbers. The operands joined by "+" form chains; a chain
// with a text literal or a text field joins text. A "+" between two fields of which one is of
// unknown type stays "+" and is reported.
std::string resolvePlus(const std::string& text, const std::vector<std::string>& fields,
                        const AlteryxFieldKinds& kinds, std::vector<std::string>& undecided) {
    struct Site {
        std::size_t at;
        PlusOperand left;
        PlusOperand right;
    };
    std::vector<Site> sites;
    // An operand that maps to itself is a root. Others link towards their root, and operands with
    // the same root belong to one chain.
    std::map<std::size_t, std::size_t> chainOf;  // operand start -> its chain's root
    const auto root = [&](std::size_t operand) {
        while (chainOf.at(operand) != operand) operand = chainOf.at(operand);
        return operand;
    };
    for (std::size_t at = text.find('+'); at != std::string::npos; at = text.find('+', at + 1)) {
        Site site{at, plusOperandBefore(text, at), plusOperandAfter(text, at)};
        for (const PlusOperand* side : {&site.left, &site.right}) {
            // The middle operand of A + B + C is seen twice, as a right side and then as a left
            // side. try_emplace keeps its existing link, where an assignment would cut it off from
            // A.
            if (side->start != std::string::npos) chainOf.try_emplace(side->start, side->start);
        }
        if (site.left.start != std::string::npos && site.right.start != std::string::npos) {
            // For [A] + [B] + 'x' the markers start at 0, 6 and 12. The first plus links 6 to 0
            // and the second links 12 to the root of 6, so all three share root 0.
            chainOf[root(site.right.start)] = root(site.left.start);
        }
        sites.push_back(site);
    }
    if (sites.empty()) return text;
    // Gives three answers: true for text, false for a field known not to be text, and none for an
    // unknown field or no operand. Kinds are looked up by the sanitized name in lower case, so the
    // map's keys must have that form.
    const auto kindOf = [&](const PlusOperand& operand) -> std::optional<bool> {
        if (operand.start == std::string::npos) return std::nullopt;
        if (operand.literal) return true;
        const auto it = kinds.find(config_text::toLower(AlteryxFieldSanitize::fieldName(fields.at(operand.field))));
        return it == kinds.end() ? std::nullopt : std::optional<bool>(it->second);
    };
    // Chains are marked in a pass of their own because the deciding operand may come last: in [A]
    // + [B] + 'x' the literal also turns the first plus into "||".
    std::set<std::size_t> textChains;
    for (const auto& site : sites) {
        for (const PlusOperand* side : {&site.left, &site.right}) {
            if (kindOf(*side) == true) textChains.insert(root(side->start));
        }
    }
    std::string out;
    std::size_t copied = 0;
    for (const auto& site : sites) {
        // Either side will do, since two marked operands of one plus share a root. With none on
        // either side the plus stays as it is.
        const PlusOperand& anchor = site.left.start != std::string::npos ? site.left : site.right;
        const bool joinsText = anchor.start != std::string::npos && textChains.count(root(anchor.start));
        out.append(text, copied, site.at - copied);
        out += joinsText ? "||" : "+";
        copied = site.at + 1;
        const bool bothFields = site.left.start != std::string::npos && !site.left.literal &&
                                site.right.start != std::string::npos && !site.right.literal;
        // This tests whether a kind is known, not whether it is text: two fields known to be
        // numeric are not reported.
        if (!joinsText && bothFields && (!kindOf(site.left) || !kindOf(site.right))) {
            undecided.push_back(AlteryxFieldSanitize::fieldName(fields.at(site.left.field)) + " + " +
                                AlteryxFieldSanitize::fieldName(fields.at(site.right.field)));
        }
    }
    out.append(text, copied, std::string::npos);
    return out;
}

}  // namespace

// Keeps ASCII letters and digits and turns each run of other characters, UTF-8 bytes included,
// into one underscore. For example, "2nd Order-No." becomes f_2nd_Order_No.
std::string AlteryxFieldSanitize::fieldName(std::string_view name) {
    std::string out;
    bool pendingUnderscore = false;
    for (char c : trim(name)) {
        const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!word) {
            pendingUnderscore = true;  // "_" and every other character alike collapse into one
            continue;
        }
        // The underscore is written only when another letter or digit follows, so none is left at
        // the start or the end.
        if (pendingUnderscore && !out.empty()) out += '_';
        pendingUnderscore = false;
        out += c;
    }
    // A name without a single ASCII letter or digit still has to give a usable column name.
    if (out.empty()) return "Field";
    if (out[0] >= '0' && out[0] <= '9') out = "f_" + out;
    return out;
}

std::string AlteryxFieldSanitize::renamedFieldsNote(const std::vector<std::string>& names) {
    std::vector<std::string> renamed;
    for (const auto& name : names) {
        const std::string column = fieldName(name);
        if (column != name) config_text::appendOnce(renamed, name + " → " + column);
    }
    if (renamed.empty()) return std::string();
    return "Field names changed: " + config_text::join(renamed, ", ") + "; formulas of later tools use the new names.";
}

std::string AlteryxFieldSanitize::unwrapCdata(std::string_view text) {
    static const ConfigRegex cdata(R"(<!\[CDATA\[([\s\S]*?)\]\]>)", true);
    std::string current = trim(text);
    // Each round keeps only the content of the first CDATA section and drops the text around it.
    // At most three nested levels are opened.
    for (int level = 0; level < 3; ++level) {
        const auto match = cdata.search(current);
        if (!match) break;
        current = group(*match, 1);
    }
    return trim(current);
}

std::string AlteryxFieldSanitize::decodeXmlEntities(std::string_view text) {
    using config_text::replaceAll;
    // The angle brackets are decoded before the ampersand, so a doubly escaped &amp;lt; ends as
    // &lt; and not as a bracket.
    std::string out = replaceAll(text, "&gt;", ">");
    out = replaceAll(out, "&lt;", "<");
    out = replaceAll(out, "&amp;", "&");
    out = replaceAll(out, "&quot;", "\"");
    return replaceAll(out, "&apos;", "'");
}

// An empty type is unknown and gives none, which is different from false. "V_WString" is text,
// while "Int32" and "Date" are not.
std::optional<bool> AlteryxFieldSanitize::isTextType(std::string_view alteryxType) {
    const std::string type = config_text::toLower(trim(alteryxType));
    if (type.empty()) return std::nullopt;
    return config_text::contains(type, "string");
}

// Without field kinds, a plus becomes "||" only where a literal or a call's text result is in its
// chain. The other findings of the translation are not passed on.
std::string AlteryxFieldSanitize::expressionToDuckDb(std::string_view expression) {
    return translateExpression(expression, {}).sql;
}

AlteryxTranslatedExpression AlteryxFieldSanitize::translateExpression(std::string_view expression,
                                                                      const AlteryxFieldKinds& kinds) {
    // Group 1 holds double-quoted text and group 2 single-quoted text; each form may contain the
    // other's quote.
    static const ConfigRegex literal(R"re("([^"]*)"|'([^']*)')re");
    static const ConfigRegex rowReference(R"(\[Row([+-]\d+):([^\]]+)\])", true);
    static const ConfigRegex fieldReference(R"((?<!!)\[([^\]]+)\])");
    static const ConfigRegex keyword(R"(\b(AND|OR|NOT)\b)", true);
    // The lookahead leaves the "!=" operator whole.
    static const ConfigRegex negation(R"(!(?!=))");
    static const ConfigRegex elseIf(R"(\bELSEIF\b)", true);
    static const ConfigRegex endIf(R"(\bENDIF\b)", true);
    static const ConfigRegex openIf(R"(\bIF\b)", true);
    static const ConfigRegex immediateIf(R"(\bIIF\s*\()", true);
    static const ConfigRegex placeholder("\x01(\\d+)\x02");
    static const ConfigRegex fieldPlaceholder("\x03(\\d+)\x04");

    static const ConfigRegex callResult("\x05(\\d+)\x06");

    // Entities are decoded before literals are looked for, because a quote mark may itself arrive
    // as an entity.
    std::string text = trim(decodeXmlEntities(unwrapCdata(expression)));
    if (text.empty()) return {};
    AlteryxTranslatedExpression translated;
    // String literals are set aside first: nothing inside them is an operator, a keyword or a field.
    std::vector<std::string> literals;
    text = replaceEach(literal, text, [&](const ConfigRegex::Match& m) {
        const std::string value = m.group(1) ? group(m, 1) : group(m, 2);
        // DuckDB reads double quotes as identifiers, so both forms become single-quoted with inner
        // quotes doubled: "it's" becomes 'it''s'.
        literals.push_back("'" + config_text::replaceAll(value, "'", "''") + "'");
        return "\x01" + std::to_string(literals.size() - 1) + "\x02";
    });
    // Checked once literals are markers, so quoted content plays no part. A reason ends the
    // translation before any SQL is set.
    if (auto reason = AlteryxFunctionTable::unreadable(text)) {
        translated.unreadable = std::move(reason);
        return translated;
    }
    // Must come before the field step, whose pattern would also match a row reference.
    // [Row-1:Sales] becomes Fetch(Sales, -1), and an offset of 0 gives plain Sales.
    text = replaceEach(rowReference, text, [](const ConfigRegex::Match& m) {
        const long long offset = rowOffset(group(m, 1));
        const std::string name = expressionFieldName(group(m, 2));
        return offset == 0 ? name : "Fetch(" + name + ", " + std::to_string(offset) + ")";
    });
    // Fields are set aside too: a field named If or Not is neither a keyword nor an operator.
    std::vector<std::string> fields;
    text = replaceEach(fieldReference, text, [&](const ConfigRegex::Match& m) {
        // Each mention gets its own number, even when a field is repeated.
        fields.push_back(group(m, 1));
        return "\x03" + std::to_string(fields.size() - 1) + "\x04";
    });
    text = rewriteNullTests(std::move(text));
    text = replaceEach(keyword, text, [](const ConfigRegex::Match& m) { return config_text::toUpper(group(m, 1)); });
    text = negation.replaceAll(text, "NOT ");
    // Alteryx's own spellings of the operators; "||" is its OR, before "+" makes any "||".
    text = config_text::replaceAll(config_text::replaceAll(text, "&&", " AND "), "||", " OR ");
    text = config_text::replaceAll(text, "==", "=");
    // A chain of conditions is a CASE; a single IF THEN ELSE is left for the conditional field.
    if (elseIf.search(text)) {
        // IF a THEN 1 ELSEIF b THEN 2 ELSE 3 ENDIF becomes CASE WHEN a THEN 1 WHEN b THEN 2 ELSE 3
        // END. Word boundaries keep the IF pattern from matching inside ELSEIF, ENDIF or IIF.
        text = elseIf.replaceAll(text, "WHEN");
        // Both counts are taken before their words are replaced. Two IFs with one ENDIF add one
        // END; surplus ENDIFs add nothing.
        const std::size_t ends = countMatches(endIf, text);
        text = endIf.replaceAll(text, "END");
        const std::size_t opens = countMatches(openIf, text);
        text = openIf.replaceAll(text, "CASE WHEN");
        for (std::size_t i = ends; i < opens; ++i) text += " END";  // a missing ENDIF closes at the end
    }
    // Has to follow the CASE step, whose IF pattern ignores letter case and would turn this "if"
    // into CASE WHEN.
    text = immediateIf.replaceAll(text, "if(");
    AlteryxTranslatedCalls calls = AlteryxFunctionTable::translateCalls(text);
    translated.unknownFunctions = std::move(calls.unknown);
    // Plus signs are settled inside each call result and in the main text while the results are
    // still markers, because the marker is what tells resolvePlus that the call gives text.
    for (auto& result : calls.textResults) result = resolvePlus(result, fields, kinds, translated.undecidedPlus);
    text = resolvePlus(calls.sql, fields, kinds, translated.undecidedPlus);
    // A call's result may hold further calls' results.
    while (callResult.search(text)) {
        text = replaceEach(callResult, text, [&](const ConfigRegex::Match& m) {
            const std::size_t index = std::stoul(group(m, 1));
            return index < calls.textResults.size() ? calls.textResults[index] : std::string();
        });
    }
    // Follows the call results, which can bring in field markers of their own.
    text = replaceEach(fieldPlaceholder, text, [&](const ConfigRegex::Match& m) {
        const std::size_t index = std::stoul(group(m, 1));
        return index < fields.size() ? expressionFieldName(fields[index]) : std::string();
    });
    // Literals return last, so none of the rewrites above has touched their content. With [Name] +
    // "x" the outcome is Name || 'x', whatever the kind of Name.
    translated.sql = replaceEach(placeholder, text, [&](const ConfigRegex::Match& m) {
        const std::size_t index = std::stoul(group(m, 1));
        return index < literals.size() ? literals[index] : std::string();
    });
    return translated;
}

}  // namespace fernhollow
