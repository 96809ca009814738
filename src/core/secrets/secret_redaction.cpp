#include "core/secrets/secret_redaction.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <set>

#include "core/utils/config_regex.h"

namespace fernhollow {

namespace {

constexpr const char* kMask = "[REDACTED]";

// Values this short are too likely to be ordinary text; the pattern passes still cover them.
constexpr std::size_t kShortestMaskedValue = 4;

// Keys whose value is a credential. No word boundary: DB_PASSWORD=... is masked too.
constexpr const char* kKeys =
    "PWD|PASSWORD|PASSWD|CLIENT[_-]?SECRET|SECRET|ACCESS[_-]?TOKEN|REFRESH[_-]?TOKEN|TOKEN|API[_-]?KEY|KEY";

// A value: a placeholder ({{SECRET.Name.API}}, whole), braced (ODBC, "}}" escapes "}"), single- or
// double-quoted, or bare. A bare value runs over blanks until ";", "&", a quote, a line end, or a
// blank that starts the next key=value pair.
const std::string& keyValuePattern() {
    static const std::string pattern =
        std::string("(") + kKeys +
        ")[ \\t]*=[ \\t]*(?:\\{\\{[^{}]*\\}\\}(?!\\})|\\{(?:[^}]|\\}\\})*\\}|'(?:[^']|'')*'|\"(?:[^\"\\\\]|\\\\.)*\"|"
        "(?:[^;&\"'\\s]|[ \\t]+(?![ \\t]*[A-Za-z_][A-Za-z0-9_.-]*[ \\t]*=)(?=[^;&\"'\\s]))+)";
    return pattern;
}

constexpr const char* kJsonMemberPattern =
    "(\"(?:password|pwd|passwd|token|access_token|refresh_token|id_token|apiKey|api_key|api-key|secret|"
    "client_secret|encrypted_secret)\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\"";

constexpr const char* kAuthorizationPattern = "\\b(Bearer|Basic|Token)[ \\t]+[A-Za-z0-9._~+/=-]{6,}";

// scheme://user:password@host
constexpr const char* kUrlPasswordPattern = "([A-Za-z][A-Za-z0-9+.-]*://[^\\s:/@]*):[^\\s@/]*@";

constexpr const char* kProtectedFormPattern = "encrypted_secret[\"\\s:=]+[A-Za-z0-9+/=]{40,}";

using Rewrite = std::string (*)(const ConfigRegex::Match&);

std::string replaceAll(const std::string& text, const ConfigRegex& regex, Rewrite rewrite) {
    std::string out;
    std::size_t copied = 0;
    std::size_t offset = 0;
    while (offset <= text.size()) {
        auto match = regex.search(text, offset);
        if (!match) break;
        out.append(text, copied, match->start - copied);
        out += rewrite(*match);
        copied = match->end;
        offset = match->end > match->start ? match->end : match->end + 1;
    }
    if (copied == 0) return text;
    out.append(text, copied, std::string::npos);
    return out;
}

std::string keyValueRewrite(const ConfigRegex::Match& m) { return *m.group(1) + "=" + kMask; }
std::string jsonRewrite(const ConfigRegex::Match& m) { return *m.group(1) + "\"" + kMask + "\""; }
std::string authorizationRewrite(const ConfigRegex::Match& m) { return *m.group(1) + " " + kMask; }
std::string urlRewrite(const ConfigRegex::Match& m) { return *m.group(1) + ":" + kMask + "@"; }

std::string protectedFormRewrite(const ConfigRegex::Match& m) {
    static const ConfigRegex run("[A-Za-z0-9+/=]{20,}");
    const std::string& whole = *m.group(0);
    auto inner = run.search(whole);
    if (!inner) return whole;
    return whole.substr(0, inner->start) + kMask + whole.substr(inner->end);
}

struct Pass {
    const ConfigRegex& regex;
    Rewrite rewrite;
};

const std::vector<Pass>& passes() {
    static const ConfigRegex keyValue(keyValuePattern(), true);
    static const ConfigRegex json(kJsonMemberPattern, true);
    static const ConfigRegex authorization(kAuthorizationPattern, true);
    static const ConfigRegex url(kUrlPasswordPattern);
    static const ConfigRegex protectedForm(kProtectedFormPattern);
    static const std::vector<Pass> all = {{keyValue, keyValueRewrite},
                                          {json, jsonRewrite},
                                          {authorization, authorizationRewrite},
                                          {url, urlRewrite},
                                          {protectedForm, protectedFormRewrite}};
    return all;
}

std::mutex& valuesMutex() {
    static std::mutex mutex;
    return mutex;
}

// Longest first, so a value that contains another is masked whole.
struct LongestFirst {
    bool operator()(const std::string& a, const std::string& b) const {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    }
};

std::set<std::string, LongestFirst>& values() {
    static std::set<std::string, LongestFirst> set;
    return set;
}

void maskValue(std::string& text, const std::string& value) {
    if (value.size() < kShortestMaskedValue) return;
    std::size_t at = 0;
    while ((at = text.find(value, at)) != std::string::npos) {
        text.replace(at, value.size(), kMask);
        at += std::char_traits<char>::length(kMask);
    }
}

}  // namespace

std::string redactSecrets(const std::string& text) {
    if (text.empty()) return text;
    std::string out = ResolvedSecretValues::mask(text);
    for (const auto& pass : passes()) out = replaceAll(out, pass.regex, pass.rewrite);
    return out;
}

void logSecretSafe(const std::string& text) { std::clog << redactSecrets(text) << '\n'; }

void ResolvedSecretValues::remember(const std::string& value) {
    if (value.size() < kShortestMaskedValue) return;
    std::lock_guard lock(valuesMutex());
    values().insert(value);
}

void ResolvedSecretValues::forgetAll() {
    std::lock_guard lock(valuesMutex());
    values().clear();
}

std::string ResolvedSecretValues::mask(const std::string& text, const std::vector<std::string>& alsoThese) {
    std::string out = text;
    std::vector<std::string> extra(alsoThese);
    std::sort(extra.begin(), extra.end(), LongestFirst());
    for (const auto& value : extra) maskValue(out, value);
    std::lock_guard lock(valuesMutex());
    for (const auto& value : values()) maskValue(out, value);
    return out;
}

}  // namespace fernhollow
