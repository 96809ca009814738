/*
 * Wires the chat panel into the main page and carries what a reply drafts back into the project.
 * The constructor hands the panel callbacks through which it reads the current project and asks
 * for a flow to be loaded or a script to be stored. A drafted flow moves through the
 * unsaved-changes guard, a name dialog, validation, a new database row in Fernhollow mode, and
 * then onto the canvas. canvasOwner_ records the project the canvas was filled in and decides
 * whether its tasks go into the project snapshot. Flow model events and a page-state listener keep
 * that record current.
 */
#include "ui/chatbot/ai_assistant.h"

#include <algorithm>
#include <numeric>

#include <QEasingCurve>
#include <QVariantAnimation>

#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>

#include "core/duckdb/flow_storage.h"
#include "core/flow_canvas/flow_model.h"
#include "core/models/app_settings.h"
#include "core/stored_flow/flow_document_loader.h"
#include "core/page/unsaved_changes_guard.h"
#include "core/page/workflow_import_validator.h"
#include "core/project_items/sql_script_store.h"
#include "core/shell/main_page_state.h"
#include "core/shell/root_app_state.h"
#include "core/shell/shell_command.h"
#include "core/utils/config_text.h"
#include "ui/chatbot/ai_assistant_help_dialog.h"
#include "ui/chatbot/ai_settings_page.h"
#include "ui/chatbot/chatbot_composer.h"
#include "ui/chatbot/chatbot_window.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/page/page_dialogs.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/qt_text.h"
#include "ui/shell/shell_actions.h"
#include "ui/session/shell_controller.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/sidebar/sidebar_dialogs.h"

