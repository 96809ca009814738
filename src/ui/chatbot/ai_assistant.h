#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>

#include <nlohmann/json.hpp>

#include "core/flow_canvas/flow_model.h"
#include "core/models/ai_chat_records.h"

namespace fernhollow {
struct WorkflowImportValidationResult;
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
class AiAssistant : public QObject, private FlowModelObserver {
    Q_OBJECT
public:
    static AiAssistant* install(MainWindow& window, ShellController& shell, SidebarController& sidebar, FlowPage& page,
                                FlowModel& flow);
    AiAssistant(MainWindow& window, ShellController& shell, SidebarController& sidebar, FlowPage& page, FlowModel& flow);
    ~AiAssistant() override;

    ChatbotWindow* panel() const;
    void togglePanel();
    void showSettings();
    void showHelp();
    // A drafted flow, checked as a flow from outside, as a new flow; `done(true)` once it is on
    // the canvas. Its first run asks the user to confirm what it would do.
    void loadDraftedFlow(const nlohmann::ordered_json& flow, std::function<void(bool)> done);
    // Asks a name, stores the SQL as a new script and opens it for the user to run.
    void createScript(const std::string& sql);
    // Highlighted lines of a script, asked about in the chat: the panel opens with them attached.
    void askAboutSelection(const SqlAiSelectionContext& selection);

    static constexpr const char* kDraftedReviewItem =
        "This flow was drafted by the AI assistant: check every task before running it.";

signals:
    void scriptCreated(const QString& scriptId);

private:
    // Which project the canvas was filled in: its tasks go into a request only while that
    // project is the open one.
    struct CanvasOwner {
        AppMode mode = AppMode::Fernhollow;
        std::optional<std::string> project;
        bool operator==(const CanvasOwner&) const = default;
    };
    CanvasOwner openProject() const;
    void claimCanvas();
    void projectChanged();
    // The user's edits claim the canvas; a run's or a refresh's reports on a task do not.
    void taskAdded(const std::string&) override { claimCanvas(); }
    void taskRemoved(const std::string&) override { claimCanvas(); }
    void connectorAdded(const ConnectorId&) override { claimCanvas(); }
    void connectorRemoved(const ConnectorId&) override { claimCanvas(); }

    void loadNamed(const nlohmann::ordered_json& flow, const std::string& name, std::function<void(bool)> done);
    // The checked flow on the canvas as the open flow: row `flowId` in own mode, none in ACL mode.
    void putOnCanvas(const WorkflowImportValidationResult& checked, const std::string& name,
                     const std::optional<std::string>& flowId, std::function<void(bool)> done);

    MainWindow& window_;
    ShellController& shell_;
    SidebarController& sidebar_;
    FlowPage& page_;
    FlowModel& flow_;
    // Goes with the page before the assistant does.
    QPointer<ChatbotWindow> panel_;
    std::optional<CanvasOwner> canvasOwner_;
    std::optional<std::string> shownFlow_;
    CanvasOwner shownProject_;
    int stateListener_ = -1;
};

}  // namespace fernhollow::ui
