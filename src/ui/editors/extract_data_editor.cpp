// The Extract Data editor: the filter with its first-N count, the fields to keep in their
// order, and the output table's name.
#include <algorithm>
#include <tuple>
#include "ui/shell/qt_text.h"
#include "ui/shell/tour_hooks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/sql_generators/task_filter.h"
#include "core/task_editors/extract_data_editor_state.h"
#include "core/variables/flow_variable_names.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/field_pick_lists.h"
#include "ui/editors/switch_row.h"
#include "ui/editors/task_opening.h"
#include "ui/editors/view_editor.h"
#include "ui/formula/field_variable_picker_dialog.h"
#include "ui/formula/formula_expression_field.h"

namespace fernhollow::ui {

namespace {


// The form for one extract task, with state_ as the single source of truth. Each control writes
// its change to state_, handlers that affect other controls then call refresh(), and save() reads
// state_ alone. A new control therefore needs a handler that writes to state_, or its value will
// not be saved.
class ExtractDataView : public QWidget {
public:
    // Copies the task's name, filter, fields and table name into members first, then creates each
    // control with its starting value and connects it afterwards. The opening is kept by reference
    // and the frame by pointer, so both must outlive this view.
    ExtractDataView(TaskOpening& opening, EditorFrame* frame)
        : opening_(opening), frame_(frame), taskName_(opening.taskRef().name),
          state_(opening.taskRef().name, opening.taskRef().filter, opening.taskRef().inputData,
                 opening.taskRef().outputTableName),
          fields_(opening.primaryInputFields()) {
        const auto path = opening.ownModeDatabasePath();
        // A path made only of blanks counts as no path: "  " trims to nothing and leaves session
        // mode off.
        sessionMode_ = path && !QString::fromStdString(*path).trimmed().isEmpty();
        FieldVariableContext context = opening.fieldVariables();
        FieldVariableContext scopeContext = context;
        // Outside session mode the count and table name fields get a context without the project
        // path, while the filter field keeps the full one. That is why two copies of the context
        // exist.
        if (!sessionMode_) scopeContext.projectPath.reset();

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);

        QVBoxLayout* filterBox = framedBox(layout, "Filter Expression:", "filterSection");
        auto* hint = new QLabel("Type a formula (e.g. AMOUNT > 1000), or press F2 for a list of fields and variables.");
        hint->setWordWrap(true);
        hint->setStyleSheet("color: gray; font-size: 12px;");
        filterBox->addWidget(hint);
        FormulaExpressionField::Options options;
        options.richEditor = sessionMode_;
        options.hint = "Enter a filter expression (e.g., AMOUNT > 1000). Press F2 to insert fields or variables.";
        options.richHint = "Type a filter (e.g. AMOUNT > 1000). Tab to insert, F2 for fields/variables.";
        options.maxLines = 2;
        options.richMaxLines = 2;
        filter_ = new FormulaExpressionField(q(state_.expression), context, options);
        filter_->setObjectName("filterExpression");
        filterBox->addWidget(filter_);
        connect(filter_, &FormulaExpressionField::textChanged, this,
                [this](const QString& text) { state_.expression = text.toStdString(); });

        QVBoxLayout* recordsBox = framedBox(layout, QString(), "recordsSection");
        allRecords_ = new SwitchRow("Extract all records", state_.allRecords, "allRecords");
        recordsBox->addWidget(allRecords_);
        countRow_ = new QWidget;
        auto* countLayout = new QHBoxLayout(countRow_);
        countLayout->setContentsMargins(0, 0, 0, 0);
        countLayout->addWidget(new QLabel("Extract first"));
        count_ = new QLineEdit(q(state_.firstCount));
        count_->setObjectName("firstCount");
        count_->setAlignment(Qt::AlignCenter);
        count_->setFixedWidth(200);
        count_->setPlaceholderText("e.g. 100 or F2 for variable");
        new FieldVariableF2Scope(count_, scopeContext, false, true);
        countLayout->addWidget(count_);
        countLayout->addWidget(new QLabel("transactions"));
        countLayout->addStretch(1);
        recordsBox->addWidget(countRow_);
        connect(allRecords_, &SwitchRow::toggled, this, [this](bool on) {
            state_.allRecords = on;
            refresh();
        });
        // No refresh here, because no other control's look depends on the count.
        connect(count_, &QLineEdit::textChanged, this, [this](const QString& text) { state_.firstCount = text.toStdString(); });

