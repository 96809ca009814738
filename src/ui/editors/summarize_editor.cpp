/*
 * Edits a summarize configuration as three pairs of available and chosen field lists. The
 * constructor parses the text into state_, and fieldConfig() turns state_ back into text. Adding a
 * field changes state_ and then calls refresh(), which fills the columns again from it, so the
 * lists are only a picture of the state. The presort box and the date part boxes write into state_
 * directly, without a refresh. openSummarizeEditor() places the view in a frame and hands over
 * what a save has to store.
 */
#include "ui/editors/summarize_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/task_editors/chosen_list.h"
#include "ui/editors/aggregate_editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/field_chooser_lists.h"
#include "ui/shell/icon_font.h"

namespace fernhollow::ui {

namespace {

constexpr int kListHeight = 200;

}  // namespace

SummarizeEditor::SummarizeEditor(const std::string& config, std::vector<AclField> inputs, QWidget* parent)
    : QWidget(parent), state_(SummarizeEditorState::parse(config)), inputs_(std::move(inputs)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    groupAvailable_ = new AvailableFieldList("groupAvailable", "Add field", "No fields available", kListHeight);
    groupChosen_ = new ChosenFieldList("groupChosen", "Remove field", "No summarize fields selected", kListHeight);
    subtotalAvailable_ = new AvailableFieldList("subtotalAvailable", "Add field", "No fields available", kListHeight);
    subtotalChosen_ = new ChosenFieldList("subtotalChosen", "Remove field", "No subtotal fields selected", kListHeight);
    otherAvailable_ = new AvailableFieldList("otherAvailable", "Add field", "No fields available", kListHeight);
    otherChosen_ = new ChosenFieldList("otherChosen", "Remove field", "No other fields selected", kListHeight);

    layout->addWidget(sectionTitle("Summarize On:"));
    addChooserColumns(layout, boldLabel("Available Fields:"), groupAvailable_, boldLabel("Summarize On Fields:"),
                      groupChosen_);
    layout->addWidget(sectionTitle("Subtotal Fields:"));
    addChooserColumns(layout, boldLabel("Available Numeric Fields:"), subtotalAvailable_, boldLabel("Subtotal Fields:"),
                      subtotalChosen_);
    layout->addWidget(sectionTitle("Other Fields:"));
    addChooserColumns(layout, boldLabel("Available Fields:"), otherAvailable_,
                      boldLabel("Other Fields:(shows first match only)"), otherChosen_);

    auto* presortRow = new QHBoxLayout;
    presort_ = new QCheckBox("Pre-sort data before summarizing");
    presort_->setObjectName("presort");
    presort_->setChecked(state_.presort);
    auto* info = new QLabel;
    info->setPixmap(IconFont::icon("info_outline", Qt::gray, 18).pixmap(18, 18));
    info->setToolTip("Adds the PRESORT parameter to the SUMMARIZE command");
    presortRow->addWidget(presort_);
    presortRow->addWidget(info);
    presortRow->addStretch(1);
    layout->addSpacing(8);
    layout->addLayout(presortRow);
    noGroupWarning_ = warningNote("No Summarize On fields selected. You can save and configure fields later.",
                                  "noGroupWarning");
    layout->addWidget(noGroupWarning_);
    layout->addStretch(1);

    const auto redraw = [this] { refresh(); };
    connect(groupAvailable_, &AvailableFieldList::addRequested, this, [this](const QString& name) {
        // A new group starts with the mode "full". The refresh that follows gives it a date part
        // box only when its field type offers one.
        state_.groups.push_back({name.toStdString(), "full"});
        refresh();
    });
    connect(subtotalAvailable_, &AvailableFieldList::addRequested, this, [this](const QString& name) {
        state_.subtotals.push_back(name.toStdString());
        refresh();
    });
    connect(otherAvailable_, &AvailableFieldList::addRequested, this, [this](const QString& name) {
        state_.others.push_back(name.toStdString());
        refresh();
    });
    // The chosen lists get the same redraw callback, so that a change made there can end in the
    // same refresh() as an added field.
    wireChosenList(groupChosen_, this, state_.groups, redraw);
    wireChosenList(subtotalChosen_, this, state_.subtotals, redraw);
    wireChosenList(otherChosen_, this, state_.others, redraw);
    // No refresh() here: the flag goes straight into state_, from which the next fieldConfig() is
    // generated.
    connect(presort_, &QCheckBox::toggled, this, [this](bool on) { state_.presort = on; });
    // This first fill has to come after every list and the warning exist, because refresh() uses
    // them without null checks.
    refresh();
}

// Reads state_ and inputs_ and changes neither, so it can follow any edit. The available columns
// are worked out from the whole state, so a choice made in one section can affect what another one
// offers.
void SummarizeEditor::refresh() {
    groupAvailable_->setFields(state_.availableGroupFields(inputs_));
    subtotalAvailable_->setFields(state_.availableSubtotalFields(inputs_));
    otherAvailable_->setFields(state_.availableOtherFields(inputs_));

    std::vector<ChosenFieldList::Entry> groups;
    // Groups are built one by one because an entry may carry a date part control; subtotals and
    // other fields need only their name and type.
    for (std::size_t i = 0; i < state_.groups.size(); ++i) {
        const auto& group = state_.groups[i];
        const std::string type = chosen_list::typeOf(group.name, inputs_);
        ChosenFieldList::Entry entry{fieldWithType(group.name, type), {}};
        if (SummarizeEditorState::offersDatePart(type)) {
            // The entry holds a function that builds the box, not the box itself. It keeps the
            // group's position and a copy of its mode as they are at this refresh, so entries must
            // be rebuilt when groups are added, removed or moved.
            entry.control = [this, i, mode = group.mode] {
                auto* box = new QComboBox;
                box->setObjectName("datePart");
                for (const auto& [label, value] : SummarizeEditorState::datePartChoices())
                    box->addItem(QString::fromStdString(label), QString::fromStdString(value));
                // findData returns -1 for a mode that is not among the choices, and max turns that
                // into 0, so the first choice is shown. The stored mode stays as it was until the
                // user picks one, because activated is emitted only for user actions.
                box->setCurrentIndex(std::max(0, box->findData(QString::fromStdString(mode))));
                connect(box, &QComboBox::activated, this, [this, i, box](int index) {
                    // The position may be out of date by the time of the pick: a box made for
                    // position 2 does nothing once only two groups are left.
                    if (i < state_.groups.size()) state_.groups[i].mode = box->itemData(index).toString().toStdString();
                });
                return box;
            };
        }
        groups.push_back(std::move(entry));
    }
    groupChosen_->setEntries(groups);
    subtotalChosen_->setEntries(namedEntries(state_.subtotals, inputs_));
    otherChosen_->setEntries(namedEntries(state_.others, inputs_));
    // An empty group list only brings up the note; fieldConfig() still generates a configuration.
    noGroupWarning_->setVisible(state_.groups.empty());
}

std::map<std::string, std::string> SummarizeEditor::captureForViewTables() const {
    return {{"fieldConfig", fieldConfig()}};
}

// taskRef() needs an existing task, which createTaskDetailsDialog() checks before it calls an
// opener. The name is copied here, so the save callback does not depend on this reference staying
// valid.
QDialog* openSummarizeEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* view = new SummarizeEditor(task.inputData, opening.primaryInputFields());
    const std::string name = task.name;
    return openAggregateFrame(opening, {TaskType::summarize, 800, 0.9}, view, [view, name](EditorFrame&) -> AggregateSave {
        // Saving has two stages: the configuration is read from the view first, and the returned
        // function carries only the two strings, so it no longer needs the view when it writes to
        // the task it is given.
        const std::string config = view->fieldConfig();
        return [name, config](TaskSettingsSaver& saver, AnalyticsTask& t) { saver.saveConfig(t, name, config); };
    });
}

}  // namespace fernhollow::ui
