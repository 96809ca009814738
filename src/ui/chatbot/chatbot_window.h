#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFrame>

#include <nlohmann/json.hpp>

#include "core/chatbot/prompt_context.h"
#include "core/models/ai_chat_records.h"

namespace fernhollow {
class AppSettings;
}

namespace fernhollow::ui {

class AiRequestRunner;
class ChatbotComposer;
class ChatbotHeader;
class ChatbotThread;
class DatabaseWorker;

// What the open project looks like when a request is sent, copied so the worker can read it.
struct ChatProjectSnapshot {
    PromptContextInputs inputs;
    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> connections;
    std::optional<std::string> projectName;
    std::size_t flowCount = 0;

    PromptContextInputs bound() const {
        PromptContextInputs copy = inputs;
        copy.tasks = &tasks;
        copy.connections = &connections;
        return copy;
    }
};

// What the panel needs from the page.
struct ChatbotServices {
    std::function<AppSettings&()> settings;
    std::function<ChatProjectSnapshot()> project;
    // Loads a drafted flow as a new flow; `done(true)` once it is on the canvas.
    std::function<void(const nlohmann::ordered_json&, std::function<void(bool)>)> loadFlow;
    // Stores drafted SQL as a new project script and opens it (own mode only).
    std::function<void(const std::string&)> createScript;
    std::function<void()> openHelp;
    std::function<void()> close;
};

// The AI assistant's panel beside the canvas: header, conversation and composer. A reply is
// never run: SQL is offered as a new script, a flow as a card that loads it onto the canvas.
class ChatbotWindow : public QFrame {
    Q_OBJECT
public:
    // Narrow enough to sit beside the sidebar and the workspace in a 1280-pixel window.
    static constexpr int kMinimumWidth = 420;
    ChatbotWindow(DatabaseWorker& worker, ChatbotServices services, QWidget* parent = nullptr);
    ~ChatbotWindow() override;

    // The composer's send: refused sends keep the typed text.
    void send(const QString& text, AIResponseType type);
    void stopRequests();
    void clearChat();
    // Re-reads the project for the composer's labels and the header.
    void refreshProject();
    // Lines highlighted in a script, sent with the next request; the composer shows them as a chip.
    void setSelection(const std::optional<SqlAiSelectionContext>& selection);
    const std::optional<SqlAiSelectionContext>& selection() const { return selection_; }
    // What the last request sent weighed (system text, history and prompt), for the footer.
    long long lastRequestTokens() const { return lastRequestTokens_; }
    // Opens the "SQL Code Generated" dialog for drafted SQL.
    void showSqlCodeDialog(const std::string& sql);

    const ChatConversation& conversation() const { return conversation_; }
    bool isLoading() const { return loading_ > 0; }
    ChatbotComposer* composer() const { return composer_; }
    ChatbotThread* thread() const { return thread_; }
    ChatbotHeader* header() const { return header_; }

signals:
    // After a reply or a failure was added to the conversation.
    void replyHandled();
    // After a send was refused (AI off, no key, too large) or taken.
    void sendRefused(const QString& why);

private:
    void sendPrompt(const QString& text, AIResponseType type, const std::string& context,
                    const ChatProjectSnapshot& project);
    void receive(const std::optional<std::string>& reply, const std::string& error, AppMode mode);
    void refuse(const QString& why, int kind);
    void redraw();
    static std::string newId(const char* prefix);

    DatabaseWorker& worker_;
    ChatbotServices services_;
    ChatbotHeader* header_;
    ChatbotThread* thread_;
    ChatbotComposer* composer_;
    AiRequestRunner* runner_;
    ChatConversation conversation_;
    int loading_ = 0;
    std::optional<SqlAiSelectionContext> selection_;
    long long lastRequestTokens_ = 0;
};

}  // namespace fernhollow::ui
