/*
 * Checks the list of suggestions offered while a formula is typed, from its building to its
 * filtering and grouping. The source joins function help, the fields and task variables handed to
 * it, and session variables, which appear only after loadSessionVariables has read them from the
 * project database. The static filter then narrows that list by the typed word, and the static
 * grouping step turns the rest into ordered groups. The fixture sets up session variables that
 * overlap with the propagated ones, so the tests can tell which source an entry came from.
 */
#include <gtest/gtest.h>

#include "core/formula/duckdb_formula_help_catalog.h"
#include "core/formula/formula_autocomplete_source.h"
#include "variables_project_fixture.h"

namespace fernhollow {
namespace {

using Suggestions = std::vector<FormulaAutocompleteSuggestion>;

// Labels match exactly, including case, so "amount" and "Amount" are different entries. The
// pointer leads into the given vector and is valid only while that vector lives unchanged; nullptr
// means no such entry.
const FormulaAutocompleteSuggestion* find(const Suggestions& suggestions, const std::string& group,
                                          const std::string& label) {
    for (const auto& s : suggestions) {
        if (s.group == group && s.label == label) return &s;
    }
    return nullptr;
}

class FormulaAutocompleteSourceTest : public testing::VariablesProjectFixture {
protected:
    void SetUp() override {
        // The base set-up runs first because the statements below need its database.
        VariablesProjectFixture::SetUp();
        run("SET VARIABLE rate = 0.5");
        run("SET VARIABLE \"vCount.Task003\" = 12");
        // Quotes inside a quoted identifier are doubled, so the variable is really named Quoted
        // "Name".
        run("SET VARIABLE \"Quoted \"\"Name\"\"\" = 'q'");
        run("SET VARIABLE \"rate.Task002\" = 1.5");
    }

