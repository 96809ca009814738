#pragma once

#include <optional>
#include <string>

#include <QObject>

#include "ui/formula/field_variable_context.h"

#include "core/table_viewer/view_tables_adhoc.h"
#include "ui/viewer/adhoc_editor_page.h"

class QLineEdit;

namespace fernhollow::ui {

class DatabaseWorker;
class EditorFrame;

// A flow task's own editor run from View Tables: the editor opens over a two-task flow held in
// memory (an Open Table task for the viewed table, then the task with the kind's starting values),
// so its form, its checks and its save are the flow's; the save reaches only that flow. The frame
// is titled for the viewed table, shows "Source table: <table>", the kind's note and the output
// name where the kind asks one, and its primary button reads "Run". Run checks what the editor
// saved (nothing closes on a refusal) and emits `runRequested` with the run; the caller closes the
// frame with done() once it runs.
class AdhocFlowEditor : public QObject, public AdhocEditorPage {
    Q_OBJECT
public:
    static bool offers(const AdhocTaskKind& kind);
    // The decorated frame, not yet shown; null when the kind's editor does not open.
    static AdhocFlowEditor* create(AdhocRunRequest base, std::optional<std::string> defaultOutputName,
                                   DatabaseWorker& worker, const std::string& dbPath, QWidget* context);

    EditorFrame* frame() const { return frame_; }
    QLineEdit* outputNameField() const { return output_; }
    const AdhocRunRequest& request() const { return request_; }

signals:
    void runRequested();

private:
    explicit AdhocFlowEditor(AdhocRunRequest base);
    void decorate(std::optional<std::string> defaultOutputName, const FieldVariableContext& variables);
    void tryRun();

    AdhocRunRequest request_;
    AdhocEditorFlow flow_;
    EditorFrame* frame_ = nullptr;
    QLineEdit* output_ = nullptr;
};

}  // namespace fernhollow::ui
