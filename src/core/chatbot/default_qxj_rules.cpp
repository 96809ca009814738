#include "core/chatbot/default_qxj_rules.h"

namespace fernhollow {

// Built from the asset when the build is configured.
extern const char* const kDefaultQxjRulesText;

const std::string& DefaultQxjRules::load() {
    static const std::string text(kDefaultQxjRulesText);
    return text;
}

}  // namespace fernhollow
