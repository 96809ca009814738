// The editors built around one numeric field: Statistics and Benford Analysis.
#include "ui/editors/numeric_field_editors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/models/benford_analysis_definitions.h"
#include "core/utils/config_text.h"
#include "ui/editors/aggregate_editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/field_chooser_lists.h"
#include "ui/formula/field_variable_picker_dialog.h"
#include "ui/formula/formula_expression_field.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {


// Index -1 means that nothing is picked and the placeholder shows. The result is the plain field
// name kept as item data, not the displayed text with the type.
std::optional<std::string> selectedIn(const QComboBox* box) {
    if (box->currentIndex() < 0) return std::nullopt;
    return box->currentData().toString().toStdString();
}

}  // namespace

// The bold "Numeric field to analyze" and its drop-down; `pick` gets each choice.
static QComboBox* addNumericFieldChooser(QVBoxLayout* layout, QWidget* owner, const char* objectName, const QString& placeholder,
                                  const std::vector<AclField>& fields, const std::optional<std::string>& selected,
                                  std::function<void(std::optional<std::string>)> pick) {
    layout->addWidget(boldLabel("Numeric field to analyze"));
    auto* box = new QComboBox;
    box->setObjectName(objectName);
    box->setPlaceholderText(placeholder);
    fillNumericFieldBox(box, fields, selected);
    layout->addWidget(box);
    // `activated` fires on a user's choice and not on setCurrentIndex, so filling the box from
    // code does not reach `pick`. With `owner` as the context object, the connection ends when the
    // owner is destroyed.
    QObject::connect(box, &QComboBox::activated, owner, [box, pick = std::move(pick)] { pick(selectedIn(box)); });
    return box;
}

void fillNumericFieldBox(QComboBox* box, const std::vector<AclField>& fields, const std::optional<std::string>& selected) {
    // Clearing and refilling moves the current index several times; the blocker keeps listeners
    // from taking these steps for choices. It lasts until the function returns.
    const QSignalBlocker block(box);
    box->clear();
    for (const AclField& field : fields) box->addItem(fieldWithType(field.name, field.type), QString::fromStdString(field.name));
    // findData gives -1 for a name that is not in the list, so a stored field that is gone ends up
    // like no selection and the placeholder appears.
    box->setCurrentIndex(selected ? box->findData(QString::fromStdString(*selected)) : -1);
}

StatisticsEditor::StatisticsEditor(const std::string& taskName, const std::string& config, const std::string& filter,
                                   FieldVariableContext context, bool qualifiedPreview, QWidget* parent)
    : QWidget(parent), state_(config, filter, context.fields) {
    // Copied out first, because `context` is moved into the filter section below while the mode is
    // still needed for the preview. state_ has likewise taken its fields from `context` in the
    // initializer list.
    const bool aclMode = context.aclMode;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    section_ = new TaskFilterExpressionSection("Filter (optional):", QString::fromStdString(filter), std::move(context));
    section_->setMinimumWidth(520);
    layout->addWidget(section_);
    layout->addSpacing(8);
    if (!state_.numericFields().empty()) {
        addNumericFieldChooser(layout, this, "statisticsField", "Select one numeric field", state_.numericFields(),
                               state_.selected, [this](std::optional<std::string> name) {
                                   // The state is updated before the signal goes out, so a slot
                                   // that asks state() already sees the new field.
                                   state_.selected = std::move(name);
                                   emit canSaveChanged(state_.canSave());
                               });
    } else {
        // Without numeric fields there is no chooser to pick from, so this note takes its place
        // and the preview list further down is left out as well, though its heading stays.
        auto* card = warningNote(
            "No numeric-compatible fields are available from the current table / upstream flow. Connect a task that "
            "exposes numeric columns, or pick a different source.",
            "noNumericFields");
        layout->addWidget(card);
    }
    layout->addSpacing(8);
    layout->addWidget(boldLabel(aclMode ? "Variables to be created (preview)" : "Statistics to be computed (preview)"));
    if (!state_.numericFields().empty()) {
        auto* box = new QFrame;
        box->setObjectName("statisticsPreview");
        box->setFrameShape(QFrame::StyledPanel);
        auto* lines = new QVBoxLayout(box);
        const QPixmap icon = IconFont::icon("functions", Theme::instance().color(ColorRole::primary), 16).pixmap(16, 16);
        // The lines depend on the task name and the two mode flags but not on the chosen field, so
        // they are built once here and need no update when the choice changes.
        for (const std::string& line : StatisticsEditorState::previewLines(taskName, aclMode, qualifiedPreview)) {
            auto* row = new QHBoxLayout;
            auto* mark = new QLabel;
            mark->setPixmap(icon);
            row->addWidget(mark);
            auto* text = new QLabel(QString::fromStdString(line));
            text->setObjectName("previewLine");
            row->addWidget(text, 1);
            lines->addLayout(row);
        }
        layout->addWidget(box);
    }
    layout->addStretch(1);
}

