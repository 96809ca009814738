/*
 * Connects the main window to the open ACL project: it opens projects, refills the sidebar lists,
 * and saves and loads flows and scripts. Requests arrive through the window's ACL hooks, the shell
 * actions and the savers given to the flow file controller. Project path, current names and lists
 * live in the shared page state; the page itself keeps flowSource_, the project that the flow on
 * the canvas belongs to, which decides whether a save writes directly or asks for a name. Lists
 * are read and flows written in the background, and results are applied to the state afterwards.
 * Saves report their outcome through a `done` callback.
 */
#include "ui/acl/project/acl_project_page.h"

#include <memory>

#include <QPointer>
#include <QTimer>
#include <QStackedWidget>

#include "core/acl/acl_project_naming.h"
#include "core/acl/acl_project_parser.h"
#include "core/duckdb/flow_document.h"
#include "core/flow_canvas/flow_model.h"
#include "core/stored_flow/flow_document_loader.h"
#include "core/shell/acl_project_data_loader.h"
#include "core/shell/main_page_state.h"
#include "core/shell/recent_acl_projects.h"
#include "core/shell/shell_command.h"
#include "ui/acl/project/acl_messages.h"
#include "ui/acl/project/acl_name_dialog.h"
#include "ui/acl/project/acl_project_dialogs.h"
#include "ui/acl/project/acl_project_selector_dialog.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/page/flow_file_controller.h"
#include "ui/worker/background_task.h"
#include "ui/shell/main_page_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/shell_actions.h"
#include "ui/shell/start_screen.h"

