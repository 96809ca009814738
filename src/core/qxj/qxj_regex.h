#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fernhollow::qxj_grammar {

// A compiled PCRE2 pattern (case-insensitive; dot-all when asked). Groups that did not take part are none.
class QxjRegex {
public:
    QxjRegex(const std::string& pattern, bool dotAll);
    ~QxjRegex();
    QxjRegex(const QxjRegex&) = delete;
    QxjRegex& operator=(const QxjRegex&) = delete;

    // Groups 0..n of the first match, or none.
    std::optional<std::vector<std::optional<std::string>>> search(const std::string& text) const;

private:
    void* code_ = nullptr;
};

}  // namespace fernhollow::qxj_grammar
