// The Unique editor: the key fields in their order, and which rows the output keeps.
#include <algorithm>
#include "ui/shell/qt_text.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/models/unique_config.h"
#include "core/task_editors/list_reorder.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/field_pick_lists.h"
#include "ui/editors/task_opening.h"
#include "ui/editors/view_editor.h"

namespace fernhollow::ui {

namespace {


struct UniqueModeChoice {
    UniqueMode mode;
    const char* objectName;
    const char* title;
    const char* subtitle;
};
// The radio buttons follow this order. For rows with the keys A, A, B in table order, All keeps
// three rows marked Unique, Duplicate, Unique; Unique Only keeps the first A and B; Duplicates
// Only keeps the second A.
const UniqueModeChoice kUniqueModes[] = {
    {UniqueMode::all, "modeAll", "All", "Keep every row; UniqueStatus marks Unique vs Duplicate"},
    {UniqueMode::uniqueOnly, "modeUniqueOnly", "Unique Only", "Keep the first row per key only"},
    {UniqueMode::duplicatesOnly, "modeDuplicatesOnly", "Duplicates Only",
     "Keep rows that are not the first in their key group"},
};

// Edits a parsed copy of the task's configuration. The pick lists report row numbers only; the
// handlers turn them into changes of config_.keyFields, and refresh() then redraws both lists from
// it. The lists are thus a picture of config_, and a change to the keys without a refresh would
// leave the row numbers pointing at the wrong names.
class UniqueView : public RefreshedView {
public:
    UniqueView(TaskOpening& opening, EditorFrame* frame)
        : opening_(opening), frame_(frame), taskName_(opening.taskRef().name),
          config_(UniqueConfig::parse(opening.taskRef().inputData)), fields_(opening.primaryInputFields()) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setMinimumWidth(640);
        layout->addWidget(helpLine("Select key fields that define uniqueness. Every input column is kept; UniqueStatus "
                                   "is appended (Unique for the first row per key by table order, Duplicate otherwise). "
                                   "Optionally filter the output."));
        auto* keysTitle = boldLabel("Key Fields");
        layout->addWidget(keysTitle);
        layout->addWidget(helpLine("Rows sharing the same values in these fields are a duplicate group."));
        FieldPickLists::Options pick;
        pick.availableTitle = "Available Fields";
        pick.chosenTitle = "Selected Key Fields";
        pick.emptyChosen = "No key fields selected";
        pick.addTooltip = "Add field";
        pick.removeTooltip = "Remove field";
        pick.height = 200;
        lists_ = new FieldPickLists(pick);
        layout->addWidget(lists_);
        layout->addWidget(boldLabel("Output Rows"));
        layout->addWidget(helpLine("Choose which rows appear in the output table."));
        auto* group = new QButtonGroup(this);
        for (const UniqueModeChoice& choice : kUniqueModes) {
            auto* radio = new QRadioButton(choice.title);
            radio->setObjectName(choice.objectName);
            radio->setChecked(config_.mode == choice.mode);
            group->addButton(radio);
            layout->addWidget(radio);
            auto* subtitle = helpLine(choice.subtitle);
            subtitle->setContentsMargins(24, 0, 0, 4);
            layout->addWidget(subtitle);
            // Choosing another mode emits toggled twice, once for the button going off and once
            // for the one going on; only the latter may set the mode. The connection follows
            // setChecked, so showing the stored mode writes nothing back.
            connect(radio, &QRadioButton::toggled, this, [this, mode = choice.mode](bool on) {
                if (on) config_.mode = mode;
            });
        }
        warning_ = new QLabel("Select at least one key field.");
        warning_->setObjectName("noKeyFields");
        warning_->setStyleSheet("color: #e65100;");
        layout->addWidget(warning_);
        layout->addStretch(1);
        // The row counts within available_, the names as last shown, not within the input fields.
        // With inputs A, B, C and B already a key, available_ is A, C, so row 1 adds C. New keys
        // go to the end.
        connect(lists_, &FieldPickLists::addClicked, this, [this](int row) {
            if (row >= 0 && row < int(available_.size())) config_.keyFields.push_back(available_[std::size_t(row)]);
            refresh();
        });
        // Here the row is a position in keyFields itself. A removed field that the input still has
        // returns to its place in input order, because refresh() walks fields_.
        connect(lists_, &FieldPickLists::removeClicked, this, [this](int row) {
            if (row >= 0 && row < int(config_.keyFields.size())) config_.keyFields.erase(config_.keyFields.begin() + row);
            refresh();
        });
        connect(lists_, &FieldPickLists::moved, this, [this](int from, int to) {
            moveListEntry(config_.keyFields, std::size_t(from), std::size_t(to));
            refresh();
        });
        // Comes after lists_ and warning_ are created, since refresh() uses both and neither
        // pointer has a value before.
        refresh();
    }

    // Tests the same condition that enables the Save button, so incomplete settings are not
    // encoded however this is reached.
    void save() {
        if (!config_.isComplete()) return;
        const std::string text = config_.encode();
        saveConfigAndClose(opening_, frame_, taskName_, text);
    }

private:
    // Rebuilds everything from config_. available_ and the rows handed to the list are filled in
    // the same pass, so that a row number reported later finds its name at the same index.
    void refresh() override {
        std::vector<FieldPickLists::AvailableRow> available;
        available_.clear();
        const auto& keys = config_.keyFields;
        for (const AclField& field : fields_) {
            if (std::find(keys.begin(), keys.end(), field.name) != keys.end()) continue;
            available_.push_back(field.name);
            available.push_back({q(field.name), q(field.type), true});
        }
        std::vector<FieldPickLists::ChosenRow> chosen;
        // A stored key that the input no longer has is still listed, with the type "Unknown", so
        // it can be seen and removed instead of staying hidden in the configuration. If a name
        // occurs twice in the input, the first type that is not empty is shown.
        for (const std::string& key : keys) {
            std::string type;
            for (const AclField& field : fields_) {
                if (field.name == key && type.empty()) type = field.type;
            }
            chosen.push_back({q(key), type.empty() ? QString("Unknown") : q(type), {}, {}});
        }
        lists_->setRows(available, chosen);
        warning_->setVisible(!config_.isComplete());
        frame_->saveButton()->setEnabled(config_.isComplete());
    }

    TaskOpening& opening_;
    EditorFrame* frame_;
    std::string taskName_;
    UniqueConfig config_;
    FieldList fields_;
    // Names of the left-hand list as last drawn; refresh() rewrites it and the add handler reads
    // it.
    std::vector<std::string> available_;
    FieldPickLists* lists_;
    QLabel* warning_;
};

}  // namespace

// Delete in this editor removes the task without asking and closes the dialog.
QDialog* openUniqueEditor(TaskOpening& opening) {
    return openViewEditor<UniqueView>(opening, TaskType::unique, 820, DeleteKind::immediateCloses, 0.9);
}

}  // namespace fernhollow::ui
