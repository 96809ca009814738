#pragma once

#include <set>
#include <string>
#include <vector>

namespace fernhollow {

// The descriptive parameter words of the function templates (stringToConvert, dateValue ...):
// words a finished formula must not keep. Matching is by whole word, case-sensitive, where a
// word is a maximal run of ASCII letters, digits and "_" (the \b of the pattern below).
class FormulaPlaceholderCatalog {
public:
    // Built once from the help catalogue.
    static const std::set<std::string>& names();

    // Pattern text (PCRE/QRegularExpression syntax) matching any parameter word as a whole word.
    static std::string placeholderWordPattern();

    // The distinct parameter words outside single-quoted strings, in character-code order.
    static std::vector<std::string> listUnresolvedPlaceholders(const std::string& formula);

    static bool hasUnresolvedPlaceholders(const std::string& formula);

    // A blank on each side of every parameter word, runs of blanks collapsed to one.
    static std::string spacedFormula(const std::string& templateText);

    // The parameter words found in the given templates (the rule behind names()).
    static std::set<std::string> wordsOfTemplates(const std::vector<std::string>& templates);
};

}  // namespace fernhollow
