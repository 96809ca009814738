#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/importers/rest_api/rest_api_http_get.h"
#include "core/importers/rest_api/rest_api_import_config.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

class DuckDbManager;

// The address of a configuration cannot be used.
class RestApiFormatError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// The credential of a configuration cannot be had.
class RestApiStateError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// Where a saved secret may go. A wizard, run by the project's user, saves the host it sends a
// secret to; a replay sends a secret only to a host saved so.
enum class SecretHostPolicy { requireSaved, saveOnUse };

// Request headers by exact name; the map's order (by character code) is the dump's order.
using RestApiHeaders = std::map<std::string, std::string>;

// The one GET of a configuration: placeholders resolved, the credential from a saved secret,
// masked dumps of request and reply to the console and the command log, the status checked.
class RestApiClient {
public:
    static constexpr long kTimeoutSeconds = 90;

    explicit RestApiClient(SecretHostPolicy hostPolicy = SecretHostPolicy::requireSaved) : hostPolicy_(hostPolicy) {}

    // The reply body as text (untrimmed) when the status is 2xx and the body not blank.
    std::string fetchJsonBody(DuckDbManager& manager, const RestApiImportConfig& config) const;

    // Values of credential-like headers, and of `secretHeaderName`, are written as "********".
    static std::string formatSafeHttpRequestDump(const RestApiHeaders& headers, const std::string& url,
                                                 const std::string& secretHeaderName = "");
    // The reply with its body already decoded as text.
    static std::string formatHttpResponseDump(const RestApiHttpReply& reply);
    // The resolved address trimmed, or the format failure; `configuredUrl` is what the error shows.
    static std::string parseUrl(const std::string& resolvedUrl, const std::string& configuredUrl);
    // The body decoded by the charset of the content type: UTF-8 for JSON without one, Latin-1
    // otherwise; bytes invalid in that charset fail.
    static std::string decodeBody(const std::string& bytes, const std::optional<std::string>& contentType);

    RestApiHeaders buildHeaders(DuckDbManager& manager, const RestApiImportConfig& config,
                                const std::string& resolvedApiKeyHeaderName) const;
    // The header that carries the key in API key mode: the resolved name trimmed, or "X-API-Key".
    static std::string apiKeyHeaderFor(const std::string& resolvedApiKeyHeaderName);

    // Credentials travel over https only (a loopback address excepted, where nothing crosses a
    // network), and each secret the configuration names only to a host saved for it.
    void checkCredentialDestination(DuckDbManager& manager, const RestApiImportConfig& config,
                                    const std::string& address) const;

private:
    SecretHostPolicy hostPolicy_;
    void applySecretHeader(const std::function<void(const std::string&)>& apply, const RestApiImportConfig& config,
                           DuckDbManager& manager) const;
    void applyBasicAuth(const RestApiImportConfig& config, DuckDbManager& manager, RestApiHeaders& headers) const;
};

}  // namespace fernhollow