namespace fernhollow::ui {

// The main page is the assistant's QObject parent and deletes it, so the caller must not delete
// the returned pointer.
AiAssistant* AiAssistant::install(MainWindow& window, ShellController& shell, SidebarController& sidebar, FlowPage& page,
                                  FlowModel& flow) {
    auto* assistant = new AiAssistant(window, shell, sidebar, page, flow);
    window.actions().setHandler(ShellCommand::toggleAssistant, [assistant] { assistant->togglePanel(); });
    window.actions().setHandler(ShellCommand::aiSettings, [assistant] { assistant->showSettings(); });
    window.actions().setHandler(ShellCommand::aiAssistantHelp, [assistant] { assistant->showHelp(); });
    return assistant;
}

AiAssistant::AiAssistant(MainWindow& window, ShellController& shell, SidebarController& sidebar, FlowPage& page,
                         FlowModel& flow)
    : QObject(window.mainPage()), window_(window), shell_(shell), sidebar_(sidebar), page_(page), flow_(flow) {
    ChatbotServices services;
    // The explicit return type matters: without it the lambda would return a copy, and the panel
    // would not work on the live settings.
    services.settings = [this]() -> AppSettings& { return shell_.rootState().settings(); };
    // Builds a new snapshot on each call, so it reflects the project as it stands at that moment.
    services.project = [this] {
        ChatProjectSnapshot project;
        const MainPageState& state = window_.pageState();
        const bool acl = state.mode() == AppMode::ACL_Analytics;
        project.inputs.mode = state.mode();
        // Only what belongs to the open project: the page keeps the other mode's path meanwhile.
        if (acl) {
            project.inputs.aclProjectPath = state.aclProjectPath();
            project.inputs.aclProjectName = state.aclProjectName();
        } else {
            const SidebarContents& contents = sidebar_.contents();
            for (const SidebarItem& table : contents.tables) project.inputs.tableNames.push_back(table.name);
            for (const SidebarItem& script : contents.scripts) project.inputs.scriptNames.push_back(script.name);
            project.flowCount = contents.flows.size();
            project.inputs.projectDbPath = state.projectDbPath();
        }
        project.inputs.qxjRules = shell_.rootState().settings().qxjRules;
        // After a project switch the canvas can still hold the earlier project's tasks. They and
        // the flow name are added only while the owner matches in both mode and path; otherwise
        // the snapshot describes the project without a flow.
        if (canvasOwner_ && *canvasOwner_ == openProject()) {
            project.inputs.flowName = state.currentFlowName();
            project.tasks = flow_.tasks();
            project.connections = flow_.connections();
        }
        project.projectName = acl ? state.aclProjectName() : state.projectName();
        return project;
    };
    services.loadFlow = [this](const nlohmann::ordered_json& document, std::function<void(bool)> done) {
        loadDraftedFlow(document, std::move(done));
    };
    services.createScript = [this](const std::string& sql) {
        // The mode is checked before createScript is called, because createScript itself only
        // checks that a project path is set.
        if (window_.pageState().mode() == AppMode::ACL_Analytics) {
            MessageBar::show(&window_, QStringLiteral("Drafted SQL is stored as a script in Fernhollow mode only."),
                             MessageBar::Kind::warning, 4000);
            return;
        }
        createScript(sql);
    };
    services.openHelp = [this] { showHelp(); };
    // Closed, the panel lets go of the highlighted SQL it was handed.
    services.close = [this] {
        panel_->setSelection(std::nullopt);
        panel_->hide();
    };
    panel_ = new ChatbotWindow(window_.databaseWorker(), std::move(services), window_.mainPage());
    window_.mainPage()->splitter()->addWidget(panel_);
    // Dragging the splitter handle can then not squeeze the panel to nothing; it goes away by
    // being hidden.
    window_.mainPage()->splitter()->setCollapsible(window_.mainPage()->splitter()->indexOf(panel_), false);
    panel_->hide();
    // Registered once panel_ exists, since both kinds of notification may refresh it. The
    // destructor undoes both registrations.
    flow_.addObserver(this);
    stateListener_ = window_.pageState().addListener([this] { projectChanged(); });
    // A hidden panel is skipped here and loses nothing by it, because togglePanel refreshes it
    // before showing it.
    connect(&sidebar_, &SidebarController::reloaded, this, [this] {
        if (panel_ && panel_->isVisible()) panel_->refreshProject();
    });
    // Seeded with the current project, so that the first state notification is not taken for a
    // project switch, which would clear the chat. Whatever the canvas holds at this point counts
    // as the open project's.
    shownProject_ = openProject();
    claimCanvas();
}

ChatbotWindow* AiAssistant::panel() const { return panel_; }

// Neither source may call into a destroyed assistant. Both are reached through references here, so
// the flow model and the page state must still be alive.
AiAssistant::~AiAssistant() {
    flow_.removeObserver(this);
    window_.pageState().removeListener(stateListener_);
}

// Mode and path are compared together, so the same path in the other mode counts as another
// project. With no project open the path is empty.
AiAssistant::CanvasOwner AiAssistant::openProject() const {
    const MainPageState& state = window_.pageState();
    return {state.mode(), state.openProjectPath()};
}

// Runs for each task or connector added or removed. Claiming again within the same project stores
// an equal value, so repeated calls change nothing but the refresh of a visible panel.
void AiAssistant::claimCanvas() {
    canvasOwner_ = openProject();
    if (panel_ && panel_->isVisible()) panel_->refreshProject();
}

// Runs on any page-state change, so it compares with the last project and flow it saw. A change
// that touches neither, such as the saved mark, only refreshes a visible panel and keeps the
// conversation.
void AiAssistant::projectChanged() {
    const MainPageState& state = window_.pageState();
    // A conversation is about one project: another one starts afresh, without the last one's
    // messages or highlighted lines.
    if (const CanvasOwner open = openProject(); open != shownProject_) {
        shownProject_ = open;
        if (panel_) {
            panel_->clearChat();
            panel_->setSelection(std::nullopt);
        }
    }
    // A flow opened (by id, or by name in ACL mode) is the open project's, whatever it holds.
    std::optional<std::string> flow = state.currentFlowId() ? state.currentFlowId() : state.currentFlowName();
    // When a flow closes, shownFlow_ becomes empty but the owner stays. Switching from project A
    // to B without opening a flow therefore leaves A as the owner, and A's tasks stay out of B's
    // snapshot.
    if (flow != shownFlow_) {
        shownFlow_ = flow;
        if (flow) canvasOwner_ = openProject();
    }
    if (panel_ && panel_->isVisible()) panel_->refreshProject();
}

// The selection is set first, so the panel opens with the lines attached. A visible panel must not
// be toggled, as that would hide it.
void AiAssistant::askAboutSelection(const SqlAiSelectionContext& selection) {
    panel_->setSelection(selection);
    if (!panel_->isVisible()) togglePanel();
    panel_->composer()->field()->setFocus();
}

void AiAssistant::togglePanel() {
    if (panel_->isVisible()) return panel_->hide();
    panel_->refreshProject();
    QSplitter* splitter = window_.mainPage()->splitter();
    const int index = splitter->indexOf(panel_);
    QList<int> sizes = splitter->sizes();
    // The panel gets half of this total, capped at 800: a total of 1200 gives 600, and 2000 gives
    // 800. In a narrow splitter the lower bound shrinks along with the half, so a total of 500
    // gives 250 rather than the panel's usual minimum.
    const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    // As wide as the page allows, up to 800, leaving the workspace room beside it.
    const int wanted = std::clamp(total / 2, std::min(ChatbotWindow::kMinimumWidth, total / 2), 800);
    // The usual minimum would hold the panel at that width from the first step, so it is lifted
    // for the slide and put back when the slide finishes.
    panel_->setMinimumWidth(0);
    panel_->show();
    // An index of -1 means the panel is not in the splitter, and 0 that nothing stands to its
    // left. Either way no neighbour can give up width, so the panel appears without a slide.
    if (index <= 0 || sizes.size() <= index) return;
    // The panel and its left neighbour share this fixed sum, so other panes keep their widths.
    // With a sum of 1000 and a wanted width of 500, the step at 200 gives the neighbour 800, and
    // the end gives both 500.
    const int before = sizes[index - 1] + sizes[index];
    // Slides in from the right edge: the workspace beside it gives the width up step by step.
    auto* slide = new QVariantAnimation(panel_);
    slide->setDuration(300);
    slide->setEasingCurve(QEasingCurve::InOutCubic);
    slide->setStartValue(0);
    slide->setEndValue(wanted);
    QPointer<ChatbotWindow> panel = panel_;
    connect(slide, &QVariantAnimation::valueChanged, panel_, [panel, splitter, index, before](const QVariant& value) {
        if (!panel) return;
        // Sizes are read again at each step, because the splitter may have changed since the slide
        // began.
        QList<int> now = splitter->sizes();
        if (now.size() <= index) return;
        now[index] = value.toInt();
        now[index - 1] = std::max(0, before - value.toInt());
        splitter->setSizes(now);
    });
    connect(slide, &QVariantAnimation::finished, panel_, [panel] {
        if (panel) panel->setMinimumWidth(ChatbotWindow::kMinimumWidth);
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    panel_->composer()->field()->setFocus();
}

void AiAssistant::showSettings() {
    ShellController* shell = &shell_;
    ChatbotWindow* panel = panel_;
    // Settings are reloaded before the panel refreshes, so what it reads through its settings
    // callback is already the new state.
    AiSettingsPage::open(&window_, shell_.rootState().settings(), [shell, panel] {
        shell->reloadSettings();
        panel->refreshProject();
    });
}

void AiAssistant::showHelp() {
    AiAssistantHelpDialog::open(&window_, [this] { showSettings(); });
}

void AiAssistant::loadDraftedFlow(const nlohmann::ordered_json& flow, std::function<void(bool)> done) {
    QPointer<AiAssistant> self(this);
    // The guard may answer later, so the document and the callback are captured by value, and a
    // weak pointer tells whether the assistant is still there.
    page_.files().checkUnsavedChangesBeforeSwitch([self, flow, done](GuardAnswer answer) {
        if (!self || answer == GuardAnswer::cancel) return done(false);
        // The suggested name is the document's own, trimmed: "  Sales check " becomes "Sales
        // check". A missing, blank or non-text name leaves the mode's default. The order of the
        // tests matters, since get<std::string>() throws on another type.
        std::string fallback = self->window_.pageState().mode() == AppMode::ACL_Analytics ? "New Workflow" : "New Visual Flow";
        if (flow.contains("workflowName") && flow["workflowName"].is_string() &&
            !config_text::isBlank(flow["workflowName"].get<std::string>()))
            fallback = config_text::trim(flow["workflowName"].get<std::string>());
        auto* dialog = new FlowNameDialog({QStringLiteral("Load AI Flow as New Flow"), QStringLiteral("Enter a name for the new flow:"),
                                           QStringLiteral("Flow name"), qs(fallback), QStringLiteral("Load"), qs(fallback)},
                                          &self->window_);
        // open() returns at once and the answer arrives through the signals below, so the dialog
        // has to delete itself when it closes.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::accepted, self, [self, dialog, flow, done] {
            if (self) self->loadNamed(flow, dialog->name().toStdString(), done);
        });
        connect(dialog, &QDialog::rejected, self, [done] { done(false); });
        dialog->open();
    });
}

void AiAssistant::loadNamed(const nlohmann::ordered_json& flow, const std::string& name, std::function<void(bool)> done) {
    const bool acl = window_.pageState().mode() == AppMode::ACL_Analytics;
    const auto path = window_.pageState().projectDbPath();
    // Only Fernhollow mode needs the path, because the new flow's row is inserted into that
    // database.
    if (!acl && (!path || config_text::isBlank(*path))) {
        MessageBar::show(&window_, QStringLiteral("Open a Fernhollow project before loading an AI flow."),
                         MessageBar::Kind::warning, 4000);
        return done(false);
    }
    nlohmann::ordered_json copy = flow;
    // The typed name replaces the drafted one before validation, so the checks see the document as
    // it will be loaded.
    copy["workflowName"] = name;
    // Checked before a row is made, so a refused flow leaves nothing behind.
    auto checked = std::make_shared<WorkflowImportValidationResult>(
        WorkflowImportValidator::validateAndSanitize(copy, ImportSource::assistant));
    if (!checked->isValid()) {
        MessageBar::show(&window_, qs(config_text::join(checked->errors, " ")), MessageBar::Kind::error, 8000);
        return done(false);
    }
    // An ACL flow gets no database row. The empty id tells putOnCanvas to leave it unsaved.
    if (acl) return putOnCanvas(*checked, name, std::nullopt, std::move(done));
    QPointer<AiAssistant> self(this);
    // The insert runs on the database worker, so the job takes copies of the name and path. The
    // validated flow is held by a shared pointer until the new row's id comes back.
    window_.databaseWorker().post<std::string>(
        [name, db = *path](DuckDbManager&) { return FernhollowWorkflowSaver::insertNewEmptyFlow(name, db); }, this,
        [self, checked, name, done](std::string flowId) {
            if (!self) return done(false);
            self->putOnCanvas(*checked, name, flowId, done);
        },
        [self, done](const DatabaseError& error) {
            if (self)
                MessageBar::show(&self->window_, qs("Could not create flow for AI import: " + error.message),
                                 MessageBar::Kind::error, 5000);
            // The caller hears of the failure even when the assistant is gone; only the message
            // needs the window.
            done(false);
        });
}

void AiAssistant::putOnCanvas(const WorkflowImportValidationResult& checked, const std::string& name,
                              const std::optional<std::string>& flowId, std::function<void(bool)> done) {
    LoadedFlow loaded;
    try {
        loaded = FlowDocumentLoader::loadDocument(checked.document);
    } catch (const std::exception& error) {
        MessageBar::show(&window_, qs(std::string("Error loading workflow: ") + error.what()), MessageBar::Kind::error,
                         5000);
        return done(false);
    }
    loaded.flowName = name;
    loaded.reviewItems = checked.reviewItems;
    // Put at the front, so the notice about the draft comes before the validator's own items.
    loaded.reviewItems.insert(loaded.reviewItems.begin(), kDraftedReviewItem);
    // Warnings do not stop the load; loadNamed has already refused a flow with errors.
    if (checked.hasWarnings()) {
        MessageBar::show(&window_,
                         qs("AI flow loaded with " + std::to_string(checked.warnings.size()) +
                            " warning(s). Review tasks marked Needs attention. " +
                            WorkflowImportValidator::summarizeWarnings(checked.warnings)),
                         MessageBar::Kind::warning, 10000);
    }
    QPointer<AiAssistant> self(this);
    page_.files().loadImportedFlow(std::move(loaded), flowId, name, [self, flowId, done] {
        // The flow is on the canvas by now, so the load counts as done even if the assistant has
        // gone.
        if (!self) return done(true);
        // In ACL mode the flow waits, unsaved, for the user's save into the ACL project.
        if (!flowId) {
            self->window_.pageState().setSaved(false);
            return done(true);
        }
        self->page_.files().saveFlow([self, done](bool saved) {
            if (!saved && self)
                MessageBar::show(&self->window_,
                                 QStringLiteral("Flow was created and loaded, but saving to the project failed. Try Save from the menu."),
                                 MessageBar::Kind::warning, 4000);
            // A failed save is still reported as a successful load, because done tells whether the
            // flow reached the canvas, not whether it was stored.
            done(true);
        });
    });
}

void AiAssistant::createScript(const std::string& sql) {
    if (!window_.pageState().projectDbPath()) {
        MessageBar::show(&window_, QStringLiteral("No Fernhollow project open"), MessageBar::Kind::warning, 4000);
        return;
    }
    QPointer<AiAssistant> self(this);
    NameDialog::ask(&window_, QStringLiteral("Create SQL Script"), QStringLiteral("Enter a name for the new SQL script:"),
                    QStringLiteral("Script Name"), QStringLiteral("AI Script"), QStringLiteral("Create"),
                    [self, sql](const QString& typed) {
                        if (!self) return;
                        const std::string name = typed.trimmed().toStdString();
                        // The storing step writes the new id and the final step reads it later,
                        // after this function has returned. The shared pointer keeps the value
                        // alive between them.
                        auto id = std::make_shared<std::string>();
                        self->sidebar_.runProjectOperation(
                            {[name, sql, id](DuckDbManager& db) {
                                 *id = SqlScriptStore::createScript(db, name, sql, std::nullopt);
                                 return name;
                             },
                             QStringLiteral("Error creating SQL script: "),
                             [](const std::string& used) {
                                 return QStringLiteral("SQL script \"%1\" created successfully").arg(qs(used));
                             },
                             {}, {}, {},
                             [self, id](const std::string& used) {
                                 if (!self) return;
                                 // Opened for the user to read and run; nothing runs by itself.
                                 self->sidebar_.openScript(*id, used);
                                 emit self->scriptCreated(qs(*id));
                             }});
                    });
}

}  // namespace fernhollow::ui