// Reads the section's current text at each call; edits to the filter are not written back to
// state_, so callers must get the filter from here and not from state().
std::string StatisticsEditor::filter() const { return config_text::trim(section_->text().toStdString()); }

std::map<std::string, std::string> StatisticsEditor::captureForViewTables() const {
    return {{"fieldName", state_.fieldName()}, {"filter", filter()}};
}

// Builds the form from top to bottom and calls refresh() last, because refresh() writes to labels
// and fields that must exist by then. In native mode these include the output table widgets.
BenfordAnalysisEditor::BenfordAnalysisEditor(const std::string& taskName, const std::string& field, int digitCount,
                                             const std::string& outputTableName, FieldVariableContext context,
                                             bool nativeMode, QWidget* parent)
    : QWidget(parent), state_(field, digitCount, outputTableName, taskName, context.fields), taskName_(taskName),
      native_(nativeMode) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!state_.numericFields().empty()) {
        addNumericFieldChooser(layout, this, "benfordField", "Select a numeric field", state_.numericFields(),
                               state_.selected, [this](std::optional<std::string> name) {
                                   state_.selected = std::move(name);
                                   emit canSaveChanged(state_.canSave());
                                   // A missing selection is sent as an empty string, since the
                                   // signal carries a plain QString.
                                   emit fieldChosen(QString::fromStdString(state_.selected.value_or("")));
                               });
    } else {
        layout->addWidget(warningText("No numeric fields available on the input table.", "noNumericFields"));
    }
    layout->addSpacing(8);
    layout->addWidget(boldLabel("Leading significant digits"));
    auto* digits = new QComboBox;
    digits->setObjectName("leadingDigits");
    for (const auto& [count, label] : BenfordEditorState::digitChoices()) digits->addItem(QString::fromStdString(label), count);
    // The digit count is stored as item data, so it is looked up by value and not by position. A
    // count that is not among the choices gives -1 and leaves the box unselected, while
    // state_.digitCount keeps its value.
    digits->setCurrentIndex(digits->findData(state_.digitCount));
    layout->addWidget(digits);
    note_ = noteLabel("");
    note_->setObjectName("digitNote");
    note_->setStyleSheet("color: gray; font-size: 12px;");
    layout->addWidget(note_);
    // The range note depends on the digit count, so refresh() has to follow the change of state.
    connect(digits, &QComboBox::activated, this, [this, digits](int index) {
        if (index < 0) return;
        state_.digitCount = digits->itemData(index).toInt();
        refresh();
    });
    // Outside native mode the four output widgets stay null, so code that touches them has to
    // check native_ first, as refresh() does.
    if (native_) {
        auto* frame = new QFrame;
        frame->setObjectName("outputTableSection");
        frame->setFrameShape(QFrame::StyledPanel);
        auto* section = new QVBoxLayout(frame);
        layout->addSpacing(8);
        layout->addWidget(frame);
        autoNumber_ = new QCheckBox("Auto-number output table");
        autoNumber_->setObjectName("autoNumberOutput");
        QFont bold = autoNumber_->font();
        bold.setBold(true);
        autoNumber_->setFont(bold);
        autoNumber_->setChecked(state_.autoNumber);
        section->addWidget(autoNumber_);
        autoNote_ = new QLabel;
        autoNote_->setObjectName("autoNumberNote");
        autoNote_->setWordWrap(true);
        autoNote_->setStyleSheet("color: gray; font-size: 12px;");
        section->addWidget(autoNote_);
        // The initial text is set before textChanged is connected, so filling the field does not
        // write back to state_.
        outputName_ = new QLineEdit(QString::fromStdString(state_.outputTableName));
        outputName_->setObjectName("outputTableName");
        const bool session = context.sessionPath().has_value();
        outputName_->setPlaceholderText(session ? "e.g. Benford_Amount (F2 for variables)"
                                                : "e.g. Benford_Amount (F2 for fields/variables)");
        // The picker gets its own copy of the context because aclMode is turned off for it alone.
        FieldVariableContext picker = context;
        picker.aclMode = false;
        new FieldVariableF2Scope(outputName_, std::move(picker), false, true);
        outputLabel_ = new QLabel("Output table name");
        section->addWidget(outputLabel_);
        section->addWidget(outputName_);
        connect(autoNumber_, &QCheckBox::toggled, this, [this](bool on) {
            state_.autoNumber = on;
            refresh();
        });
        // Keeps the text exactly as typed. Saving and capturing go through
        // state_.resolvedOutputTableName(), so the name they use can differ from the raw text
        // here.
        connect(outputName_, &QLineEdit::textChanged, this, [this](const QString& text) { state_.outputTableName = text.toStdString(); });
    }
    layout->addStretch(1);
    refresh();
}

