#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// Set from any thread to stop a request that is under way; the transport checks it while it waits.
using AiCancelFlag = std::shared_ptr<std::atomic<bool>>;

// The transport could not reach the server (refused, name not found, unreachable).
class AiConnectionError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};
// The transport's own time-out passed before the reply was read whole.
class AiTransportTimeout : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};
// Any other failure of the HTTP exchange.
class AiHttpProtocolError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};
// The user stopped the request.
class AiRequestCancelled : public FernhollowException {
public:
    AiRequestCancelled() : FernhollowException("Request cancelled by user.") {}
};

struct AiHttpReply {
    int status = 0;
    std::string headers;  // the reply's header lines, one per line
    std::string body;
};

// One HTTP request over libcurl, read whole. A time-out of 0 means none.
class AiHttpTransport {
public:
    static AiHttpReply post(const std::string& url, const std::map<std::string, std::string>& headers,
                            const std::string& body, long timeoutMs, const AiCancelFlag& cancel);
    static AiHttpReply get(const std::string& url, const std::map<std::string, std::string>& headers,
                           long timeoutMs, const AiCancelFlag& cancel);
};

}  // namespace fernhollow
