/*
 * Replaces secrets in a text by the mask, first the exact keys remembered in this process, then
 * words and address parameters that look like keys. Both methods share one set behind a mutex, so
 * they can run on different threads. A key has to be remembered before a text that holds it is
 * redacted, or only the patterns can catch it.
 */
#include "core/chatbot/ai_secret_redaction.h"

#include <mutex>
#include <set>

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace ai_secret_redaction_detail {

std::mutex& secretsMutex() {
    static std::mutex mutex;
    return mutex;
}
std::set<std::string>& secrets() {
    static std::set<std::string> known;
    return known;
}

}  // namespace ai_secret_redaction_detail

void AiSecretRedaction::remember(const std::string& secret) {
    const std::string key = config_text::trim(secret);
    // Shorter texts would mask ordinary words.
    if (key.size() < 6) return;
    std::lock_guard lock(ai_secret_redaction_detail::secretsMutex());
    ai_secret_redaction_detail::secrets().insert(key);
}

std::string AiSecretRedaction::redact(const std::string& text) {
    std::string out = text;
    {
        // The lock covers only the loop over the shared set; the patterns work on the local copy.
        std::lock_guard lock(ai_secret_redaction_detail::secretsMutex());
        for (const std::string& key : ai_secret_redaction_detail::secrets()) out = config_text::replaceAll(out, key, kMask);
    }
    // Providers echo keys in part (OpenAI's "sk-ab****yz"); Gemini keys begin with AIza.
    static const ConfigRegex openAiShape(R"(\bsk-[A-Za-z0-9_\-\*]{4,})");
    static const ConfigRegex geminiShape(R"(\bAIza[0-9A-Za-z_\-]{8,})");
    static const ConfigRegex addressKey(R"(([?&](?:key|api_key|apikey)=)[^&\s"']+)", true);
    out = openAiShape.replaceAll(out, kMask);
    out = geminiShape.replaceAll(out, kMask);
    // Keep the parameter's name, mask its value.
    std::string masked;
    std::size_t at = 0;
    while (const auto match = addressKey.search(out, at)) {
        // "?key=abc&x=1" becomes "?key=***&x=1": the text before the match and the captured name
        // are copied, the value is not.
        masked += out.substr(at, match->start - at) + *match->group(1) + kMask;
        at = match->end;
    }
    return masked + out.substr(at);
}

}  // namespace fernhollow
