/*
 * Fetches the text of a REST reply with one GET request, adding a saved secret to the headers when
 * the configuration asks for it. fetchJsonBody leads the way: it resolves placeholders, builds the
 * headers, checks that the secrets may go to the host, logs a masked dump, sends the request,
 * decodes the reply by its charset and only then judges the status. The address exists in two
 * forms, as configured and as resolved. The request uses the resolved one, while the dumps quote
 * the configured one so that expanded values stay out of them.
 */
#include "core/importers/rest_api/rest_api_client.h"

#include <curl/curl.h>
#include <sodium.h>

#include <memory>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/secrets/secret_host_bindings.h"
#include "core/secrets/secret_redaction.h"
#include "core/secrets/secret_resolver.h"
#include "core/secrets/secrets_repository.h"
#include "core/utils/config_text.h"
#include "core/utils/console_log.h"
#include "core/utils/data_protection.h"
#include "core/utils/utf8_text.h"

namespace fernhollow {

namespace {

// One fixed text for all values, so the mask does not show how long the hidden value is.
constexpr const char* kMask = "********";
constexpr std::size_t kBodyPreviewChars = 2000;

constexpr const char* kNeedsSecret = "Authentication requires a saved secret. Choose one in Secrets Manager.";
constexpr const char* kCannotDecrypt =
    "This secret cannot be decrypted by this Windows user. Please re-enter the password/token in Secrets Manager.";
constexpr const char* kBasicNeedsBoth =
    "Basic authentication requires a saved secret with a username and password. Edit the secret in Secrets Manager "
    "and set both fields.";
constexpr const char* kBasicNeedsPassword =
    "Basic authentication requires a saved secret with a password. Edit the secret in Secrets Manager.";

// Masks by parts of the name, so "X-API-Key" matches and "Accept" does not. A harmless name such
// as "X-Monkey-Id" is masked too, which costs only some detail in the log. "authorization"
// contains none of the words and needs its own test.
bool looksLikeCredentialHeader(const std::string& name) {
    const std::string lower = config_text::toLower(name);
    if (lower == "authorization") return true;
    for (const char* word : {"api", "key", "token", "secret"}) {
        if (config_text::contains(lower, word)) return true;
    }
    return false;
}

std::string trimEnd(std::string text) {
    while (!text.empty() && config_text::isBlankChar(text.back())) text.pop_back();
    return text;
}

// The command log, while a project is open, masked; the console only with --verbose, and never a
// reply's body, which may hold what no pattern knows to mask.
void writeDump(DuckDbManager& manager, const std::string& dump, const std::string& consoleLine) {
    // Redaction works on the finished text, in addition to the masking by header name done when
    // the request dump was built.
    const std::string safe = redactSecrets(dump);
    logLine(LogLevel::debug, redactSecrets(consoleLine));
    if (SqlLogger* logger = manager.logger()) logger->logRestApiHttpDebug(safe);
}

std::string base64(const std::string& bytes) {
    // The length from sodium counts the terminating zero: 5 bytes encode to 8 characters, so 9 are
    // reserved and the last is dropped below. The ORIGINAL variant is the standard alphabet with
    // padding, which Basic authentication expects.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

// The charset parameter of a content type, lower case; empty when there is none.
std::string charsetOf(const std::string& contentType) {
    // For a type like application/json; charset="UTF-8" the first part has no equals sign and is
    // passed over, and the second gives utf-8 once the quotes are gone. The first charset
    // parameter found decides.
    for (const auto& part : config_text::trimmedParts(contentType, ';')) {
        const auto equals = part.find('=');
        if (equals == std::string::npos || config_text::toLower(config_text::trim(part.substr(0, equals))) != "charset")
            continue;
        std::string value = config_text::trim(part.substr(equals + 1));
        // Two characters are required so that a lone quote is not taken for both the opening and
        // the closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return config_text::toLower(value);
    }
    return "";
}

enum class BodyCharset { utf8, latin1, ascii };

struct CharsetName {
    const char* name;
    BodyCharset charset;
};

// The charsets a reply may name that are read here; any other name reads as Latin-1.
const CharsetName kCharsets[] = {
    {"utf-8", BodyCharset::utf8},      {"utf8", BodyCharset::utf8},           {"iso-8859-1", BodyCharset::latin1},
    {"iso8859-1", BodyCharset::latin1}, {"latin1", BodyCharset::latin1},      {"latin-1", BodyCharset::latin1},
    {"us-ascii", BodyCharset::ascii},  {"ascii", BodyCharset::ascii},
};

// A charset named in the header goes before the media type. Without one, application/json reads as
// UTF-8 and anything else, such as text/plain or a missing header, as Latin-1. Latin-1 suits as
// the fallback because it gives every byte a character.
BodyCharset charsetFor(const std::optional<std::string>& contentType) {
    if (!contentType) return BodyCharset::latin1;
    const std::string named = charsetOf(*contentType);
    if (!named.empty()) {
        for (const auto& entry : kCharsets) {
            if (named == entry.name) return entry.charset;
        }
        return BodyCharset::latin1;
    }
    const std::string mediaType = config_text::toLower(config_text::trim(contentType->substr(0, contentType->find(';'))));
    return mediaType == "application/json" ? BodyCharset::utf8 : BodyCharset::latin1;
}

// The secret of the configuration; decryption failures read as the re-entry message.
template <class Resolve>
auto resolveSecret(const RestApiImportConfig& config, Resolve&& resolve) {
    // A missing or blank name ends here, before the repository is set up.
    const std::string name = config_text::trim(config.secretName.value_or(""));
    if (name.empty()) throw RestApiStateError(kNeedsSecret);
    const SecretsRepository repository(DpapiSecretEncryption::instance());
    const SecretResolver resolver(repository, DpapiSecretEncryption::instance());
    try {
        // The callable picks what is fetched, and its return type becomes that of this function:
        // one caller gets a plain value, the other a whole ResolvedSecret. Only a decryption
        // failure is reworded; other exceptions pass through.
        return resolve(resolver, name);
    } catch (const SecretDecryptionException&) {
        throw RestApiStateError(kCannotDecrypt);
    }
}

struct AddressParts {
    std::string scheme;  // lower case
    std::string host;    // lower case, without the brackets of an IPv6 address
};

// Both parts stay empty when the address does not parse, and checkCredentialDestination tests for
// the empty host.
AddressParts addressPartsOf(const std::string& address) {
    AddressParts parts;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    // The flag lets libcurl parse schemes it cannot transfer, so the scheme can still be named in
    // the refusal.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return parts;
    // Null from the start, because either lookup may fail and both pointers are handed to
    // curl_free, which accepts null. libcurl allocates these strings and the caller must release
    // them.
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme)
        parts.scheme = config_text::toLower(scheme);
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host) parts.host = config_text::toLower(host);
    curl_free(scheme);
    curl_free(host);
    // "[::1]" becomes "::1", the form isLoopbackHost compares with.
    if (parts.host.size() >= 2 && parts.host.front() == '[' && parts.host.back() == ']')
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    return parts;
}

bool isLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || config_text::startsWith(host, "127.");
}

}  // namespace

