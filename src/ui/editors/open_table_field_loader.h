#pragma once

#include <string>

#include <QObject>

#include "core/flow_canvas/flow_model.h"

namespace fernhollow::ui {

class MainWindow;

// An Open Table task given a known table (dropped from the sidebar, inserted on a connector, or
// saved in its editor before its fields had loaded) reads the table's layout (on the database
// worker, or from the ACL project file in ACL mode) and takes its fields and the completed status;
// the tasks below it take the fields too, so they can be configured.
// The read records no undo step of its own: one undo takes back the drop, and a state the history
// brings back without the fields reads them again (`reloadMissing`).
class OpenTableFieldLoader : public QObject {
    Q_OBJECT
public:
    static OpenTableFieldLoader* install(MainWindow& window, FlowModel& model);
    ~OpenTableFieldLoader() override;

    void load(const std::string& taskId);
    // Every Open Table task that names a table and has no fields reads them, in the own mode with a
    // project open (after an undo or a redo).
    void reloadMissing();

signals:
    // The task took its table's fields and counts as done.
    void tableConfigured(const std::string& taskId);

private:
    OpenTableFieldLoader(MainWindow& window, FlowModel& model);
    void apply(const std::string& taskId, const std::string& table, FieldList fields);
    void warn(const std::string& table, const std::string& error);

    MainWindow& window_;
    FlowModel& model_;
};

}  // namespace fernhollow::ui
