#pragma once

#include <string>

namespace fernhollow {

// The assistant's rules for flow replies when the settings hold none: the text of
// assets/qxj_rules.txt, built into the program so it cannot go missing.
class DefaultQxjRules {
public:
    static const std::string& load();
};

}  // namespace fernhollow
