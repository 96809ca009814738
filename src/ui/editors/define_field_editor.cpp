// The Define Field editor: the new field's name and its formula (with conditions tried in
// order), or a static field over a source field. DuckDB checks the formula on the database
// worker: on Check, while the user types (a new keystroke abandons the probe in flight) and
// before Save.
#include <QCheckBox>
#include "ui/shell/qt_text.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/duckdb/duckdb_manager.h"
#include "core/task_editors/define_field_editor_state.h"
#include "core/task_editors/define_field_formula_check.h"
#include "core/utils/config_text.h"
#include "ui/editors/editor_frame.h"
#include "ui/editors/editor_openers.h"
#include "ui/editors/editor_widgets.h"
#include "ui/editors/switch_row.h"
#include "ui/editors/task_opening.h"
#include "ui/formula/define_field_condition_dialog.h"
#include "ui/formula/formula_expression_field.h"
#include "ui/formula/formula_help_dialog.h"
#include "ui/formula/layout_rows.h"
#include "ui/formula/parse_to_date_dialog.h"
#include "ui/formula/text_field_access.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {


const char* kNamingRules =
    "\u2022 Field names must start with a letter\n\u2022 Field names can only contain letters, numbers, and "
    "underscores\n\u2022 Field names must be unique\n\u2022 Field names are case-insensitive in ACL";
// Shown outside the own mode; in the own mode showFormulaHelp() opens FormulaHelpDialog instead.
const char* kFormulaTips =
    "Examples:\n\u2022 Simple arithmetic: Amount * 1.08\n\u2022 String manipulation: UPPER(Customer_Name)\n"
    "\u2022 Dates: DATE(Invoice_Date, \"YYYYMMDD\")\n\u2022 Conditional: IF(Amount > 1000, \"High\", \"Low\")\n\n"
    "Use existing field names in your formulas.\nYou can use most ACL functions and operators.";

// Pause after a keystroke before the formula is probed.
constexpr int kTypingPauseMs = 300;

