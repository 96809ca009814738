#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

enum class UniqueMode { all, uniqueOnly, duplicatesOnly };

// Configuration of a Unique task: key fields joined by ",", "|", the mode text.
struct UniqueConfig {
    std::vector<std::string> keyFields;
    UniqueMode mode = UniqueMode::all;

    bool isComplete() const { return !keyFields.empty(); }

    // Never fails; an empty text gives no keys and mode all.
    static UniqueConfig parse(std::string_view text);
    std::string encode() const;

    static UniqueMode parseMode(std::string_view text);
    // "all", "unique", "duplicates"
    static std::string modeText(UniqueMode mode);
};

}  // namespace fernhollow
