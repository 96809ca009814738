#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

// The ACL function Fetch(field, offset[, default]): the value of a field in a later record. It
// becomes LEAD(field, offset[, default]) OVER (ORDER BY rowid). String literals and double-quoted
// identifiers are opaque: a "Fetch(" or a comma or parenthesis inside them is text, not syntax.
class QxFetchRewrite {
public:
    QxFetchRewrite() = delete;

    // Every rewritable Fetch call replaced, in one scan linear in the text; a malformed call,
    // and every call around it, stays as written.
    static std::string rewrite(const std::string& text);
    // Whether the text holds a Fetch call outside literals and quoted identifiers.
    static bool containsFetch(const std::string& text);

    // Position of the next Fetch call (the word Fetch in any case, optional blanks, "(") at or
    // after start, outside literals and quoted identifiers; -1 when there is none. Like ACL, no
    // word boundary is required before it.
    static long _findFetchStart(const std::string& text, std::size_t start);
    // A plain field name quoted; quoted names, bracketed names and expressions unchanged.
    static std::string _normalizeFieldArg(const std::string& text);
};

}  // namespace fernhollow
