#pragma once

#include <map>
#include <string>
#include <vector>

#include <QWidget>

#include "core/task_editors/duplicates_editor_state.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace fernhollow::ui {

class AvailableFieldList;
class ChosenFieldList;
class DuplicatesRulesList;

// The heading of the second field list: "Other Fields: (to include in results)" or, in the own
// mode, "Reference Fields: (included in results, not used for matching)"; 0 keeps the font size.
QLabel* otherFieldsHeading(bool useReferenceLabel, int pixelSize = 0);

// The own-mode Duplicates editor's view: the rules, the reference fields and the
// include-field-match-scores switch. It has no buttons; its frame saves captureForViewTables().
class DuplicatesEditor : public QWidget {
    Q_OBJECT
public:
    DuplicatesEditor(const std::string& config, std::vector<AclField> inputs, QWidget* parent = nullptr);

    const DuplicatesEditorState& state() const { return state_; }
    DuplicatesRulesList* rulesList() const { return rules_; }
    // {"fieldConfig": the rules form Save writes}
    std::map<std::string, std::string> captureForViewTables() const;

private:
    void refresh();
    std::string typeOf(const std::string& field) const;

    DuplicatesEditorState state_;
    std::vector<AclField> inputs_;
    AvailableFieldList* available_;
    DuplicatesRulesList* rules_;
    QScrollArea* rulesBox_;
    AvailableFieldList* referenceAvailable_;
    ChosenFieldList* references_;
    QCheckBox* scores_;
    QWidget* noRulesWarning_;
    QWidget* noMatchOnlyWarning_;
};

// The ACL-mode Duplicates form: "Duplicates On" and the other fields, as two plain lists.
class DuplicatesAclEditor : public QWidget {
    Q_OBJECT
public:
    DuplicatesAclEditor(const std::string& config, std::vector<AclField> inputs, QWidget* parent = nullptr);
    std::string fieldConfig() const { return lists_.serialize(); }

private:
    void refresh();

    DuplicatesAclLists lists_;
    std::vector<AclField> inputs_;
    AvailableFieldList* onAvailable_;
    ChosenFieldList* onChosen_;
    AvailableFieldList* otherAvailable_;
    ChosenFieldList* otherChosen_;
    QWidget* noFieldsWarning_;
};

}  // namespace fernhollow::ui
