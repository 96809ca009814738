#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <QFrame>
#include <QListWidget>

#include "core/models/duplicate_field_rule.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace fernhollow::ui {

// The options of one fuzzy rule: the method and the one number that matters for it, and for
// string methods the five "Ignore ..." boxes. Shows what it is given and reports each change as
// new options; the number fields keep the text as typed while it stands for the same value.
class FuzzyOptionsPanel : public QFrame {
    Q_OBJECT
public:
    FuzzyOptionsPanel(const DuplicateFuzzyOptions& options, bool numericAllowed, bool dateAllowed,
                      std::function<void(const DuplicateFuzzyOptions&)> onChange, QWidget* parent = nullptr);
    void setOptions(const DuplicateFuzzyOptions& options);

    QComboBox* methodBox() const { return method_; }
    QLineEdit* minMatchField() const { return numbers_[0]; }
    QLineEdit* withinAbsField() const { return numbers_[1]; }
    QLineEdit* withinPercentField() const { return numbers_[2]; }
    QLineEdit* withinDaysField() const { return numbers_[3]; }

protected:
    // Enter finishes a number field's entry and stays in the editor (it does not save the dialog).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMethod();
    void typed(int field, const QString& text);
    void finished(int field);
    void syncTexts();

    DuplicateFuzzyOptions options_;
    bool numericAllowed_, dateAllowed_;
    std::function<void(const DuplicateFuzzyOptions&)> onChange_;
    QComboBox* method_;
    std::array<QLineEdit*, 4> numbers_{};
    std::array<QWidget*, 4> numberBlocks_{};
    QWidget* textOptions_;
    std::array<QCheckBox*, 5> checks_{};
};

// The own-mode Duplicates rules: one row per rule (drag handle, field and type, compare type,
// remove) with the options panel under a fuzzy rule. Every change goes to `onChange` as a whole
// new list; the owner hands the list back with setRules. As tall as its rows, it does not scroll.
class DuplicatesRulesList : public QListWidget {
    Q_OBJECT
public:
    using TypeLookup = std::function<std::string(const std::string& field)>;
    using ChangeHandler = std::function<void(std::vector<DuplicateFieldRule>)>;
    DuplicatesRulesList(TypeLookup typeOf, ChangeHandler onChange, QWidget* parent = nullptr);

    void setRules(const std::vector<DuplicateFieldRule>& rules);
    const std::vector<DuplicateFieldRule>& rules() const { return rules_; }
    QComboBox* compareBox(int row) const;
    FuzzyOptionsPanel* optionsPanel(int row) const;  // null unless the rule is fuzzy
    // As a drag and the row's remove button do.
    void moveRule(int from, int slot);
    void removeRule(int row);

private:
    void rebuild();
    void fitHeight();
    // Structural changes are reported after the signal that caused them has returned, since the
    // owner's answer rebuilds the rows.
    void report(std::vector<DuplicateFieldRule> rules, bool later);

    TypeLookup typeOf_;
    ChangeHandler onChange_;
    std::vector<DuplicateFieldRule> rules_;
};

}  // namespace fernhollow::ui
