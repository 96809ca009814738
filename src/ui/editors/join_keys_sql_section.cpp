/*
 * Lets the user edit join conditions as pairs of fields joined by equality or as pairs of formulas
 * with an operator. The widgets show what state_ holds: an edit is written there by row index,
 * then report() updates the notice and emits changed. Edits that alter which rows or panels exist
 * also need rebuild(), which lays out headings and rows anew from state_. Widgets inside a row
 * queue that rebuild, because it clears the very row whose signal is still running; the add button
 * and the mode switch sit outside the rows and rebuild at once.
 */
#include "ui/editors/join_keys_sql_section.h"
#include "ui/shell/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/editors/editor_widgets.h"
#include "ui/editors/join_fuzzy_match.h"
#include "ui/formula/formula_expression_field.h"
#include "ui/formula/layout_rows.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {


// Middle column widths, 36 for "=" and 88 for the operator box. Heading and rows use the same
// constant, so the heading stays above its column.
constexpr int kBasicMiddle = 36;
constexpr int kOperatorWidth = 88;

QLabel* heading(const QString& text, const char* color, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new QLabel(text);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setStyleSheet(QString("color: %1; font-size: 12px; font-weight: bold;").arg(color));
    return label;
}

// Lists the side's field names and selects the one equal to current. A name that is not among the
// fields leaves the index at -1: the box shows its placeholder, and the row keeps its stored name
// until the user picks another.
QComboBox* fieldChoice(const FieldVariableContext& side, const std::string& current, const char* objectName) {
    auto* box = new QComboBox;
    box->setObjectName(objectName);
    box->setPlaceholderText("Select field");
    int index = -1;
    for (std::size_t i = 0; i < side.fields.size(); ++i) {
        box->addItem(q(side.fields[i].name));
        if (side.fields[i].name == current) index = int(i);
    }
    box->setCurrentIndex(index);
    return box;
}

}  // namespace

// Builds the lasting widgets once; rebuild() then fills the headings and rows. Nothing is emitted
// here, so the owner has to read state() itself after construction.
JoinKeysSqlSection::JoinKeysSqlSection(JoinConditionMode mode, const std::vector<JoinCondition>& conditions,
                                       FieldVariableContext left, FieldVariableContext right, QWidget* parent)
    : QWidget(parent), state_(mode, conditions), left_(std::move(left)), right_(std::move(right)) {
    setObjectName("joinKeysSection");
    // A QWidget subclass paints a style sheet's border and background only with this attribute.
    // The id selector below keeps the border off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#joinKeysSection { border: 1.5px solid #bdbdbd; border-radius: 8px; background: rgba(0,0,0,0.02); }");
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel("Join Keys");
    title->setStyleSheet("font-size: 16px; font-weight: bold;");
    top->addWidget(title);
    top->addStretch(1);
    basicWord_ = new QLabel("Basic");
    modeSwitch_ = new QCheckBox;
    modeSwitch_->setObjectName("advancedMode");
    modeSwitch_->setToolTip("Advanced mode");
    advancedWord_ = new QLabel("Advanced");
    top->addWidget(basicWord_);
    top->addWidget(modeSwitch_);
    top->addWidget(advancedWord_);
    column->addLayout(top);
    explanation_ = new QLabel;
    explanation_->setStyleSheet("color: gray; font-size: 12px;");
    column->addWidget(explanation_);
    headings_ = new QWidget;
    column->addWidget(headings_);
    auto* rowsHost = new QWidget;
    rows_ = new QVBoxLayout(rowsHost);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(8);
    column->addWidget(rowsHost);
    fuzzyNotice_ = new QWidget;
    fuzzyNotice_->setObjectName("fuzzyNeedsEquality");
    fuzzyNotice_->setAttribute(Qt::WA_StyledBackground);
    fuzzyNotice_->setStyleSheet("#fuzzyNeedsEquality { background: #fdecea; border: 1px solid #e57373; border-radius: 4px; }");
    auto* notice = new QHBoxLayout(fuzzyNotice_);
    auto* block = new QLabel;
    block->setPixmap(IconFont::pixmap("block", Theme::instance().color(ColorRole::error), 18, devicePixelRatioF()));
    notice->addWidget(block);
    auto* noticeText = new QLabel("Fuzzy join requires at least one exact match (=) condition. Add an equality key, then "
                                  "add Fuzzy conditions.");
    noticeText->setWordWrap(true);
    noticeText->setStyleSheet(QString("color: %1;").arg(Theme::css(Theme::instance().color(ColorRole::error))));
    notice->addWidget(noticeText, 1);
    column->addWidget(fuzzyNotice_);
    auto* add = new QPushButton(IconFont::icon("add", Theme::instance().color(ColorRole::primary), 18), "Add condition");
    add->setObjectName("addJoinCondition");
    add->setFlat(true);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    column->addLayout(addRow);
    connect(add, &QPushButton::clicked, this, [this] {
        state_.addRow();
        report();
        rebuild();
    });
    // Uses clicked, not toggled, so the setChecked() calls in requestMode() and rebuild() do not
    // come back here as a new request.
    connect(modeSwitch_, &QCheckBox::clicked, this, [this](bool advanced) {
        requestMode(advanced ? JoinConditionMode::advanced : JoinConditionMode::basic);
    });
    rebuild();
}

