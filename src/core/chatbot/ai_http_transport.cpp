/*
 * Sends one blocking HTTP request through libcurl and returns its status, header text and body.
 * Both public methods end in perform, which makes a new handle and header list, gives libcurl
 * callbacks that fill the reply and watch the cancel flag, and turns libcurl's result code into
 * one of four exception types. A status such as 404 is no exception: the caller has to look at it
 * in the reply.
 */
#include "core/chatbot/ai_http_transport.h"

#include <curl/curl.h>

#include <mutex>

namespace fernhollow {

namespace ai_http_transport_detail {

// libcurl's global set-up has to come before the first handle; call_once makes threads that arrive
// together wait until it is done.
void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl may deliver a body in several pieces, hence the append. Returning a number other than
// the bytes received would make it abort the transfer.
std::size_t appendText(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// A new status line (after a 100 Continue) starts the header text over.
std::size_t appendHeader(char* data, std::size_t size, std::size_t count, void* target) {
    auto& text = *static_cast<std::string*>(target);
    const std::string line(data, size * count);
    // The status line only clears the text and is not stored itself; the blank line that ends the
    // headers is dropped as well.
    if (line.rfind("HTTP/", 0) == 0) text.clear();
    else if (line != "\r\n") text += line.substr(0, line.find_last_not_of("\r\n") + 1) + "\n";
    return size * count;
}

// A result other than 0 makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which perform reports
// as a cancelled request. Without a flag the request cannot be cancelled.
int checkCancel(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(flag);
    return cancel && cancel->load() ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A null body means GET; an empty body that is not null is still sent as a POST.
AiHttpReply perform(const std::string& url, const std::map<std::string, std::string>& headers, const std::string* body,
                    long timeoutMs, const AiCancelFlag& cancel) {
    initCurl();
    if (cancel && cancel->load()) throw AiRequestCancelled();
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) throw AiHttpProtocolError("could not start the HTTP client");
    std::unique_ptr<curl_slist, SlistDeleter> list;
    for (const auto& [name, value] : headers) {
        // A line break inside a name or value would start another header line in the request.
        if ((name + value).find_first_of("\r\n") != std::string::npos)
            throw AiHttpProtocolError("the header " + name + " holds a line break");
        const std::string line = name + ": " + value;
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (!grown) throw AiHttpProtocolError("could not build the request headers");
        // Appending returns the head of the list, the same pointer from the second header on.
        // Resetting without this release would free the list that is still being built.
        list.release();
        list.reset(grown);
    }
    AiHttpReply reply;
    char errorText[CURL_ERROR_SIZE] = {0};
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (body) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->c_str());
        // libcurl does not copy the body, so it must live until the request ends. The explicit
        // size lets it hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back to the caller as an ordinary reply with its 3xx status.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    // Keeps libcurl from using signals for its time-outs, which would not suit a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendText);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, appendHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    // Progress reports are off by default, and checkCancel would not be called without this.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancel.get());
    const CURLcode code = curl_easy_perform(curl);
    // The buffer stays empty when libcurl has no details, and the general text for the code is
    // used then.
    const std::string why = errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(code));
    switch (code) {
        case CURLE_OK:
            break;
        case CURLE_ABORTED_BY_CALLBACK:
            throw AiRequestCancelled();
        case CURLE_OPERATION_TIMEDOUT:
            throw AiTransportTimeout(why);
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_SSL_CONNECT_ERROR:
            throw AiConnectionError(why);
        default:
            throw AiHttpProtocolError(why);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    reply.status = static_cast<int>(status);
    return reply;
}

}  // namespace ai_http_transport_detail

AiHttpReply AiHttpTransport::post(const std::string& url, const std::map<std::string, std::string>& headers,
                                  const std::string& body, long timeoutMs, const AiCancelFlag& cancel) {
    return ai_http_transport_detail::perform(url, headers, &body, timeoutMs, cancel);
}

AiHttpReply AiHttpTransport::get(const std::string& url, const std::map<std::string, std::string>& headers,
                                 long timeoutMs, const AiCancelFlag& cancel) {
    return ai_http_transport_detail::perform(url, headers, nullptr, timeoutMs, cancel);
}

}  // namespace fernhollow
