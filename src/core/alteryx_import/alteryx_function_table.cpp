/*
 * Rewrites the function calls of an Alteryx expression as DuckDB SQL, driven by a table of
 * templates keyed by name and number of arguments. The text is walked once from left to right;
 * each call has its arguments rewritten first and is then filled into its template, so nested
 * calls are translated from the inside out. Results that are text are stored apart, with a
 * numbered marker in their place, and calls without a template are kept and listed. Parentheses
 * and commas are counted wherever they stand, so text literals and bracketed field names that hold
 * them must be replaced before the calls are translated. A separate check reports why a text
 * cannot be read at all.
 */
#include "core/alteryx_import/alteryx_function_table.h"

#include <set>

#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using config_text::toLower;
using config_text::trim;

// Alteryx trims white space of every kind; DuckDB's trim only blanks.
#define FH_WHITESPACE "' ' || chr(9) || chr(10) || chr(13)"

// Only functions whose DuckDB form gives the same value on every input; the rest stay as written
// and are named in the review. Alteryx counts text positions from 0, compares text without
// regard to case in Contains, StartsWith, EndsWith and REGEX_Match unless told otherwise, and
// pads without cutting.
const std::vector<AlteryxFunctionRow> kRows = {
    // A decimal's text without its trailing zeros, as Alteryx writes the double it reads.
    {"ToString", 1,
     "CASE WHEN typeof($1) LIKE 'DECIMAL%' THEN regexp_replace(regexp_replace(CAST($1 AS VARCHAR), "
     "'(\\.[0-9]*?)0+$', '\\1'), '\\.$', '') ELSE regexp_replace(CAST($1 AS VARCHAR), '^(-?[0-9]+)\\.0$', "
     "'\\1') END",
     true},
    {"Uppercase", 1, "upper($1)", true},
    {"Lowercase", 1, "lower($1)", true},
    {"Trim", 1, "trim($1, " FH_WHITESPACE ")", true},
    {"Trim", 2, "trim($1, $2)", true},
    {"TrimLeft", 1, "ltrim($1, " FH_WHITESPACE ")", true},
    {"TrimLeft", 2, "ltrim($1, $2)", true},
    {"TrimRight", 1, "rtrim($1, " FH_WHITESPACE ")", true},
    {"TrimRight", 2, "rtrim($1, $2)", true},
    {"Left", 2, "left($1, $2)", true},
    {"Right", 2, "right($1, $2)", true},
    {"Substring", 2, "substring($1, ($2) + 1)", true},
    {"Substring", 3, "substring($1, ($2) + 1, $3)", true},
    {"Replace", 3, "replace($1, $2, $3)", true},
    {"PadLeft", 3, "if(length($1) >= ($2), $1, lpad($1, $2, $3))", true},
    {"PadRight", 3, "if(length($1) >= ($2), $1, rpad($1, $2, $3))", true},
    {"Length", 1, "length($1)", false},
    {"FindString", 2, "(strpos($1, $2) - 1)", false},
    {"Contains", 2, "contains(lower($1), lower($2))", false},
    {"Contains", 3, "if(($3) = 0, contains($1, $2), contains(lower($1), lower($2)))", false},
    {"StartsWith", 2, "starts_with(lower($1), lower($2))", false},
    {"StartsWith", 3, "if(($3) = 0, starts_with($1, $2), starts_with(lower($1), lower($2)))", false},
    {"EndsWith", 2, "suffix(lower($1), lower($2))", false},
    {"EndsWith", 3, "if(($3) = 0, suffix($1, $2), suffix(lower($1), lower($2)))", false},
    {"REGEX_Match", 2, "regexp_full_match($1, $2, 'i')", false},
    {"REGEX_Match", 3, "if(($3) = 0, regexp_full_match($1, $2), regexp_full_match($1, $2, 'i'))", false},
    {"ToNumber", 1, "CASE WHEN ($1) IS NULL THEN NULL ELSE coalesce(TRY_CAST(trim(CAST($1 AS VARCHAR)) AS DOUBLE), 0) END",
     false},
    {"ToDate", 1, "TRY_CAST($1 AS DATE)", false},
    {"ToDateTime", 1, "TRY_CAST($1 AS TIMESTAMP)", false},
    {"DateTimeYear", 1, "year(CAST($1 AS TIMESTAMP))", false},
    {"DateTimeMonth", 1, "month(CAST($1 AS TIMESTAMP))", false},
    {"DateTimeDay", 1, "day(CAST($1 AS TIMESTAMP))", false},
    {"Abs", 1, "abs($1)", false},
    {"Ceil", 1, "ceil($1)", false},
    {"Floor", 1, "floor($1)", false},
    {"Sqrt", 1, "sqrt($1)", false},
    {"Pow", 2, "pow($1, $2)", false},
    {"Exp", 1, "exp($1)", false},
    {"Log", 1, "ln($1)", false},
    {"Log10", 1, "log10($1)", false},
    {"Round", 2, "(round(($1) / ($2)) * ($2))", false},
    {"Null", 0, "NULL", false},
    // The null tests whose argument holds calls of its own (the plain ones are rewritten before).
    {"IsNull", 1, "(($1) IS NULL)", false},
    {"IsEmpty", 1, "(($1) IS NULL OR CAST(($1) AS VARCHAR) = '')", false},
};

