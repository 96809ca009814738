/*
 * Builds the two forms for a duplicates task, one for the application's own mode and one for ACL
 * mode, and opens the one that fits. Each form parses the task's config string into a state object
 * and changes only that object when the user acts. After a change to the fields or rules,
 * refresh() pushes the whole state back into the widgets, so the widgets never hold data of their
 * own that must be merged. Nothing reaches the task until the frame asks for a save action, which
 * serializes the state at that moment.
 */
#include "ui/editors/duplicates_editor.h"

#include <algorithm>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/task_editors/chosen_list.h"
#include "ui/editors/aggregate_editor_frame.h"
#include "ui/editors/duplicates_rules_list.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/field_chooser_lists.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {

// A column title with a small button at its right end.
QWidget* titleWithButton(QWidget* title, QPushButton* button) {
    // The stretch between the two takes all spare width, which keeps the button at the right edge
    // however wide the column gets. The row has no parent until the caller puts it in a layout.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addStretch(1);
    layout->addWidget(button);
    return row;
}

QPushButton* smallButton(const QString& text, const char* objectName) {
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setFlat(true);
    return button;
}



}  // namespace

// Serves both as a section heading, with a pixel size, and as a column title without one. The
// extra margins come only with a size, so the column title keeps the spacing of its row.
QLabel* otherFieldsHeading(bool useReferenceLabel, int pixelSize) {
    const QString label = useReferenceLabel ? "Reference Fields:" : "Other Fields:";
    const QString note = useReferenceLabel ? " (included in results, not used for matching)" : " (to include in results)";
    auto* heading = new QLabel("<b>" + label + "</b><i>" + note.toHtmlEscaped() + "</i>");
    heading->setObjectName("otherFieldsHeading");
    heading->setTextFormat(Qt::RichText);
    if (pixelSize > 0) {
        QFont font = heading->font();
        font.setPixelSize(pixelSize);
        heading->setFont(font);
        heading->setContentsMargins(0, 8, 0, 2);
    }
    return heading;
}

