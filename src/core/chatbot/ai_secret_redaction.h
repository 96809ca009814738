#pragma once

#include <string>

namespace fernhollow {

// Keeps keys out of every text the AI service shows or logs: each key a request uses is
// remembered for the process, and any text passed through `redact` has those keys, key-shaped
// words and "key=" address parameters replaced by "***".
class AiSecretRedaction {
public:
    static constexpr const char* kMask = "***";
    static void remember(const std::string& secret);
    static std::string redact(const std::string& text);
};

}  // namespace fernhollow
