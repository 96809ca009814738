/*
 * Shows the duplicate rules as draggable rows, with a panel of matching options under each fuzzy
 * rule. The list does not edit its rules itself: each gesture builds a new vector and reports it
 * to the owner, who is expected to answer with setRules(). Changes that add, drop, reorder or
 * retype rows are reported from the event loop, because the answer rebuilds the rows, including
 * the widget whose signal is still running. Option changes are reported at once, and setRules()
 * then updates the existing panels, so the typing focus survives. After either path fitHeight()
 * sizes the rows and the list to their content.
 */
#include "ui/editors/duplicates_rules_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/models/duplicates_config.h"
#include "core/task_editors/duplicates_editor_state.h"
#include "ui/editors/fuzzy_match_method_help.h"
#include "ui/shell/icon_font.h"
#include "ui/shell/theme.h"

namespace fernhollow::ui {

namespace {

using fuzzy_panel::NumberInput;

// suffix and accepted are tested by their first character, so "nothing" must be an empty string
// and not a null pointer.
struct NumberFieldSpec {
    const char* label;
    const char* objectName;
    int width;
    const char* suffix;
    const char* accepted;  // characters the field takes; empty: any
};

// In the order of NumberInput.
const NumberFieldSpec kNumberFields[] = {
    {"Minimum match", "minMatch", 88, "%", ""},
    {"Within (\u00b1)", "withinAbs", 110, "", "[0-9.]*"},
    {"Variance", "withinPercent", 110, "%", "[0-9.]*"},
    {"Within (\u00b1 days)", "withinDays", 110, "days", "[0-9]*"},
};

// Ties a check box to one option twice: flag reads the current value, change is the slot that sets
// it. Both must name the same option, or ticking a box would alter another one.
struct FlagSpec {
    const char* label;
    const char* objectName;
    bool DuplicateFuzzyOptions::*flag;
    std::optional<bool> DuplicateFuzzyOptions::Changes::*change;
};

// The position here is also the index into checks_, and the loops over the boxes run to a literal
// 5. A new entry needs those loops and that array changed as well.
const FlagSpec kFlags[] = {
    {"Ignore uppercase/lowercase", "ignoreCase", &DuplicateFuzzyOptions::ignoreCase,
     &DuplicateFuzzyOptions::Changes::ignoreCase},
    {"Ignore leading and trailing spaces", "trimSpaces", &DuplicateFuzzyOptions::trimSpaces,
     &DuplicateFuzzyOptions::Changes::trimSpaces},
    {"Ignore repeated spaces", "ignoreRepeatedSpaces", &DuplicateFuzzyOptions::ignoreRepeatedSpaces,
     &DuplicateFuzzyOptions::Changes::ignoreRepeatedSpaces},
    {"Ignore punctuation", "ignorePunctuation", &DuplicateFuzzyOptions::ignorePunctuation,
     &DuplicateFuzzyOptions::Changes::ignorePunctuation},
    {"Ignore common company suffixes", "ignoreCompanySuffixes", &DuplicateFuzzyOptions::ignoreCompanySuffixes,
     &DuplicateFuzzyOptions::Changes::ignoreCompanySuffixes},
};

QLabel* smallLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet("color: gray; font-size: 12px;");
    return label;
}

// The field's value as its text shows it, for step-keeping.
QString valueText(const DuplicateFuzzyOptions& o, int field) {
    switch (static_cast<NumberInput>(field)) {
        case NumberInput::minMatch: return QString::number(o.minMatchPercent);
        case NumberInput::withinAbs: return QString::fromStdString(fuzzy_panel::formatReal(o.withinAbs));
        case NumberInput::withinPercent: return QString::fromStdString(fuzzy_panel::formatReal(o.withinPercent));
        case NumberInput::withinDays: return QString::number(o.withinDays);
    }
    // Reached only for an index outside the four inputs.
    return {};
}

// Compares by meaning and not by characters, with the whole-number or the real comparison
// according to the field. syncTexts() uses it to decide whether the user's spelling may stay.
bool textStandsFor(const QString& text, const DuplicateFuzzyOptions& o, int field) {
    const std::string t = text.toStdString();
    switch (static_cast<NumberInput>(field)) {
        case NumberInput::minMatch: return fuzzy_panel::textMatchesWhole(t, o.minMatchPercent);
        case NumberInput::withinAbs: return fuzzy_panel::textMatchesReal(t, o.withinAbs);
        case NumberInput::withinPercent: return fuzzy_panel::textMatchesReal(t, o.withinPercent);
        case NumberInput::withinDays: return fuzzy_panel::textMatchesWhole(t, o.withinDays);
    }
    return false;
}

}  // namespace

