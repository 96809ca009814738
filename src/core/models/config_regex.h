#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// A compiled PCRE2 pattern for the configuration readers. Patterns are constants of the code;
// one compiled object may be used from several threads.
class ConfigRegex {
public:
    struct Match {
        // Group 0 is the whole match; a group that did not take part is none.
        std::vector<std::optional<std::string>> groups;
        std::size_t start = 0;
        std::size_t end = 0;
        const std::optional<std::string>& group(std::size_t i) const { return groups.at(i); }
    };

    explicit ConfigRegex(std::string_view pattern, bool caseInsensitive = false);
    ~ConfigRegex();
    ConfigRegex(const ConfigRegex&) = delete;
    ConfigRegex& operator=(const ConfigRegex&) = delete;

    // The first match at or after the offset, anywhere in the text.
    std::optional<Match> search(std::string_view text, std::size_t offset = 0) const;
    bool matches(std::string_view text) const { return search(text).has_value(); }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fernhollow
