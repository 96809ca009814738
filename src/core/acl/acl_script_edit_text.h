#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernhollow {

// A stored script as its editor shows it: the "[PARENT_FOLDER_ID]" line that ACL keeps first in a
// script is held apart (the user never sees it) and put back in front on save.
struct AclScriptEditText {
    std::optional<std::string> headerLine;
    std::string body;
    bool operator==(const AclScriptEditText&) const = default;

    static constexpr const char* kHeaderMarker = "[PARENT_FOLDER_ID]";

    // A first line that begins with the marker once trimmed is kept (its leading blanks too, only
    // the CR of a CR LF end dropped), together with one blank line right after it.
    static AclScriptEditText fromStored(std::string_view stored);
    // The text to store: the header line, a line feed and the body; or the body alone.
    std::string toStored() const;
};

}  // namespace fernhollow