// Brings the dependent texts and visibility in line with state_ and flowId_. It changes no state
// itself, so it can be called again after any change.
void BenfordAnalysisEditor::refresh() {
    note_->setText(QString::fromStdString(state_.rangeNote()));
    if (!native_) return;
    autoNote_->setText(state_.autoNumber ? autoNamedOutputNote(taskName_, flowId_)
                                         : "Output is saved with a custom name and persists across sessions.");
    // The name field is hidden but not cleared. Turning auto-numbering on and off again therefore
    // brings back the name typed before.
    outputLabel_->setVisible(!state_.autoNumber);
    outputName_->setVisible(!state_.autoNumber);
}

// The constructor has already written the automatic-name note without a flow, so the note must be
// rebuilt once the flow is known.
void BenfordAnalysisEditor::setFlowId(std::optional<std::string> flowId) {
    flowId_ = std::move(flowId);
    refresh();
}

// Values are passed as text, so a digit count of 2 becomes "2". The output name is the resolved
// one, which is also what saving uses.
std::map<std::string, std::string> BenfordAnalysisEditor::captureForViewTables() const {
    return {{"fieldName", state_.fieldName()},
            {"leadingDigitCount", std::to_string(state_.digitCount)},
            {"outputTableName", state_.resolvedOutputTableName()}};
}

namespace {

// A template because each view declares its own canSaveChanged signal and they share no base class
// that has it. `initially` is needed since the signal reports later choices only; without it the
// button would not reflect the state the view opened with.
template <class View>
void followCanSave(EditorFrame* frame, View* view, bool initially) {
    frame->saveButton()->setEnabled(initially);
    QObject::connect(view, &View::canSaveChanged, frame->saveButton(), &QWidget::setEnabled);
}

}  // namespace

QDialog* openStatisticsEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* view = new StatisticsEditor(task.name, task.inputData, task.filter, opening.fieldVariables(), true);
    // The save action runs later, so it holds a copy of the name instead of a reference to the
    // task.
    const std::string name = task.name;
    EditorFrame* frame = openAggregateFrame(opening, {TaskType::statistics, 620, 0.88}, view, [view, name](EditorFrame&) -> AggregateSave {
        if (!view->state().canSave()) return std::nullopt;
        // Field and filter are read from the view now and copied into the returned action, which
        // then no longer depends on the view or on further edits.
        const std::string field = view->state().fieldName();
        const std::string filter = view->filter();
        return [name, field, filter](TaskSettingsSaver& saver, AnalyticsTask& t) {
            saver.saveConfigAndFilter(t, name, field, filter);
        };
    });
    followCanSave(frame, view, view->state().canSave());
    return frame;
}

QDialog* openBenfordAnalysisEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    const BenfordTaskConfig config = parseBenfordInputData(task.inputData);
    auto* view = new BenfordAnalysisEditor(task.name, config.benfordField, config.benfordLeadingDigitCount,
                                           task.outputTableName, opening.fieldVariables(), opening.ownMode());
    // Must follow construction, as the flow is not a constructor argument; the note about the
    // automatic name is rewritten here.
    view->setFlowId(opening.request().flowId);
    EditorFrame* frame = openAggregateFrame(opening, {TaskType::benfordAnalysis, 620, 0.88}, view,
                                            [view](EditorFrame& frame) -> AggregateSave {
        const BenfordEditorState& state = view->state();
        // Two separate checks: an incomplete form yields no save action without a message, while a
        // problem found by saveProblem() is shown in the frame. The second check depends on the
        // mode, as the output table section exists in native mode only.
        if (!state.canSave()) return std::nullopt;
        if (auto problem = state.saveProblem(view->nativeMode())) {
            frame.showMessage(QString::fromStdString(*problem), EditorMessageKind::warning);
            return std::nullopt;
        }
        const std::string field = state.fieldName();
        const int digits = state.digitCount;
        const std::string output = state.resolvedOutputTableName();
        return [field, digits, output](TaskSettingsSaver& saver, AnalyticsTask& t) {
            saver.saveBenford(t, field, digits, output);
        };
    });
    followCanSave(frame, view, view->state().canSave());
    return frame;
}

}  // namespace fernhollow::ui