// Switches at once when no condition would be lost; otherwise it opens a question and returns, and
// the switch happens later in the finished slot.
void JoinKeysSqlSection::requestMode(JoinConditionMode mode) {
    if (mode == state_.mode()) return;
    // Only the way to basic mode can lose rows, so going to advanced counts 0 and asks nothing.
    const int unsupported = mode == JoinConditionMode::basic ? state_.unsupportedInBasic() : 0;
    if (unsupported == 0) {
        state_.setMode(mode);
        report();
        rebuild();
        return;
    }
    modeSwitch_->setChecked(true);  // stays advanced until the user agrees
    // The count shapes the wording: 1 gives "1 condition", 2 gives "2 conditions".
    auto* ask = new QMessageBox(QMessageBox::Question, "Switch to Basic Mode?",
                                "Advanced Mode has " + QString::number(unsupported) + " condition" +
                                    (unsupported == 1 ? "" : "s") +
                                    " that Basic Mode cannot keep (formulas, non-equals operators, or Fuzzy).\n\n"
                                    "Switching will remove those unsupported conditions.",
                                QMessageBox::NoButton, this);
    ask->setObjectName("switchToBasic");
    // open() does not block, so the box has to delete itself once it is closed.
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->addButton("Cancel", QMessageBox::RejectRole);
    QPushButton* yes = ask->addButton("Switch and remove", QMessageBox::AcceptRole);
    yes->setObjectName("confirmSwitchToBasic");
    // The slot's context is the box, not the section, so this guard is what tells the slot that
    // the section has gone.
    QPointer<JoinKeysSqlSection> self(this);
    connect(ask, &QMessageBox::finished, this, [self, ask, yes] {
        // Cancel and Escape end here too; state_ then stays as it was and the switch stays ticked.
        if (!self || ask->clickedButton() != yes) return;
        self->state_.setMode(JoinConditionMode::basic);
        self->report();
        self->rebuild();
    });
    ask->open();
}

// The field lists change places before rebuild(), since each row fills its sides from left_ and
// right_. The owner hears of the swapped rows through changed.
void JoinKeysSqlSection::swapSides() {
    std::swap(left_, right_);
    state_.swapSides();
    report();
    rebuild();
}

// Call this after state_ has been altered, because listeners read state() inside the signal. It
// leaves the rows alone, so a formula being typed keeps its field and cursor.
void JoinKeysSqlSection::report() {
    fuzzyNotice_->setVisible(state_.mode() == JoinConditionMode::advanced && state_.fuzzyWithoutEquality());
    emit changed();
}

