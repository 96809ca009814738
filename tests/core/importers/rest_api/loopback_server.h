#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace fernhollow::testing {

// An HTTP server on 127.0.0.1 for one test: answers GET with the route's handler and keeps the
// headers of the last request it saw.
class LoopbackServer {
public:
    LoopbackServer() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // A fixed answer at `path`.
    void answer(const std::string& path, int status, const std::string& body,
                const std::string& contentType = "application/json") {
        server_.Get(path, [this, status, body, contentType](const httplib::Request& request, httplib::Response& response) {
            remember(request);
            response.status = status;
            if (!body.empty() || !contentType.empty()) response.set_content(body, contentType.c_str());
        });
    }

    std::string url(const std::string& pathAndQuery) const {
        return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
    }
    int port() const { return port_; }

    httplib::Headers lastHeaders() const {
        std::lock_guard lock(mutex_);
        return lastHeaders_;
    }
    std::string lastHeader(const std::string& name) const {
        std::lock_guard lock(mutex_);
        auto found = lastHeaders_.find(name);
        return found == lastHeaders_.end() ? "" : found->second;
    }
    std::string lastTarget() const {
        std::lock_guard lock(mutex_);
        return lastTarget_;
    }

private:
    void remember(const httplib::Request& request) {
        std::lock_guard lock(mutex_);
        lastHeaders_ = request.headers;
        lastTarget_ = request.target;
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    httplib::Headers lastHeaders_;
    std::string lastTarget_;
};

}  // namespace fernhollow::testing
