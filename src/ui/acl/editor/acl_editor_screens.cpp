/*
 * Ties the ACL script editor and the log viewer to the page state. Showing or closing a script
 * changes that state, and onStateChanged() then opens or closes scripts and logs to match it.
 * Moves between scripts or to the blank view pass through askBeforeLeaving(), which goes on unless
 * the user cancels or a save fails. After a script is written, the project is reloaded before the
 * follow-up work runs.
 */
#include "ui/acl/editor/acl_editor_screens.h"

#include "core/page/unsaved_changes_guard.h"
#include "core/shell/main_page_state.h"
#include "ui/acl/editor/acl_log_viewer.h"
#include "ui/acl/editor/acl_script_editor_inline.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page.h"
#include "ui/page/page_dialogs.h"
#include "ui/shell/main_window.h"

namespace fernhollow::ui {

AclEditorScreens* AclEditorScreens::install(MainWindow& window, FlowPage& page) {
    // The result needs no owner here, because the constructor makes the object a child of the
    // editor.
    return new AclEditorScreens(window, page);
}

AclScriptEditorInline* AclEditorScreens::editor() const { return editor_; }

AclLogViewer* AclEditorScreens::logViewer() const { return viewer_; }

AclEditorScreens::AclEditorScreens(MainWindow& window, FlowPage& page)
    : window_(window), page_(page), editor_(new AclScriptEditorInline), viewer_(new AclLogViewer) {
    // Owned by the editor, which the window's page deletes before its page state: the listener
    // goes first.
    setParent(editor_);
    window_.setWorkspaceView(UiViewMode::ViewCode, editor_, AppMode::ACL_Analytics);
    window_.setWorkspaceView(UiViewMode::ViewLog, viewer_, AppMode::ACL_Analytics);
    auto& state = window_.pageState();

    editor_->setOnSaved([this](std::function<void()> then) {
        reloadProject([this, then] {
            // A view left while the write ran keeps its own saved flag.
            if (editorOnView() && !editor_->hasUnsavedChanges()) window_.pageState().setSaved(true);
            then();
        });
    });
    connect(editor_, &AclScriptEditorInline::changed, this, [&state] { state.setSaved(false); });
    connect(editor_, &AclScriptEditorInline::closeRequested, this, &AclEditorScreens::closeToBlank);
    connect(viewer_, &AclLogViewer::closeRequested, this, [&state] {
        state.setViewedLogName(std::nullopt);
        state.setViewMode(UiViewMode::Blank);
    });
    connect(viewer_, &AclLogViewer::scriptSaved, this, [this] { reloadProject({}); });

    auto& hooks = window_.aclHooks();
    hooks.showScriptEditor = [this](const std::string& name) { showScriptEditor(name); };
    hooks.saveScript = [this](std::function<void(bool)> done) { saveScript(std::move(done)); };

    listenerId_ = state.addListener([this] { onStateChanged(); });
    // The listener hears later changes; this call brings both views in line with the state as it
    // is now.
    onStateChanged();
}

AclEditorScreens::~AclEditorScreens() {
    // The listener and both hooks capture `this`, so they must be gone before the object is.
    window_.pageState().removeListener(listenerId_);
    auto& hooks = window_.aclHooks();
    hooks.showScriptEditor = nullptr;
    hooks.saveScript = nullptr;
}

bool AclEditorScreens::editorOnView() const {
    const auto& state = window_.pageState();
    return editor_ && state.mode() == AppMode::ACL_Analytics && state.workspaceView() == UiViewMode::ViewCode &&
           editor_->hasScript();
}

void AclEditorScreens::onStateChanged() {
    const auto& state = window_.pageState();
    // Without an open project there is nothing to show, so the editor is closed and the log
    // forgotten as if another view were chosen.
    const bool acl = state.mode() == AppMode::ACL_Analytics && state.aclProjectPath();
    const auto view = state.workspaceView();
    if (editor_) {
        if (acl && view == UiViewMode::ViewCode && state.currentAclScript()) {
            editor_->openScript(*state.aclProjectPath(), *state.currentAclScript());
        } else if (editor_->hasScript()) {
            editor_->closeScript();  // the next open of a script reads it afresh
        }
    }
    if (viewer_) {
        std::optional<std::pair<std::string, std::string>> log;
        if (acl && view == UiViewMode::ViewLog && state.viewedLogName())
            log = std::make_pair(*state.aclProjectPath(), *state.viewedLogName());
        // State changes that have nothing to do with the log must not open it again. Leaving the
        // log view empties shownLog_, so coming back to the same log opens it afresh.
        if (log && log != shownLog_) viewer_->openLog(log->first, log->second);
        shownLog_ = log;
    }
}

void AclEditorScreens::reloadProject(std::function<void()> then) {
    auto done = [then] {
        if (then) then();
    };
    // With no reload hook set, the follow-up runs directly, so a caller waiting for it is not left
    // hanging.
    if (const auto& reload = window_.aclHooks().reloadProject) return reload(done);
    done();
}

void AclEditorScreens::askBeforeLeaving(std::function<void()> proceed) {
    // With no edited script on view, the page's own check for unsaved files decides instead.
    if (!editorOnView() || !editor_->hasUnsavedChanges()) {
        page_.files().checkUnsavedChangesBeforeSwitch([proceed](GuardAnswer answer) {
            if (answer != GuardAnswer::cancel) proceed();
        });
        return;
    }
    GuardState guard;
    guard.view = GuardedView::code;
    guard.isSaved = false;
    guard.aclScriptName = editor_->scriptName();
    // The guard supplies just the question here; the dialog's answer is handled below.
    auto* dialog = new UnsavedChangesDialog(QString::fromStdString(UnsavedChangesGuard::decide(guard).question), &window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog, proceed](int) {
        switch (dialog->answer()) {
            case GuardAnswer::cancel: return;
            case GuardAnswer::discard:
                // The edits go: a script shown again reads what is stored.
                if (editor_) editor_->closeScript();
                // The page is marked saved before proceed() runs, so the dropped edits no longer
                // count for whatever comes next.
                window_.pageState().setSaved(true);
                proceed();
                return;
            case GuardAnswer::save:
                saveScript([proceed](bool saved) {
                    // A failed save keeps the user on the script with the edits in place.
                    if (saved) proceed();
                });
                return;
        }
    });
    dialog->open();
}

void AclEditorScreens::showScriptEditor(const std::string& scriptName) {
    askBeforeLeaving([this, scriptName] {
        auto& state = window_.pageState();
        // The script is set before the view mode; the other way round, a listener could run in
        // between and open the previous script.
        state.setCurrentAclScript(scriptName);
        state.setViewedTableName(std::nullopt);
        state.setViewMode(UiViewMode::ViewCode);
        state.setSaved(true);
    });
}

void AclEditorScreens::saveScript(std::function<void(bool)> done) {
    // With no script on view there is nothing to write, and the caller is told so at once with
    // false.
    if (!editorOnView()) {
        if (done) done(false);
        return;
    }
    editor_->save(std::move(done));
}

void AclEditorScreens::closeToBlank() {
    askBeforeLeaving([this] {
        auto& state = window_.pageState();
        // Clearing the script as well keeps a later switch to the code view from opening it again.
        state.setCurrentAclScript(std::nullopt);
        state.setViewMode(UiViewMode::Blank);
    });
}

}  // namespace fernhollow::ui