        QVBoxLayout* fieldsBox = framedBox(layout, QString(), "fieldsSection");
        allFields_ = new SwitchRow("Extract all fields", state_.allFields, "allFields");
        fieldsBox->addWidget(allFields_);
        FieldPickLists::Options pick;
        pick.chosenTitle = "Fields to Extract:";
        pick.emptyChosen = "No fields selected for extraction";
        pick.addTooltip = "Add to extract";
        pick.removeTooltip = "Remove from extract";
        pick.bulkButtons = true;
        pick.height = 180;
        lists_ = new FieldPickLists(pick);
        fieldsBox->addWidget(lists_);
        connect(allFields_, &SwitchRow::toggled, this, [this](bool on) {
            state_.setAllFields(on);
            refresh();
        });
        connect(lists_, &FieldPickLists::addClicked, this, [this](int row) {
            // The row counts only the fields still on offer, so it is looked up in available_ and
            // not in fields_. With inputs A, B, C and B already chosen, available_ is A, C, and
            // row 1 adds C. A row outside the list adds nothing.
            if (row >= 0 && row < int(available_.size())) state_.addField(available_[std::size_t(row)]);
            refresh();
        });
        connect(lists_, &FieldPickLists::removeClicked, this, [this](int row) {
            state_.removeAt(std::size_t(row));
            refresh();
        });
        connect(lists_, &FieldPickLists::moved, this, [this](int from, int to) {
            state_.move(std::size_t(from), std::size_t(to));
            refresh();
        });
        connect(lists_, &FieldPickLists::selectAllClicked, this, [this] {
            state_.selectAll(fields_);
            refresh();
        });
        connect(lists_, &FieldPickLists::deselectAllClicked, this, [this] {
            state_.deselectAll();
            refresh();
        });

        QVBoxLayout* outputBox = framedBox(layout, QString(), "outputSection");
        // Hides the whole framed section through the widget that owns the box layout. The controls
        // inside are still created, since refresh() and the handlers use their pointers in this
        // case too.
        if (opening.request().viewTables) outputBox->parentWidget()->hide();
        autoNumber_ = new SwitchRow("Auto-number output table", state_.autoNumber, "autoNumber");
        outputBox->addWidget(autoNumber_);
        tableRow_ = new QWidget;
        auto* tableLayout = new QVBoxLayout(tableRow_);
        tableLayout->setContentsMargins(0, 0, 0, 0);
        tableLayout->addWidget(new QLabel("Output table name"));
        table_ = new QLineEdit(q(state_.customTableName));
        table_->setObjectName("outputTableName");
        table_->setPlaceholderText(sessionMode_ ? "e.g. HighValueTransactions (F2 for variables)"
                                                : "e.g. HighValueTransactions (F2 for fields/variables)");
        new FieldVariableF2Scope(table_, scopeContext, false, true);
        tableLayout->addWidget(table_);
        outputBox->addWidget(tableRow_);
        connect(autoNumber_, &SwitchRow::toggled, this, [this](bool on) {
            state_.autoNumber = on;
            refresh();
        });
        connect(table_, &QLineEdit::textChanged, this,
                [this](const QString& text) { state_.customTableName = text.toStdString(); });
        layout->addStretch(1);
        // Brings visibility, subtitles and both field lists in line with the loaded state, as no
        // handler has run yet.
        refresh();
        // Escape asks before it drops a filter, a count, fields or a name typed here.
        frame_->setUnsavedCheck([this, opened = savedForm()] { return savedForm() != opened; });
    }