// Creates every number field and check box once, whatever the method; showMethod() later only
// shows and hides them. Each user action makes a new options_ through copyWith() and passes it
// whole to onChange_.
FuzzyOptionsPanel::FuzzyOptionsPanel(const DuplicateFuzzyOptions& options, bool numericAllowed, bool dateAllowed,
                                     std::function<void(const DuplicateFuzzyOptions&)> onChange, QWidget* parent)
    : QFrame(parent), options_(options), numericAllowed_(numericAllowed), dateAllowed_(dateAllowed),
      onChange_(std::move(onChange)) {
    setObjectName("fuzzyOptions");
    // The panel keeps to the height of its size hint, from which the list works out the height of
    // the row.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setStyleSheet(QString("QFrame#fuzzyOptions { border: 1px solid %1; border-radius: 6px; }")
                      .arg(Theme::css(Theme::instance().color(ColorRole::outlineVariant))));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    auto* top = new QHBoxLayout;
    auto* methodColumn = new QVBoxLayout;
    methodColumn->addWidget(smallLabel("Match method"));
    auto* methodRow = new QHBoxLayout;
    method_ = new QComboBox;
    method_->setObjectName("matchMethod");
    method_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    method_->setMinimumContentsLength(18);
    methodRow->addWidget(method_, 1);
    auto* help = new QToolButton;
    help->setObjectName("matchMethodHelp");
    help->setIcon(IconFont::icon("help_outline", Qt::gray, 18));
    help->setAutoRaise(true);
    help->setToolTip("About match methods");
    methodRow->addWidget(help);
    methodColumn->addLayout(methodRow);
    top->addLayout(methodColumn, 1);
    // The same index selects the spec, the edit, its block and the NumberInput value, so all four
    // must stay in step.
    for (int i = 0; i < 4; ++i) {
        const NumberFieldSpec& spec = kNumberFields[i];
        auto* block = new QWidget;
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(smallLabel(spec.label));
        auto* row = new QHBoxLayout;
        auto* edit = new QLineEdit(valueText(options_, i));
        edit->setObjectName(spec.objectName);
        edit->setFixedWidth(spec.width);
        // This limits the characters, not the form: "1.2.3" passes "[0-9.]*". Whether a text gives
        // a value is decided by the parsers in typed() and finished().
        if (*spec.accepted) edit->setValidator(new QRegularExpressionValidator(QRegularExpression(spec.accepted), edit));
        row->addWidget(edit);
        if (*spec.suffix) row->addWidget(new QLabel(spec.suffix));
        column->addLayout(row);
        top->addWidget(block, 0, Qt::AlignBottom);
        numbers_[i] = edit;
        numberBlocks_[i] = block;
        // textEdited fires for the user's edits but not for setText(), so syncTexts() and
        // finished() can rewrite the text without coming back into typed().
        connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& text) { typed(i, text); });
        edit->installEventFilter(this);
    }
    layout->addLayout(top);
    textOptions_ = new QWidget;
    auto* flags = new QVBoxLayout(textOptions_);
    flags->setContentsMargins(0, 4, 0, 0);
    flags->setSpacing(2);
    for (int i = 0; i < 5; ++i) {
        auto* box = new QCheckBox(kFlags[i].label);
        box->setObjectName(kFlags[i].objectName);
        flags->addWidget(box);
        checks_[i] = box;
        // clicked is not emitted by setChecked(), so updating the box from the options does not
        // report a change.
        connect(box, &QCheckBox::clicked, this, [this, i](bool on) {
            DuplicateFuzzyOptions::Changes changes;
            changes.*(kFlags[i].change) = on;
            options_ = options_.copyWith(changes);
            onChange_(options_);
        });
    }
    layout->addWidget(textOptions_);
    connect(help, &QToolButton::clicked, this, [this] { showFuzzyMatchMethodHelpDialog(this); });
    connect(method_, &QComboBox::activated, this, [this](int index) {
        DuplicateFuzzyOptions::Changes changes;
        changes.method = method_->itemData(index).toString().toStdString();
        options_ = options_.copyWith(changes);
        // Must be called here and before onChange_. The owner's answer comes back through
        // setOptions() with the method options_ already has, so it sees no method change and would
        // leave the old input showing. The list also measures the panel during that answer, and
        // needs its new height.
        showMethod();
        onChange_(options_);
    });
    showMethod();
}

