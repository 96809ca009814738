#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QPointer>

#include "core/flow_canvas/flow_model.h"

class QWidget;

namespace fernhollow {
class MainPageState;
}

namespace fernhollow::ui {

class FlowCanvasScene;
class PageUndoStack;

// The page's operations on the open flow: undo and redo, the task context menu and what its
// entries do (run from here, edit, duplicate, disable, delete, properties, the data openers),
// the connector details, the field update and field error dialogs and "Confirm order". Every
// change goes through the flow model, so each gesture is one undo step.
class FlowPageController : public QObject {
    Q_OBJECT
public:
    FlowPageController(FlowModel& model, MainPageState& state, QWidget* dialogParent, QObject* parent = nullptr);
    ~FlowPageController() override;

    PageUndoStack& history() { return *history_; }
    void attachCanvas(FlowCanvasScene* scene);

    // --- the task context menu ---------------------------------------------------------
    void showTaskContextMenu(const std::string& taskId, const QPoint& globalPos);
    // What a chosen entry does ("edit", "duplicate", ...).
    void runTaskAction(const std::string& action, const std::string& taskId);
    void duplicateTask(const std::string& taskId);
    void toggleTaskDisabled(const std::string& taskId);
    void showTaskProperties(const std::string& taskId);
    void openTaskEditor(const std::string& taskId);
    void openTaskData(const std::string& taskId, const std::string& action, const QString& what);
    void showConnectionDetails(const std::string& sourceId, const std::string& targetId);

    // --- fields on the page -------------------------------------------------------------
    // The Update Field Flow dialog (the editors' "Update Field Flow"); Join Table and Find and
    // Replace get the two-input review. `onFieldsUpdated` runs once the user took the fields.
    void showUpdateFieldFlow(const std::string& taskId, std::function<void()> onFieldsUpdated = {});
    // The status bar's field-error chip: asks, then reconciles the flow as after a load.
    void showClearFieldErrors();
    void recalculateFieldPropagationFromStart();
    void confirmOrder();

    // --- hooks the rest of the window sets ---------------------------------------------
    // Reads the project's fields for the flow's Open Table tasks, then calls back with a loader.
    using FieldLoader = std::function<void(AnalyticsTask&)>;
    using FieldsFetcher = std::function<void(const std::vector<AnalyticsTask>&, std::function<void(FieldLoader)>)>;
    void setOpenTableFields(FieldsFetcher fetcher) { fetchFields_ = std::move(fetcher); }
    // Opens a task's editor ("Edit" in the menu); the editors set it. Unset: a dialog says the editor
    // is not part of this version.
    void setTaskOpener(std::function<void(const std::string& taskId)> opener) { taskOpener_ = std::move(opener); }
    bool hasTaskOpener() const { return static_cast<bool>(taskOpener_); }
    // What a data entry of the task menu opens ("view_data", "preview_live_data", "view_results"),
    // set by the viewers. Unset: a dialog says that viewer is not part of this version.
    void setDataOpener(const std::string& action, std::function<void(const std::string& taskId)> opener) {
        dataOpeners_[action] = std::move(opener);
    }
    // "Run from here": whether it can start now, and starting it (the run controls).
    void setRunFromHere(std::function<bool(const std::string&)> canRun, std::function<void(const std::string&)> run) {
        canRunFromHere_ = std::move(canRun);
        runFromHere_ = std::move(run);
    }

signals:
    void noticeShown(const fernhollow::FlowNotice& notice);
    // A dialog the controller opened (tests and screenshots reach it).
    void dialogOpened(QWidget* dialog);

private:
    void notice(NoticeLevel level, const std::string& text, int durationMs = 4000);
    void afterRestore(bool atBaseline);
    void clearFieldErrors(const FieldLoader& loader);
    // The whole flow replaced as one undo step (a computed gesture).
    void replaceFlow(FlowState next, const std::string& label);
    void openDialog(QWidget* dialog);

    FlowModel& model_;
    MainPageState& state_;
    QPointer<QWidget> dialogParent_;
    PageUndoStack* history_;
    QPointer<FlowCanvasScene> scene_;
    FieldsFetcher fetchFields_;
    std::function<void(const std::string&)> taskOpener_;
    std::map<std::string, std::function<void(const std::string&)>> dataOpeners_;
    std::function<bool(const std::string&)> canRunFromHere_;
    std::function<void(const std::string&)> runFromHere_;
};

}  // namespace fernhollow::ui