// The state and the inputs are set before the body runs, and the inputs parameter is moved from,
// so the body must use inputs_. The widgets are created empty and get their content from the
// refresh() at the end.
DuplicatesEditor::DuplicatesEditor(const std::string& config, std::vector<AclField> inputs, QWidget* parent)
    : QWidget(parent), state_(DuplicatesEditorState::parse(config)), inputs_(std::move(inputs)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    available_ = new AvailableFieldList("ruleAvailable", "Add duplicate rule", "No fields available", 260);
    // The rules list does not own the truth: it hands over a complete new vector, which replaces
    // state_.rules, and refresh() gives it back through setRules(). The type lookup lets the list
    // label a field without knowing the inputs.
    rules_ = new DuplicatesRulesList([this](const std::string& field) { return typeOf(field); },
                                     [this](std::vector<DuplicateFieldRule> rules) {
                                         state_.rules = std::move(rules);
                                         refresh();
                                     });
    rulesBox_ = new QScrollArea;
    rulesBox_->setObjectName("rulesBox");
    // Lets the list take the width of the box. Its height it fixes itself, and this box does the
    // scrolling.
    rulesBox_->setWidgetResizable(true);
    rulesBox_->setWidget(rules_);
    rulesBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rulesBox_->setStyleSheet(QString("QScrollArea#rulesBox { border: 1px solid %1; border-radius: 6px; }")
                                 .arg(Theme::css(Theme::instance().color(ColorRole::outlineVariant))));
    addChooserColumns(layout, boldLabel("Available Fields:"), available_, boldLabel("Duplicate Rules"), rulesBox_, 35, 65);

    layout->addWidget(otherFieldsHeading(true, 16));
    referenceAvailable_ = new AvailableFieldList("referenceAvailable", "Add field", "No fields available", 200);
    references_ = new ChosenFieldList("referenceChosen", "Remove field", "No reference fields selected", 200);
    auto* selectAll = smallButton("Select All", "selectAllReferences");
    auto* clearAll = smallButton("Clear All", "clearAllReferences");
    addChooserColumns(layout, titleWithButton(boldLabel("Available Fields:"), selectAll), referenceAvailable_,
                      titleWithButton(otherFieldsHeading(true), clearAll), references_, 35, 65);

    layout->addSpacing(8);
    scores_ = new QCheckBox("Include field match scores");
    scores_->setObjectName("includeFieldMatchScores");
    // Set once, before the toggled signal is connected. refresh() does not touch this box, so the
    // parsed value has to be put in here.
    scores_->setChecked(state_.includeFieldMatchScores);
    layout->addWidget(scores_);
    auto* scoresNote = new QLabel("Appends per-rule score/result columns (e.g. VendorName_Score)");
    scoresNote->setStyleSheet("color: gray; font-size: 12px;");
    scoresNote->setContentsMargins(24, 0, 0, 0);
    layout->addWidget(scoresNote);
    noRulesWarning_ = warningNote("No Duplicate Rules selected. Add at least one field to detect duplicates.",
                                  "noRulesWarning");
    noMatchOnlyWarning_ = warningNote(
        "Add at least one Exact Match or Fuzzy Match rule. No Match alone cannot form duplicate groups.",
        "noMatchOnlyWarning");
    layout->addWidget(noRulesWarning_);
    layout->addWidget(noMatchOnlyWarning_);
    layout->addStretch(1);

    const auto redraw = [this] { refresh(); };
    connect(available_, &AvailableFieldList::addRequested, this, [this](const QString& name) {
        state_.addRule(name.toStdString());
        refresh();
    });
    connect(referenceAvailable_, &AvailableFieldList::addRequested, this, [this](const QString& name) {
        state_.addReference(name.toStdString());
        refresh();
    });
    wireChosenList(references_, this, state_.references, redraw);
    connect(selectAll, &QPushButton::clicked, this, [this] {
        state_.selectAllReferences(inputs_);
        refresh();
    });
    connect(clearAll, &QPushButton::clicked, this, [this] {
        state_.references.clear();
        refresh();
    });
    // No refresh() here: it would not change this box, and the state is all that Save needs.
    connect(scores_, &QCheckBox::toggled, this, [this](bool on) { state_.includeFieldMatchScores = on; });
    // Has to come last, since it writes to every list and both warnings.
    refresh();
}

std::string DuplicatesEditor::typeOf(const std::string& field) const { return chosen_list::typeOf(field, inputs_); }

// Also runs synchronously while the user types in a rule's options, because those changes are
// reported at once. It may therefore not replace the rule rows without need, which setRules()
// takes care of.
void DuplicatesEditor::refresh() {
    // One list feeds both choosers, so a field on offer as a rule is on offer as a reference at
    // the same time.
    const std::vector<AclField> available = state_.available(inputs_);
    available_->setFields(available);
    referenceAvailable_->setFields(available);
    // Must come before the height is taken below, because setRules() fixes the list's height and
    // maximumHeight() then returns it. With a frame width of 1, a list 300 high gives a box of
    // 302; one of 150 gives 260, and one of 600 gives 420 with scrolling.
    rules_->setRules(state_.rules);
    // The box shows the rules whole between 260 and 420 high, and scrolls beyond.
    rulesBox_->setFixedHeight(std::clamp(rules_->maximumHeight() + 2 * rulesBox_->frameWidth(), 260, 420));
    references_->setEntries(namedEntries(state_.references, inputs_));
    noRulesWarning_->setVisible(state_.warnsNoRules());
    noMatchOnlyWarning_->setVisible(state_.warnsNoMatchOnly());
}

// The opener reads this key with at(), which throws when it is absent, so the key must be the same
// in both places.
std::map<std::string, std::string> DuplicatesEditor::captureForViewTables() const {
    return {{"fieldConfig", state_.serialize()}};
}

