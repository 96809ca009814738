/*
 * Builds the panel of fuzzy match options for a join from a given configuration. The panel keeps
 * no configuration of its own: each user choice goes out through `changed` as a set of changes
 * holding just the edited option, and threshold typing goes out as raw text through
 * `thresholdTyped`. Which widgets exist is settled at construction, so a change that needs other
 * widgets takes a newly built panel.
 */
#include "ui/editors/join_fuzzy_match.h"
#include "ui/shell/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/editors/editor_widgets.h"
#include "ui/editors/fuzzy_match_method_help.h"

namespace fernhollow::ui {

namespace {


// One entry of the strength list: `id` is stored as item data and sent out in changes, while
// `label` is only displayed. The ids have to match what `FuzzyMatchStrength::normalize` returns,
// or no entry is selected.
struct Strength {
    const char* id;
    const char* label;
};
const Strength kStrengths[] = {
    {"strict", "Strict (95%)"}, {"recommended", "Recommended (90%)"}, {"broad", "Broad (85%)"}, {"custom", "Custom"}};

QLabel* smallGrey(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet("color: gray; font-size: 12px;");
    return label;
}

}  // namespace

FuzzyMatchOptionsPanel::FuzzyMatchOptionsPanel(const FuzzyMatchConfig& options, const QString& thresholdText,
                                               QWidget* parent)
    : QWidget(parent) {
    setObjectName("fuzzyOptions");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#fuzzyOptions { background: #eef2f6; border-radius: 8px; }");
    auto* column = new QVBoxLayout(this);
    column->addWidget(boldLabel("Fuzzy match options"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Match method"));
    auto* method = new QComboBox;
    method->setObjectName("fuzzyMethod");
    // The selection uses the normalized id, while the list is built from the method as stored. If
    // the id were not among the entries, `findData` would give -1 and the box would show no
    // selection.
    const std::string current = FuzzyMatchMethod::normalize(options.method);
    for (const std::string& id : FuzzyMatchMethod::dropdownMethods(options.method)) {
        method->addItem(q(FuzzyMatchMethod::displayLabel(id)), q(id));
    }
    method->setCurrentIndex(method->findData(q(current)));
    method->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(method);
    auto* help = iconButton("fuzzyMethodHelp", "help_outline", Qt::gray, "About match methods");
    // The help is a child of this panel, so it goes away with it if the panel is destroyed while
    // the help is open.
    connect(help, &QToolButton::clicked, this, [this] { showFuzzyMatchMethodHelpDialog(this); });
    row->addWidget(help);
    row->addSpacing(12);
    row->addWidget(new QLabel("Match strength"));
    auto* strength = new QComboBox;
    strength->setObjectName("fuzzyStrength");
    for (const Strength& s : kStrengths) strength->addItem(s.label, s.id);
    const std::string currentStrength = FuzzyMatchStrength::normalize(options.strength);
    strength->setCurrentIndex(strength->findData(q(currentStrength)));
    row->addWidget(strength);
    // The threshold field exists only if the strength was already custom at construction. Picking
    // "Custom" below just emits a change.
    if (currentStrength == "custom") {
        row->addWidget(new QLabel("Threshold"));
        auto* threshold = new QLineEdit(thresholdText);
        threshold->setObjectName("fuzzyThreshold");
        threshold->setPlaceholderText("0.00\u20131.00");
        threshold->setFixedWidth(100);
        // Limits the characters, not the value: "0.85" can be typed and "85%" cannot, but an empty
        // text or "1.2.3" also passes.
        threshold->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), threshold));
        connect(threshold, &QLineEdit::textEdited, this, &FuzzyMatchOptionsPanel::thresholdTyped);
        row->addWidget(threshold);
    }
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(smallGrey(q(FuzzyMatchMethod::displayHint(options.method))));
    // Ties a check box to the optional member it changes, so one loop can build and connect the
    // boxes.
    struct Flag {
        const char* objectName;
        const char* label;
        bool on;
        std::optional<bool> FuzzyMatchConfig::Changes::*member;
    };
    for (const Flag& flag : {Flag{"fuzzyIgnoreCase", "Ignore upper/lower case", options.ignoreCase,
                                  &FuzzyMatchConfig::Changes::ignoreCase},
                             Flag{"fuzzyTrimSpaces", "Trim leading/trailing spaces", options.trimSpaces,
                                  &FuzzyMatchConfig::Changes::trimSpaces},
                             Flag{"fuzzyMatchScore", "Include Match Score", options.includeMatchScore,
                                  &FuzzyMatchConfig::Changes::includeMatchScore}}) {
        auto* box = new QCheckBox(flag.label);
        box->setObjectName(flag.objectName);
        // Set before the signal is connected, so showing the stored value does not emit a change.
        box->setChecked(flag.on);
        column->addWidget(box);
        // The member pointer is copied into the lambda because `flag` ends with the loop. Ticking
        // "Trim leading/trailing spaces" sends changes with only `trimSpaces` set to true; the
        // other flags stay unset.
        connect(box, &QCheckBox::toggled, this, [this, member = flag.member](bool on) {
            FuzzyMatchConfig::Changes changes;
            changes.*member = on;
            emit changed(changes);
        });
    }
    auto* scoreNote = smallGrey("Adds a MatchScore column with the similarity value for review.");
    scoreNote->setContentsMargins(24, 0, 0, 0);
    column->addWidget(scoreNote);
    // `activated` fires for choices made by the user, not for index changes made in code. It also
    // fires when the current entry is picked again, so a change may carry the same value.
    connect(method, &QComboBox::activated, this, [this, method](int index) {
        FuzzyMatchConfig::Changes changes;
        changes.method = method->itemData(index).toString().toStdString();
        emit changed(changes);
    });
    connect(strength, &QComboBox::activated, this, [this, strength](int index) {
        FuzzyMatchConfig::Changes changes;
        changes.strength = strength->itemData(index).toString().toStdString();
        emit changed(changes);
    });
}

}  // namespace fernhollow::ui
