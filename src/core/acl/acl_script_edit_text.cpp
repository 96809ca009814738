/*
 * Parts a stored script into its hidden header line and the body the user edits, and builds the
 * stored text from the two again.
 */
#include "core/acl/acl_script_edit_text.h"

#include <vector>

#include "core/acl/acl_project_lines.h"

namespace fernhollow {

namespace lines = acl_project_lines;

AclScriptEditText AclScriptEditText::fromStored(std::string_view stored) {
    AclScriptEditText text;
    if (stored.empty()) return text;
    std::vector<std::string> all = lines::splitAtLineFeeds(stored);
    if (lines::trimmed(all.front()).rfind(kHeaderMarker, 0) != 0) {
        text.body = std::string(stored);
        return text;
    }
    std::string header = all.front();
    if (!header.empty() && header.back() == '\r') header.pop_back();
    text.headerLine = std::move(header);
    all.erase(all.begin());
    // One blank line goes at most; a second one stays at the top of the body.
    if (!all.empty() && lines::trimmed(all.front()).empty()) all.erase(all.begin());
    text.body = lines::joinLines(all);
    return text;
}

std::string AclScriptEditText::toStored() const {
    return headerLine ? *headerLine + "\n" + body : body;
}

}  // namespace fernhollow
