/*
 * Performs one blocking GET on a libcurl easy handle and gathers the result in a RestApiHttpReply.
 * While curl_easy_perform runs, libcurl calls one callback for header lines and one for body
 * chunks, and both write into the same local reply; the status code is read afterwards. A status
 * such as 404 is returned as an ordinary reply, so callers must check it; exceptions are for
 * transport failures and for headers that cannot be built.
 */
#include "core/importers/rest_api/rest_api_http_get.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

// The global setup must be done once before other libcurl use; call_once makes threads that arrive
// together wait for it.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl may call this many times for one body, so each chunk is appended. The data has no
// terminating zero, and returning another number than was passed in would abort the transfer.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Reads the reason phrase and the content type from the header lines; a new status line (after
// a 100 Continue) starts over.
std::size_t readHeaderLine(char* data, std::size_t size, std::size_t count, void* target) {
    auto& reply = *static_cast<RestApiHttpReply*>(target);
    const std::string line = config_text::trim(std::string(data, size * count));
    // For "HTTP/1.1 404 Not Found" the spaces at 8 and 12 leave "Not Found". "HTTP/2 200" has no
    // second space, so the phrase is empty.
    if (line.rfind("HTTP/", 0) == 0) {
        const auto first = line.find(' ');
        const auto second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
        reply.reasonPhrase = second == std::string::npos ? "" : config_text::trim(line.substr(second + 1));
        reply.contentType.reset();
        return size * count;
    }
    const auto colon = line.find(':');
    // Header names are compared in lower case because HTTP ignores their case. The split is at the
    // first colon, and parameters such as a charset stay in the value.
    if (colon != std::string::npos && config_text::toLower(line.substr(0, colon)) == "content-type") {
        reply.contentType = config_text::trim(line.substr(colon + 1));
    }
    return size * count;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

RestApiHttpReply restApiHttpGet(const std::string& url, const std::map<std::string, std::string>& headers,
                                long timeoutSeconds, bool followRedirects) {
    initCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle) throw RestApiTransportError("could not start the HTTP client");
    std::unique_ptr<curl_slist, HeaderListDeleter> list;
    for (const auto& [name, value] : headers) {
        // A line break would start a header of its own.
        if ((name + value).find_first_of("\r\n") != std::string::npos)
            throw RestApiTransportError("the header " + name + " holds a line break");
        const std::string line = name + ": " + value;
        // On failure the append returns null and leaves the old list intact, still owned by
        // `list`. On success the result takes over the old nodes, so `list` must release them
        // before the reset or they would be freed while in use.
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (!grown) throw RestApiTransportError("could not build the request headers");
        list.release();
        list.reset(grown);
    }
    RestApiHttpReply reply;
    // Starts as an empty string, so the first character tells after a failure whether libcurl
    // wrote a detailed message.
    char errorText[CURL_ERROR_SIZE] = {0};
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl keeps only the pointer, so `list` must live until the transfer is over.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, readHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        throw RestApiTransportError(errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(code)));
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    reply.statusCode = static_cast<int>(status);
    return reply;
}

}  // namespace fernhollow
