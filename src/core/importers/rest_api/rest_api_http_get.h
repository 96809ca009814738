#pragma once

#include <map>
#include <optional>
#include <string>

namespace fernhollow {

// What the importer uses of one HTTP reply; the body is still the raw bytes.
struct RestApiHttpReply {
    int statusCode = 0;
    std::string reasonPhrase;
    std::optional<std::string> contentType;
    std::string body;
};

// A GET that did not bring back a reply: the transport's own error text.
class RestApiTransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One GET over libcurl with the headers as given. Only http and https are spoken, certificates
// and host names are always verified, and redirects are not followed unless asked, so a
// credential header never reaches a host other than the one configured. Only requests that
// carry no credential may ask (public pages whose downloads move to a storage host).
RestApiHttpReply restApiHttpGet(const std::string& url, const std::map<std::string, std::string>& headers,
                                long timeoutSeconds, bool followRedirects = false);

}  // namespace fernhollow
