// The editors that pick or walk records: Sample, Running Totals and Sequence.
#include "ui/editors/sampling_editors.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/editors/aggregate_editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/field_chooser_lists.h"
#include "ui/editors/numeric_field_editors.h"
#include "ui/editors/task_edit_popup_header.h"
#include "ui/formula/field_variable_picker_dialog.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {

QLabel* greyNote(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet("color: gray; font-size: 12px;");
    return label;
}


// The order here is the order of the chips. Each method's numeric value becomes its button id and
// is cast back on a click, so no method may have the value -1, which makes QButtonGroup choose an
// id itself.
const std::pair<SampleMethod, const char*> kSampleModes[] = {
    {SampleMethod::randomRows, "Random rows"},
    {SampleMethod::systematic, "Systematic (every Nth)"},
    {SampleMethod::monetaryUnit, "Monetary unit"},
};

}  // namespace

// `state_` reads `context.fields` while `context_` moves the context away. Members are initialised
// in the order the class declares them, so `state_` must be declared before `context_`, or it
// would read a context already moved from.
SampleEditor::SampleEditor(const std::string& taskName, const std::string& config, FieldVariableContext context,
                           QWidget* parent)
    : QWidget(parent), state_(config, context.fields, context.aclMode), context_(std::move(context)) {
    // Keeps the real mode before the member is overwritten below; the loop over the chips still
    // needs it to leave out monetary unit sampling in ACL mode.
    const bool aclMode = context_.aclMode;
    // The parameters take "{{name}}" in both modes.
    context_.aclMode = false;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TaskEditPopupHeader(TaskType::sample, QString::fromStdString(taskName)));
    layout->addWidget(boldLabel("Sampling mode"));
    auto* chips = new QHBoxLayout;
    // A button group is exclusive by default, so checking one chip clears the others.
    modes_ = new QButtonGroup(this);
    const QString primary = Theme::css(Theme::instance().color(ColorRole::primary));
    const QString chipStyle = QString("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 14px; "
                                      "background: transparent; color: %1; } "
                                      "QPushButton:checked { background: %1; color: white; }")
                                  .arg(primary);
    for (const auto& [method, label] : kSampleModes) {
        if (method == SampleMethod::monetaryUnit && aclMode) continue;
        auto* chip = new QPushButton(label);
        chip->setObjectName("sampleMode");
        chip->setCheckable(true);
        chip->setStyleSheet(chipStyle);
        chip->setChecked(state_.method == method);
        modes_->addButton(chip, static_cast<int>(method));
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    layout->addLayout(chips);
    layout->addSpacing(8);
    parameters_ = new QFrame;
    parameters_->setObjectName("sampleParameters");
    static_cast<QFrame*>(parameters_)->setFrameShape(QFrame::StyledPanel);
    // Installs the layout that `rebuildParameters` fetches and casts to QVBoxLayout. It has to
    // exist before the first rebuild at the end of the constructor.
    new QVBoxLayout(parameters_);
    layout->addWidget(parameters_);
    layout->addStretch(1);
    // `idClicked` answers to clicks and not to `setChecked`, so the chip checked above does not
    // fill the parameter box; the explicit call below does that.
    connect(modes_, &QButtonGroup::idClicked, this, [this](int id) {
        state_.setMethod(static_cast<SampleMethod>(id));
        rebuildParameters();
    });
    rebuildParameters();
}

// Adds a label and a text field bound to `value`. The reference is captured by the connection and
// written for as long as the field lives, so it must refer to something that outlives the field;
// the callers pass members of `state_`. The text is stored as typed, without a check here, and
// `openSampleEditor` asks `problem` when saving.
QLineEdit* SampleEditor::parameter(QVBoxLayout* into, const QString& label, const QString& hint, std::string& value,
                                   const char* objectName) {
    into->addWidget(new QLabel(label));
    auto* field = new QLineEdit(QString::fromStdString(value));
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    // This is a hint to on-screen keyboards and not a validator, so a text such as "{{variable}}"
    // can still be entered.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    new FieldVariableF2Scope(field, context_, false, true);
    // Connected after the field got its first text, so only later changes are written back.
    connect(field, &QLineEdit::textChanged, this, [&value](const QString& text) { value = text.toStdString(); });
    into->addWidget(field);
    return field;
}