// Works like the own-mode form, with two plain field lists in place of rules. The widgets start
// empty and the closing refresh() fills them from the parsed lists.
DuplicatesAclEditor::DuplicatesAclEditor(const std::string& config, std::vector<AclField> inputs, QWidget* parent)
    : QWidget(parent), lists_(DuplicatesAclLists::parse(config)), inputs_(std::move(inputs)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sectionTitle("Duplicates On:"));
    onAvailable_ = new AvailableFieldList("onAvailable", "Add to duplicates fields", "No fields available", 200);
    onChosen_ = new ChosenFieldList("onChosen", "Remove field", "No duplicates fields selected", 200);
    addChooserColumns(layout, boldLabel("Available Fields:"), onAvailable_, boldLabel("Duplicates On Fields:"), onChosen_);
    layout->addWidget(otherFieldsHeading(false, 16));
    otherAvailable_ = new AvailableFieldList("otherAvailable", "Add to other fields", "No fields available", 200);
    otherChosen_ = new ChosenFieldList("otherChosen", "Remove field", "No other fields selected", 200);
    auto* selectAll = smallButton("Select All", "selectAllOther");
    auto* clearAll = smallButton("Clear All", "clearAllOther");
    addChooserColumns(layout, titleWithButton(boldLabel("Available Fields:"), selectAll), otherAvailable_,
                      titleWithButton(otherFieldsHeading(false), clearAll), otherChosen_);
    noFieldsWarning_ = warningNote("No Duplicates On fields selected. You can save and configure fields later.",
                                   "noDuplicatesOnWarning");
    layout->addSpacing(8);
    layout->addWidget(noFieldsWarning_);
    layout->addStretch(1);

    const auto redraw = [this] { refresh(); };
    connect(onAvailable_, &AvailableFieldList::addRequested, this, [this](const QString& name) {
        lists_.addOn(name.toStdString());
        refresh();
    });
    connect(otherAvailable_, &AvailableFieldList::addRequested, this, [this](const QString& name) {
        lists_.addOther(name.toStdString());
        refresh();
    });
    wireChosenList(onChosen_, this, lists_.on, redraw);
    wireChosenList(otherChosen_, this, lists_.other, redraw);
    connect(selectAll, &QPushButton::clicked, this, [this] {
        lists_.selectAllOther(inputs_);
        refresh();
    });
    connect(clearAll, &QPushButton::clicked, this, [this] {
        lists_.clearOther();
        refresh();
    });
    // Needs all the widgets above, the warning included.
    refresh();
}

// Both choosers get the same remaining fields. The warning depends on the "on" list alone; other
// fields without any "on" field still show it.
void DuplicatesAclEditor::refresh() {
    const std::vector<AclField> available = lists_.available(inputs_);
    onAvailable_->setFields(available);
    otherAvailable_->setFields(available);
    onChosen_->setEntries(namedEntries(lists_.on, inputs_));
    otherChosen_->setEntries(namedEntries(lists_.other, inputs_));
    noFieldsWarning_->setVisible(lists_.on.empty());
}

// The view is chosen once, by mode, and both views read the same inputData, each with its own
// parser. Each mode's config is written back by the view that parsed it.
QDialog* openDuplicatesEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    const std::string name = task.name;
    // Turns a config string into a save action that owns copies of the name and the config, so it
    // can run after this function has returned and does not depend on the view any more.
    auto saveConfig = [name](const std::string& config) -> AggregateSave {
        return [name, config](TaskSettingsSaver& saver, AnalyticsTask& t) { saver.saveConfig(t, name, config); };
    };
    if (opening.ownMode()) {
        auto* view = new DuplicatesEditor(task.inputData, opening.primaryInputFields());
        // The view is read each time the frame calls this, so the action carries the edits made up
        // to then and not the config from opening.
        return openAggregateFrame(opening, {TaskType::duplicates, 1100, 0.9}, view,
                                  [view, saveConfig](EditorFrame&) { return saveConfig(view->captureForViewTables().at("fieldConfig")); });
    }
    auto* view = new DuplicatesAclEditor(task.inputData, opening.primaryInputFields());
    auto* frame = openAggregateFrame(opening, {TaskType::duplicates, 800, 1.0}, view,
                                     [view, saveConfig](EditorFrame&) { return saveConfig(view->fieldConfig()); });
    frame->setMinimumWidth(800);
    return frame;
}

}  // namespace fernhollow::ui
