// The Sort Data editor: the fields the task hands on, and the sort entries in their order, each
// ascending or descending.
#include <QVBoxLayout>

#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/sort_fields_panel.h"
#include "ui/editors/task_opening.h"
#include "ui/editors/view_editor.h"
#include "ui/shell/qt_text.h"

namespace fernhollow::ui {

namespace {


// The panel keeps the working copy of the sort order, so edits stay out of the task until save()
// takes the panel's text.
class SortDataView : public QWidget {
public:
    SortDataView(TaskOpening& opening, EditorFrame* frame)
        : opening_(opening), frame_(frame), taskName_(opening.taskRef().name) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        panel_ = new SortFieldsPanel(opening.taskRef().getOutputFields(), q(opening.taskRef().inputData), this);
        layout->addWidget(panel_);
        layout->addStretch(1);
    }

    void save() {
        const std::string config = panel_->config();
        // The saver gets the task together with the name it had when the view was built, which
        // taskName_ keeps as a copy.
        opening_.save([&](TaskSettingsSaver& saver, AnalyticsTask& task) { saver.saveConfig(task, taskName_, config); });
        // Closes the dialog only after the config has been handed to the saver, since the panel
        // goes away with the frame.
        frame_->accept();
    }

private:
    TaskOpening& opening_;
    EditorFrame* frame_;
    std::string taskName_;
    SortFieldsPanel* panel_;
};

}  // namespace

QDialog* openSortDataEditor(TaskOpening& opening) {
    return openViewEditor<SortDataView>(opening, TaskType::sortData, 750, DeleteKind::confirm);
}

}  // namespace fernhollow::ui
