#include "core/alteryx_import/alteryx_credential_scrub.h"

#include <algorithm>

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

constexpr const char* kLeftOut = "(left out)";

// Names of headers, settings and elements that hold a credential.
constexpr const char* kSecretNames =
    "(?:proxy-)?authorization|x-api-key|api[-_ ]?key|apikey|(?:access[-_ ]?|refresh[-_ ]?|bearer[-_ ]?)?token|"
    "cookie|password|passwd|pwd|(?:client[-_ ]?)?secret|user(?:[-_ ]?name)?|login";

std::string describe(std::string name) {
    name = config_text::toLower(config_text::trim(name));
    if (config_text::contains(name, "authorization")) return "the Authorization header";
    if (config_text::startsWith(name, "user") || name == "login" || name == "uid" || name == "user id") {
        return "a user name";
    }
    if (name == "password" || name == "passwd" || name == "pwd") return "a password";
    if (name == "cookie") return "a cookie";
    return "a key or token (" + name + ")";
}

}  // namespace

AlteryxScrubbedText AlteryxCredentialScrub::scrub(std::string_view configXml) {
    AlteryxScrubbedText out;
    std::string text(configXml);
    const std::string names = kSecretNames;
    // An element named after a credential, or one that names a credential in its name attribute
    // (a header of a Download tool): the whole element goes.
    const ConfigRegex byAttribute("<(NameValue|Header|Value|Param|Parameter)\\b[^>]*\\bname=\"(" + names +
                                      ")\"[^>]*?(?:/>|>[\\s\\S]*?</\\1\\s*>)",
                                  true);
    const ConfigRegex byTag("<(" + names + ")\\b[^>]*?(?:/>|>[\\s\\S]*?</\\1\\s*>)", true);
    // A header written as a line of text, and the credentials of a connection string.
    const ConfigRegex headerLine(R"(((?:proxy-)?authorization)\s*:\s*[^\r\n<"&]*)", true);
    const ConfigRegex connection(R"(\b(pwd|password|uid|user id|user)\s*=\s*(?!["'])[^;"<&]+)", true);
    // The value of an Authorization header wherever it stands (a field's value, an escaped
    // header, a comment): its scheme followed by the credential itself.
    const ConfigRegex scheme(R"(\b(Basic|Bearer|Digest)\s+(?=[A-Za-z0-9+/=._~-]*(?:[0-9+/=_-]|[a-z][A-Z]))[A-Za-z0-9+/=._~-]{8,})", false);
    struct Pass {
        const ConfigRegex* pattern;
        std::size_t nameGroup;
        bool keepName;
    };
    const Pass passes[] = {{&byAttribute, 2, false}, {&byTag, 1, false},  {&headerLine, 1, true},
                           {&connection, 1, true},   {&scheme, 1, true}};
    for (const Pass& pass : passes) {
        std::string rewritten;
        std::size_t copied = 0;
        for (std::size_t offset = 0; const auto match = pass.pattern->search(text, offset);) {
            const std::string name = match->group(pass.nameGroup).value_or(std::string());
            rewritten += text.substr(copied, match->start - copied);
            if (pass.keepName) {
                rewritten += name + (pass.pattern == &headerLine ? ": " : pass.pattern == &scheme ? " " : "=") + kLeftOut;
            }
            config_text::appendOnce(out.dropped, describe(pass.pattern == &scheme ? "authorization" : name));
            copied = match->end;
            offset = std::max(match->end, match->start + 1);
        }
        text = rewritten + text.substr(std::min(copied, text.size()));
    }
    out.text = std::move(text);
    return out;
}

std::string AlteryxCredentialScrub::note(const std::vector<std::string>& dropped) {
    if (dropped.empty()) return std::string();
    return "Credentials are not stored in the project: " + config_text::join(dropped, ", ") +
           " left out of the converted task; enter them where the connection is set up.";
}

}  // namespace fernhollow
