#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace fernhollow::testing {

// A stand-in for the three AI providers on 127.0.0.1: OpenAI's chat completions and models,
// Gemini's generateContent, Ollama's chat and tags. Each route answers with its canned reply and
// keeps the last request it saw. A reply may be held back until the server is released (a slow
// provider), which is how time-outs and cancels are tested without sleeps in the test.
class FakeAiProvider {
public:
    enum Route { openAiChat, openAiModels, geminiGenerate, ollamaChat, ollamaTags };

    struct Canned {
        int status = 200;
        std::string body;
        bool hold = false;  // answer only after release() (or when the server stops)
    };
    struct Seen {
        std::string path;
        std::string body;
        httplib::Headers headers;
        std::string header(const std::string& name) const {
            const auto found = headers.find(name);
            return found == headers.end() ? "" : found->second;
        }
    };

    FakeAiProvider() {
        handle(openAiChat, "/v1/chat/completions", true);
        handle(openAiModels, "/v1/models", false);
        handle(geminiGenerate, R"(/v1beta/models/[^/]+:generateContent)", true);
        handle(ollamaChat, "/api/chat", true);
        handle(ollamaTags, "/api/tags", false);
        answer(openAiModels, 200, R"({"data":[]})");
        answer(ollamaTags, 200, R"({"models":[{"name":"llama3.2:latest"}]})");
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeAiProvider() {
        release();
        server_.stop();
        thread_.join();
    }
    FakeAiProvider(const FakeAiProvider&) = delete;
    FakeAiProvider& operator=(const FakeAiProvider&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void answer(Route route, int status, std::string body, bool hold = false) {
        std::lock_guard lock(mutex_);
        canned_[route] = Canned{status, std::move(body), hold};
    }
    // The route's reply carrying this text in the provider's own reply shape.
    void reply(Route route, const std::string& text) {
        using Json = nlohmann::ordered_json;
        switch (route) {
            case openAiChat:
                answer(route, 200, Json{{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", text}}}}})}}.dump());
                break;
            case geminiGenerate:
                answer(route, 200, Json{{"candidates", Json::array({{{"content", {{"parts", Json::array({{{"text", text}}})}}}}})}}.dump());
                break;
            default:
                answer(route, 200, Json{{"message", {{"role", "assistant"}, {"content", text}}}}.dump());
                break;
        }
    }

    // Lets held replies go.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }
    // Blocks until a request reached the route (for a test that acts while a reply is held).
    bool waitForRequest(Route route, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, limit, [&] { return seen_.count(route) > 0; });
    }
    Seen last(Route route) const {
        std::lock_guard lock(mutex_);
        const auto found = seen_.find(route);
        return found == seen_.end() ? Seen{} : found->second;
    }
    int count(Route route) const {
        std::lock_guard lock(mutex_);
        const auto found = counts_.find(route);
        return found == counts_.end() ? 0 : found->second;
    }
    // Every request path and body seen so far, joined (to look for a key where none belongs).
    std::string everythingSent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    void handle(Route route, const std::string& pattern, bool post) {
        auto handler = [this, route](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            seen_[route] = Seen{request.path, request.body, request.headers};
            ++counts_[route];
            sent_ += request.path + "\n" + request.body + "\n";
            arrived_.notify_all();
            const Canned canned = canned_[route];
            if (canned.hold) wake_.wait(lock, [this] { return released_; });
            response.status = canned.status;
            response.set_content(canned.body, "application/json");
        };
        if (post) server_.Post(pattern, handler);
        else server_.Get(pattern, handler);
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable arrived_;
    bool released_ = false;
    std::map<Route, Canned> canned_;
    std::map<Route, Seen> seen_;
    std::map<Route, int> counts_;
    std::string sent_;
};

}  // namespace fernhollow::testing