// Empties the parameter box and fills it for the current method. What was typed lives in `state_`
// and not in the fields, so discarding the fields loses nothing.
void SampleEditor::rebuildParameters() {
    auto* box = static_cast<QVBoxLayout*>(parameters_->layout());
    // `takeAt` returns null once the layout is empty, which ends the loop, and it hands the item
    // over, so the item is deleted here. Only items that hold a widget directly have their
    // contents removed; a nested layout added to this box would leave its widgets behind.
    while (QLayoutItem* item = box->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // `deleteLater` takes effect only when control is back in the event loop. Until then
            // the old widget is still a child of the box, so without hiding it could show among
            // the new ones.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    box->addWidget(boldLabel("Parameters"));
    switch (state_.method) {
        case SampleMethod::randomRows:
            parameter(box, "Row count", "Exact number of random rows (F2 to insert)", state_.rowCount, "rowCount");
            parameter(box, "Seed (optional)", "Integer or {{variable}} for repeatable sampling (F2)", state_.randomSeed,
                      "randomSeed");
            break;
        case SampleMethod::systematic:
            // Start row and interval work together: by the hints, start 3 with interval 5 stands
            // for rows 3, 8, 13 and so on.
            parameter(box, "Start row (1-based)", "First row number to include (F2)", state_.startRow, "startRow");
            parameter(box, "Interval (N)", "Include every Nth row after the start (F2)", state_.interval, "interval");
            break;
        case SampleMethod::monetaryUnit: {
            // The checks go from the general to the particular, no inputs at all and then no
            // numeric ones, so that the message names the nearest cause. Either one leaves the
            // case early, without an amount box or parameters.
            if (context_.fields.empty()) {
                box->addWidget(warningText("No input fields are available. Connect this task upstream and update field flow.",
                                          "noInputFields"));
                break;
            }
            if (state_.numericFields().empty()) {
                box->addWidget(warningText("No numeric fields are available for monetary unit sampling. Upstream must "
                                          "expose at least one numeric column (e.g. amount, balance).",
                                          "noNumericFields"));
                break;
            }
            box->addWidget(new QLabel("Amount column (numeric only)"));
            auto* amount = new QComboBox;
            amount->setObjectName("amountField");
            fillNumericFieldBox(amount, state_.numericFields(), state_.amountField);
            if (amount->currentIndex() < 0) amount->setCurrentIndex(0);
            box->addWidget(amount);
            // The name is taken from the item's data, not from the text shown in the box.
            connect(amount, &QComboBox::activated, this,
                    [this, amount] { state_.amountField = amount->currentData().toString().toStdString(); });
            parameter(box, "Sample size (n)", "Dollar-interval selections (F2)", state_.sampleSize, "sampleSize");
            box->addWidget(warningNote("Only rows where the amount is strictly greater than zero and not NULL are "
                                       "included. Negative amounts and zeros are excluded.",
                                       "amountNotice"));
            // This seed has its own member, apart from `randomSeed`, so the seeds of the two modes
            // do not overwrite each other.
            parameter(box, "Seed (optional)", "Integer or {{variable}} for repeatable start (F2)", state_.musSeed, "musSeed");
            box->addWidget(greyNote("Output includes a _mus_picks column (how many times each row was hit). Rows are "
                                    "processed in natural table order."));
            break;
        }
    }
}

// A thin shell around the panel. The panel is created without a parent and becomes a child of this
// widget when added to the layout. The panel's `changed` signal is not connected here; the
// configuration is asked for when the task is saved.
RunningTotalsEditor::RunningTotalsEditor(const std::string& config, const std::vector<AclField>& inputs, QWidget* parent)
    : QWidget(parent), panel_(new RunningTotalsPanel(config, inputs)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel_);
}

// With `taskDialog` true the stored configuration is read against the inputs; with false `config`
// is ignored and the editor starts from a default state. `inputs` is read for `state_` and then
// moved into `inputs_`, so `state_` must be declared first in the class.
SequenceEditor::SequenceEditor(const std::string& config, std::vector<AclField> inputs, bool taskDialog, QWidget* parent)
    : QWidget(parent), state_(taskDialog ? SequenceEditorState::read(config, inputs) : SequenceEditorState{}),
      inputs_(std::move(inputs)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!taskDialog) {
        auto* mode = new QLabel(
            "Output mode: Records Around Gap. For each detected sequence gap, this task returns two full rows: the "
            "record before the gap and the record after the gap.");
        mode->setWordWrap(true);
        mode->setStyleSheet(QString("QLabel { border: 1px solid %1; border-radius: 6px; padding: 8px; color: %1; }")
                                .arg(Theme::css(Theme::instance().color(ColorRole::primary))));
        layout->addWidget(mode);
    }
    layout->addWidget(sectionTitle("Sequence Fields:"));
    // The count belongs to the state read from the stored configuration, so the notice is tied to
    // the task dialog. It tells the user that the list shown is shorter than the one saved; with 2
    // fields dropped it begins "Removed 2 non-numeric field(s)".
    if (taskDialog && state_.removedCount > 0) {
        layout->addWidget(warningNote("Removed " + QString::number(state_.removedCount) +
                                          " non-numeric field(s) from Sequence settings. Sequence supports numeric "
                                          "values only.",
                                      "removedFieldsNotice"));
    }
    available_ = new AvailableFieldList("sequenceAvailable", taskDialog ? "Add to sequence fields" : "Add field",
                                        "No fields available", 200);
    chosen_ = new ChosenFieldList("sequenceChosen", "Remove field", "No sequence fields selected", 200);
    addChooserColumns(layout, boldLabel(taskDialog ? "Available Numeric Fields:" : "Available Fields:"), available_,
                      boldLabel("Sequence Fields:"), chosen_);
    auto* limitRow = new QHBoxLayout;
    auto* limit = new QCheckBox("Limit number of errors");
    limit->setObjectName("limitErrors");
    QFont bold = limit->font();
    bold.setBold(true);
    limit->setFont(bold);
    limit->setChecked(state_.limitOn);
    auto* limitText = new QLineEdit(QString::fromStdString(state_.limitText));
    limitText->setObjectName("errorLimit");
    limitText->setFixedWidth(100);
    limitText->setPlaceholderText("100");
    // Only a keyboard hint: other characters can still be typed, and `limitText` receives the text
    // as it stands.
    limitText->setInputMethodHints(Qt::ImhDigitsOnly);
    // Set by hand because the `toggled` handler, which does this afterwards, is not connected yet.
    limitText->setEnabled(state_.limitOn);
    limitRow->addWidget(limit);
    limitRow->addWidget(limitText);
    limitRow->addWidget(new QLabel("errors"));
    limitRow->addStretch(1);
    layout->addSpacing(8);
    layout->addLayout(limitRow);
    noFieldsWarning_ = warningNote("No Sequence fields selected. You can save and configure fields later.",
                                   "noSequenceFieldsWarning");
    layout->addWidget(noFieldsWarning_);
    layout->addStretch(1);
    // Switching the limit off only disables the box. The number stays in `state_.limitText` and in
    // the field, so switching it on again brings it back.
    connect(limit, &QCheckBox::toggled, this, [this, limitText](bool on) {
        state_.limitOn = on;
        limitText->setEnabled(on);
    });
    connect(limitText, &QLineEdit::textChanged, this, [this](const QString& text) { state_.limitText = text.toStdString(); });
    // The field goes to the end of the list, so the order of adding is the order of the sequence.
    // There is no test for duplicates here; which names are on offer is decided by
    // `state_.available` in `refresh`.
    connect(available_, &AvailableFieldList::addRequested, this, [this](const QString& name) {
        state_.fields.push_back(name.toStdString());
        refresh();
    });
    wireChosenList(chosen_, this, state_.fields, [this] { refresh(); });
    refresh();
}

