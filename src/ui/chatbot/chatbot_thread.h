#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QFrame>
#include <QWidget>

#include <nlohmann/json.hpp>

#include "core/models/ai_chat_records.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QToolButton;

namespace fernhollow::ui {

// The panel's top bar: title, project chip, help, clear and close.
class ChatbotHeader : public QFrame {
    Q_OBJECT
public:
    explicit ChatbotHeader(QWidget* parent = nullptr);
    void setProjectName(const std::optional<std::string>& name);
    QToolButton* helpButton() const { return help_; }
    QToolButton* clearButton() const { return clear_; }
    QToolButton* closeButton() const { return close_; }

private:
    QLabel* project_;
    QToolButton* help_;
    QToolButton* clear_;
    QToolButton* close_;
};

// What a message offers beside its text.
struct MessageActions {
    std::function<void(const nlohmann::ordered_json&)> loadFlow;
    std::function<void(const std::string&)> openSql;
};

// The conversation: empty state, one bubble per message, the "Thinking..." row while a reply is
// awaited, and the context footer.
class ChatbotThread : public QWidget {
    Q_OBJECT
public:
    ChatbotThread(MessageActions actions, QWidget* parent = nullptr);
    // `requestTokens`: what the last request sent weighed, the footer's count.
    void show(const ChatConversation& conversation, bool loading, long long requestTokens);
    QScrollArea* scrollArea() const { return scroll_; }

    // "Just now", "<m>m ago", "<h>h ago", else "d/M H:mm".
    static std::string formatAge(const ChatLocalDateTime& timestamp, const ChatLocalDateTime& now);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Wrapped texts need their height for the width they get; the list is never squeezed below it.
    void fitList();
    QWidget* bubble(const ChatMessage& message, QWidget* parent) const;
    QWidget* attachment(const nlohmann::ordered_json& flow, QWidget* parent) const;

    MessageActions actions_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QWidget* empty_;
    QLabel* footer_;
    std::size_t shownCount_ = 0;
};

}  // namespace fernhollow::ui