// The table the upstream task writes, for the date parser's sample values.
class DefineFieldView : public QWidget {
public:
    // Loads the starting configuration into state_, builds the formula, conditional and static
    // sections, and calls refresh() once all the widgets it touches exist. From then on handlers
    // change state_ first and let refresh() show the outcome.
    DefineFieldView(TaskOpening& opening, EditorFrame* frame)
        : opening_(opening), frame_(frame), taskName_(opening.taskRef().name),
          fields_(opening.primaryInputFields()), state_(opening.startingConfig(opening.taskRef().inputData), fields_) {
        ownMode_ = opening.ownMode();
        projectPath_ = opening.ownModeDatabasePath();
        // A blank path becomes no path, so later code needs to test just the optional.
        if (projectPath_ && config_text::isBlank(*projectPath_)) projectPath_.reset();
        typingTimer_ = new QTimer(this);
        typingTimer_->setSingleShot(true);
        // start() on a running timer begins the pause anew: keystrokes at 0, 200 and 400 ms lead
        // to one probe at 700 ms.
        typingTimer_->setInterval(kTypingPauseMs);
        connect(typingTimer_, &QTimer::timeout, this, [this] { startCheck(false); });

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setMinimumWidth(600);
        layout->addWidget(boldLabel("New Field Name:"));
        auto* nameRow = new QHBoxLayout;
        fieldName_ = new QLineEdit(q(state_.fieldName));
        fieldName_->setObjectName("fieldName");
        fieldName_->setPlaceholderText("Enter field name");
        nameRow->addWidget(fieldName_, 1);
        auto* rules = iconButton("namingRules", "help_outline", Qt::gray, "Field Naming Rules");
        connect(rules, &QToolButton::clicked, this, [this] { showEditorHelp(this, "Field Naming Rules", kNamingRules); });
        nameRow->addWidget(rules);
        layout->addLayout(nameRow);
        // Kept as typed; save() trims a copy for its own test. The name is not part of
        // checkInput(), so changing it leaves a shown check result in place.
        connect(fieldName_, &QLineEdit::textChanged, this, [this](const QString& t) { state_.fieldName = t.toStdString(); });
        // Update Field Flow opens the editor again on the new fields, with what was typed here.
        opening.setDraft([this] { return state_.fieldConfig(); });

        buildFormulaSection(layout);

        QVBoxLayout* conditionalBox = framedBox(layout, QString(), "conditionalBox");
        conditional_ = new SwitchRow("Conditional Field", state_.conditional, "conditionalField");
        conditionalBox->addWidget(conditional_);
        conditionsPanel_ = new QWidget;
        auto* panel = new QVBoxLayout(conditionsPanel_);
        panel->setContentsMargins(0, 0, 0, 0);
        auto* header = new QHBoxLayout;
        header->addWidget(boldLabel("Conditions and Values:"), 1);
        auto* add = new QPushButton(IconFont::icon("add", Qt::white, 18), "Add Condition");
        add->setObjectName("addCondition");
        add->setStyleSheet(QString("QPushButton { background: %1; color: white; padding: 4px 12px; }")
                               .arg(Theme::css(Theme::instance().color(ColorRole::success))));
        header->addWidget(add);
        panel->addLayout(header);
        noConditions_ = new QLabel("No conditions added yet. Click \"Add Condition\" to get started.");
        noConditions_->setObjectName("noConditions");
        noConditions_->setAlignment(Qt::AlignCenter);
        noConditions_->setStyleSheet("color: gray; font-style: italic; border: 1px solid lightgray; padding: 12px;");
        panel->addWidget(noConditions_);
        conditionsHeader_ = new QWidget;
        conditionsHeader_->setObjectName("conditionsHeader");
        conditionsHeader_->setStyleSheet("#conditionsHeader { background: #eeeeee; }");
        auto* headings = new QHBoxLayout(conditionsHeader_);
        // The left margin of 26 px is the row's 2 px margin, the 18 px drag handle and 6 px for
        // the gap, so the heading starts above the condition text.
        headings->setContentsMargins(2 + 18 + 6, 4, 2, 4);
        headings->addWidget(boldLabel("Condition"), 1);
        headings->addWidget(boldLabel("Value"), 1);
        // Keeps 60 px free above the edit and remove buttons that end each row.
        headings->addSpacing(2 * 30);
        panel->addWidget(conditionsHeader_);
        conditions_ = new QListWidget;
        conditions_->setObjectName("conditionRows");
        conditions_->setDragDropMode(QAbstractItemView::InternalMove);
        conditions_->setDefaultDropAction(Qt::MoveAction);
        conditions_->setAlternatingRowColors(true);
        panel->addWidget(conditions_);
        conditionalBox->addWidget(conditionsPanel_);
        // Qt gives the destination as the row to insert before, counted while the moved row is
        // still in its old place. Dragging the first of three rows to the end reports start 0 and
        // to 3, and moveCondition receives these numbers unchanged.
        connect(conditions_->model(), &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int start, int, const QModelIndex&, int to) {
                    // Queued, because refresh() clears the list and that must not happen while its
                    // model is still reporting the move.
                    QMetaObject::invokeMethod(this, [this, start, to] {
                        state_.moveCondition(std::size_t(start), std::size_t(to));
                        formulaEdited();
                        refresh();
                    }, Qt::QueuedConnection);
                });
        // No row means that the confirmed condition is added at the end.
        connect(add, &QPushButton::clicked, this, [this] { editCondition(std::nullopt); });
        connect(conditional_, &SwitchRow::toggled, this, [this](bool on) {
            state_.setConditional(on);
            // The switch is part of checkInput(), so an earlier result no longer describes the
            // current settings.
            formulaEdited();
            refresh();
        });

