#pragma once

#include <functional>
#include <string>

#include <QObject>

#include <nlohmann/json.hpp>

namespace fernhollow {
class FlowModel;
}

namespace fernhollow::ui {

class ChatbotWindow;
class FlowPage;
class MainWindow;
class ShellController;
class SidebarController;

// The AI assistant on the main page: the chat panel beside the workspace (the toolbar's "AI
// Assistant"), Tools > AI Settings (also the setup guide's row), Help > AI Assistant Help, and
// what a reply hands back: a drafted flow loaded as a new flow, drafted SQL stored as a script.
class AiAssistant : public QObject {
    Q_OBJECT
public:
    static AiAssistant* install(MainWindow& window, ShellController& shell, SidebarController& sidebar, FlowPage& page,
                                FlowModel& flow);
    AiAssistant(MainWindow& window, ShellController& shell, SidebarController& sidebar, FlowPage& page, FlowModel& flow);

    ChatbotWindow* panel() const { return panel_; }
    void togglePanel();
    void showSettings();
    void showHelp();
    // A drafted flow, checked as a flow from outside, as a new flow; `done(true)` once it is on
    // the canvas. Its first run asks the user to confirm what it would do.
    void loadDraftedFlow(const nlohmann::ordered_json& flow, std::function<void(bool)> done);
    // Asks a name, stores the SQL as a new script and opens it for the user to run.
    void createScript(const std::string& sql);

    static constexpr const char* kDraftedReviewItem =
        "This flow was drafted by the AI assistant: check every task before running it.";

signals:
    void scriptCreated(const QString& scriptId);

private:
    void loadNamed(const nlohmann::ordered_json& flow, const std::string& name, std::function<void(bool)> done);

    MainWindow& window_;
    ShellController& shell_;
    SidebarController& sidebar_;
    FlowPage& page_;
    FlowModel& flow_;
    ChatbotWindow* panel_;
};

}  // namespace fernhollow::ui
