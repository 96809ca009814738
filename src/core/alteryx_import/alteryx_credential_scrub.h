#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// A tool's configuration with every credential it carries taken out, so that nothing of it is
// stored in the project: headers such as Authorization, user names, passwords, keys and tokens,
// and the password and user of a connection string.
struct AlteryxScrubbedText {
    std::string text;
    std::vector<std::string> dropped;  // what was taken out, e.g. "the Authorization header"
};

class AlteryxCredentialScrub {
public:
    AlteryxCredentialScrub() = delete;

    static AlteryxScrubbedText scrub(std::string_view configXml);
    // The review sentence for what was dropped; empty when nothing was.
    static std::string note(const std::vector<std::string>& dropped);
};

}  // namespace fernhollow