// Enter in a number field completes the entry and is consumed. Passed on, it could reach the
// dialog and press its default button. Everything else goes to the base class.
bool FuzzyOptionsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        for (int i = 0; i < 4; ++i) {
            if (watched == numbers_[i] && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                finished(i);
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Brings the choices, the visible input and the check boxes in line with options_. The method
// shown is worked out from the stored one and the field's type; options_.method itself is not
// changed here, so merely displaying a rule does not alter it.
void FuzzyOptionsPanel::showMethod() {
    const QSignalBlocker block(method_);
    method_->clear();
    for (const std::string& id : fuzzy_panel::methodChoices(options_.method, numericAllowed_, dateAllowed_))
        method_->addItem(QString::fromStdString(fuzzy_panel::methodLabel(id)), QString::fromStdString(id));
    const std::string shown = fuzzy_panel::shownMethod(options_.method, numericAllowed_, dateAllowed_);
    // findData() gives -1 for a method that is not among the choices, and max() turns that into
    // the first entry.
    method_->setCurrentIndex(std::max(0, method_->findData(QString::fromStdString(shown))));
    const int input = static_cast<int>(fuzzy_panel::inputFor(shown));
    // At most one block is visible. If the method's input is withinDays, the fourth in the table,
    // only the block with index 3 shows; a value outside 0 to 3 hides them all.
    for (int i = 0; i < 4; ++i) numberBlocks_[i]->setVisible(i == input);
    textOptions_->setVisible(fuzzy_panel::showsTextOptions(shown));
    for (int i = 0; i < 5; ++i) {
        const QSignalBlocker blockCheck(checks_[i]);
        checks_[i]->setChecked(options_.*(kFlags[i].flag));
    }
    // The panel is as tall as what the method shows, at once (its row is sized from it).
    layout()->activate();
    // Tells the surrounding layout that the size hint has changed, since hiding a block or the
    // text options alters the height.
    updateGeometry();
}

// Runs on each edit. A text that yields no value, as may happen halfway through typing, leaves
// both the options and the text alone, so the last good value stays in force.
void FuzzyOptionsPanel::typed(int field, const QString& text) {
    const std::string t = text.toStdString();
    DuplicateFuzzyOptions::Changes changes;
    switch (static_cast<NumberInput>(field)) {
        case NumberInput::minMatch: changes.minMatchPercent = fuzzy_panel::typedWhole(t); break;
        case NumberInput::withinAbs: changes.withinAbs = fuzzy_panel::typedReal(t); break;
        case NumberInput::withinPercent: changes.withinPercent = fuzzy_panel::typedReal(t); break;
        case NumberInput::withinDays: changes.withinDays = fuzzy_panel::typedWhole(t); break;
    }
    if (!changes.minMatchPercent && !changes.withinAbs && !changes.withinPercent && !changes.withinDays) return;
    options_ = options_.copyWith(changes);
    // Comes after copyWith() so that the text is compared with the value actually stored. A text
    // that already stands for it is left as typed.
    syncTexts();
    onChange_(options_);
}

// Unlike typed(), this always writes the stored value back in its standard form, so "05" becomes
// "5" once Enter is pressed, and it reports even when the value is the same.
void FuzzyOptionsPanel::finished(int field) {
    const std::string t = numbers_[field]->text().toStdString();
    DuplicateFuzzyOptions::Changes changes;
    switch (static_cast<NumberInput>(field)) {
        case NumberInput::minMatch: changes.minMatchPercent = fuzzy_panel::finishedWhole(t, 90); break;
        case NumberInput::withinAbs: changes.withinAbs = fuzzy_panel::finishedReal(t); break;
        case NumberInput::withinPercent: changes.withinPercent = fuzzy_panel::finishedReal(t); break;
        case NumberInput::withinDays: changes.withinDays = fuzzy_panel::finishedWhole(t, 1); break;
    }
    options_ = options_.copyWith(changes);
    numbers_[field]->setText(valueText(options_, field));
    onChange_(options_);
}

// Usually the echo of a change this panel has just reported, so it touches as little as it can:
// number texts only where they disagree, the method part only when the method differs.
void FuzzyOptionsPanel::setOptions(const DuplicateFuzzyOptions& options) {
    // Has to be worked out before options_ is overwritten on the next line.
    const bool methodChanged = options.method != options_.method;
    options_ = options;
    syncTexts();
    if (methodChanged) showMethod();
    // Needed even though showMethod() sets the boxes too, because that runs only when the method
    // has changed.
    for (int i = 0; i < 5; ++i) {
        const QSignalBlocker block(checks_[i]);
        checks_[i]->setChecked(options_.*(kFlags[i].flag));
    }
}

// A text that already stands for the value stays as typed (05 for 5, 5.00 for 5.0).
void FuzzyOptionsPanel::syncTexts() {
    for (int i = 0; i < 4; ++i) {
        const QString text = numbers_[i]->text();
        // setText() moves the cursor to the end, so it is called only when the text neither equals
        // the value's standard form nor stands for the same number.
        if (text != valueText(options_, i) && !textStandsFor(text, options_, i)) numbers_[i]->setText(valueText(options_, i));
    }
}

// Starts without rules, so the rebuild() at the end puts up the placeholder row until the owner
// calls setRules().
DuplicatesRulesList::DuplicatesRulesList(TypeLookup typeOf, ChangeHandler onChange, QWidget* parent)
    : QListWidget(parent), typeOf_(std::move(typeOf)), onChange_(std::move(onChange)) {
    setObjectName("duplicateRules");
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    // The list is made as tall as its rows, so it has nothing to scroll; the box around it does
    // that.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setStyleSheet("QListWidget { background: transparent; } QListWidget::item:selected { background: transparent; }");
    // slot is the row before which the item lands, counted before the move. Dragging the first of
    // three rows to the end gives from 0 and slot 3, not 2. Single selection means one row moves
    // at a time, so the end of the range is ignored.
    connect(model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int slot) { moveRule(from, slot); });
    rebuild();
}

// Pass later as true when the owner's answer may rebuild the rows, and false only when the rows
// are sure to stay.
void DuplicatesRulesList::report(std::vector<DuplicateFieldRule> rules, bool later) {
    if (!later) {
        onChange_(std::move(rules));
        return;
    }
    // The new vector is already complete and only its delivery waits for the event loop. With this
    // as the context object, the call is dropped if the list is destroyed first.
    QTimer::singleShot(0, this, [this, rules = std::move(rules)] { onChange_(rules); });
}

void DuplicatesRulesList::moveRule(int from, int slot) {
    // Deferred because the model is still announcing its own move, and a rebuild would clear it in
    // the middle. Until the answer comes, the view shows the new order while rules_ holds the old
    // one.
    report(duplicate_rules::moved(rules_, static_cast<std::size_t>(from), static_cast<std::size_t>(slot)), true);
}

void DuplicatesRulesList::removeRule(int row) {
    report(duplicate_rules::removed(rules_, static_cast<std::size_t>(row)), true);
}

// Decides between updating in place and rebuilding. The shape is the number of rules plus the
// field and normalized compare type at each position, since those determine which widgets a row
// has.
void DuplicatesRulesList::setRules(const std::vector<DuplicateFieldRule>& rules) {
    // Only the options moved: the panels take them in place, so a field being typed in keeps focus.
    bool sameShape = rules.size() == rules_.size();
    // The size test comes first and stops the loop from starting when the counts differ, which
    // keeps rules_[i] in range.
    for (std::size_t i = 0; sameShape && i < rules.size(); ++i) {
        sameShape = rules[i].field == rules_[i].field &&
                    DuplicateCompareType::normalize(rules[i].compareType) ==
                        DuplicateCompareType::normalize(rules_[i].compareType);
    }
    // Assigned after the comparison, which needs the old rules, and before rebuild(), which reads
    // the new ones.
    rules_ = rules;
    if (!sameShape) {
        rebuild();
        return;
    }
    for (int row = 0; row < count(); ++row) {
        // An empty rule set still has one row, the placeholder. It has no cell widget, so
        // optionsPanel() returns null and rules_[0] is not read.
        if (FuzzyOptionsPanel* panel = optionsPanel(row)) panel->setOptions(rules_[static_cast<std::size_t>(row)].fuzzyOrDefault());
    }
    // A changed method can make a panel taller or shorter without any change of shape.
    fitHeight();
}

// Null for a row out of range and for the placeholder, which has no widget.
QComboBox* DuplicatesRulesList::compareBox(int row) const {
    QWidget* cell = item(row) ? itemWidget(item(row)) : nullptr;
    return cell ? cell->findChild<QComboBox*>("compareType") : nullptr;
}

// Also null for a rule that is not fuzzy, so callers must test the result.
FuzzyOptionsPanel* DuplicatesRulesList::optionsPanel(int row) const {
    QWidget* cell = item(row) ? itemWidget(item(row)) : nullptr;
    return cell ? cell->findChild<FuzzyOptionsPanel*>() : nullptr;
}

// Throws away all rows and makes them again from rules_. The handlers below capture the row's
// index, which stays right because a change of shape goes through here and connects new ones.
void DuplicatesRulesList::rebuild() {
    clear();
    setDragEnabled(!rules_.empty());
    if (rules_.empty()) {
        auto* item = new QListWidgetItem("No duplicate rules selected");
        item->setFlags(Qt::NoItemFlags);
        item->setTextAlignment(Qt::AlignCenter);
        QFont font = this->font();
        font.setItalic(true);
        item->setFont(font);
        // The placeholder has no cell to measure, so fitHeight() uses this hint as it stands.
        item->setSizeHint(QSize(0, 60));
        addItem(item);
        fitHeight();
        return;
    }
    const QIcon handle = IconFont::icon("drag_indicator", Qt::gray, 18);
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        const DuplicateFieldRule& rule = rules_[i];
        const std::string type = typeOf_(rule.field);
        auto* item = new QListWidgetItem;
        // Without the drop flag on the items, a dragged row can land between rows but not on top
        // of one.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        // The item must be in the list before setItemWidget() can attach a cell to it.
        addItem(item);
        auto* cell = new QWidget;
        cell->setObjectName("ruleRow");
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(4, 4, 10, 6);
        auto* top = new QHBoxLayout;
        auto* grip = new QLabel;
        grip->setPixmap(handle.pixmap(18, 18));
        top->addWidget(grip);
        auto* name = new QLabel(QString::fromStdString(rule.field));
        name->setObjectName("ruleField");
        top->addWidget(name);
        if (!type.empty()) top->addWidget(smallLabel("(" + QString::fromStdString(type) + ")"));
        top->addStretch(1);
        auto* compare = new QComboBox;
        compare->setObjectName("compareType");
        compare->setFixedWidth(150);
        for (const auto& [value, label] : duplicate_rules::compareTypeChoices())
            compare->addItem(QString::fromStdString(label), QString::fromStdString(value));
        // Choices are looked up by their stored value, not their label, and the rule's value is
        // normalized first so that other spellings find their entry.
        compare->setCurrentIndex(compare->findData(QString::fromStdString(DuplicateCompareType::normalize(rule.compareType))));
        top->addWidget(compare);
        auto* remove = new QToolButton;
        remove->setObjectName("removeRule");
        remove->setIcon(IconFont::icon("remove_circle", Theme::instance().color(ColorRole::error), 18));
        remove->setToolTip("Remove rule");
        remove->setAutoRaise(true);
        top->addWidget(remove);
        column->addLayout(top);
        connect(compare, &QComboBox::activated, this, [this, i, compare](int index) {
            // Deferred because a new compare type changes the shape, and the rebuild would discard
            // this combo box while it is still in its own signal.
            report(duplicate_rules::withCompareType(rules_, i, compare->itemData(index).toString().toStdString()), true);
        });
        connect(remove, &QToolButton::clicked, this, [this, i] { removeRule(static_cast<int>(i)); });
        if (DuplicateCompareType::normalize(rule.compareType) == "fuzzy") {
            // What the field's type allows is handed over once, when the row is built;
            // setOptions() does not change it.
            auto* panel = new FuzzyOptionsPanel(rule.fuzzyOrDefault(), isDuplicateNumericFieldType(type),
                                                isDuplicateDateFieldType(type), [this, i](const DuplicateFuzzyOptions& o) {
                                                    // Reported at once: field and compare type stay the
                                                    // same, so setRules() keeps this panel and the
                                                    // callback does not pull its own widget away.
                                                    report(duplicate_rules::withOptions(rules_, i, o), false);
                                                });
            auto* indent = new QHBoxLayout;
            indent->setContentsMargins(26, 0, 0, 0);
            indent->addWidget(panel);
            column->addLayout(indent);
        }
        setItemWidget(item, cell);
    }
    fitHeight();
}

// Every row as tall as its content and the list as tall as its rows: the editor's box scrolls.
void DuplicatesRulesList::fitHeight() {
    int total = 2 * frameWidth();
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem* entry = item(row);
        if (QWidget* cell = itemWidget(entry)) {
            // Inner layouts are settled before the cell's own, because the cell's size hint is
            // built from theirs and could otherwise still reflect a block that has just been
            // hidden.
            for (FuzzyOptionsPanel* panel : cell->findChildren<FuzzyOptionsPanel*>()) panel->layout()->activate();
            cell->layout()->activate();
            entry->setSizeHint(QSize(0, cell->sizeHint().height()));
        }
        total += entry->sizeHint().height() + 2 * spacing();
    }
    // This also sets maximumHeight(), from which the editor sizes its scroll box. With no frame
    // and no spacing, rows of 44 and 120 give 164 + 2 = 166.
    setFixedHeight(total + 2);
}

}  // namespace fernhollow::ui
