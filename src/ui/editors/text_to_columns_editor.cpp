// The Text to Columns editor: the field to split, the suffix and count of the new columns, and
// the delimiter.
#include <QButtonGroup>
#include "ui/shell/qt_text.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/task_editors/text_to_columns_editor_check.h"
#include "core/utils/config_text.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/task_opening.h"
#include "ui/editors/view_editor.h"
#include "ui/formula/field_variable_picker_dialog.h"

namespace fernhollow::ui {

namespace {


using Preset = TextToColumnsDelimiterPreset;
// The order here is the order of the radio buttons. Each button's id is its enum value, not its
// row in this table, so rows can be moved without changing which preset a click selects.
const std::pair<Preset, const char*> kPresets[] = {
    {Preset::comma, "Comma (,)"},         {Preset::tab, "Tab"},         {Preset::space, "Space"},
    {Preset::semicolon, "Semicolon (;)"}, {Preset::pipe, "Pipe (|)"},   {Preset::colon, "Colon (:)"},
    {Preset::custom, "Custom"},
};

// Holds a working copy of the task's configuration in config_. Each control writes its own part of
// that copy and then calls refresh(), which recomputes the preview, the message and the state of
// the Save button from config_ alone. The edited settings are encoded and handed on only in
// save(), so a new control needs both steps: store into config_, then refresh.
class TextToColumnsView : public RefreshedView {
public:
    TextToColumnsView(TaskOpening& opening, EditorFrame* frame)
        : opening_(opening), frame_(frame), taskName_(opening.taskRef().name),
          config_(TextToColumnsConfig::parse(opening.taskRef().inputData)) {
        // Only text-like input fields can be split, so other types are left out of the combo box.
        // The list is built once, when the editor opens.
        for (const AclField& field : opening.primaryInputFields()) {
            if (isTextLikeFieldType(field.type)) textFields_.push_back(field);
        }
        // A task with no source yet starts on the first text field. The default has to be stored
        // here because setting the combo box's index in code does not emit activated, so the
        // handler below would not record it.
        if (config_.sourceField.empty() && !textFields_.empty()) config_.sourceField = textFields_.front().name;
        // The editor has no control for the name root: it is always written empty.
        config_.outputNameRoot.clear();
        // The suffix and the column count take variables but no field names, so the fields are
        // removed from this copy of the context before the two inputs receive it.
        FieldVariableContext variables = opening.fieldVariables();
        variables.fields.clear();
        variables.aclMode = false;

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setMinimumWidth(560);
        layout->addWidget(helpLine("Split a text field into multiple columns using a delimiter. The original field is "
                                   "kept; new columns are appended."));
        layout->addWidget(boldLabel("Source Field"));
        source_ = new QComboBox;
        source_->setObjectName("sourceField");
        int shown = -1;
        for (const AclField& field : textFields_) {
            // The visible text carries the type, as in "Address (String)", while the item data
            // holds the bare name "Address". The handler below reads the data, so the label can
            // change without touching what is stored.
            source_->addItem(q(field.name) + " (" + q(field.type) + ")", q(field.name));
            if (field.name == config_.sourceField) shown = source_->count() - 1;
        }
        source_->setCurrentIndex(shown >= 0 ? shown : (textFields_.empty() ? -1 : 0));
        source_->setEnabled(!textFields_.empty());
        layout->addWidget(source_);
        auto* noText = new QLabel("No text fields available on the input.");
        noText->setObjectName("noTextFields");
        noText->setStyleSheet("color: #e65100;");
        noText->setVisible(textFields_.empty());
        layout->addWidget(noText);
        connect(source_, &QComboBox::activated, this, [this](int index) {
            config_.sourceField = source_->itemData(index).toString().toStdString();
            refresh();
        });

        layout->addWidget(boldLabel("New Field Suffix"));
        layout->addWidget(helpLine("Appended before the column number. Example: Address + \"_\" \u2192 Address_1. Press "
                                   "F2 to insert a {{variable}}."));
        suffix_ = variableField("suffix", config_.suffix, "_ or {{variable}}", variables, layout);
        layout->addWidget(boldLabel("Number of Columns"));
        layout->addWidget(helpLine("1\u201320, or a {{variable}} (F2). When a variable is used, up to 20 columns are "
                                   "created. Extra split parts are dropped; missing parts are NULL."));
        // The count stays text in config_, since it may be a {{variable}} as well as a number.
        count_ = variableField("numColumns", config_.numColumnsRaw, "3 or {{variable}}", variables, layout);
        count_->setFixedWidth(220);

        layout->addWidget(boldLabel("Delimiter"));
        auto* group = new QButtonGroup(this);
        for (const auto& [preset, label] : kPresets) {
            auto* radio = new QRadioButton(label);
            // The object name is built from the preset's name, for example the prefix "delimiter_"
            // followed by what presetName() returns.
            radio->setObjectName(QString("delimiter_") + q(TextToColumnsConfig::presetName(preset)));
            radio->setChecked(config_.delimiterPreset == preset);
            group->addButton(radio, int(preset));
            layout->addWidget(radio);
        }
        // idClicked answers to clicks only, so the setChecked calls above do not pass through
        // here. The id converts straight back to the enum because it was registered as
        // int(preset).
        connect(group, &QButtonGroup::idClicked, this, [this](int id) {
            config_.delimiterPreset = Preset(id);
            refresh();
        });
        customLabel_ = new QLabel("Custom delimiter");
        layout->addWidget(customLabel_);
        custom_ = new QLineEdit(q(config_.customDelimiter));
        custom_->setObjectName("customDelimiter");
        custom_->setPlaceholderText("e.g. || or  --> ");
        layout->addWidget(custom_);
        connect(custom_, &QLineEdit::textChanged, this, [this](const QString& text) {
            config_.customDelimiter = text.toStdString();
            refresh();
        });

        preview_ = new QLabel;
        preview_->setObjectName("previewNames");
        preview_->setWordWrap(true);
        preview_->setStyleSheet("color: gray; font-size: 12px; font-style: italic;");
        layout->addWidget(preview_);
        problem_ = new QLabel;
        problem_->setObjectName("validationMessage");
        problem_->setWordWrap(true);
        problem_->setStyleSheet("color: #e65100;");
        layout->addWidget(problem_);
        layout->addStretch(1);
        // Must stay last: refresh() uses the custom delimiter, preview and message widgets, whose
        // pointers have no value until the lines above create them.
        refresh();
    }

