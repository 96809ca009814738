#pragma once

#include <optional>
#include <string>

#include "core/models/app_mode.h"

namespace fernhollow {

// What the blank workspace shows, and how its link sentences are cut.
class BlankViewModel {
public:
    enum class Content { generalHint, emptyProjectWelcome, gettingStarted };
    static Content contentFor(AppMode mode, bool hasProject, bool hasTables);

    // A sentence with its clickable phrase ("clicking here", else "click here", any case) cut out.
    struct LinkParts {
        std::string before;
        std::string phrase;  // in the case of the text; empty when the sentence has no link
        std::string after;
    };
    static LinkParts splitLink(const std::string& sentence);

    // The two choice cards stand side by side from this width on.
    static constexpr int kCardsSideBySideWidth = 620;
};

}  // namespace fernhollow
