#pragma once

#include <string>
#include <vector>

#include <QObject>

#include "core/models/analytics_task.h"
#include "ui/viewer/adhoc_editor_page.h"

namespace fernhollow::ui {

class DatabaseWorker;
class EditorFrame;

// View Tables' Join: the flow's Join Table editor with two project tables picked by hand. It opens
// over a one-task flow held in memory (the join task "joined_result" with an inner join of
// "vt_join_left" and "vt_join_right"), titled "View Tables", at most 900 wide; the tables' fields
// load through the shell's worker. Run passes the editor's checks, then emits `runRequested` with
// the run; the caller closes the frame with done() once it runs.
class AdhocJoinEditor : public QObject, public AdhocEditorPage {
    Q_OBJECT
public:
    struct Run {
        std::string output;
        std::string config;
        std::string left;
        std::string right;
    };

    // `tables` sorted as the dialog lists them, two at least. The frame is not yet shown.
    static AdhocJoinEditor* create(const std::vector<std::string>& tables, const std::string& viewedTable,
                                   DatabaseWorker& worker, const std::string& dbPath, QWidget* context);

    EditorFrame* frame() const { return frame_; }
    const Run& run() const { return run_; }

signals:
    void runRequested();

private:
    AdhocJoinEditor();

    std::vector<AnalyticsTask> tasks_;
    std::vector<TaskConnection> connections_;
    EditorFrame* frame_ = nullptr;
    Run run_;
};

}  // namespace fernhollow::ui