    // Repeats the check behind the Save button, so an invalid configuration is not encoded even if
    // this is called by another route.
    void save() {
        if (!textToColumnsValidationMessage(config_).empty()) return;
        // The default goes into a copy, leaving config_ and the input as typed. A count of blanks
        // that got past the check is encoded as "3", the number the placeholder shows.
        TextToColumnsConfig built = config_;
        if (config_text::isBlank(built.numColumnsRaw)) built.numColumnsRaw = "3";
        const std::string text = built.encode();
        saveConfigAndClose(opening_, frame_, taskName_, text);
    }

private:
    // Builds the suffix and the count inputs, which differ only in the config_ member they write.
    // The initial text is passed to the constructor, before textChanged is connected, so creating
    // a field does not call refresh() on a half-built view.
    QLineEdit* variableField(const char* objectName, const std::string& text, const QString& hint,
                             const FieldVariableContext& variables, QVBoxLayout* layout) {
        auto* field = new QLineEdit(q(text));
        field->setObjectName(objectName);
        field->setPlaceholderText(hint);
        new FieldVariableF2Scope(field, variables, true, true);
        layout->addWidget(field);
        // One handler serves both inputs: it compares the sender with suffix_ when the text
        // changes, by which time the constructor has stored the returned pointer. A third input
        // built this way would write into the count.
        connect(field, &QLineEdit::textChanged, this, [this, field](const QString& typed) {
            (field == suffix_ ? config_.suffix : config_.numColumnsRaw) = typed.toStdString();
            refresh();
        });
        return field;
    }

    // Sets only labels, visibility and the Save button, not the text of the inputs, so it cannot
    // set off textChanged and call itself again.
    void refresh() override {
        // The custom delimiter is hidden, not cleared, under another preset. Typing "||", choosing
        // Comma and returning to Custom shows "||" again.
        const bool custom = config_.delimiterPreset == Preset::custom;
        customLabel_->setVisible(custom);
        custom_->setVisible(custom);
        const std::string preview = textToColumnsPreview(config_);
        preview_->setText(preview.empty() ? QString() : "New columns: " + q(preview));
        preview_->setVisible(!preview.empty());
        // One string decides everything: empty means valid, hides the message and enables Save;
        // otherwise it is both the text shown and the reason Save is off.
        const std::string message = textToColumnsValidationMessage(config_);
        problem_->setText(q(message));
        problem_->setVisible(!message.empty());
        frame_->saveButton()->setEnabled(message.empty());
    }

    TaskOpening& opening_;
    EditorFrame* frame_;
    std::string taskName_;
    TextToColumnsConfig config_;
    FieldList textFields_;
    QComboBox* source_;
    QLineEdit* suffix_ = nullptr;
    QLineEdit* count_ = nullptr;
    QLabel* customLabel_;
    QLineEdit* custom_;
    QLabel* preview_;
    QLabel* problem_;
};

}  // namespace

// With immediateCloses, Delete asks no question: the task is deleted at once and the editor
// closes.
QDialog* openTextToColumnsEditor(TaskOpening& opening) {
    return openViewEditor<TextToColumnsView>(opening, TaskType::textToColumns, 640, DeleteKind::immediateCloses, 0.9);
}

}  // namespace fernhollow::ui
