/*
 * Tests the editor states that turn a stored summarize, total, count or duplicates configuration
 * into editable values and back into text. Many tests push a table of stored strings through parse
 * and compare what is written, which fixes both the accepted forms and the normal form. Others
 * edit a state between the two steps and check how its lists affect each other. Some written text
 * also goes to the output field rule or the counting filter parser, so that the editor and its
 * reader agree on the format.
 */
#include <gtest/gtest.h>

#include "core/field_propagation/output_field_rules.h"
#include "core/sql_generators/task_filter.h"
#include "core/task_editors/chosen_list.h"
#include "core/task_editors/count_filter.h"
#include "core/task_editors/duplicates_editor_state.h"
#include "core/task_editors/summarize_editor_state.h"
#include "core/task_editors/total_editor_state.h"

namespace fernhollow {
namespace {

using Names = std::vector<std::string>;

// The expected lists of available columns keep this order, so reordering or adding fields here
// changes several tests below.
const std::vector<AclField> kInputs = {AclField("Amount", "Numeric", 1, 10, 2), AclField("Region", "Character", 11, 20),
                                       AclField("Stamp", "Datetime", 31, 20), AclField("Fee", "PRINT", 51, 8),
                                       AclField("Tiny", "TINYINT", 59, 4)};

Names names(const std::vector<AclField>& fields) {
    Names out;
    for (const auto& f : fields) out.push_back(f.name);
    return out;
}

TEST(ChosenList, ADragCountsTheDropSlotBeforeTheMove) {
    struct Case {
        std::size_t from, slot;
        Names expected;
    };
    // The slot is a gap in the list as it stands before the item is taken out. Moving "a" from 0
    // to slot 2 therefore puts it at index 1, giving b, a, c, and slot 3 means the end. Slot 1 for
    // item 1 changes nothing, and a source index of 5 is past the end and leaves the list alone.
    for (const Case& c : std::vector<Case>{{2, 0, {"c", "a", "b"}},
                                           {0, 3, {"b", "c", "a"}},
                                           {0, 2, {"b", "a", "c"}},
                                           {1, 1, {"a", "b", "c"}},
                                           {5, 0, {"a", "b", "c"}}}) {
        Names list = {"a", "b", "c"};
        chosen_list::move(list, c.from, c.slot);
        EXPECT_EQ(list, c.expected) << c.from << "->" << c.slot;
    }
}

TEST(SummarizeEditorState, ReadsAndWritesEveryPartAsStored) {
    struct Case {
        std::string stored, saved;
    };
    // The fourth part is a flag: when it is absent 1 is written, and "yes" is saved as 0. Empty
    // tokens are dropped from the group list but kept in the subtotal list, so ",," survives in
    // "Amount,,Fee" and not between the two date parts.
    for (const Case& c : std::vector<Case>{
             {"", "|||1"},
             {"Region", "Region|||1"},
             {"Region|Amount|Fee", "Region|Amount|Fee|1"},
             {"Region|||0", "Region|||0"},
             {"Region|||yes", "Region|||0"},
             {"Stamp:quarter,,Region:month|Amount,,Fee||1", "Stamp:quarter,Region:month|Amount,,Fee||1"},
             {"Region,Stamp:year,Stamp:month|Amount|Region|1", "Region,Stamp:year,Stamp:month|Amount|Region|1"},
         }) {
        EXPECT_EQ(SummarizeEditorState::parse(c.stored).generate(), c.saved) << c.stored;
    }
    // The field rule reads what the editor writes: one date-part column per group token.
    const auto state = SummarizeEditorState::parse("Stamp:year,Stamp:month|Amount||1");
    AnalyticsTask task("t", "Summarize", "", 0, "S", Point{0, 0});
    task.inputData = state.generate();
    const Names columns = names(calculateSummarizeOutputFields(task, kInputs));
    // Only the first three columns are compared, which leaves open what the rule appends after
    // them.
    EXPECT_EQ(Names(columns.begin(), columns.begin() + 3), (Names{"Stamp_Year", "Stamp_Month", "Amount"}));
}

TEST(SummarizeEditorState, AvailableColumnsFollowTheChosenListsAndTheNumericTest) {
    auto state = SummarizeEditorState::parse("Stamp:year|Amount||1");
    // A date-time field stays available for a second date part.
    EXPECT_EQ(names(state.availableGroupFields(kInputs)), (Names{"Region", "Stamp", "Fee", "Tiny"}));
    // PRINT and TINYINT are numbers; the chosen Amount is not offered twice.
    EXPECT_EQ(names(state.availableSubtotalFields(kInputs)), (Names{"Fee", "Tiny"}));
    // Stamp is missing here although the group list still offers it: being a group field with one
    // date part already rules it out as an other field.
    EXPECT_EQ(names(state.availableOtherFields(kInputs)), (Names{"Region", "Fee", "Tiny"}));
    // The type name is accepted in lower case, and a plain date gets no date part.
    EXPECT_TRUE(SummarizeEditorState::offersDatePart("datetime"));
    EXPECT_FALSE(SummarizeEditorState::offersDatePart("Date"));
}

TEST(TotalEditorState, KeepsStoredEntriesAndTrimsTheFilter) {
    // "Gone" is not among the inputs and the middle entry is empty, yet both must survive the
    // edits below.
    TotalEditorState state("Amount,,Gone", "  Amount > 5 ", kInputs);
    EXPECT_EQ(names(state.numericFields()), (Names{"Amount", "Fee", "Tiny"}));
    EXPECT_EQ(state.typeOf("Gone"), "Unknown");
    EXPECT_EQ(state.typeOf(""), "Unknown");
    EXPECT_EQ(state.typeOf("Fee"), "PRINT");
    // Amount is already in the list, so this adds nothing, while Tiny goes to the end.
    state.add("Amount");
    state.add("Tiny");
    EXPECT_EQ(state.fieldConfig(), "Amount,,Gone,Tiny");
    EXPECT_EQ(state.trimmedFilter(), "Amount > 5");
    EXPECT_EQ(TotalEditorState("", "   ", kInputs).fieldConfig(), "");
    EXPECT_EQ(TotalEditorState("", "   ", kInputs).trimmedFilter(), "");
}

TEST(CountFilter, KeepsTheRecordLimitItHasNoControlFor) {
    struct Case {
        std::string stored, expression, saved;
    };
    // The limit is lifted out wherever it stands and written back in front, with its digits as
    // typed, so "007" stays "007". A lower case "firstx:10" is no limit and remains part of the
    // expression. A limit given twice is written once. Outer blanks stay in the expression while
    // it is edited and go only when it is generated.
    for (const Case& c : std::vector<Case>{
             {"", "", ""},
             {"FIRSTX:10 AMOUNT > 5", "AMOUNT > 5", "FIRSTX:10 AMOUNT > 5"},
             {"AMOUNT > 5 FIRSTX:10", "AMOUNT > 5", "FIRSTX:10 AMOUNT > 5"},
             {"FIRSTX:10", "", "FIRSTX:10"},
             {"FIRSTX:007 A = 1", "A = 1", "FIRSTX:007 A = 1"},
             {"firstx:10 A > 1", "firstx:10 A > 1", "firstx:10 A > 1"},
             {"FIRSTX:5 A > 1 FIRSTX:5", "A > 1", "FIRSTX:5 A > 1"},
             {"  A > 1  ", "  A > 1  ", "A > 1"},
             {"B = 2 FIRSTX:3", "B = 2", "FIRSTX:3 B = 2"},
         }) {
        const CountFilter filter = CountFilter::parse(c.stored);
        EXPECT_EQ(filter.expression, c.expression) << c.stored;
        EXPECT_EQ(filter.generate(), c.saved) << c.stored;
    }
    // An emptied expression keeps the limit, and the generator reads the limit back.
    CountFilter filter = CountFilter::parse("FIRSTX:10 AMOUNT > 5");
    filter.expression = "  ";
    EXPECT_EQ(filter.generate(), "FIRSTX:10");
    // Generating gives "FIRSTX:12 A > 1", with the limit moved to the front, and the parser
    // returns it as text.
    EXPECT_EQ(parseCountingFilter(CountFilter::parse("A > 1 FIRSTX:12").generate()).limitCount, "12");
}

TEST(DuplicatesEditorState, PlainFormOpensAsExactRulesAndSavesTheRulesForm) {
    struct Case {
        std::string stored, saved;
    };
    // A form without the DR part turns each field before the bar into an exact rule. A fuzzy rule
    // that stores only its method is saved with the other options filled in, such as a minimum
    // match of 90 percent, while the method itself is kept.
    for (const Case& c : std::vector<Case>{
             {"a,b|c",
              R"(a,b|c|DR|{"rules":[{"field":"a","compareType":"exact"},{"field":"b","compareType":"exact"}],"includeFieldMatchScores":false})"},
             {"", R"(||DR|{"rules":[],"includeFieldMatchScores":false})"},
             {R"(x|y|DR|{"rules":[{"field":"x","compareType":"fuzzy","fuzzy":{"method":"numeric_pct"}}],"includeFieldMatchScores":true})",
              R"(x|y|DR|{"rules":[{"field":"x","compareType":"fuzzy","fuzzy":{"method":"numeric_pct","minMatchPercent":90,"withinAbs":1.0,"withinPercent":1.0,"withinDays":1,"ignoreCase":true,"trimSpaces":true,"ignoreRepeatedSpaces":true,"ignorePunctuation":true,"ignoreCompanySuffixes":false}}],"includeFieldMatchScores":true})"},
         }) {
        EXPECT_EQ(DuplicatesEditorState::parse(c.stored).serialize(), c.saved) << c.stored;
        // What the editor writes reads back the same.
        EXPECT_EQ(DuplicatesEditorState::parse(c.saved).serialize(), c.saved);
    }
}

TEST(DuplicatesEditorState, AddingToOneSideTakesTheFieldFromTheOther) {
    auto state = DuplicatesEditorState::parse("Amount|Region");
    // A field sits on one side only: Region leaves the references as it becomes a rule, and Amount
    // later leaves the rules as it becomes a reference.
    state.addRule("Region");
    EXPECT_TRUE(state.references.empty());
    state.addReference("Amount");
    // This must stop the test if it fails, because the next line indexes the first rule.
    ASSERT_EQ(state.rules.size(), 1u);
    EXPECT_EQ(state.rules[0].field, "Region");
    EXPECT_EQ(names(state.available(kInputs)), (Names{"Stamp", "Fee", "Tiny"}));
    // The remaining fields are appended after Amount in input order, and Region is skipped because
    // it has a rule.
    state.selectAllReferences(kInputs);
    EXPECT_EQ(state.references, (Names{"Amount", "Stamp", "Fee", "Tiny"}));
    EXPECT_FALSE(state.warnsNoRules());
    EXPECT_FALSE(state.warnsNoMatchOnly());
    // This changes the only rule, so no rule asking for a match is left and the second warning
    // applies.
    state.rules = duplicate_rules::withCompareType(state.rules, 0, "different");
    EXPECT_TRUE(state.warnsNoMatchOnly());
}

TEST(DuplicateRules, ChangesAreCopiesAndAFuzzyRuleSwitchedBackGetsTheDefaults) {
    auto state = DuplicatesEditorState::parse("a,b,c|");
    const auto original = state.rules;
    auto rules = duplicate_rules::withCompareType(original, 1, "fuzzy");
    EXPECT_EQ(original[1].compareType, "exact");
    // The optional must hold a value before the next line dereferences it.
    ASSERT_TRUE(rules[1].fuzzy.has_value());
    EXPECT_EQ(*rules[1].fuzzy, DuplicateFuzzyOptions::defaults());
    DuplicateFuzzyOptions changed = rules[1].fuzzyOrDefault().copyWith({.minMatchPercent = 75});
    rules = duplicate_rules::withOptions(rules, 1, changed);
    EXPECT_EQ(rules[1].fuzzy->minMatchPercent, 75);
    // Passing through "no_match" discards the edited options, so the 75 set above is back at 90
    // when the rule turns fuzzy again.
    rules = duplicate_rules::withCompareType(duplicate_rules::withCompareType(rules, 1, "no_match"), 1, "fuzzy");
    EXPECT_EQ(rules[1].fuzzy->minMatchPercent, 90);
    auto order = [](const std::vector<DuplicateFieldRule>& list) {
        Names out;
        for (const auto& r : list) out.push_back(r.field);
        return out;
    };
    EXPECT_EQ(order(duplicate_rules::moved(original, 2, 0)), (Names{"c", "a", "b"}));
    // The target is a slot counted before the removal, as in the chosen lists, so 3 is the end of
    // a three-item list.
    EXPECT_EQ(order(duplicate_rules::moved(original, 0, 3)), (Names{"b", "c", "a"}));
    EXPECT_EQ(order(duplicate_rules::removed(original, 1)), (Names{"a", "c"}));
}

TEST(FuzzyPanel, MethodChoicesFollowTheFieldKind) {
    struct Case {
        std::string method;
        bool numeric, date;
        Names choices;
        std::string shown;
    };
    // The three text methods come first, followed by two more for a number or one for a date. A
    // stored "jaro" is added as an extra choice so that it can still be shown. A method that does
    // not suit the field, such as "numeric_pct" on text, is not offered and jaro_winkler is shown
    // instead.
    for (const Case& c : std::vector<Case>{
             {"jaro_winkler", true, false,
              {"jaro_winkler", "levenshtein", "hamming", "numeric_abs", "numeric_pct"}, "jaro_winkler"},
             {"date_within_days", false, true, {"jaro_winkler", "levenshtein", "hamming", "date_within_days"},
              "date_within_days"},
             {"jaro", false, false, {"jaro_winkler", "levenshtein", "hamming", "jaro"}, "jaro"},
             {"numeric_pct", false, false, {"jaro_winkler", "levenshtein", "hamming"}, "jaro_winkler"},
             {"unknown words", false, false, {"jaro_winkler", "levenshtein", "hamming"}, "jaro_winkler"},
         }) {
        EXPECT_EQ(fuzzy_panel::methodChoices(c.method, c.numeric, c.date), c.choices) << c.method;
        EXPECT_EQ(fuzzy_panel::shownMethod(c.method, c.numeric, c.date), c.shown) << c.method;
    }
    EXPECT_EQ(fuzzy_panel::methodLabel("numeric_abs"), "Within absolute value");
    EXPECT_EQ(fuzzy_panel::inputFor("numeric_pct"), fuzzy_panel::NumberInput::withinPercent);
    EXPECT_FALSE(fuzzy_panel::showsTextOptions("date_within_days"));
    EXPECT_TRUE(fuzzy_panel::showsTextOptions("hamming"));
}

TEST(FuzzyPanel, NumberTextsReadTypedValuesAndFallBackOnEnter) {
    // Typed numbers may have blanks around them, and 150 is returned as it is, with no upper limit
    // applied at this stage.
    EXPECT_EQ(fuzzy_panel::typedWhole(" 150 "), 150);
    EXPECT_EQ(fuzzy_panel::typedWhole(""), std::nullopt);
    EXPECT_EQ(fuzzy_panel::typedWhole("9x"), std::nullopt);
    EXPECT_EQ(fuzzy_panel::finishedWhole("", 90), 90);
    EXPECT_EQ(fuzzy_panel::typedReal("2.50"), 2.5);
    // A lone point is not a number, so the fallback of 1.0 is returned.
    EXPECT_EQ(fuzzy_panel::finishedReal("."), 1.0);
    EXPECT_EQ(fuzzy_panel::formatReal(2.5), "2.5");
    EXPECT_EQ(fuzzy_panel::formatReal(3.0), "3");
    EXPECT_EQ(fuzzy_panel::formatReal(0.1), "0.1");
    // Text is matched by value and not by spelling, so "05" equals 5 and "5.00" equals 5.0.
    EXPECT_TRUE(fuzzy_panel::textMatchesWhole("05", 5));
    EXPECT_TRUE(fuzzy_panel::textMatchesReal("5.00", 5.0));
    EXPECT_FALSE(fuzzy_panel::textMatchesReal("5.01", 5.0));
}

TEST(DuplicatesAclLists, KeepNamesAsStoredAndMoveBetweenLists) {
    struct Case {
        std::string stored, saved;
    };
    // The empty entry in "a,,b" is kept, a third part is dropped, and the bar is written even when
    // both lists are empty.
    for (const Case& c : std::vector<Case>{{"a,,b|", "a,,b|"}, {"x|y|z", "x|y"}, {"", "|"}}) {
        EXPECT_EQ(DuplicatesAclLists::parse(c.stored).serialize(), c.saved) << c.stored;
    }
    auto lists = DuplicatesAclLists::parse("Amount,Region|Region,Fee");
    lists.clearOther();  // a name in both lists stays among the other fields
    EXPECT_EQ(lists.other, (Names{"Region"}));
    // Amount moves out of the first list. Region is now in both lists, and a field in either one
    // is no longer available.
    lists.addOther("Amount");
    EXPECT_EQ(lists.on, (Names{"Region"}));
    EXPECT_EQ(names(lists.available(kInputs)), (Names{"Stamp", "Fee", "Tiny"}));
    lists.selectAllOther(kInputs);
    EXPECT_EQ(lists.serialize(), "Region|Region,Amount,Stamp,Fee,Tiny");
}

}  // namespace
}  // namespace fernhollow