// Redraws both lists and the warning from `state_`. It must run after each change to
// `state_.fields`, or the lists show an old choice. The limit controls are left out, as their own
// handlers keep them in step.
void SequenceEditor::refresh() {
    available_->setFields(state_.available(inputs_));
    chosen_->setEntries(namedEntries(state_.fields, inputs_));
    noFieldsWarning_->setVisible(state_.fields.empty());
}

namespace {

// Makes the step that writes a configuration to a task. Name and text are captured by value
// because the step runs later, on the task it is then given and not on the one the editor was
// opened with.
AggregateSave storeConfig(const std::string& name, const std::string& config) {
    return [name, config](TaskSettingsSaver& saver, AnalyticsTask& t) { saver.saveConfig(t, name, config); };
}

}  // namespace

// Builds the view from the task and hands the frame a function that is asked for the save step.
// The name is copied so that this function does not depend on the `task` reference after the
// opener has returned.
QDialog* openSampleEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* view = new SampleEditor(task.name, task.inputData, opening.fieldVariables());
    const std::string name = task.name;
    return openAggregateFrame(opening, {TaskType::sample, 600, 0.95, false}, view,
                              [view, name](EditorFrame& frame) -> AggregateSave {
                                  // A problem is shown in the frame and an empty result returned,
                                  // so there is no save step to run. Otherwise the configuration
                                  // is read from the view at this moment, with the latest edits.
                                  if (auto problem = view->problem()) {
                                      frame.showMessage(QString::fromStdString(*problem), EditorMessageKind::warning);
                                      return std::nullopt;
                                  }
                                  return storeConfig(name, view->fieldConfig());
                              });
}

// Follows the same path as the sample editor but has no check that can refuse, so each request
// yields a save step. That step goes through `saveRunningTotals` instead of the general
// `saveConfig`.
QDialog* openRunningTotalsEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* view = new RunningTotalsEditor(task.inputData, opening.primaryInputFields());
    const std::string name = task.name;
    return openAggregateFrame(opening, {TaskType::runningTotals, 800, 0.8}, view,
                              [view, name](EditorFrame&) -> AggregateSave {
                                  // The text is read here, outside the inner function, so the save
                                  // step holds plain strings and does not need the view to exist
                                  // when it runs.
                                  const std::string config = view->fieldConfig();
                                  return [name, config](TaskSettingsSaver& saver, AnalyticsTask& t) {
                                      saver.saveRunningTotals(t, name, config);
                                  };
                              });
}

// Passes true for `taskDialog`, so the stored settings are read and non-numeric fields dropped.
// Nothing is checked on saving: an empty field list is accepted, as the warning in the editor
// tells the user.
QDialog* openSequenceEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* view = new SequenceEditor(task.inputData, opening.primaryInputFields(), true);
    const std::string name = task.name;
    EditorFrame* frame = openAggregateFrame(opening, {TaskType::sequence, 800, 0.95}, view,
                                            [view, name](EditorFrame&) { return storeConfig(name, view->fieldConfig()); });
    frame->setMinimumWidth(800);
    return frame;
}

}  // namespace fernhollow::ui
