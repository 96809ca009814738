// Wraps PCRE2 so that the command parsers get captured groups as strings. The code unit width must
// be defined before pcre2.h is included, as it selects the 8-bit functions. The constructor
// compiles once, and search allocates its own match data for each call.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "core/qxj/qxj_regex.h"

#include <pcre2.h>
#include <stdexcept>

namespace fernhollow::qxj_grammar {

QxjRegex::QxjRegex(const std::string& pattern, bool dotAll) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // With UTF mode on, PCRE2 checks the subject text and returns an error for malformed UTF-8,
    // which search reports as no match.
    uint32_t options = PCRE2_CASELESS | PCRE2_UTF;
    if (dotAll) options |= PCRE2_DOTALL;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(), options, &errorCode,
                          &errorOffset, nullptr);
    // A pattern that does not compile is a programming error, hence logic_error and not the
    // command format exception.
    if (!code_) throw std::logic_error("invalid pattern: " + pattern);
}

QxjRegex::~QxjRegex() { pcre2_code_free(static_cast<pcre2_code*>(code_)); }

std::optional<std::vector<std::optional<std::string>>> QxjRegex::search(const std::string& text) const {
    auto* code = static_cast<pcre2_code*>(code_);
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, nullptr);
    if (rc < 0) {
        pcre2_match_data_free(data);
        return std::nullopt;
    }
    uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    std::vector<std::optional<std::string>> result;
    for (uint32_t g = 0; g <= groups; ++g) {
        // The return code is one more than the highest group that was set, so groups from there on
        // took no part. A lower group can also be unset, for example in an untaken alternative.
        if (static_cast<int>(g) >= rc || ovector[2 * g] == PCRE2_UNSET) {
            result.emplace_back(std::nullopt);
        } else {
            // The offsets come in start and end pairs and belong to the match data, so the text is
            // copied out before that is freed.
            result.emplace_back(text.substr(ovector[2 * g], ovector[2 * g + 1] - ovector[2 * g]));
        }
    }
    pcre2_match_data_free(data);
    return result;
}

}  // namespace fernhollow::qxj_grammar
