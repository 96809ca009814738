/*
 * Lets the user build a crosstab from row fields, one column field and value fields, all kept in a
 * CrosstabEditorState. User actions change state_ first, and refresh() then fills the lists again
 * from it, so the widgets are a picture of the state and not its source. Typing a separator is the
 * exception: it updates state_ without a redraw. On save, openCrosstabEditor's callback takes the
 * configuration from state_ through fieldConfig() and passes it to saveConfig.
 */
#include "ui/editors/crosstab_editor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/task_editors/chosen_list.h"
#include "ui/editors/aggregate_editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/field_chooser_lists.h"
#include "ui/editors/task_edit_popup_header.h"

namespace fernhollow::ui {

// Builds the choosers, connects them and calls refresh() last, because refresh() writes to all six
// lists. nativeMode decides the look of the value section here and, through state_, whether value
// rows get a method control.
CrosstabEditor::CrosstabEditor(const std::string& taskName, const std::string& config, std::vector<AclField> inputs,
                               bool nativeMode, bool showHeader, QWidget* parent)
    : QWidget(parent), state_(config, nativeMode), inputs_(std::move(inputs)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (showHeader) layout->addWidget(new TaskEditPopupHeader(TaskType::crosstab, QString::fromStdString(taskName)));
    const int small = 120;
    rowAvailable_ = new AvailableFieldList("rowAvailable", "Add field", "No fields available", small);
    rowChosen_ = new ChosenFieldList("rowChosen", "Remove field", "No row fields selected", small);
    columnAvailable_ = new AvailableFieldList("columnAvailable", "Add field", "No fields available", small);
    columnChosen_ = new ChosenFieldList("columnChosen", "Remove field", "No column field selected", small);
    // state_ holds at most one column field, so there is no order to change.
    columnChosen_->setReorderable(false);
    layout->addWidget(sectionTitle("Rows:"));
    addChooserColumns(layout, boldLabel("Available Fields:"), rowAvailable_, boldLabel("Row Fields:"), rowChosen_);
    layout->addWidget(sectionTitle("Column:"));
    addChooserColumns(layout, boldLabel("Available Fields:"), columnAvailable_, boldLabel("Column Field:"), columnChosen_);
    if (nativeMode) {
        valueAvailable_ = new AvailableFieldList("valueAvailable", "Add field", "No fields available", 200);
        valueChosen_ = new ChosenFieldList("valueChosen", "Remove field", "No value fields selected", 200);
        layout->addWidget(sectionTitle("Values:"));
        addChooserColumns(layout, boldLabel("Available Fields:"), valueAvailable_, boldLabel("Aggregate Fields:"),
                          valueChosen_, 1, 2);
    } else {
        valueAvailable_ = new AvailableFieldList("valueAvailable", "Add field", "No fields available", small);
        valueChosen_ = new ChosenFieldList("valueChosen", "Remove field", "No subtotal fields selected", small);
        layout->addWidget(sectionTitle("Subtotal:"));
        addChooserColumns(layout, boldLabel("Available Numeric/Print Fields:"), valueAvailable_,
                          boldLabel("Subtotal Fields:"), valueChosen_);
    }
    layout->addStretch(1);

    connect(rowAvailable_, &AvailableFieldList::addRequested, this, [this](const QString& name) {
        // Appended at the end, so fields stand in the order in which they were added until the
        // user rearranges them.
        state_.rows.push_back(name.toStdString());
        refresh();
    });
    connect(columnAvailable_, &AvailableFieldList::addRequested, this, [this](const QString& name) {
        // Assignment replaces an earlier column field: adding Region while Year is set leaves just
        // Region.
        state_.column = name.toStdString();
        refresh();
    });
    connect(valueAvailable_, &AvailableFieldList::addRequested, this, [this](const QString& name) {
        state_.addValue(name.toStdString(), inputs_);
        refresh();
    });
    const auto redraw = [this] { refresh(); };
    wireChosenList(rowChosen_, this, state_.rows, redraw);
    // The row index is ignored because the list shows at most one entry; removal empties the
    // optional.
    connect(columnChosen_, &ChosenFieldList::removeRequested, this, [this](int) {
        state_.column.reset();
        refresh();
    });
    wireChosenList(valueChosen_, this, state_.values, redraw);
    refresh();
}

// The method drop-down and, for Concat, the "Sep" field of one value row.
QWidget* CrosstabEditor::valueControl(std::size_t index) {
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    // This reference serves only while the row is being built. The handlers below capture the
    // index and look the value up again, since the vector may have changed by the time they run.
    const CrosstabAggSpec& spec = state_.values[index];
    auto* method = new QComboBox;
    method->setObjectName("valueMethod");
    for (const auto& [value, label] : CrosstabEditorState::methodChoices())
        method->addItem(QString::fromStdString(label), static_cast<int>(value));
    // The method travels as item data, so the lookup does not depend on the order in which
    // methodChoices() lists the methods.
    method->setCurrentIndex(method->findData(static_cast<int>(spec.method)));
    row->addWidget(method);
    // activated fires on a user's choice and not on setCurrentIndex, so building the row does not
    // write to state_.
    connect(method, &QComboBox::activated, this, [this, index, method](int choice) {
        if (index >= state_.values.size()) return;
        state_.values[index] = state_.values[index].copyWith(static_cast<CrosstabAggMethod>(method->itemData(choice).toInt()));
        // After the drop-down's signal: the rebuild deletes it.
        QTimer::singleShot(0, this, [this] { refresh(); });
    });
    // Decided when the row is built. Switching a value to or from Concat shows or hides this field
    // because the handler above asks for a redraw.
    if (spec.method == CrosstabAggMethod::concat) {
        row->addWidget(new QLabel("Sep"));
        auto* separator = new QLineEdit(QString::fromStdString(spec.separator));
        separator->setObjectName("valueSeparator");
        separator->setFixedWidth(56);
        row->addWidget(separator);
        // No refresh() here: a rebuild would replace this line edit after the first character and
        // the user would lose the cursor.
        connect(separator, &QLineEdit::textChanged, this, [this, index](const QString& text) {
            if (index < state_.values.size())
                state_.values[index] = state_.values[index].copyWith(std::nullopt, text.toStdString());
        });
    }
    return cell;
}

// Recomputes the available and chosen lists from state_ and inputs_. It replaces the value rows'
// widgets too, so a handler belonging to such a widget must not call it directly but has to wait
// until its signal is done.
void CrosstabEditor::refresh() {
    // Rows and column draw on one pool, so both lists get the same fields.
    const std::vector<AclField> free = state_.availableForRowsAndColumn(inputs_);
    rowAvailable_->setFields(free);
    columnAvailable_->setFields(free);
    valueAvailable_->setFields(state_.availableForValues(inputs_));
    rowChosen_->setEntries(namedEntries(state_.rows, inputs_));
    // Turns the optional into a list of one or none, the form that namedEntries takes.
    columnChosen_->setEntries(namedEntries(state_.column ? std::vector{*state_.column} : std::vector<std::string>{}, inputs_));
    std::vector<ChosenFieldList::Entry> values;
    for (std::size_t i = 0; i < state_.values.size(); ++i) {
        const std::string& field = state_.values[i].field;
        // Without the native mode a value is a plain subtotal field: its entry has no method
        // control and is made like the row and column entries.
        if (!state_.nativeMode()) {
            values.push_back(namedEntries({field}, inputs_).front());
            continue;
        }
        const std::string type = chosen_list::typeOf(field, inputs_);
        // If typeOf gives "N" for Amount the label reads "Amount (N)"; with an empty type it is
        // just "Amount".
        const QString label = QString::fromStdString(field) + (type.empty() ? "" : " (" + QString::fromStdString(type) + ")");
        // The entry carries a function that makes the control, not the control itself. The index
        // is captured by value because i changes with the loop.
        values.push_back({label, [this, i] { return valueControl(i); }});
    }
    valueChosen_->setEntries(values);
}

std::map<std::string, std::string> CrosstabEditor::captureForViewTables() const { return {{"fieldConfig", fieldConfig()}}; }

QDialog* openCrosstabEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    // The mode is read once and settles both the view's layout and the frame's width, 920 or 800.
    const bool native = opening.ownMode();
    auto* view = new CrosstabEditor(task.name, task.inputData, opening.primaryInputFields(), native, true);
    const std::string name = task.name;
    return openAggregateFrame(opening, {TaskType::crosstab, native ? 920 : 800, 0.9, false}, view,
                              [view, name](EditorFrame&) -> AggregateSave {
                                  // Saving has two steps. The configuration is read from the view
                                  // here, and the returned function holds copies of name and
                                  // config, so it no longer needs the view when it runs.
                                  const std::string config = view->fieldConfig();
                                  return [name, config](TaskSettingsSaver& saver, AnalyticsTask& t) {
                                      saver.saveConfig(t, name, config);
                                  };
                              });
}

}  // namespace fernhollow::ui