namespace fernhollow::ui {
namespace {

using namespace acl_messages;

// Shared by saveFlow, saveFlowAs and loadFlow.
constexpr const char* kNoAclProject = "No ACL project is open. Please link to an ACL project first.";

}  // namespace

namespace acl_project_page_detail {

// Checks for emptiness only. A name already in use is accepted here because the save callbacks
// follow up with a Replace question.
QString nonEmptyName(const QString& trimmed) {
    return trimmed.isEmpty() ? QStringLiteral("Name cannot be empty") : QString();
}

// Asks before a stored item is replaced; `answered` gets true for Replace.
void confirmReplace(QWidget* parent, const QString& objectName, const QString& title, const QString& text,
                    std::function<void(bool)> answered) {
    // The button's callback only records the choice, and `answered` is called from finished, which
    // QDialog emits for accept and reject alike. Cancelling therefore answers false. The flag is
    // shared because both lambdas outlive this call.
    auto replaced = std::make_shared<bool>(false);
    auto* question = askDestructive(parent, objectName, title, text, QStringLiteral("Replace"),
                                    QStringLiteral("replaceButton"), [replaced] { *replaced = true; });
    QObject::connect(question, &QDialog::finished, question, [replaced, answered](int) { answered(*replaced); });
}

}  // namespace acl_project_page_detail

AclProjectPage::AclProjectPage(MainWindow& window, FlowModel& flow, FlowFileController& files)
    // A child of the main page: it goes before the page state it listens to.
    : QObject(window.mainPage()), window_(window), flow_(flow), files_(files), recentFolders_(RecentListStorage::defaultFolders()) {
    // These hooks capture a plain `this`, so the destructor has to empty every one of them. A hook
    // added here needs a matching reset there.
    auto& hooks = window_.aclHooks();
    hooks.openProject = [this](const std::string& path) { openProject(path); };
    hooks.selectProject = [this](AclProjectSelectorDialog::ChooseFile choose) {
        AclProjectSelectorDialog::selectAclProject(*this, choose);
    };
    hooks.newProject = [this] { newProject(); };
    hooks.reloadProject = [this](std::function<void()> done) { reload(std::move(done)); };
    hooks.saveFlow = [this](std::function<void(bool)> done) { saveFlow(std::move(done)); };
    hooks.loadFlow = [this](const std::string& name) { loadFlow(name); };
    hooks.saveScriptAs = [this] { saveScriptAs(); };
    // The file controller's callbacks are not cleared in the destructor; they hold a QPointer,
    // which turns null when the page is destroyed, and then do nothing.
    files_.setAclFlowSaverAs([self = QPointer<AclProjectPage>(this)] {
        if (self) self->saveFlowAs();
    });
    // The page's Save and its unsaved-changes question save the flow into the ACL project.
    // The flow page may go first when the window is torn down.
    files_.setAclFlowSaver([self = QPointer<AclProjectPage>(this)](std::function<void(bool)> done) {
        if (self) return self->saveCurrent(std::move(done));
        // With the page gone nothing can be saved, so the waiting caller is told false instead of
        // getting no answer.
        if (done) done(false);
    });
    files_.setAclNewFlow([self = QPointer<AclProjectPage>(this)](const std::string& name) {
        if (self) self->storeNewFlow(name);
    });
    window_.actions().setHandler(ShellCommand::newAclScript, [this] { newScript(); });
    listenerId_ = window_.pageState().addListener([this] { updateTitle(); });
}

AclProjectPage::~AclProjectPage() {
    // The listener and the handler capture `this` as well, and the window's state and actions can
    // still be used after the page is gone.
    window_.pageState().removeListener(listenerId_);
    window_.actions().clearHandler(ShellCommand::newAclScript);
    auto& hooks = window_.aclHooks();
    hooks.openProject = {};
    hooks.selectProject = {};
    hooks.newProject = {};
    hooks.reloadProject = {};
    hooks.saveFlow = {};
    hooks.loadFlow = {};
    hooks.saveScriptAs = {};
}

void AclProjectPage::updateTitle() {
    const auto& state = window_.pageState();
    QString title = QStringLiteral("Fernhollow");
    if (state.mode() == AppMode::ACL_Analytics && state.aclProjectName()) {
        title = QStringLiteral("Fernhollow - ") + q(*state.aclProjectName());
    }
    // Only a title this page set is put back.
    if (title == titleSet_ || (titleSet_.isEmpty() && title == QStringLiteral("Fernhollow"))) return;
    titleSet_ = title;
    window_.setWindowTitle(title);
}

void AclProjectPage::openProject(const std::string& path) {
    // The path goes into the page state first because reload() takes it from there.
    window_.pageState().setAclProject(path);
    RecentAclProjectsManager::addRecentProject(path, RecentAclProjectsManager::formatProjectName(path), recentFolders_);
    reload();
}

// Refills the sidebar lists from the project file. The `reloaded` signal and `done` follow once
// the lists are in the state; a load that was overtaken by a newer one reports neither.
void AclProjectPage::reload(std::function<void()> done) {
    auto& state = window_.pageState();
    // Counted up even when no project is open, so a load still running for the previous project is
    // outdated at once. If loads 4 and 5 overlap, the result of 4 finds loadGeneration_ at 5 and
    // is dropped.
    const int generation = ++loadGeneration_;
    const auto path = state.aclProjectPath();
    auto finish = [this, done] {
        emit reloaded();
        if (done) done();
    };
    if (missing(path)) {
        // Without a file to read there is no background step: the loader writes straight into the
        // page state, and the lists are settled before finish() runs.
        AclProjectDataLoader::loadAclProjectData(path, {[&state] { state.setAclLists({}); },
                                                        [&state](AclProjectDataLoader::Lists lists) { state.setAclLists(std::move(lists)); },
                                                        [&state](bool loading) { state.setAclLoading(loading); }});
        return finish();
    }
    state.setAclLoading(true);
    runInBackground<AclProjectDataLoader::Lists>(
        this,
        [path] {
            AclProjectDataLoader::Lists read;
            AclProjectDataLoader::loadAclProjectData(
                path, {[&read] { read = {}; }, [&read](AclProjectDataLoader::Lists lists) { read = std::move(lists); }, [](bool) {}});
            return read;
        },
        [this, generation, path, finish](AclProjectDataLoader::Lists lists) {
            auto& page = window_.pageState();
            // A later load, or another project, wins.
            if (generation != loadGeneration_ || page.aclProjectPath() != path) return;
            page.setAclLists(std::move(lists));
            page.setAclLoading(false);
            finish();
        });
}

// Save means the script while the code view shows one and an editor has installed saveScript; in
// other cases it means the flow. `done` is handed on, so the chosen saver gives the answer.
void AclProjectPage::saveCurrent(std::function<void(bool)> done) {
    const auto& state = window_.pageState();
    const auto& saveScript = window_.aclHooks().saveScript;
    if (state.viewMode() == UiViewMode::ViewCode && state.currentAclScript() && saveScript) return saveScript(std::move(done));
    saveFlow(std::move(done));
}

// Writes the flow, asking for a name if needed. `done` gets false when no project is open, when
// the name dialog is rejected or when Replace is declined; otherwise storeFlow passes on the
// result of the write.
void AclProjectPage::saveFlow(std::function<void(bool)> done) {
    const auto path = window_.pageState().aclProjectPath();
    if (missing(path)) {
        error(&window_, QString::fromLatin1(kNoAclProject));
        if (done) done(false);
        return;
    }
    const auto name = window_.pageState().currentFlowName();
    // A name of blanks counts as no name, so the dialog then proposes the default title.
    const bool named = name && !QString::fromStdString(*name).trimmed().isEmpty();
    // A flow loaded from or saved into this project is written under its name; any other asks.
    if (named && flowSource_ == path) return storeFlow(*path, *name, std::move(done));
    const QString initial = named ? q(*name) : QString::fromLatin1(FlowDocument::kUntitledWorkflow);
    auto* dialog = AclNameDialog::ask(
        &window_,
        {QStringLiteral("Save Workflow"), QStringLiteral("Workflow Name"), QStringLiteral("Enter a name for the workflow:"),
         initial, QStringLiteral("Save")},
        acl_project_page_detail::nonEmptyName,
        [this, path, done](const QString& chosen) {
            const std::string picked = chosen.toStdString();
            // Read from the file after the name is confirmed, so the Replace question reflects
            // what is stored at that moment.
            const auto taken = AclProjectParser::getFlowNames(*path);
            if (AclProjectNaming::check(picked, taken) != AclProjectNaming::Problem::taken) return storeFlow(*path, picked, done);
            acl_project_page_detail::confirmReplace(
                &window_, QStringLiteral("replaceWorkflowDialog"), QStringLiteral("Replace Workflow"),
                QStringLiteral("A workflow named %1 is already stored in the ACL project. Replace it?").arg(quoted(picked)),
                [this, path, picked, done](bool replace) {
                    if (replace) return storeFlow(*path, picked, done);
                    if (done) done(false);
                });
        });
    dialog->setObjectName(QStringLiteral("saveWorkflowNameDialog"));
    // Only rejection is handled here, because an accepted dialog goes on to the callback above,
    // which sees to `done` itself.
    connect(dialog, &QDialog::rejected, this, [done] {
        if (done) done(false);
    });
}

void AclProjectPage::storeNewFlow(const std::string& name) {
    const auto path = window_.pageState().aclProjectPath();
    // Cleared before the early returns, so a new flow that is not stored here counts as belonging
    // to no project and its first save asks for a name.
    flowSource_.reset();
    // Without a project, or with a name it already holds, the first save says or asks.
    if (missing(path)) return;
    if (AclProjectNaming::check(name, AclProjectParser::getFlowNames(*path)) == AclProjectNaming::Problem::taken) return;
    storeFlow(*path, name, {});
}

// Gives the flow its new name in the page state and then runs the ordinary save. With flowSource_
// cleared, saveFlow cannot write directly: it proposes the new name and asks before replacing a
// stored flow.
void AclProjectPage::saveFlowAs() {
    auto& state = window_.pageState();
    const auto path = state.aclProjectPath();
    if (missing(path)) return error(&window_, QString::fromLatin1(kNoAclProject));
    auto* dialog = AclNameDialog::ask(
        &window_,
        {QStringLiteral("Save Workflow As"), QStringLiteral("Workflow Name"), QStringLiteral("Enter a name for the workflow:"),
         q(state.currentFlowName().value_or("")), QStringLiteral("Save")},
        acl_project_page_detail::nonEmptyName,
        [this](const QString& chosen) {
            auto& page = window_.pageState();
            const auto oldName = page.currentFlowName();
            page.setCurrentFlow(std::nullopt, chosen.toStdString());
            flowSource_.reset();
            // The save asks once more (its name dialog opens after this one has closed).
            QTimer::singleShot(0, this, [this, oldName] {
                saveFlow([this, oldName](bool saved) {
                    // Puts the former name back when the second dialog is cancelled or the write
                    // fails, since the page state was renamed before anything was stored.
                    if (!saved) window_.pageState().setCurrentFlow(std::nullopt, oldName);
                });
            });
        });
    dialog->setObjectName(QStringLiteral("saveWorkflowAsDialog"));
}

void AclProjectPage::saveScriptAs() {
    const auto& state = window_.pageState();
    const auto path = state.aclProjectPath();
    const auto script = state.currentAclScript();
    if (missing(path) || !script) return error(&window_, QStringLiteral("No script is currently open"));
    // The copy is the stored text: edits not saved yet stay with the old script.
    const auto stored = AclProjectParser::getScriptContent(*path, *script);
    if (!stored) return error(&window_, QStringLiteral("Could not read script content"));
    // Holds its own copy of the text because it runs from the name dialog or from the later
    // Replace question, both after this method has returned. The copy becomes the current script
    // only once it is saved.
    auto store = [this, path, text = *stored](const std::string& name) {
        bool saved = false;
        try {
            saved = AclProjectParser::saveScript(*path, name, text);
        } catch (const std::exception& e) {
            return error(&window_, QStringLiteral("Error saving script: ") + QString::fromUtf8(e.what()));
        }
        if (!saved) return error(&window_, QStringLiteral("Error saving script"));
        window_.pageState().setCurrentAclScript(name);
        reload();
        success(&window_, QStringLiteral("Script %1 saved successfully").arg(quoted(name)));
    };
    auto* dialog = AclNameDialog::ask(
        &window_,
        {QStringLiteral("Save Script As"), QStringLiteral("Script Name"), QStringLiteral("Enter a name for the script:"),
         q(*script), QStringLiteral("Save")},
        acl_project_page_detail::nonEmptyName,
        [this, path, current = *script, store](const QString& chosen) {
            const std::string picked = chosen.toStdString();
            const auto taken = AclProjectParser::getScriptNames(*path);
            // Choosing the script's own name skips the Replace question, as no other script would
            // be overwritten.
            if (picked == current || AclProjectNaming::check(picked, taken) != AclProjectNaming::Problem::taken) {
                return store(picked);
            }
            acl_project_page_detail::confirmReplace(
                &window_, QStringLiteral("replaceScriptDialog"), QStringLiteral("Replace Script"),
                QStringLiteral("A script named %1 is already stored in the ACL project. Replace it?").arg(quoted(picked)),
                [store, picked](bool replace) {
                    if (replace) store(picked);
                });
        });
    dialog->setObjectName(QStringLiteral("saveScriptAsDialog"));
}

// Takes a snapshot of the canvas, writes it in the background and then updates the page.
// `document` is kept so that the result can be compared with the canvas as it is when the write
// ends.
void AclProjectPage::storeFlow(const std::string& path, const std::string& name, std::function<void(bool)> done) {
    const auto document = files_.currentDocument();
    const std::string text = FlowDocument::serialize(document);
    runInBackground<bool>(
        this, [path, name, text] { return AclProjectParser::saveFlow(path, name, text); },
        [this, path, name, document, done](bool saved) {
            auto& state = window_.pageState();
            if (saved) {
                state.setCurrentFlow(std::nullopt, name);
                // The path the flow was written to, not the project open now. If the project
                // changed during the write, the two differ and the next save asks.
                flowSource_ = path;
                // An edit made while the file was written stays unsaved.
                const auto now = files_.currentDocument();
                // Only tasks and connections are compared. A task added during the write makes
                // them unequal, so the history and the unsaved mark stay, while the list is still
                // reloaded because the file did change.
                if (now["tasks"] == document["tasks"] && now["connections"] == document["connections"]) {
                    files_.resetHistory();
                    state.setSaved(true);
                }
                reload();
                success(&window_, QStringLiteral("Workflow %1 saved to ACL project").arg(quoted(name)));
            } else {
                error(&window_, QStringLiteral("Error saving workflow to ACL file"));
            }
            emit flowSavedToProject(saved);
            if (done) done(saved);
        });
}

// Replaces the canvas with a stored flow. The unsaved-changes question comes first, and cancelling
// it leaves everything as it was. `loaded` is passed to applyLoadedFlow and is not called when an
// error ends the load early.
void AclProjectPage::loadFlow(const std::string& flowName, std::function<void()> loaded) {
    files_.checkUnsavedChangesBeforeSwitch([this, flowName, loaded](GuardAnswer answer) {
        if (answer == GuardAnswer::cancel) return;
        auto& state = window_.pageState();
        state.setCurrentAclScript(std::nullopt);
        state.setViewedTableName(std::nullopt);
        // Taken after the question is answered, so the project open at that moment is the one
        // read.
        const auto path = state.aclProjectPath();
        if (missing(path)) return error(&window_, QString::fromLatin1(kNoAclProject));
        const auto text = AclProjectParser::getFlowJson(*path, flowName);
        if (!text) return error(&window_, QStringLiteral("Error loading workflow from ACL file"));
        // Decoded into a local first: if the stored text cannot be loaded, the canvas, the current
        // flow name and flowSource_ are still those of the old flow.
        LoadedFlow flow;
        try {
            flow = FlowDocumentLoader::loadDocument(AclProjectParser::decodeFlowJsonString(*text));
        } catch (const std::exception& e) {
            return error(&window_, QStringLiteral("Error loading workflow: ") + QString::fromUtf8(e.what()));
        }
        state.setCurrentFlow(std::nullopt, flowName);
        // Marks the flow as belonging to this project, so the next save writes it under its name
        // without asking.
        flowSource_ = path;
        state.setViewMode(UiViewMode::ViewFlow);
        files_.applyLoadedFlow(std::move(flow), loaded);
    });
}

void AclProjectPage::showScriptEditor(const std::string& scriptName) {
    // An installed editor hook takes over completely, including any question about unsaved
    // changes. The steps below apply only when there is none.
    if (const auto& editor = window_.aclHooks().showScriptEditor) return editor(scriptName);
    files_.checkUnsavedChangesBeforeSwitch([this, scriptName](GuardAnswer answer) {
        if (answer == GuardAnswer::cancel) return;
        auto& state = window_.pageState();
        state.setCurrentAclScript(scriptName);
        state.setViewedTableName(std::nullopt);
        state.setViewMode(UiViewMode::ViewCode);
        // The same flag serves flows and scripts; a script that has just been opened has no edits
        // yet.
        state.setSaved(true);
    });
}

void AclProjectPage::newScript() {
    // The dialog works on the project open now and reports back through two callbacks, one to
    // refill the lists and one to open the script by name.
    AclNewScriptDialog::createNewScript(&window_, window_.pageState().aclProjectPath(), [this] { reload(); },
                                        [this](const std::string& name) { showScriptEditor(name); });
}

void AclProjectPage::newProject() {
    AclNewProjectDialog::createNewProject(&window_, [this](const std::string& path) {
        // Both conditions are needed: the main page may be showing another mode, and the mode may
        // be set while another page is in front.
        const bool onAclPage = window_.rootStack()->currentWidget() == window_.mainPage() &&
                               window_.pageState().mode() == AppMode::ACL_Analytics;
        if (onAclPage) return openProject(path);
        // From the start screen: the same way as an ACL project picked there.
        emit window_.startScreen()->chosen(ModeSelectionResult{AppMode::ACL_Analytics, false, path});
    });
}

bool AclProjectPage::canvasHasTasks() const { return !flow_.tasks().empty(); }

// Empties the canvas without asking about unsaved changes, so a caller that wants the question
// must put it first. Name and flowSource_ are cleared too, so that a later save cannot write the
// empty canvas over the flow that was open.
void AclProjectPage::clearOpenFlow() {
    files_.applyLoadedFlow(LoadedFlow{});
    window_.pageState().setCurrentFlow(std::nullopt, std::nullopt);
    flowSource_.reset();
}

}  // namespace fernhollow::ui
