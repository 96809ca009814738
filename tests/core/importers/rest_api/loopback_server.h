/*
 * Runs a real HTTP server inside the test process, so that client code can be checked against
 * chosen replies and the requests it sent. The constructor returns once the server is running, and
 * routes are added afterwards. Handlers run on the server's threads while the test changes answers
 * and reads what was recorded, so one mutex guards the answers and the last headers and target. A
 * request for a path without a route leaves that record as it was.
 */
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace fernhollow::testing {

// An HTTP server on 127.0.0.1 for one test: answers GET with the route's handler and keeps the
// headers of the last request it saw.
class LoopbackServer {
public:
    // Plain HTTP, or the given server (an httplib::SSLServer for https).
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>(),
                            std::string scheme = "http")
        : server_(std::move(server)), scheme_(std::move(scheme)) {
        // Binding comes before the thread starts, so the port is known by the time url() can be
        // called.
        port_ = server_->bind_to_any_port("127.0.0.1");
        // listen_after_bind() blocks until stop(), hence the separate thread.
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() lets the listening call return, so join() can finish; destroying a thread still
    // joinable would terminate the process.
    ~LoopbackServer() {
        server_->stop();
        thread_.join();
    }
    // The thread and the handlers hold this object's address.
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // The answer at `path` from now on; a later call for the same path replaces it.
    void answer(const std::string& path, int status, const std::string& body,
                const std::string& contentType = "application/json") {
        std::lock_guard lock(mutex_);
        const bool known = answers_.count(path) > 0;
        answers_[path] = {status, body, contentType};
        // httplib uses the first registered handler that matches, so a second one would not be
        // reached; replacing the map entry is enough, because the handler looks it up on each
        // request.
        if (known) return;
        server_->Get(path, [this, path](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            lastHeaders_ = request.headers;
            lastTarget_ = request.target;
            const Answer& answer = answers_[path];
            response.status = answer.status;
            if (!answer.body.empty() || !answer.contentType.empty())
                response.set_content(answer.body, answer.contentType.c_str());
        });
    }

    // `path` answers 302 with a Location header from now on.
    void redirect(const std::string& path, const std::string& location) {
        server_->Get(path, [this, location](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            lastHeaders_ = request.headers;
            lastTarget_ = request.target;
            response.status = 302;
            response.set_header("Location", location);
        });
    }

    std::string url(const std::string& pathAndQuery) const {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
    }
    int port() const { return port_; }

    httplib::Headers lastHeaders() const {
        std::lock_guard lock(mutex_);
        return lastHeaders_;
    }
    std::string lastHeader(const std::string& name) const {
        std::lock_guard lock(mutex_);
        // Header names compare without regard to case; a missing header and an empty one both give
        // "".
        auto found = lastHeaders_.find(name);
        return found == lastHeaders_.end() ? "" : found->second;
    }
    std::string lastTarget() const {
        std::lock_guard lock(mutex_);
        return lastTarget_;
    }

private:
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType;
    };

    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    httplib::Headers lastHeaders_;
    std::string lastTarget_;
    std::map<std::string, Answer> answers_;
};

}  // namespace fernhollow::testing
