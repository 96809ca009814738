// The editors whose main input is a task filter: Count and Total.
#include "ui/editors/filter_editors.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/task_editors/chosen_list.h"
#include "core/utils/config_text.h"
#include "ui/editors/aggregate_editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/field_chooser_lists.h"
#include "ui/formula/formula_expression_field.h"

namespace fernhollow::ui {

// The stored filter is parsed once. The section shows just its expression, while stored_ keeps the
// other parts for filter().
CountEditor::CountEditor(const std::string& filter, FieldVariableContext context, QWidget* parent)
    : QWidget(parent), stored_(CountFilter::parse(filter)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    section_ = new TaskFilterExpressionSection("Filter Expression:", QString::fromStdString(stored_.expression),
                                               std::move(context));
    section_->setMinimumWidth(460);
    layout->addWidget(section_);
    layout->addStretch(1);
}

// Puts the edited expression into a copy of the parsed filter, so a stored limit comes through
// although the editor does not show it. The copy leaves stored_ untouched, and the method can be
// called repeatedly.
std::string CountEditor::filter() const {
    CountFilter edited = stored_;
    edited.expression = section_->text().toStdString();
    return edited.generate();
}

std::map<std::string, std::string> CountEditor::captureForViewTables() const { return {{"filter", filter()}}; }

// The initializer list reads context.fields before the body moves context into the filter section.
// Moving it earlier could leave state_ without its fields.
TotalEditor::TotalEditor(const std::string& fieldConfig, const std::string& filter, FieldVariableContext context,
                         QWidget* parent)
    : QWidget(parent), state_(fieldConfig, filter, context.fields) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    section_ = new TaskFilterExpressionSection("Filter (optional):", QString::fromStdString(filter), std::move(context));
    layout->addWidget(section_);
    layout->addSpacing(8);
    available_ = new AvailableFieldList("totalAvailable", "Add field", "No numeric fields available", 300);
    chosen_ = new ChosenFieldList("totalChosen", "Remove field", "No fields selected", 300);
    available_->setMinimumWidth(200);
    chosen_->setMinimumWidth(200);
    addChooserColumns(layout, boldLabel("Available Numeric Fields:"), available_, boldLabel("Fields to Total:"), chosen_);
    layout->addStretch(1);
    connect(available_, &AvailableFieldList::addRequested, this, [this](const QString& name) {
        state_.add(name.toStdString());
        refresh();
    });
    // Passes state_.fields with refresh() as the follow-up, the same path of change and redraw as
    // for adding above.
    wireChosenList(chosen_, this, state_.fields, [this] { refresh(); });
    refresh();
}

// Redraws both lists from state_, which holds the choice. fieldConfig() reads state_ too, so a
// change has to go there and not just into a list widget.
void TotalEditor::refresh() {
    // Every numeric field stays listed; only the ones not chosen yet can be added.
    available_->setFields(state_.numericFields(),
                          [this](const AclField& field) { return !chosen_list::contains(state_.fields, field.name); });
    std::vector<ChosenFieldList::Entry> entries;
    // The entries follow the order of state_.fields; the type is looked up by name for display.
    for (const std::string& name : state_.fields) entries.push_back({fieldWithType(name, state_.typeOf(name)), {}});
    chosen_->setEntries(entries);
}

// Reads the input at the time of the call. Blanks around the text are dropped, so a filter made of
// spaces becomes an empty one.
std::string TotalEditor::filter() const { return config_text::trim(section_->text().toStdString()); }

std::map<std::string, std::string> TotalEditor::captureForViewTables() const {
    return {{"fieldConfig", fieldConfig()}, {"filter", filter()}};
}

QDialog* openCountEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* view = new CountEditor(task.filter, opening.fieldVariables());
    const std::string name = task.name;
    // Saving takes two steps. This lambda reads the open view; the one it returns holds copies of
    // the name and the filter, so the write itself needs neither the view nor the task reference
    // taken above.
    return openAggregateFrame(opening, {TaskType::count, 550, 0.8}, view, [view, name](EditorFrame&) -> AggregateSave {
        const std::string filter = view->filter();
        return [name, filter](TaskSettingsSaver& saver, AnalyticsTask& t) { saver.saveFilter(t, name, filter); };
    });
}

QDialog* openTotalEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* view = new TotalEditor(task.inputData, task.filter, opening.fieldVariables());
    const std::string name = task.name;
    return openAggregateFrame(opening, {TaskType::total, 500, 0.8}, view, [view, name](EditorFrame&) -> AggregateSave {
        // Both texts are read in one go and written with one saver call, so the stored fields and
        // filter come from the same state of the view.
        const std::string config = view->fieldConfig();
        const std::string filter = view->filter();
        return [name, config, filter](TaskSettingsSaver& saver, AnalyticsTask& t) {
            saver.saveConfigAndFilter(t, name, config, filter);
        };
    });
}

}  // namespace fernhollow::ui
