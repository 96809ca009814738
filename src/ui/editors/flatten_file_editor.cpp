// The Flatten File editor: the field whose items become records, the delimiter between them,
// and the other fields each record keeps.
#include <algorithm>
#include "ui/shell/qt_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/models/flatten_file_config.h"
#include "core/task_editors/list_reorder.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/field_pick_lists.h"
#include "ui/editors/task_opening.h"
#include "ui/editors/view_editor.h"

namespace fernhollow::ui {

namespace {


// config_ holds the edited settings, and the two choosers merely display them. A chooser reports a
// row number, a handler applies it to config_, and refresh() passes new rows to both. The
// delimiter is the exception: it stays in its input until save() reads it.
class FlattenFileView : public RefreshedView {
public:
    FlattenFileView(TaskOpening& opening, EditorFrame* frame)
        : opening_(opening), frame_(frame), taskName_(opening.taskRef().name),
          config_(FlattenFileConfig::parse(opening.taskRef().inputData)), fields_(opening.primaryInputFields()) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setMinimumWidth(700);
        layout->addWidget(boldLabel("Field to Flatten:"));
        // The same two-box widget serves for a single choice here: its chosen side shows one entry
        // at most.
        FieldPickLists::Options flatten;
        flatten.chosenTitle = "Selected Field:";
        flatten.emptyChosen = "No field selected for flattening";
        flatten.addTooltip = "Flatten this field";
        flatten.removeTooltip = "Clear";
        flatten.height = 150;
        field_ = new FieldPickLists(flatten);
        field_->setObjectName("flattenFieldChooser");
        layout->addWidget(field_);
        layout->addWidget(new QLabel("Delimiter Character"));
        delimiter_ = new QLineEdit(q(config_.delimiter));
        delimiter_->setObjectName("flattenDelimiter");
        // The placeholder shows the delimiter that save() writes for an empty input.
        delimiter_->setPlaceholderText(",");
        delimiter_->setMaximumWidth(120);
        layout->addWidget(delimiter_);
        layout->addWidget(boldLabel("Other Fields to Include:"));
        FieldPickLists::Options others;
        others.chosenTitle = "Other Fields:";
        others.emptyChosen = "No other fields selected";
        others.addTooltip = "Add field";
        others.removeTooltip = "Remove field";
        others.height = 200;
        others_ = new FieldPickLists(others);
        others_->setObjectName("otherFieldsChooser");
        layout->addWidget(others_);
        layout->addStretch(1);
        connect(field_, &FieldPickLists::addClicked, this, [this](int row) {
            // The left list shows the input fields in their own order, so the row is an index into
            // fields_. A new pick replaces the earlier one, and a row outside the list changes
            // nothing.
            if (row >= 0 && row < int(fields_.size())) config_.field = fields_[std::size_t(row)].name;
            refresh();
        });
        connect(field_, &FieldPickLists::removeClicked, this, [this](int) {
            config_.field.clear();
            refresh();
        });
        connect(others_, &FieldPickLists::addClicked, this, [this](int row) {
            // The row counts within the list that refresh() built from addable(), not within
            // fields_. With fields A, B and C, B flattened and none added, row 1 is C. No choice
            // changes between the redraw and this call, so calling addable() again gives the same
            // order.
            const auto names = addable();
            if (row >= 0 && row < int(names.size())) config_.otherFields.push_back(names[std::size_t(row)]);
            refresh();
        });
        connect(others_, &FieldPickLists::removeClicked, this, [this](int row) {
            if (row >= 0 && row < int(config_.otherFields.size())) config_.otherFields.erase(config_.otherFields.begin() + row);
            refresh();
        });
        connect(others_, &FieldPickLists::moved, this, [this](int from, int to) {
            // The target position counts as before the move, as FieldPickLists reports it: moving
            // the first of three entries to the end arrives as 0 and 3.
            moveListEntry(config_.otherFields, std::size_t(from), std::size_t(to));
            // The list has already moved its row by itself, but the row's buttons still carry
            // their old numbers. The redraw renumbers them.
            refresh();
        });
        refresh();
    }

    void save() {
        // Keeps the first character alone, so "||" is stored as "|", and an empty input becomes a
        // comma. A space counts as input and is kept.
        config_.delimiter = delimiter_->text().isEmpty() ? "," : delimiter_->text().left(1).toStdString();
        const std::string text = config_.encode();
        saveConfigAndClose(opening_, frame_, taskName_, text);
    }

private:
    // A stored name that the input no longer has gets "Unknown" as its type, so its row is still
    // listed and can be removed.
    QString typeOf(const std::string& name) const {
        for (const AclField& field : fields_) {
            if (field.name == name) return q(field.type);
        }
        return "Unknown";
    }

    // The fields the other-fields list may still take.
    std::vector<std::string> addable() const {
        // Follows the order of the input fields and leaves out the one being flattened as well as
        // those already chosen.
        std::vector<std::string> names;
        for (const AclField& field : fields_) {
            const auto& chosen = config_.otherFields;
            if (field.name != config_.field && std::find(chosen.begin(), chosen.end(), field.name) == chosen.end()) {
                names.push_back(field.name);
            }
        }
        return names;
    }

    // Rebuilds both choosers, since choosing a field to flatten also changes what the second one
    // offers.
    void refresh() override {
        std::vector<FieldPickLists::AvailableRow> all;
        // The field being flattened stays in the list without an add button. Leaving it out would
        // shift the rows below it and break their use as indexes into fields_.
        for (const AclField& field : fields_) all.push_back({q(field.name), q(field.type), field.name != config_.field});
        std::vector<FieldPickLists::ChosenRow> chosen;
        if (!config_.field.empty()) chosen.push_back({q(config_.field), typeOf(config_.field), {}, {}});
        field_->setRows(all, chosen);
        std::vector<FieldPickLists::AvailableRow> rest;
        // These rows must keep the order of addable(), because the add handler looks the row
        // number up there.
        for (const std::string& name : addable()) rest.push_back({q(name), typeOf(name), true});
        std::vector<FieldPickLists::ChosenRow> others;
        for (const std::string& name : config_.otherFields) others.push_back({q(name), typeOf(name), {}, {}});
        others_->setRows(rest, others);
    }

    TaskOpening& opening_;
    EditorFrame* frame_;
    std::string taskName_;
    // Parsed from the task and edited in place; the task itself is not changed until save() hands
    // over the encoded text.
    FlattenFileConfig config_;
    FieldList fields_;
    FieldPickLists* field_;
    QLineEdit* delimiter_;
    FieldPickLists* others_;
};

}  // namespace

QDialog* openFlattenFileEditor(TaskOpening& opening) {
    EditorFrame* frame = openViewEditor<FlattenFileView>(opening, TaskType::flattenFile, 800, DeleteKind::closesThenDeletes);
    // Copied, so the delete question below does not depend on the task reference. The opening
    // itself is captured by reference and must outlive the frame.
    const std::string name = opening.taskRef().name;
    // The editor asks; the editor then closes and the task goes.
    EditorActions actions = opening.actions(DeleteKind::closesThenDeletes, true);
    // Replaces the delete action with one that asks first. The request is made from the callback
    // given to askToDeleteTask(), not directly on the click.
    actions.onDelete = [frame, &opening, name] {
        askToDeleteTask(frame, q(name), [&opening] { opening.requestDelete(DeleteKind::closesThenDeletes); });
    };
    // The actions above are a local object, so the new delete action takes effect with this call.
    frame->setActions(actions);
    return frame;
}

}  // namespace fernhollow::ui