#undef FH_WHITESPACE

// Words before a parenthesis that are already DuckDB's: keywords, the conditional function the
// IIF becomes, the casts of the null tests and the application's own row reference.
const std::set<std::string> kSqlWords = {"and",  "or", "not", "in",      "is", "when", "then",     "else",
                                         "case", "end", "as", "between", "like", "if", "cast", "try_cast",
                                         "fetch"};

// ASCII letters only, so the marker bytes and the bytes of accented letters end a word and are
// copied through unchanged.
bool wordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool wordChar(char c) { return wordStart(c) || (c >= '0' && c <= '9'); }

// The index of the parenthesis that closes the one at `open`, or npos.
std::size_t closingParenthesis(std::string_view text, std::size_t open) {
    // Expects an opening parenthesis at the start position, which brings the depth to 1; the
    // answer is where it returns to 0. In "(a(b)c)" the ")" at index 4 lowers it from 2 to 1 and
    // the one at index 6 ends the search.
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        if (text[i] == ')' && --depth == 0) return i;
    }
    return std::string_view::npos;
}

// Splits at the commas outside inner parentheses: "a, f(b, c)" gives "a" and " f(b, c)", blanks
// included. Blank content gives no arguments rather than one empty one, which is what lets
// "Null()" find its row with zero arguments. The pieces are views into the caller's text and must
// not outlive it.
std::vector<std::string_view> topLevelArguments(std::string_view inside) {
    std::vector<std::string_view> out;
    if (trim(inside).empty()) return out;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        if (inside[i] == '(') ++depth;
        if (inside[i] == ')') --depth;
        if (inside[i] == ',' && depth == 0) {
            out.push_back(inside.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(inside.substr(start));
    return out;
}

// Fills the template in one pass and does not look at inserted text again, so a "$2" inside an
// argument stays as it is. "substring($1, ($2) + 1)" with name and 0 becomes "substring(name, (0)
// + 1)", which turns a position counted from 0 into one counted from 1.
std::string fillTemplate(const char* pattern, const std::vector<std::string>& arguments) {
    std::string out;
    for (const char* c = pattern; *c; ++c) {
        // A "$" without a digit from 1 to 9 behind it is ordinary text; the regular expressions in
        // the ToString row need theirs kept.
        if (*c == '$' && c[1] >= '1' && c[1] <= '9') {
            const std::size_t index = static_cast<std::size_t>(c[1] - '1');
            out += index < arguments.size() ? arguments[index] : std::string();
            ++c;
            continue;
        }
        out += *c;
    }
    return out;
}

class CallRewriter {
public:
    // Keeps a reference, so the result object has to outlive the rewriter.
    explicit CallRewriter(AlteryxTranslatedCalls& out) : out_(out) {}

    // Copies what is not a call and replaces what is. It calls itself for the content of
    // parentheses, and all levels add to the same out_, so the marker numbers run on across the
    // nesting.
    std::string rewrite(std::string_view text) {
        std::string sql;
        for (std::size_t i = 0; i < text.size();) {
            // A letter that follows a digit or another word character does not begin a name: in
            // "2abc(" the "abc" is copied character by character and not looked up.
            if (!wordStart(text[i]) || (i > 0 && wordChar(text[i - 1]))) {
                sql += text[i++];
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && wordChar(text[end])) ++end;
            const std::string_view name = text.substr(i, end - i);
            std::size_t open = end;
            while (open < text.size() && config_text::isBlankChar(text[open])) ++open;
            // Blanks may stand between the name and its parenthesis. A parenthesis that is never
            // closed counts as no call, and the name is then copied like any other word.
            const std::size_t close =
                open < text.size() && text[open] == '(' ? closingParenthesis(text, open) : std::string_view::npos;
            if (close == std::string_view::npos) {
                sql += name;
                i = end;
                continue;
            }
            const std::string_view inside = text.substr(open + 1, close - open - 1);
            // These words are not looked up in the table, or "in (1, 2)" would be reported as an
            // unknown function. Their content is still rewritten, as it may hold calls.
            if (kSqlWords.count(toLower(name))) {
                // Kept as written, spacing and all: the conditional field reads "IF (...) THEN".
                sql += std::string(text.substr(i, open - i)) + "(" + rewrite(inside) + ")";
                i = close + 1;
                continue;
            }
            std::vector<std::string> arguments;
            for (std::string_view argument : topLevelArguments(inside)) {
                // Rewritten before the outer call is built, so the template receives finished SQL
                // or a marker.
                arguments.push_back(trim(rewrite(argument)));
            }
            sql += call(name, arguments);
            i = close + 1;
        }
        return sql;
    }

private:
    // Expects arguments that are already rewritten. Returns the filled template, a marker for a
    // text result, or the call under its own name when no row fits.
    std::string call(std::string_view name, const std::vector<std::string>& arguments) {
        const std::string lowered = toLower(name);
        const AlteryxFunctionRow* row = AlteryxFunctionTable::find(name, arguments.size());
        if (!row) {
            // Tells a function the table lacks from one it has with another number of arguments:
            // Left with one argument is listed as "Left with 1 argument", an unknown name as the
            // name alone.
            bool known = false;
            for (const auto& candidate : kRows) known |= toLower(candidate.name) == lowered;
            const std::string what = known ? std::string(name) + " with " + std::to_string(arguments.size()) +
                                                 (arguments.size() == 1 ? " argument" : " arguments")
                                           : std::string(name);
            config_text::appendOnce(out_.unknown, what);
            // The name stays as written, but the arguments are the translated ones.
            return std::string(name) + "(" + config_text::join(arguments, ", ") + ")";
        }
        const std::string sql = fillTemplate(row->duckDb, arguments);
        if (!row->text) return sql;
        // Uppercase(Trim(x, y)) stores "trim(x, y)" as number 0, then "upper(...)" around marker 0
        // as number 1, and returns marker 1. A stored result can thus hold markers of lower
        // numbers, and whoever puts the results back has to resolve those too.
        out_.textResults.push_back(sql);
        return "\x05" + std::to_string(out_.textResults.size() - 1) + "\x06";
    }

    // Receives the unknown functions and the text results; its sql is set by translateCalls once
    // the rewriting is done.
    AlteryxTranslatedCalls& out_;
};

}  // namespace

const std::vector<AlteryxFunctionRow>& AlteryxFunctionTable::rows() { return kRows; }

// Ignores case in the name but wants the exact number of arguments, since the same name can have a
// row for each count, such as Trim with one and with two. The pointer leads into the constant
// table and is not the caller's to free.
const AlteryxFunctionRow* AlteryxFunctionTable::find(std::string_view name, std::size_t arguments) {
    const std::string lowered = toLower(name);
    for (const auto& row : kRows) {
        if (row.arguments == arguments && toLower(row.name) == lowered) return &row;
    }
    return nullptr;
}

// Does not judge whether the text is well formed: unbalanced parentheses pass through as they are.
// That check belongs to unreadable.
AlteryxTranslatedCalls AlteryxFunctionTable::translateCalls(std::string_view text) {
    AlteryxTranslatedCalls out;
    out.sql = CallRewriter(out).rewrite(text);
    return out;
}

// Returns the first problem met from left to right, or none. Any quote counts as unclosed, so
// complete text literals have to be taken out of the text beforehand.
std::optional<std::string> AlteryxFunctionTable::unreadable(std::string_view text) {
    int parentheses = 0;
    int brackets = 0;
    // With "(" as the start value, a comma at the very beginning is reported like the one in
    // "f(,a)".
    char previous = '(';  // what an argument list opens with
    for (char c : text) {
        // A field name may hold any character but "]".
        if (brackets > 0 && c != ']' && c != '[') continue;
        if (c == '"' || c == '\'') return "a quote is not closed";
        if (c == '{' || c == '}') return std::string("a stray \"") + c + "\"";
        if (c == '[') ++brackets;
        if (c == ']' && --brackets < 0) return "a \"]\" closes nothing";
        if (c == '(') ++parentheses;
        if (c == ')' && --parentheses < 0) return "a \")\" closes nothing";
        // Finds "f(a,,b)" and "f(a, )". "f()" passes, because a ")" directly after "(" is a call
        // without arguments.
        if ((c == ',' || c == ')') && previous == ',') return "an argument is empty";
        if (c == ',' && previous == '(') return "an argument is empty";
        // Blanks are not remembered, so the tests above compare with the last character that
        // matters.
        if (!config_text::isBlankChar(c)) previous = c;
    }
    // Asked before the parentheses, because an open "[" makes the loop skip what follows. In
    // "f([a)" the ")" was passed over as part of the field name, and the bracket is the real
    // cause.
    if (brackets > 0) return "a \"[\" is not closed";
    if (parentheses > 0) return "a \"(\" is not closed";
    return std::nullopt;
}

}  // namespace fernhollow