    // Runs its checks in order, and the first one that fails shows its message and returns with
    // the dialog still open and nothing stored. Only when all have passed is the task saved and
    // the dialog accepted.
    void save() {
        if (const std::string problem = state_.saveProblem(true); !problem.empty()) {
            frame_->showMessage(q(problem), EditorMessageKind::warning);
            return;
        }
        // The checks below run on the combined filter, the same string that is stored, and not on
        // the text of the filter field alone.
        const std::string filter = state_.combinedFilter();
        if (const auto problem = taskFilterProblem(filter)) {
            frame_->showMessage(q(*problem));
            return;
        }
        // A bare name the run would not find is said now, not when the run fails; a second Save
        // keeps it (a variable the project sets itself).
        if (const auto hint = bareFlowVariableHint(filter, opening_.propagatedVariables()); hint && warnedFilter_ != filter) {
            // Remembering the filter is what lets the second Save through: the same text no longer
            // differs from warnedFilter_. If the filter is changed to another one with a hint, the
            // two differ again and the warning returns.
            warnedFilter_ = filter;
            frame_->showMessage(q(*hint), EditorMessageKind::warning);
            return;
        }
        const auto fields = state_.fieldsForSave();
        const std::string table = state_.outputTableNameForSave();
        // The lambda refers to this method's locals, so it relies on being run before save()
        // returns.
        opening_.save([&](TaskSettingsSaver& saver, AnalyticsTask& task) {
            saver.saveExtractData(task, taskName_, filter, fields, table);
        });
        // Reported after the task has been saved, so a filter refused by a check above never
        // reaches the tour.
        TourHooks::current().extractFilterSaved(filter);
        frame_->accept();
    }

protected:
    // Every opening starts in the filter, so what the user types goes there, in a second editor too.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // A widget can be shown more than once, for example after being hidden, and without this
        // flag each showing would pull the cursor back from the field the user was in.
        if (focusedOnce_) return;
        focusedOnce_ = true;
        filter_->textWidget()->setFocus(Qt::OtherFocusReason);
    }

private:
    // What a save would store, to tell whether anything was changed.
    std::tuple<std::string, std::vector<std::string>, std::string> savedForm() const {
        // Uses the same three state calls as save(), so the comparison follows what would be
        // stored. The field names compare as an ordered list, so moving a field counts as a change
        // even when the set stays the same.
        return {state_.combinedFilter(), state_.fieldsForSave(), state_.outputTableNameForSave()};
    }

    // Redraws everything that depends on state_: which rows are visible, the subtitles and the two
    // field lists. It leaves the switches' positions and the typed texts alone, as those are where
    // the changes come from, so a handler can call it without setting itself off again.
    void refresh() {
        countRow_->setVisible(!state_.allRecords);
        allRecords_->setSubtitle(state_.allRecords ? "Every matching record is included." : QString());
        lists_->setVisible(!state_.allFields);
        allFields_->setSubtitle(state_.allFields ? "All columns from the input table are included." : QString());
        tableRow_->setVisible(!state_.autoNumber);
        if (state_.autoNumber) {
            // The note depends on both the switch and the mode, giving four texts in all; a change
            // to the wording of one mode usually needs its counterpart checked too.
            autoNumber_->setSubtitle(sessionMode_ ? autoNamedOutputNote(taskName_, opening_.request().flowId)
                                                  : "Output is named \"" + q(taskName_) + "\" (ACL EXTRACT TO table).");
        } else {
            autoNumber_->setSubtitle(sessionMode_ ? "Output is saved with a custom name and persists across sessions."
                                                  : "Output is extracted to the custom filename / table name below.");
        }
        std::vector<FieldPickLists::AvailableRow> available;
        // Refilled in step with the visible rows: each field that is not skipped adds one entry to
        // both lists, so the same index means the same field in each.
        available_.clear();
        for (const AclField& field : fields_) {
            if (std::find(state_.selected.begin(), state_.selected.end(), field.name) != state_.selected.end()) continue;
            available_.push_back(field.name);
            available.push_back({q(field.name), q(field.type), true});
        }
        std::vector<FieldPickLists::ChosenRow> chosen;
        // Walks the chosen names and not the input fields, which keeps the user's order. A chosen
        // name that the input no longer has still gets a row, so it can be seen and removed.
        for (const std::string& name : state_.selected) {
            chosen.push_back({q(name), q(ExtractDataEditorState::typeOf(name, fields_)), {}, {}});
        }
        lists_->setRows(available, chosen);
    }

    TaskOpening& opening_;
    EditorFrame* frame_;
    std::string taskName_;
    std::string warnedFilter_;  // the filter a bare variable name was said of
    ExtractDataEditorState state_;
    FieldList fields_;
    std::vector<std::string> available_;  // names behind the available rows
    bool sessionMode_ = false;
    bool focusedOnce_ = false;
    FormulaExpressionField* filter_;
    SwitchRow* allRecords_;
    QWidget* countRow_;
    QLineEdit* count_;
    SwitchRow* allFields_;
    FieldPickLists* lists_;
    SwitchRow* autoNumber_;
    QWidget* tableRow_;
    QLineEdit* table_;
};

}  // namespace

QDialog* openExtractDataEditor(TaskOpening& opening) {
    // The shared opener is given the view as a template argument. Nothing inside the class calls
    // save(), so that method has to stay public for use from outside.
    return openViewEditor<ExtractDataView>(opening, TaskType::extractData, 750, DeleteKind::confirm);
}

}  // namespace fernhollow::ui
