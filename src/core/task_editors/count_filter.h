#pragma once

#include <string>

namespace fernhollow {

// A Count filter as its editor sees it: the expression, and a "FIRSTX:<n>" record limit the
// editor keeps but offers no control for.
struct CountFilter {
    std::string expression;
    std::string limit;  // the digits as read, leading zeros kept
    bool hasLimit = false;

    // The first "FIRSTX:<digits>" anywhere is the limit; every occurrence of it is removed and
    // the rest trimmed. Without one the whole text, untrimmed, is the expression.
    static CountFilter parse(const std::string& stored);
    // "FIRSTX:<n> <expression>", "FIRSTX:<n>" alone, or the expression; the expression trimmed.
    std::string generate() const;
};

}  // namespace fernhollow
