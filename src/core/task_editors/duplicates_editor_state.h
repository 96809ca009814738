#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/models/duplicates_config.h"
#include "core/records/acl_field.h"

namespace fernhollow {

// The own-mode Duplicates editor: the ordered rules, the reference fields and the
// include-field-match-scores flag, written in the rules form through DuplicatesConfig.
class DuplicatesEditorState {
public:
    // A plain "a,b|c" opens with one Exact Match rule per key field.
    static DuplicatesEditorState parse(const std::string& config);
    std::string serialize() const;

    std::vector<DuplicateFieldRule> rules;
    std::vector<std::string> references;
    bool includeFieldMatchScores = false;

    // The input fields that are neither a rule field nor a reference field, in input order.
    std::vector<AclField> available(const std::vector<AclField>& inputs) const;
    // A new Exact Match rule; the name leaves the reference fields.
    void addRule(const std::string& field);
    // The name joins the reference fields; every rule on it goes.
    void addReference(const std::string& field);
    void selectAllReferences(const std::vector<AclField>& inputs);

    bool warnsNoRules() const { return rules.empty(); }
    // Rules exist and every one is No Match: nothing can form a group.
    bool warnsNoMatchOnly() const;
};

// The rule list's changes: each returns a changed copy, the given list stays as it was.
namespace duplicate_rules {
std::vector<DuplicateFieldRule> moved(std::vector<DuplicateFieldRule> rules, std::size_t from, std::size_t slot);
std::vector<DuplicateFieldRule> removed(std::vector<DuplicateFieldRule> rules, std::size_t at);
// Fuzzy keeps the rule's options (the defaults when it has none); the other types drop them.
std::vector<DuplicateFieldRule> withCompareType(std::vector<DuplicateFieldRule> rules, std::size_t at,
                                                const std::string& compareType);
std::vector<DuplicateFieldRule> withOptions(std::vector<DuplicateFieldRule> rules, std::size_t at,
                                            const DuplicateFuzzyOptions& options);
// (stored value, label) of the compare-type drop-down.
const std::vector<std::pair<std::string, std::string>>& compareTypeChoices();
}  // namespace duplicate_rules

// What the fuzzy options panel shows for a rule's method.
namespace fuzzy_panel {
enum class NumberInput { minMatch, withinAbs, withinPercent, withinDays };
// The string methods (the rule's legacy one included), then the numeric and the date methods
// where the field allows them.
std::vector<std::string> methodChoices(const std::string& method, bool numericAllowed, bool dateAllowed);
// The method the drop-down shows; the stored one is kept until the user picks another.
std::string shownMethod(const std::string& method, bool numericAllowed, bool dateAllowed);
std::string methodLabel(const std::string& method);
NumberInput inputFor(const std::string& shownMethod);
bool showsTextOptions(const std::string& shownMethod);

// The number fields: a value while typing (none when the text does not read as one), and the
// value an Enter leaves (the default when it does not read).
std::optional<std::int64_t> typedWhole(const std::string& text);
std::optional<double> typedReal(const std::string& text);
std::int64_t finishedWhole(const std::string& text, std::int64_t fallback);
double finishedReal(const std::string& text);
// "5" for 5.0, else the shortest text that reads back as the same number ("2.5").
std::string formatReal(double value);
// Whether the field's text already stands for the value (05 for 5, 5.00 for 5.0): it is left as typed.
bool textMatchesWhole(const std::string& text, std::int64_t value);
bool textMatchesReal(const std::string& text, double value);
}  // namespace fuzzy_panel

// The ACL-mode Duplicates dialog: "<duplicates on fields>|<other fields>", names untrimmed.
struct DuplicatesAclLists {
    std::vector<std::string> on;
    std::vector<std::string> other;

    static DuplicatesAclLists parse(const std::string& config);
    std::string serialize() const;
    void addOn(const std::string& field);     // leaves the other list
    void addOther(const std::string& field);  // leaves the duplicates-on list
    // Input fields in neither list.
    std::vector<AclField> available(const std::vector<AclField>& inputs) const;
    void selectAllOther(const std::vector<AclField>& inputs);
    // Keeps only the other fields that are also duplicates-on fields.
    void clearOther();
};

}  // namespace fernhollow
