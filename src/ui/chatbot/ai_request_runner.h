#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "core/chatbot/ai_http_transport.h"
#include "core/models/ai_chat_records.h"

namespace fernhollow::ui {

// The outcome of one request: the reply text, or the failure's message.
struct AiReplyOutcome {
    std::optional<std::string> reply;
    std::string error;
};

// Sends chat requests off the window's thread and hands each outcome back on it; `cancel` stops
// every request under way.
class AiRequestRunner : public QObject {
    Q_OBJECT
public:
    explicit AiRequestRunner(QObject* parent = nullptr) : QObject(parent) {}
    ~AiRequestRunner() override;

    void send(std::vector<ChatMessage> history, std::string message, ChatSettings settings,
              std::optional<std::string> projectContext, std::function<void(AiReplyOutcome)> done);
    // A connection test; `done` gets the outcome and the service's log lines.
    void test(ChatSettings settings, std::function<void(bool, std::vector<std::string>)> done);
    void cancel();
    int running() const { return running_; }

private:
    AiCancelFlag flag();
    AiCancelFlag cancel_;
    int running_ = 0;
};

}  // namespace fernhollow::ui
