#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// A compiled PCRE2 pattern for every text that comes from outside (configurations, flow files,
// executed SQL). PCRE2 backtracks on the heap under its match limit, so a long or hostile text
// costs bounded work and never the stack (std::regex recurses once per character); a text that
// reaches the limit reads as no match.
// Patterns are constants of the code; one compiled object may be used from several threads.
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
    // A match of the whole text, or none.
    std::optional<Match> matchWhole(std::string_view text) const;
    // Every match, left to right, replaced by the literal text.
    std::string replaceAll(std::string_view text, std::string_view literal) const;

private:
    std::optional<Match> run(std::string_view text, std::size_t offset, uint32_t options) const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fernhollow
