#include "core/utils/config_regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace fernhollow {

struct ConfigRegex::Impl {
    pcre2_code* code = nullptr;
    uint32_t groupCount = 0;
};

namespace {

// One match block per thread, kept between matches: a new one per match cost an allocation of
// it and of PCRE2's backtracking frames, more than the match of a short text itself.
class ThreadMatchData {
public:
    ~ThreadMatchData() {
        if (data_) pcre2_match_data_free(data_);
    }
    pcre2_match_data* forPairs(uint32_t pairs) {
        if (data_ && pairs_ >= pairs) return data_;
        if (data_) pcre2_match_data_free(data_);
        data_ = pcre2_match_data_create(pairs, nullptr);
        pairs_ = data_ ? pairs : 0;
        return data_;
    }

private:
    pcre2_match_data* data_ = nullptr;
    uint32_t pairs_ = 0;
};

thread_local ThreadMatchData threadMatchData;

}  // namespace

ConfigRegex::ConfigRegex(std::string_view pattern, bool caseInsensitive) : impl_(std::make_unique<Impl>()) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // Byte mode: the patterns are ASCII, and texts that are not valid UTF-8 still match.
    const uint32_t options = caseInsensitive ? PCRE2_CASELESS : 0u;
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                &errorCode, &errorOffset, nullptr);
    if (impl_->code == nullptr) {
        // A constant pattern of the code that does not compile is a programming error.
        throw std::logic_error("invalid regular expression: " + std::string(pattern));
    }
    pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &impl_->groupCount);
}

ConfigRegex::~ConfigRegex() {
    if (impl_ && impl_->code) pcre2_code_free(impl_->code);
}

std::optional<ConfigRegex::Match> ConfigRegex::search(std::string_view text, std::size_t offset) const {
    return run(text, offset, 0);
}

std::optional<ConfigRegex::Match> ConfigRegex::matchWhole(std::string_view text) const {
    return run(text, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

std::string ConfigRegex::replaceAll(std::string_view text, std::string_view literal) const {
    std::string out;
    std::size_t copied = 0;
    std::size_t offset = 0;
    while (auto match = run(text, offset, 0)) {
        out.append(text.substr(copied, match->start - copied));
        out.append(literal);
        copied = match->end;
        // An empty match moves on by one character so the loop always ends.
        offset = match->end > match->start ? match->end : match->end + 1;
        if (offset > text.size()) break;
    }
    out.append(text.substr(std::min(copied, text.size())));
    return out;
}

std::optional<ConfigRegex::Match> ConfigRegex::run(std::string_view text, std::size_t offset, uint32_t options) const {
    if (offset > text.size()) return std::nullopt;
    const uint32_t groupCount = impl_->groupCount;
    pcre2_match_data* data = threadMatchData.forPairs(groupCount + 1);
    if (data == nullptr) return std::nullopt;
    const int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), offset, options,
                               data, nullptr);
    if (rc < 0) return std::nullopt;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    Match match;
    match.groups.resize(groupCount + 1);
    for (uint32_t i = 0; i <= groupCount; ++i) {
        if (static_cast<int>(i) >= rc && rc != 0) break;
        const PCRE2_SIZE s = ovector[2 * i];
        const PCRE2_SIZE e = ovector[2 * i + 1];
        if (s == PCRE2_UNSET) continue;
        match.groups[i] = std::string(text.substr(s, e - s));
    }
    match.start = ovector[0];
    match.end = ovector[1];
    return match;
}

}  // namespace fernhollow