// Brings everything that depends on the mode or the rows in line with state_. It does not emit
// changed; callers that altered state_ call report() first.
void JoinKeysSqlSection::rebuild() {
    const bool advanced = state_.mode() == JoinConditionMode::advanced;
    modeSwitch_->setChecked(advanced);
    const QString primary = Theme::css(Theme::instance().color(ColorRole::primary));
    basicWord_->setStyleSheet(QString("color: %1;").arg(advanced ? "gray" : primary));
    advancedWord_->setStyleSheet(QString("color: %1;").arg(advanced ? primary : "gray"));
    explanation_->setText(advanced ? "Enter formulas per side; conditions are combined with AND."
                                   : "Match fields with equality (=). Add a row for each key pair.");
    // The old layout must go first, as a widget cannot take a second one. Deleting a layout leaves
    // its labels alive, so they are deleted separately as direct children.
    delete headings_->layout();
    qDeleteAll(headings_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    auto* head = new QHBoxLayout(headings_);
    head->setContentsMargins(0, 0, 0, 0);
    head->addWidget(heading(advanced ? "Left Formula" : "Left Table Field", "#1E88E5"), 1);
    auto* middle = heading(advanced ? "Op" : "=", "gray", Qt::AlignHCenter);
    middle->setFixedWidth(advanced ? kOperatorWidth : kBasicMiddle);
    head->addWidget(middle);
    head->addWidget(heading(advanced ? "Right Formula" : "Right Table Field", "#43A047"), 1);
    // Never shown; it only measures how wide a remove button is, so the headings end where the
    // fields below them end.
    QToolButton probe;  // the rows' remove button
    probe.setIcon(IconFont::icon("close", Qt::gray, 18));
    probe.setAutoRaise(true);
    // Stands for the button and the spacing before it: a button 26 wide with spacing 6 leaves 32
    // free.
    head->addSpacing(probe.sizeHint().width() + head->spacing());
    clearLayoutRows(rows_);
    for (std::size_t i = 0; i < state_.rows().size(); ++i) rows_->addWidget(advanced ? advancedRow(i) : basicRow(i));
    // Set here as well as in report(), since the constructor reaches this point without reporting.
    fuzzyNotice_->setVisible(advanced && state_.fuzzyWithoutEquality());
}

// One field box per side with a fixed "=" between. The slots capture the index by value, so it
// matches the row only until rows are removed; the rebuild after a removal renews it.
QWidget* JoinKeysSqlSection::basicRow(std::size_t index) {
    auto* row = new QWidget;
    row->setObjectName("joinConditionRow");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Read only while the row is built. The slots look the row up again by index, as a kept
    // reference could dangle once rows are added or removed.
    const JoinConditionRow& condition = state_.rows()[index];
    auto* left = fieldChoice(left_, condition.left, "leftField");
    auto* right = fieldChoice(right_, condition.right, "rightField");
    auto* equals = new QLabel("=");
    equals->setAlignment(Qt::AlignCenter);
    equals->setFixedWidth(kBasicMiddle);
    equals->setStyleSheet("font-weight: bold;");
    auto* remove = iconButton("removeJoinCondition", "close", Qt::gray, "Remove");
    layout->addWidget(left, 1);
    layout->addWidget(equals);
    layout->addWidget(right, 1);
    layout->addWidget(remove);
    // activated comes only from the user's choice, so selecting the stored field during the build
    // reports nothing. The box already shows the result, hence no rebuild.
    connect(left, &QComboBox::activated, this, [this, index, left](int) {
        state_.row(index).left = left->currentText().toStdString();
        report();
    });
    connect(right, &QComboBox::activated, this, [this, index, right](int) {
        state_.row(index).right = right->currentText().toStdString();
        report();
    });
    connect(remove, &QToolButton::clicked, this, [this, index] {
        state_.removeRow(index);
        report();
        // Queued so that the row, with this button in it, is cleared after the click has been
        // handled. Until then there is one row widget more than state_ has rows.
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    return row;
}

// Puts the two formulas and the operator on one line and, for Fuzzy, the options panel beneath it.
QWidget* JoinKeysSqlSection::advancedRow(std::size_t index) {
    auto* holder = new QWidget;
    holder->setObjectName("joinConditionRow");
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QHBoxLayout;
    const JoinConditionRow& condition = state_.rows()[index];
    FormulaExpressionField::Options options;
    options.richEditor = true;
    options.richHint = "Type a formula; blue pills are placeholders to replace. Tab to insert, F2 for fields/variables.";
    options.richMaxLines = 2;
    auto* left = new FormulaExpressionField(q(condition.left), left_, options);
    left->setObjectName("leftFormula");
    auto* right = new FormulaExpressionField(q(condition.right), right_, options);
    right->setObjectName("rightFormula");
    auto* op = new QComboBox;
    op->setObjectName("joinOperator");
    op->setFixedWidth(kOperatorWidth);
    for (const std::string& name : JoinKeysSectionState::operators()) op->addItem(q(name));
    const int at = op->findText(q(condition.op));
    // An operator missing from the list shows as the first entry, while state_ keeps the stored
    // one until the user chooses.
    op->setCurrentIndex(at < 0 ? 0 : at);
    auto* remove = iconButton("removeJoinCondition", "close", Qt::gray, "Remove");
    layout->addWidget(left, 1);
    layout->addWidget(op, 0, Qt::AlignTop);
    layout->addWidget(right, 1);
    layout->addWidget(remove, 0, Qt::AlignTop);
    column->addLayout(layout);
    // Stores every keystroke without a rebuild, which would replace the field under the user's
    // cursor.
    connect(left, &FormulaExpressionField::textChanged, this, [this, index](const QString& text) {
        state_.row(index).left = text.toStdString();
        report();
    });
    connect(right, &FormulaExpressionField::textChanged, this, [this, index](const QString& text) {
        state_.row(index).right = text.toStdString();
        report();
    });
    connect(op, &QComboBox::activated, this, [this, index, op](int) {
        state_.setOperator(index, op->currentText().toStdString());
        report();
        // The rebuild adds the options panel when Fuzzy is chosen and takes it away when another
        // operator is.
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    connect(remove, &QToolButton::clicked, this, [this, index] {
        state_.removeRow(index);
        report();
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    if (condition.op == "Fuzzy") {
        // A row without stored options shows the defaults of FuzzyMatchConfig; they are not
        // written to state_ here.
        auto* panel = new FuzzyMatchOptionsPanel(condition.fuzzy.value_or(FuzzyMatchConfig{}), q(condition.thresholdText));
        connect(panel, &FuzzyMatchOptionsPanel::changed, this, [this, index](const FuzzyMatchConfig::Changes& changes) {
            state_.setFuzzy(index, changes);
            report();
            // The panel receives its options only through its constructor, so changed options show
            // by building a new panel.
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        // The text is kept as typed and handed to the next panel, so a half-written number
        // survives a rebuild. Typing itself does not rebuild, or the input would be lost midway.
        connect(panel, &FuzzyMatchOptionsPanel::thresholdTyped, this, [this, index](const QString& text) {
            state_.setThresholdText(index, text.toStdString());
            report();
        });
        column->addWidget(panel);
    }
    return holder;
}

}  // namespace fernhollow::ui