// Collects the names of the secrets this request would use, then checks the scheme and the host
// for them. It must run before the request is sent, since its only way to stop a secret is to
// throw.
void RestApiClient::checkCredentialDestination(DuckDbManager& manager, const RestApiImportConfig& config,
                                               const std::string& address) const {
    std::vector<std::string> names;
    const std::string configured = config_text::trim(config.secretName.value_or(""));
    // With authentication off the configured secret is not used, so it is not checked. Secrets
    // named by placeholders in the address or header name are checked in any mode.
    if (config.authMode != RestApiAuthMode::none && !configured.empty()) names.push_back(configured);
    // Reads the configured texts, because after resolving the placeholders no longer show which
    // secrets they came from. The host, in contrast, comes from the resolved address, as a
    // placeholder may supply it.
    for (const std::string& text : {config.url, config.apiKeyHeaderName}) {
        for (const std::string& name : SecretPlaceholderResolver::referencedSecretNames(text))
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    const AddressParts parts = addressPartsOf(address);
    if (names.empty() || parts.host.empty()) return;  // an address that does not parse fails before any request
    if (parts.scheme != "https" && !isLoopbackHost(parts.host)) {
        throw RestApiFormatError("A saved secret is sent only over https: " + redactSecrets(config.url) +
                                 " uses " + parts.scheme + ".");
    }
    for (const std::string& name : names) {
        // Under saveOnUse the use itself records the host for the secret. Under any other policy
        // the host must have been recorded before, or the request is refused. Binding happens
        // before the request, so it stays even if the request then fails.
        if (hostPolicy_ == SecretHostPolicy::saveOnUse) {
            SecretHostBindings::bind(manager, name, parts.host);
        } else if (!SecretHostBindings::isBound(manager, name, parts.host)) {
            throw RestApiStateError(redactSecrets("The saved secret \"" + name + "\" was not saved for the host " +
                                                  parts.host + ". Use it once with this address in the REST API "
                                                  "wizard to allow this host."));
        }
    }
}

// The headers passed in already hold the real secret, so the masking here is what hides it. The
// url is expected in its configured form, with placeholders unexpanded.
std::string RestApiClient::formatSafeHttpRequestDump(const RestApiHeaders& headers, const std::string& url,
                                                     const std::string& secretHeaderName) {
    std::string dump = "-- DEBUG: REST API HTTP request (secrets/placeholders not expanded)\nGET " + url + "\n";
    if (headers.empty()) dump += "(no headers)\n";
    for (const auto& [name, value] : headers) {
        // The second test covers an API key header whose name gives no hint, such as "X-Pass". It
        // compares exactly, so the caller must pass the very name used in buildHeaders.
        const bool masked = looksLikeCredentialHeader(name) || (!secretHeaderName.empty() && name == secretHeaderName);
        dump += name + ": " + (masked ? std::string(kMask) : value) + "\n";
    }
    return trimEnd(dump);
}

std::string RestApiClient::formatHttpResponseDump(const RestApiHttpReply& reply) {
    std::string dump = "-- DEBUG: REST API HTTP response (temporary)\n";
    // The outer trim removes the space left behind by an empty reason phrase, giving "HTTP 204".
    dump += config_text::trim("HTTP " + std::to_string(reply.statusCode) + " " + config_text::trim(reply.reasonPhrase)) + "\n";
    dump += "Content-Type: " + reply.contentType.value_or("(none)") + "\n";
    const std::size_t length = utf8Length(reply.body);
    dump += "Body length: " + std::to_string(length) + " chars\nBody preview:\n";
    // The limit applies to the length reported above: a body of 2000 is shown whole, one of 2001
    // is cut and marked.
    dump += length <= kBodyPreviewChars ? reply.body : utf8Prefix(reply.body, kBodyPreviewChars) + "\n… (truncated)";
    return trimEnd(dump);
}

std::string RestApiClient::parseUrl(const std::string& resolvedUrl, const std::string& configuredUrl) {
    const std::string url = config_text::trim(resolvedUrl);
    if (url.empty()) throw RestApiFormatError("REST API URL is required.");
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    char* scheme = nullptr;
    char* host = nullptr;
    bool absolute = parsed && curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
                    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                    curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
    // Copied before the release below, as the text is still needed for the scheme check.
    const std::string schemeText = scheme ? config_text::toLower(scheme) : "";
    curl_free(scheme);
    curl_free(host);
    // Quotes the configured address, so the values put in for placeholders do not appear in the
    // message.
    if (!absolute) throw RestApiFormatError("Invalid REST API URL: " + configuredUrl);
    if (schemeText != "http" && schemeText != "https") throw RestApiFormatError("REST API URL must use http or https.");
    return url;
}

// Returns UTF-8 text in each case. UTF-8 and ASCII bytes are checked and passed on unchanged,
// ASCII being a subset of UTF-8; Latin-1 bytes are converted.
std::string RestApiClient::decodeBody(const std::string& bytes, const std::optional<std::string>& contentType) {
    switch (charsetFor(contentType)) {
        case BodyCharset::utf8:
            if (!isValidUtf8(bytes)) throw FernhollowException("The REST API reply is not valid UTF-8 text.");
            return bytes;
        case BodyCharset::ascii:
            // The loop variable must be unsigned: as a signed char, byte 0xE9 would be negative
            // and slip past the comparison.
            for (unsigned char c : bytes) {
                if (c > 0x7F) throw FernhollowException("The REST API reply is not valid US-ASCII text.");
            }
            return bytes;
        case BodyCharset::latin1:
            break;
    }
    return latin1ToUtf8(bytes);
}

// buildHeaders and fetchJsonBody both take the name from here, so the header that is sent and the
// one masked in the dump stay the same, the default included.
std::string RestApiClient::apiKeyHeaderFor(const std::string& resolvedApiKeyHeaderName) {
    const std::string name = config_text::trim(resolvedApiKeyHeaderName);
    return name.empty() ? "X-API-Key" : name;
}

void RestApiClient::applySecretHeader(const std::function<void(const std::string&)>& apply,
                                      const RestApiImportConfig& config, DuckDbManager& manager) const {
    // The secret is resolved before apply is called, so a failure throws without any header having
    // been written.
    apply(resolveSecret(config, [&](const SecretResolver& resolver, const std::string& name) {
        return resolver.resolvePasswordForConnection(manager, name);
    }));
}

void RestApiClient::applyBasicAuth(const RestApiImportConfig& config, DuckDbManager& manager,
                                   RestApiHeaders& headers) const {
    const ResolvedSecret secret = resolveSecret(config, [&](const SecretResolver& resolver, const std::string& name) {
        return resolver.resolveByName(manager, name);
    });
    // Only the username is trimmed. Spaces in a password may belong to it, so the value is used
    // exactly as stored.
    const std::string username = config_text::trim(secret.username.value_or(""));
    if (username.empty()) throw RestApiStateError(kBasicNeedsBoth);
    if (secret.value.empty()) throw RestApiStateError(kBasicNeedsPassword);
    const std::string encoded = base64(username + ":" + secret.value);
    // The encoded pair no longer contains the password as readable text, so it is remembered as a
    // secret value of its own, before it goes into a header.
    ResolvedSecretValues::remember(encoded);
    headers["Authorization"] = "Basic " + encoded;
}

RestApiHeaders RestApiClient::buildHeaders(DuckDbManager& manager, const RestApiImportConfig& config,
                                           const std::string& resolvedApiKeyHeaderName) const {
    RestApiHeaders headers{{"Accept", "application/json"}};
    switch (config.authMode) {
        case RestApiAuthMode::none:
            break;
        case RestApiAuthMode::apiKeyHeader: {
            const std::string name = apiKeyHeaderFor(resolvedApiKeyHeaderName);
            // Assignment by name replaces an existing entry, so an API key header called "Accept"
            // takes the place of the default one.
            applySecretHeader([&](const std::string& value) { headers[name] = value; }, config, manager);
            break;
        }
        case RestApiAuthMode::bearerToken:
            applySecretHeader([&](const std::string& value) { headers["Authorization"] = "Bearer " + value; }, config,
                              manager);
            break;
        case RestApiAuthMode::basicAuth:
            applyBasicAuth(config, manager, headers);
            break;
    }
    return headers;
}

std::string RestApiClient::fetchJsonBody(DuckDbManager& manager, const RestApiImportConfig& config) const {
    const std::string url = ImportPlaceholderResolver::resolve(config.url, manager, SecretDestination::url);
    const std::string headerName = ImportPlaceholderResolver::resolve(config.apiKeyHeaderName, manager);
    const RestApiHeaders headers = buildHeaders(manager, config, headerName);
    const std::string secretHeader = config.authMode == RestApiAuthMode::apiKeyHeader ? apiKeyHeaderFor(headerName) : "";
    // Trimmed just as parseUrl does it, so the host checked is the host requested. The secret is
    // already in the headers by now, but nothing has been logged or sent.
    checkCredentialDestination(manager, config, config_text::trim(url));
    const std::string requestDump = formatSafeHttpRequestDump(headers, config.url, secretHeader);
    writeDump(manager, requestDump, "REST API request: GET " + config.url);
    // Comes after the dump, so a request refused for its address still leaves a trace in the log.
    const std::string address = parseUrl(url, config.url);

    RestApiHttpReply reply;
    try {
        reply = restApiHttpGet(address, headers, kTimeoutSeconds);
    } catch (const RestApiTransportError& error) {
        std::string text = error.what();
        // The transport's message may quote the resolved address; it is swapped for the configured
        // one before redaction.
        if (!address.empty()) text = config_text::replaceAll(text, address, config.url);
        throw FernhollowException("REST API request failed: " + redactSecrets(text));
    }
    // The dump shows the body as text; decoding failures come after the status check.
    RestApiHttpReply shown = reply;
    std::optional<std::string> decoded;
    std::optional<std::string> decodeError;
    try {
        decoded = decodeBody(reply.body, reply.contentType);
        shown.body = *decoded;
    } catch (const FernhollowException& error) {
        decodeError = error.what();
        // Latin-1 accepts any bytes, so a reply that broke its declared charset can still be shown
        // in the dump. This text goes no further than the log.
        shown.body = latin1ToUtf8(reply.body);
    }
    writeDump(manager, formatHttpResponseDump(shown),
              "REST API reply: HTTP " + std::to_string(shown.statusCode) + ", " + std::to_string(shown.body.size()) + " bytes");
    // A broken body sent with HTTP 500 is reported as the 500, the more useful cause. A 204 passes
    // here but fails below if its body is empty.
    if (reply.statusCode < 200 || reply.statusCode > 299) {
        throw FernhollowException("REST API returned HTTP " + std::to_string(reply.statusCode) + " (" +
                                  reply.reasonPhrase + ")");
    }
    if (decodeError) throw FernhollowException(*decodeError);
    // decoded holds a value by this point, since a decoding error has already thrown. A body of
    // blanks alone counts as empty.
    if (config_text::isBlank(*decoded)) throw FernhollowException("REST API returned an empty response body.");
    return *decoded;
}

}  // namespace fernhollow
