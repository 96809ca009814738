#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "core/chatbot/prompt_context.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace fernhollow::ui {

class SqlSelectionContextChip;

// The bottom of the chat panel: what the request will carry (each part can be turned off), the
// text field and the response buttons. The text stays in the field until the panel has taken it.
class ChatbotComposer : public QWidget {
    Q_OBJECT
public:
    using Send = std::function<void(const QString& text, AIResponseType type)>;
    ChatbotComposer(Send send, QWidget* parent = nullptr);

    // What the open project holds, for the context toggles' labels; ACL mode hides the SQL button.
    void setProject(AppMode mode, std::size_t tables, std::size_t scripts, std::size_t flows, std::size_t tasks);
    void setWaiting(bool waiting);
    PromptContextParts parts() const;
    // Empties the field after the panel took its text.
    void taken();
    // The chip of the highlighted SQL the next request carries; none hides it.
    void setSelectionLabel(const std::optional<QString>& label);
    SqlSelectionContextChip* selectionChip() const { return chip_; }

    QPlainTextEdit* field() const { return field_; }
    QPushButton* button(AIResponseType type) const;
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* stopButton() const { return stop_; }
    QCheckBox* partToggle(const char* name) const;

signals:
    void stopRequested();
    // The chip's close mark or Cancel dropped the highlighted SQL.
    void selectionCleared();

private:
    void textChanged();
    void fitField();

    Send send_;
    SqlSelectionContextChip* chip_;
    QPlainTextEdit* field_;
    QCheckBox* tables_;
    QCheckBox* scripts_;
    QCheckBox* flows_;
    QCheckBox* canvas_;
    QCheckBox* rules_;
    QLabel* rowsNote_;
    QPushButton* cancel_;
    QPushButton* stop_;
    QPushButton* discussion_;
    QPushButton* sql_;
    QPushButton* flow_;
};

}  // namespace fernhollow::ui