    // Two fields differ only in letter case and in decimals, so merging names without regard to
    // case would lose one of them.
    std::vector<AclField> fields = {AclField("amount", "Numeric", 1, 12, 2), AclField("Amount", "Numeric", 1, 12, 0),
                                    AclField("Name", "Character", 1, 20)};
    std::vector<TaskScalarVariable> variables = {
        {"rate", "rate.Task002", "Task002", "Task002", "variable_value", "Decimal"}};
};

TEST_F(FormulaAutocompleteSourceTest, OffersFunctionsFieldsAndBothKindsOfVariables) {
    FormulaAutocompleteSource source(fields, variables, path, manager);
    source.loadSessionVariables();
    EXPECT_FALSE(source.loading());
    const Suggestions all = source.buildAllSuggestions();

    const auto& first = all.front();
    EXPECT_EQ(first.group, "Functions");
    EXPECT_EQ(first.label, "UPPER(stringToConvert)");
    EXPECT_EQ(first.insertText, "UPPER( stringToConvert )");
    EXPECT_EQ(first.detail, "Converts text to uppercase");

    std::vector<std::string> fieldLabels;
    for (const auto& s : all) {
        if (s.group == "Fields") fieldLabels.push_back(s.label + " / " + s.detail);
    }
    // The list is compared in the order offered: capitals sort before small letters, so "Amount"
    // and "Name" precede "amount". Only the numeric fields show decimals.
    EXPECT_EQ(fieldLabels, (std::vector<std::string>{"Amount / Numeric, 0 decimals", "Name / Character",
                                                     "amount / Numeric, 2 decimals"}));

    const auto* sessionTask = find(all, "Task variables", "vCount.Task003");
    ASSERT_NE(sessionTask, nullptr);
    EXPECT_EQ(sessionTask->insertText, "{{vCount.Task003}}");
    EXPECT_EQ(sessionTask->detail, "Shows as {{vCount.Task003}} · INTEGER");
    // The session also holds rate.Task002, with the value 1.5. Taken from there, the type would
    // read DECIMAL(2,1), so "Decimal" shows which source was used.
    const auto* propagated = find(all, "Task variables", "rate.Task002");
    ASSERT_NE(propagated, nullptr);
    EXPECT_EQ(propagated->detail, "Shows as {{rate.Task002}} · Decimal");  // the propagated one wins

    // A dotted task name belongs to the task group alone and must not be offered a second time as
    // a global one.
    EXPECT_EQ(find(all, "Global variables", "vCount.Task003"), nullptr);
    const auto* global = find(all, "Global variables", "rate");
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->insertText, "{{rate}}");
    EXPECT_EQ(global->detail, "Shows as {{rate}} · DECIMAL(2,1)");
    EXPECT_NE(find(all, "Global variables", "Quoted \"Name\""), nullptr);
}

TEST_F(FormulaAutocompleteSourceTest, FiltersAndGroupsByTheTypedWord) {
    FormulaAutocompleteSource source(fields, variables, path, manager);
    source.loadSessionVariables();
    const Suggestions all = source.buildAllSuggestions();

    // The query is trimmed and matched without regard to case. Groups left with no match are
    // absent, not empty.
    const auto rate = FormulaAutocompleteSource::groupSuggestions(FormulaAutocompleteSource::filterSuggestions(all, " RATE "));
    std::vector<std::string> groups;
    for (const auto& [group, members] : rate) groups.push_back(group);
    EXPECT_EQ(groups, (std::vector<std::string>{"Task variables", "Global variables"}));

    // "uppercase" stands in the help text of UPPER and not in its label, so the filter must search
    // the details too.
    const auto upper = FormulaAutocompleteSource::groupSuggestions(
        FormulaAutocompleteSource::filterSuggestions(all, "uppercase"));
    ASSERT_EQ(upper.size(), 1u);
    EXPECT_EQ(upper.front().first, "Functions");
    EXPECT_EQ(upper.front().second.size(), 1u);

    // A blank query offers nothing, not the whole list.
    EXPECT_TRUE(FormulaAutocompleteSource::filterSuggestions(all, "   ").empty());
}

// The typed word first matches names: a field it begins comes before a function that only
// mentions it in its template or help, so Tab inserts what the user was typing.
TEST_F(FormulaAutocompleteSourceTest, NamesThatBeginWithTheWordComeFirst) {
    FormulaAutocompleteSource source(fields, variables, path, manager);
    const Suggestions all = source.buildAllSuggestions();
    struct Case {
        const char* query;
        const char* firstGroup;
        const char* firstLabel;
    };
    // A null label means only the leading group is checked, not which function comes first in it.
    const Case cases[] = {{"Amo", "Fields", "Amount"}, {"nam", "Fields", "Name"}, {"upper", "Functions", nullptr}};
    for (const Case& c : cases) {
        // The word is passed twice: the filter uses it to choose entries, and the grouping uses it
        // to put names that begin with it first.
        const auto grouped = FormulaAutocompleteSource::groupSuggestions(FormulaAutocompleteSource::filterSuggestions(all, c.query), c.query);
        ASSERT_FALSE(grouped.empty()) << c.query;
        EXPECT_EQ(grouped.front().first, c.firstGroup) << c.query;
        if (c.firstLabel) {
            EXPECT_EQ(grouped.front().second.front().label, c.firstLabel) << c.query;
        }
    }
    // "Amo" still offers DATE_ADD, below the fields.
    const auto amo = FormulaAutocompleteSource::groupSuggestions(FormulaAutocompleteSource::filterSuggestions(all, "Amo"), "Amo");
    ASSERT_EQ(amo.size(), 2u);
    EXPECT_EQ(amo.back().first, "Functions");
}

TEST_F(FormulaAutocompleteSourceTest, WithoutAProjectNothingIsRead) {
    // This manager is never opened and the path is blank, so loading must return quietly without
    // opening anything.
    DuckDbManager closed;
    FormulaAutocompleteSource source(fields, variables, std::string(" "), closed);
    source.loadSessionVariables();
    EXPECT_TRUE(source.globalRows().empty());
    EXPECT_TRUE(source.flowRows().empty());
    EXPECT_FALSE(closed.isOpen());
    const Suggestions all = source.buildAllSuggestions();
    // What needs no database is still offered: the function help, the three fields and the one
    // propagated variable.
    EXPECT_EQ(all.size(), duckDbFormulaHelpEntries().size() + fields.size() + variables.size());
}

}  // namespace
}  // namespace fernhollow
