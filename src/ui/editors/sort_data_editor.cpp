// The Sort Data editor: the input fields, and the sort entries in their order, each ascending
// or descending.
#include <algorithm>
#include "ui/shell/qt_text.h"

#include <QVBoxLayout>

#include "core/models/sort_order_config.h"
#include "core/task_editors/list_reorder.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/field_pick_lists.h"
#include "ui/editors/task_opening.h"
#include "ui/editors/view_editor.h"

namespace fernhollow::ui {

namespace {


class SortDataView : public QWidget {
public:
    SortDataView(TaskOpening& opening, EditorFrame* frame)
        : opening_(opening), frame_(frame), taskName_(opening.taskRef().name),
          entries_(parseSortOrderConfig(opening.taskRef().inputData)), fields_(opening.primaryInputFields()) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        FieldPickLists::Options pick;
        pick.chosenTitle = "Sort Order:";
        pick.emptyChosen = "No sort fields selected";
        pick.addTooltip = "Add to sort";
        pick.removeTooltip = "Remove from sort";
        pick.height = 300;
        lists_ = new FieldPickLists(pick);
        layout->addWidget(lists_);
        layout->addStretch(1);
        connect(lists_, &FieldPickLists::addClicked, this, [this](int row) {
            if (row >= 0 && row < int(fields_.size())) entries_.push_back({fields_[std::size_t(row)].name, "ASC"});
            refresh();
        });
        connect(lists_, &FieldPickLists::toggleClicked, this, [this](int row) {
            if (row < 0 || row >= int(entries_.size())) return;
            std::string& direction = entries_[std::size_t(row)].direction;
            direction = direction == "ASC" ? "DESC" : "ASC";
            refresh();
        });
        connect(lists_, &FieldPickLists::removeClicked, this, [this](int row) {
            if (row >= 0 && row < int(entries_.size())) entries_.erase(entries_.begin() + row);
            refresh();
        });
        connect(lists_, &FieldPickLists::moved, this, [this](int from, int to) {
            moveListEntry(entries_, std::size_t(from), std::size_t(to));
            refresh();
        });
        refresh();
    }

    void save() {
        const std::string config = encodeSortOrderConfig(entries_);
        opening_.save([&](TaskSettingsSaver& saver, AnalyticsTask& task) { saver.saveConfig(task, taskName_, config); });
        frame_->accept();
    }

private:
    std::string typeOf(const std::string& name) const {
        for (const AclField& field : fields_) {
            if (field.name == name) return field.type;
        }
        return {};
    }

    void refresh() {
        std::vector<FieldPickLists::AvailableRow> available;
        for (const AclField& field : fields_) {
            const bool sorted = std::any_of(entries_.begin(), entries_.end(),
                                            [&](const SortOrderEntry& e) { return e.field == field.name; });
            available.push_back({q(field.name), q(field.type), !sorted});
        }
        std::vector<FieldPickLists::ChosenRow> chosen;
        for (const SortOrderEntry& entry : entries_) {
            const bool ascending = entry.direction == "ASC";
            chosen.push_back({q(entry.field), q(typeOf(entry.field)), ascending ? "arrow_upward" : "arrow_downward",
                              ascending ? "Sort ascending" : "Sort descending"});
        }
        lists_->setRows(available, chosen);
    }

    TaskOpening& opening_;
    EditorFrame* frame_;
    std::string taskName_;
    std::vector<SortOrderEntry> entries_;
    FieldList fields_;
    FieldPickLists* lists_;
};

}  // namespace

QDialog* openSortDataEditor(TaskOpening& opening) {
    return openViewEditor<SortDataView>(opening, TaskType::sortData, 750, DeleteKind::confirm);
}

}  // namespace fernhollow::ui