        QVBoxLayout* staticBox = framedBox(layout, QString(), "staticBox");
        static_ = new SwitchRow("Static Field", state_.isStatic, "staticField");
        staticBox->addWidget(static_);
        sourceRow_ = new QWidget;
        auto* sourceLayout = new QVBoxLayout(sourceRow_);
        sourceLayout->setContentsMargins(0, 0, 0, 0);
        sourceLayout->addWidget(new QLabel("Source Field (carry last non-blank value downward):"));
        source_ = new QComboBox;
        source_->setObjectName("staticSource");
        source_->setPlaceholderText("Select source field");
        // The combo box has the same order as fields_, which lets the handler below use its index
        // directly.
        for (const AclField& field : fields_) source_->addItem(q(field.name));
        sourceLayout->addWidget(source_);
        staticBox->addWidget(sourceRow_);
        // activated comes from the user alone, so the setCurrentIndex in refresh() does not write
        // back to state_.
        connect(source_, &QComboBox::activated, this, [this](int index) {
            if (index >= 0) state_.staticSource = fields_[std::size_t(index)].name;
        });
        connect(static_, &SwitchRow::toggled, this, [this](bool on) {
            state_.setStatic(on);
            formulaEdited();
            refresh();
        });
        layout->addStretch(1);
        refresh();
        // A formula that is already there gets its verdict on opening. The zero timer puts this
        // off until the event loop runs, after the constructor has returned.
        if (ownMode_ && !config_text::isBlank(state_.formula)) {
            QTimer::singleShot(0, this, [this] { startCheck(false); });
        }
    }

    // Saves in one of three ways: a static field with its own type and no formula check, a field
    // without a name at once and with an empty type, and any other field after startCheck(true),
    // whose result handler calls finishSave() if the formula is valid.
    void save() {
        // A second press while a save check is running is ignored. A probe started by typing does
        // not block saving; startCheck(true) abandons it and takes its place.
        if (checking_ && savePending_) return;
        const std::string name = config_text::trim(state_.fieldName);
        // Tested before the name, so a static field needs a source field here but is not stopped
        // by an empty name or formula.
        if (state_.isStatic) {
            if (!state_.staticSource || config_text::isBlank(*state_.staticSource)) {
                frame_->showMessage("Select a source field for Static Field.", EditorMessageKind::warning);
                return;
            }
            finishSave(state_.staticType());
            return;
        }
        // Without a name the formula is not looked at, not even for being blank.
        if (name.empty()) {
            finishSave({});
            return;
        }
        if (config_text::isBlank(state_.formula)) {
            frame_->showMessage("Enter a formula before saving.", EditorMessageKind::warning);
            return;
        }
        // Returns before the verdict is known when a worker does the check; the save then goes on
        // in the done handler.
        startCheck(true);
    }

