#pragma once

#include "ui/editors/task_editor_page.h"

namespace fernhollow::ui {

// The page behind a flow editor that View Tables hosts over a flow held in memory: nothing of that
// flow is stored, so deleting, snapshots, statuses and reopening have nothing to do.
class AdhocEditorPage : public TaskEditorPage {
public:
    void deleteTask(AnalyticsTask&) override {}
    void pushSnapshotAfterTaskEdit() override {}
    void resetTaskAndDownstreamStatuses(AnalyticsTask&) override {}
    void showTaskEditor(AnalyticsTask&, std::optional<std::string>) override {}
};

}  // namespace fernhollow::ui
