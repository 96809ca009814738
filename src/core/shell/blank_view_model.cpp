/*
 * Stateless helpers that pick the blank page's content and split its sentences around a link
 * phrase.
 */
#include "core/shell/blank_view_model.h"

#include <algorithm>

namespace fernhollow {

BlankViewModel::Content BlankViewModel::contentFor(AppMode mode, bool hasProject, bool hasTables) {
    if (mode != AppMode::Fernhollow || !hasProject) return Content::generalHint;
    return hasTables ? Content::gettingStarted : Content::emptyProjectWelcome;
}

BlankViewModel::LinkParts BlankViewModel::splitLink(const std::string& sentence) {
    // Lowercasing byte by byte keeps the length, so a position found here also fits the original:
    // "Or Click Here now" gives "Or ", "Click Here", " now".
    std::string lower = sentence;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const std::string phrase : {"clicking here", "click here"}) {
        const auto at = lower.find(phrase);
        if (at == std::string::npos) continue;
        return {sentence.substr(0, at), sentence.substr(at, phrase.size()), sentence.substr(at + phrase.size())};
    }
    return {sentence, "", ""};
}

}  // namespace fernhollow
