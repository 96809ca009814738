#include "core/sql_generators/qx_fetch_rewrite.h"

#include <algorithm>
#include <cctype>

#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/sql_utils/sql_scan.h"

namespace fernhollow {

namespace {

// Length of "fetch" + blanks + "(" at the position, or 0 when there is none.
std::size_t fetchNameLength(const std::string& text, std::size_t at) {
    static const char* word = "fetch";
    for (std::size_t k = 0; k < 5; ++k) {
        if (at + k >= text.size() || std::tolower(static_cast<unsigned char>(text[at + k])) != word[k]) return 0;
    }
    std::size_t i = at + 5;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
    return i < text.size() && text[i] == '(' ? i + 1 - at : 0;
}

// A text span [begin, end) to be replaced.
struct Edit {
    std::size_t begin;
    std::size_t end;
    std::string text;
};

// A "(" the scan is inside of.
struct OpenParen {
    std::size_t open;
    std::optional<std::size_t> fetchStart;  // where the word Fetch starts, when this is a call
    std::vector<std::size_t> commas;        // its own commas, not those of inner parentheses
    std::size_t firstChild;                 // the first "(" directly inside it
    bool keepsFetch;                        // a call inside it stays as written
};

// The argument [begin, end) without its surrounding blanks.
std::pair<std::size_t, std::size_t> trimmedSpan(const std::string& text, std::size_t begin, std::size_t end) {
    while (begin < end && gentext::isBlankChar(text[begin])) ++begin;
    while (end > begin && gentext::isBlankChar(text[end - 1])) --end;
    return {begin, end};
}

// The edits that turn the call closed at "close" into "LEAD(<field>, <offset>[, <default>]) OVER
// (ORDER BY rowid)"; false, and no edit, when the arguments are not two or three with a field and
// an offset. The edits touch only the call's own words and blanks, never an inner call's text.
bool addLeadEdits(const std::string& text, const OpenParen& call, std::size_t close, std::vector<Edit>& edits) {
    if (call.commas.size() != 1 && call.commas.size() != 2) return false;
    std::vector<std::pair<std::size_t, std::size_t>> args;
    std::size_t begin = call.open + 1;
    for (std::size_t comma : call.commas) {
        args.push_back(trimmedSpan(text, begin, comma));
        begin = comma + 1;
    }
    args.push_back(trimmedSpan(text, begin, close));
    const auto [field, fieldEnd] = args[0];
    const auto [offset, offsetEnd] = args[1];
    if (field == fieldEnd || offset == offsetEnd) return false;
    edits.push_back({*call.fetchStart, field, "LEAD("});
    // A field with a parenthesis inside is an expression and stays as it is.
    if (call.firstChild > call.commas[0]) {
        edits.push_back({field, fieldEnd, QxFetchRewrite::_normalizeFieldArg(text.substr(field, fieldEnd - field))});
    }
    edits.push_back({fieldEnd, offset, ", "});
    std::size_t tail = offsetEnd;
    if (args.size() == 3 && args[2].first < args[2].second) {
        edits.push_back({offsetEnd, args[2].first, ", "});
        tail = args[2].second;
    }
    edits.push_back({tail, close + 1, ") OVER (ORDER BY rowid)"});
    return true;
}

std::string applyEdits(const std::string& text, std::vector<Edit>& edits) {
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    std::string out;
    out.reserve(text.size() + edits.size() * 8);
    std::size_t copied = 0;
    for (const Edit& edit : edits) {
        out.append(text, copied, edit.begin - copied);
        out += edit.text;
        copied = edit.end;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

}  // namespace

long QxFetchRewrite::_findFetchStart(const std::string& text, std::size_t start) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\'' || text[i] == '"') {
            i = skipSqlQuoted(text, i);
            continue;
        }
        if (i >= start && fetchNameLength(text, i) > 0) return static_cast<long>(i);
        ++i;
    }
    return -1;
}

bool QxFetchRewrite::containsFetch(const std::string& text) { return _findFetchStart(text, 0) >= 0; }

std::string QxFetchRewrite::_normalizeFieldArg(const std::string& text) {
    const std::string field = gentext::trim(text);
    if (field.empty()) return field;
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') return field;
    if (field.front() == '[' && field.back() == ']') return field;
    for (char c : field) {
        if (gentext::isBlankChar(c) || c == '(' || c == ')' || c == '+' || c == '-' || c == '*' || c == '/') {
            return field;
        }
    }
    return quoteFieldName(field);
}

std::string QxFetchRewrite::rewrite(const std::string& text) {
    if (text.empty() || !containsFetch(text)) return text;
    // One scan: each call is judged when its ")" is reached, after every call inside it.
    std::vector<Edit> edits;
    std::vector<OpenParen> open;
    auto push = [&](std::size_t at, std::optional<std::size_t> fetchStart) {
        if (!open.empty() && open.back().firstChild == std::string::npos) open.back().firstChild = at;
        open.push_back(OpenParen{at, fetchStart, {}, std::string::npos, false});
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            i = skipSqlQuoted(text, i);
            continue;
        }
        if (const std::size_t length = fetchNameLength(text, i)) {
            push(i + length - 1, i);
            i += length;
            continue;
        }
        if (c == '(') {
            push(i, std::nullopt);
        } else if (c == ',' && !open.empty()) {
            open.back().commas.push_back(i);
        } else if (c == ')' && !open.empty()) {
            const OpenParen closed = std::move(open.back());
            open.pop_back();
            // A call stays as written when a call inside it stays or its arguments do not fit.
            const bool keeps = closed.keepsFetch || (closed.fetchStart && !addLeadEdits(text, closed, i, edits));
            if (!open.empty() && keeps) open.back().keepsFetch = true;
        }
        ++i;
    }
    return applyEdits(text, edits);
}

}  // namespace fernhollow