private:
    // Creates the formula field for both modes, but the check button, the date helper and the
    // result label for the own mode alone. Otherwise check_ and result_ stay null, which
    // setChecking(), showResult() and formulaEdited() allow for.
    void buildFormulaSection(QVBoxLayout* layout) {
        formulaSection_ = new QWidget;
        auto* column = new QVBoxLayout(formulaSection_);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(boldLabel("Default Formula:"));
        auto* row = new QHBoxLayout;
        FormulaExpressionField::Options options;
        options.richEditor = ownMode_;
        options.hint = "Enter a filter expression (e.g., AMOUNT > 1000). Press F2 to insert fields or variables.";
        options.maxLines = 3;
        formula_ = new FormulaExpressionField(q(state_.formula), opening_.fieldVariables(), options);
        formula_->setObjectName("formula");
        row->addWidget(formula_, 1);
        auto* help = iconButton("formulaHelp", "help_outline", Qt::gray, ownMode_ ? "DuckDB formula help" : "Formula tips");
        connect(help, &QToolButton::clicked, this, [this] { showFormulaHelp(); });
        row->addWidget(help, 0, Qt::AlignTop);
        column->addLayout(row);
        connect(formula_, &FormulaExpressionField::textChanged, this, [this](const QString& text) {
            // A signal that brings no new text must not hide a valid result or abandon a running
            // check.
            if (text.toStdString() == state_.formula) return;
            state_.formula = text.toStdString();
            formulaEdited();
            // Has to come after formulaEdited(), which stops this timer. A blank formula leaves it
            // stopped, so nothing is probed.
            if (ownMode_ && !config_text::isBlank(state_.formula)) typingTimer_->start();
        });
        if (ownMode_) {
            auto* buttons = new QHBoxLayout;
            check_ = new QPushButton("Check formula");
            check_->setObjectName("checkFormula");
            connect(check_, &QPushButton::clicked, this, [this] { checkButton(); });
            buttons->addWidget(check_);
            auto* parse = new QPushButton("Parse to date\u2026");
            parse->setObjectName("parseToDate");
            // The helper works on the input fields, so it is disabled when there are none.
            parse->setEnabled(!fields_.empty());
            connect(parse, &QPushButton::clicked, this, [this] { openParseDateHelper(); });
            buttons->addWidget(parse);
            buttons->addStretch(1);
            column->addLayout(buttons);
            result_ = new QLabel;
            result_->setObjectName("formulaCheckResult");
            result_->setWordWrap(true);
            result_->hide();
            column->addWidget(result_);
        }
        layout->addWidget(formulaSection_);
    }

    // Collects everything the check depends on. A change to any of these values must go through
    // formulaEdited(), or an outdated result stays on screen.
    DefineFieldFormulaCheck::Input checkInput() const {
        return {state_.conditions, projectPath_, config_text::trim(state_.formula), fields_,
                state_.conditional, opening_.propagatedVariables()};
    }

    // Answers the static and blank cases itself, because startCheck() would return from them
    // silently and the click would seem to do nothing.
    void checkButton() {
        if (state_.isStatic) {
            showResult(DefineFieldFormulaCheckResult{true, "Static Field does not use a formula.", {}, {}, {}});
            return;
        }
        if (config_text::isBlank(state_.formula)) {
            showResult(DefineFieldFormulaCheckResult::failure("Enter a default formula first."));
            return;
        }
        startCheck(false);
    }

    // Abandons the probe in flight; a newer one (or the user) decides now.
    void abandonCheck() {
        // The job holds its own share of this flag, so setting it reaches a running check, while
        // the reset below only lets go of the view's share.
        if (cancel_) cancel_->store(true);
        cancel_.reset();
        // Cancelling cannot call back a result that is already on its way. If a probe started as
        // generation 4 and an edit makes it 5, its done handler sees the difference and drops the
        // result.
        ++generation_;
        setChecking(false, false);
    }

    // Runs one formula check, on the database worker if there is one. forSave decides what
    // follows: a plain check ends with the result on display, a save check goes on to finishSave()
    // or reports why it cannot.
    void startCheck(bool forSave) {
        // A check started by button or Save already covers the last keystroke, so the waiting
        // probe would merely repeat it.
        typingTimer_->stop();
        // Comes before the early return, so a probe for an older formula is dropped even when
        // there is nothing new to check. It also raises generation_, which is why the number is
        // read afterwards.
        abandonCheck();
        if (state_.isStatic || config_text::isBlank(state_.formula)) return;
        cancel_ = std::make_shared<std::atomic<bool>>(false);
        const int generation = generation_;
        setChecking(true, forSave);
        // The input is gathered here, before the job is posted, and the cancel flag is a shared
        // pointer, so the job does not have to reach into the view.
        auto work = [input = checkInput(), cancel = cancel_](DuckDbManager& manager) {
            // A job may wait behind others on the worker; one abandoned in the meantime ends here
            // without starting the check.
            if (cancel->load()) return DefineFieldFormulaCheck::cancelled();
            return DefineFieldFormulaCheck::check(input, manager, cancel);
        };
        auto done = [this, generation, forSave](DefineFieldFormulaCheckResult result) {
            // Must be the first step: for an outdated result, cancel_ and the two flags already
            // belong to the newer check or to none.
            if (generation != generation_) return;  // an edit came after it
            cancel_.reset();
            setChecking(false, false);
            if (ownMode_) showResult(result);
            if (!forSave) return;
            // A valid formula is not enough, as the category is the type that goes into the saved
            // configuration.
            if (result.ok && result.aclCategory && !config_text::isBlank(*result.aclCategory)) {
                finishSave(config_text::trim(*result.aclCategory));
            } else {
                frame_->showMessage(result.message.empty() ? "Formula not valid \u2014 fix before saving."
                                                           : q(result.message));
            }
        };
        if (DatabaseWorker* worker = opening_.database()) {
            // A database error becomes a failed result and takes the same route through done, so
            // the buttons are released and a pending save tells the user what went wrong.
            worker->post<DefineFieldFormulaCheckResult>(work, this, done, [done](const DatabaseError& error) {
                done(DefineFieldFormulaCheckResult::failure(error.message));
            });
        } else {
            // Without a worker the check runs right here on a temporary manager. The interface
            // waits for it, and done has finished before startCheck() returns.
            DuckDbManager scratch;
            done(work(scratch));
        }
    }

    // Sets both flags and the buttons together so that they cannot disagree. A typing probe (true,
    // false) disables Check but leaves Save usable; a save check (true, true) locks both; (false,
    // false) restores their labels.
    void setChecking(bool checking, bool forSave) {
        checking_ = checking;
        savePending_ = checking && forSave;
        // Outside the own mode there is no Check button, yet a save check still passes through
        // here.
        if (check_) {
            check_->setEnabled(!checking);
            check_->setText(checking ? "Checking\u2026" : "Check formula");
        }
        frame_->saveButton()->setEnabled(!savePending_);
        frame_->saveButton()->setText(savePending_ ? "Checking\u2026" : frame_->saveLabel());
    }

    void showResult(const DefineFieldFormulaCheckResult& result) {
        if (!result_) return;
        // The presence of duckDbType selects the success text; without it the result's message is
        // shown.
        if (result.duckDbType) {
            // Names the ACL category and falls back on the DuckDB type when there is none. A
            // category N with floating point division reads "Formula OK: N (floating point, not
            // exact)".
            result_->setText("Formula OK: " + q(result.aclCategory.value_or(*result.duckDbType)) +
                             (result.floatingPointDivision ? " (floating point, not exact)" : ""));
            result_->setStyleSheet(QString("color: %1; font-weight: 500;")
                                       .arg(Theme::css(Theme::instance().color(ColorRole::success))));
        } else {
            result_->setText(q(result.message));
            result_->setStyleSheet(QString("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::error))));
        }
        result_->show();
    }

    // Any change of what the check reads drops the shown result and the probe in flight.
    void formulaEdited() {
        // Drops what is outdated but starts nothing new. The handler of the formula field starts
        // the timer itself afterwards; changes to conditions or switches wait for Check or Save.
        typingTimer_->stop();
        // This includes a check started by Save: an edit in the meantime calls off that save, and
        // the user has to press Save again.
        if (checking_) abandonCheck();
        if (result_) result_->hide();
    }

    // The last step of all successful saves. type is the checked category, the static type, or
    // empty for a field without a name.
    void finishSave(const std::string& type) {
        const std::string config = state_.configForSave(type);
        // This is the task's name as it was when the editor opened, not the name of the new field.
        const std::string name = config_text::trim(taskName_);
        opening_.save([&](TaskSettingsSaver& saver, AnalyticsTask& task) { saver.saveConfig(task, name, config); });
        frame_->accept();
    }

    void insertIntoFormula(const QString& text) {
        if (text.isEmpty()) return;
        insertAtCursor(TextFieldAccess(formula_->textWidget()), text);
        // The text lands at the cursor, possibly in the middle, so the whole formula is read back
        // instead of adding the text to the old one.
        state_.formula = formula_->text().toStdString();
        formulaEdited();
    }

    void showFormulaHelp() {
        if (!ownMode_) {
            showEditorHelp(this, "Formula Tips", kFormulaTips);
            return;
        }
        auto* help = new FormulaHelpDialog(this);
        // open() returns at once and nobody keeps the pointer, so the dialog deletes itself when
        // it closes. The other dialogs of this view do the same.
        help->setAttribute(Qt::WA_DeleteOnClose);
        connect(help, &FormulaHelpDialog::picked, this, [this](const QString& text) { insertIntoFormula(text); });
        help->open();
    }

    void openParseDateHelper() {
        // The upstream table is passed along only together with a project path; without one the
        // dialog gets neither.
        auto* dialog = new ParseToDateDialog(fields_, opening_.database(), projectPath_,
                                             projectPath_ ? opening_.upstreamSourceTable() : std::nullopt, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &ParseToDateDialog::inserted, this, [this](const QString& text) { insertIntoFormula(text); });
        dialog->open();
    }

    // Edits the condition at row, or creates one when row is empty. The dialog starts from a copy,
    // so closing it without confirming leaves state_ as it was.
    void editCondition(std::optional<std::size_t> row) {
        std::optional<FieldCondition> initial;
        if (row) initial = state_.conditions[*row];
        auto* dialog = new DefineFieldConditionDialog(initial, opening_.fieldVariables(), ownMode_, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &DefineFieldConditionDialog::confirmed, this, [this, row](const FieldCondition& condition) {
            // The dialog answers later, so the row is tested again; a position beyond the end adds
            // the condition instead of indexing outside the vector.
            if (row && *row < state_.conditions.size()) {
                state_.conditions[*row] = condition;
            } else {
                state_.conditions.push_back(condition);
            }
            formulaEdited();
            refresh();
        });
        dialog->open();
    }

    // Brings switches, visibility, source selection and condition rows in line with state_. It
    // does not write the field name or the formula text, so the cursor in those fields stays where
    // it is.
    void refresh() {
        // Setting a check box to the value it already has emits no toggled signal, so this does
        // not set off the switch handlers again.
        conditional_->box()->setChecked(state_.conditional);
        static_->box()->setChecked(state_.isStatic);
        formulaSection_->setVisible(!state_.isStatic);
        conditionsPanel_->setVisible(state_.conditional && !state_.isStatic);
        sourceRow_->setVisible(state_.isStatic);
        // -1 selects nothing and shows the placeholder, as happens when the stored source is no
        // longer among the input fields.
        int sourceIndex = -1;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (state_.staticSource && fields_[i].name == *state_.staticSource) sourceIndex = int(i);
        }
        source_->setCurrentIndex(sourceIndex);
        noConditions_->setVisible(state_.conditions.empty());
        conditions_->setVisible(!state_.conditions.empty());
        conditionsHeader_->setVisible(!state_.conditions.empty());
        // Removes the rows together with their widgets, buttons included. Handlers that start from
        // a row or from the list's own model therefore queue their call to refresh().
        conditions_->clear();
        const QColor red = Theme::instance().color(ColorRole::error);
        for (std::size_t i = 0; i < state_.conditions.size(); ++i) {
            auto* row = new QWidget;
            row->setObjectName("conditionRow");
            auto* cells = new QHBoxLayout(row);
            cells->setContentsMargins(2, 0, 2, 0);
            auto* handle = new QLabel;
            handle->setPixmap(IconFont::pixmap("drag_indicator", Qt::gray, 18, devicePixelRatioF()));
            cells->addWidget(handle);
            auto* condition = new QLabel(q(state_.conditions[i].condition));
            condition->setObjectName("conditionText");
            cells->addWidget(condition, 1);
            auto* value = new QLabel(q(state_.conditions[i].value));
            value->setObjectName("conditionValue");
            cells->addWidget(value, 1);
            auto* edit = iconButton("editCondition", "edit", Qt::darkGray, "Edit");
            auto* remove = iconButton("removeCondition", "delete_outline", red, "Remove");
            cells->addWidget(edit);
            cells->addWidget(remove);
            // i is the row's position at the time of building. It stays right because handlers
            // that change the conditions rebuild the rows afterwards.
            connect(edit, &QToolButton::clicked, this, [this, i] { editCondition(i); });
            connect(remove, &QToolButton::clicked, this, [this, i] {
                // Queued, because refresh() removes the very button whose click is being handled.
                QMetaObject::invokeMethod(this, [this, i] {
                    // The position is tested when the queued call runs, since the list may have
                    // become shorter since the click.
                    if (i < state_.conditions.size()) state_.conditions.erase(state_.conditions.begin() + long(i));
                    formulaEdited();
                    refresh();
                }, Qt::QueuedConnection);
            });
            auto* item = new QListWidgetItem(conditions_);
            // The list takes the row height from the item and not from the widget placed on it, so
            // the size has to be handed over.
            item->setSizeHint(row->sizeHint());
            conditions_->setItemWidget(item, row);
        }
        if (!state_.conditions.empty()) {
            // Measured after the loop, because it needs an existing first row.
            const int rowHeight = conditions_->sizeHintForRow(0);
            // Shows up to six rows and scrolls the rest. With rows of 30 px, four conditions give
            // 120 px and nine give 180 px, plus the frame and 4 px.
            conditions_->setFixedHeight(std::min<int>(int(state_.conditions.size()), 6) * rowHeight +
                                        2 * conditions_->frameWidth() + 4);
        }
    }

    // Held by reference and used by handlers long after construction, so the opening has to
    // outlive the view.
    TaskOpening& opening_;
    EditorFrame* frame_;
    std::string taskName_;
    // Must stay declared before state_: members are initialized in this order, and the initializer
    // of state_ reads fields_.
    FieldList fields_;
    DefineFieldEditorState state_;
    bool ownMode_ = false;
    std::optional<std::string> projectPath_;
    QLineEdit* fieldName_;
    QWidget* formulaSection_ = nullptr;
    FormulaExpressionField* formula_ = nullptr;
    QPushButton* check_ = nullptr;
    QLabel* result_ = nullptr;
    SwitchRow* conditional_;
    QWidget* conditionsPanel_;
    QLabel* noConditions_;
    QWidget* conditionsHeader_;
    QListWidget* conditions_;
    SwitchRow* static_;
    QWidget* sourceRow_;
    QComboBox* source_;
    QTimer* typingTimer_;
    // Set only while a check is running; startCheck() makes a new flag for each check, so
    // cancelling one cannot touch the next.
    FormulaCheckCancel cancel_;
    // Raised by abandonCheck() and compared in the done handler. A check that finishes normally
    // leaves it unchanged.
    int generation_ = 0;
    bool checking_ = false;
    // True only during a check started by Save; it implies checking_.
    bool savePending_ = false;
};

}  // namespace

QDialog* openDefineFieldEditor(TaskOpening& opening) {
    AnalyticsTask& task = opening.taskRef();
    auto* frame = new EditorFrame(opening.context(), {TaskType::defineField, q(task.name), 800});
    // The frame comes first because the view keeps a pointer to it for messages, for locking the
    // Save button and for closing.
    auto* view = new DefineFieldView(opening, frame);
    frame->setBody(view);
    opening.setEditor(frame);
    const std::string name = task.name;
    EditorActions actions = opening.actions(DeleteKind::closesThenDeletes, true);
    // Takes the place of the delete action that opening.actions() supplied, so that the user is
    // asked before requestDelete() runs.
    actions.onDelete = [frame, &opening, name] {
        askToDeleteTask(frame, q(name), [&opening] { opening.requestDelete(DeleteKind::closesThenDeletes); });
    };
    frame->setActions(actions);
    // The frame is not accepted here: save() may stop with a message or wait for a check, and
    // finishSave() closes the frame when the save has gone through.
    QObject::connect(frame, &EditorFrame::saveRequested, view, [view] { view->save(); });
    return frame;
}

}  // namespace fernhollow::ui
