/*
 * Opens the editor states for statistics, Benford, crosstab, sampling, running totals and sequence
 * tasks from stored text, then checks what they select and what they write back. Table rows cover
 * odd, partial and alternative stored forms, while longer tests edit one state step by step, so
 * each check there depends on the calls before it. The field lists at the top decide which columns
 * count as numbers and so which selections are possible. Some results are passed to the crosstab
 * parser or the sample SQL helper, to show that the editor and its reader agree.
 */
#include <gtest/gtest.h>

#include "core/models/crosstab_config.h"
#include "core/sql_generators/sample_sql.h"
#include "core/task_editors/crosstab_editor_state.h"
#include "core/task_editors/running_totals_editor_state.h"
#include "core/task_editors/sample_editor_state.h"
#include "core/task_editors/statistics_editor_state.h"

namespace fernhollow {
namespace {

using Names = std::vector<std::string>;

// Three differently spelled numeric types leave several candidates, so an editor has no single
// field to fall back on. The two lists below have exactly one numeric field and none.
const std::vector<AclField> kAuditInputs = {AclField("Amount", "Numeric", 1, 10, 2), AclField("Region", "Character", 11, 20),
                                       AclField("Fee", "money", 31, 8), AclField("Units", "INT8", 39, 8)};
const std::vector<AclField> kOneNumber = {AclField("Amount", "DOUBLE", 1, 10, 2), AclField("Region", "Character", 11, 20)};
const std::vector<AclField> kNoNumbers = {AclField("Region", "Character", 11, 20)};

Names auditNames(const std::vector<AclField>& fields) {
    Names out;
    for (const auto& f : fields) out.push_back(f.name);
    return out;
}

TEST(StatisticsEditorState, SelectsTheStoredOrTheOnlyNumericField) {
    struct Case {
        std::string stored;
        std::vector<AclField> inputs;
        std::string selected;
    };
    // A stored name is trimmed and must match a numeric field. If it does not, the only numeric
    // field is taken, so "Gone" opens as Amount with one candidate but as nothing where there are
    // several or none.
    for (const Case& c : std::vector<Case>{{" Fee ", kAuditInputs, "Fee"},
                                           {"amount", kAuditInputs, ""},  // case counts
                                           {"Region", kAuditInputs, ""},
                                           {"Gone", kOneNumber, "Amount"},
                                           {"", kOneNumber, "Amount"},
                                           {"Region", kNoNumbers, ""}}) {
        StatisticsEditorState state(c.stored, "", c.inputs);
        EXPECT_EQ(state.fieldName(), c.selected) << c.stored;
        EXPECT_EQ(state.canSave(), !c.selected.empty()) << c.stored;
    }
    // The one numeric test: money and INT8 both count.
    EXPECT_EQ(auditNames(StatisticsEditorState("", "", kAuditInputs).numericFields()), (Names{"Amount", "Fee", "Units"}));
    EXPECT_EQ(StatisticsEditorState("", "   ", kAuditInputs).trimmedFilter(), "");
}

TEST(StatisticsEditorState, PreviewNamesTheVariablesTheTaskPublishes) {
    const auto own = StatisticsEditorState::previewLines("  ", false, true);
    // The count must hold before the lines at index 1 and 8 are read.
    ASSERT_EQ(own.size(), 9u);
    EXPECT_EQ(own[1], "Minimum -> vMin.TaskNNN");
    // With the last argument false the table name is not appended. In the first call a blank name
    // shows up as the placeholder TaskNNN.
    EXPECT_EQ(StatisticsEditorState::previewLines("Stats", false, false)[8], "Variance -> vVariance");
    // The second argument switches to the other naming scheme, with names such as LOW1_Task003.
    const auto acl = StatisticsEditorState::previewLines("Task003", true, true);
    EXPECT_EQ(acl.front(), "LOW1_Task003");
    EXPECT_EQ(acl.back(), "COUNT1_Task003");
}

TEST(BenfordEditorState, OpensFromTheStoredValuesAndResolvesTheOutputName) {
    struct Case {
        std::string field;
        int digits;
        std::string stored, task;
        std::string selected;
        int shownDigits;
        bool autoNumber;
        std::string resolved;
    };
    // Digit counts are held between 1 and 3, so 0 opens as 1 and 7 as 3. An empty output name, or
    // one equal to the task's own name, means automatic numbering and resolves to an empty name;
    // any other name is kept. Region is text, so it is not selected.
    for (const Case& c : std::vector<Case>{{"Amount", 0, "Task004", "Task004", "Amount", 1, true, ""},
                                           {"", 7, "Benford_Amount", "Task004", "", 3, false, "Benford_Amount"},
                                           {"Region", 2, "", "Task004", "", 2, true, ""}}) {
        BenfordEditorState state(c.field, c.digits, c.stored, c.task, kAuditInputs);
        EXPECT_EQ(state.fieldName(), c.selected);
        EXPECT_EQ(state.digitCount, c.shownDigits);
        EXPECT_EQ(state.autoNumber, c.autoNumber);
        EXPECT_EQ(state.resolvedOutputTableName(), c.resolved);
    }
    BenfordEditorState state("", 3, "", "T", kOneNumber);
    EXPECT_EQ(state.fieldName(), "Amount");
    EXPECT_NE(state.rangeNote().find("first 3 significant digit(s)"), std::string::npos);
    // Three leading digits cover 100 to 999; the escape is the en dash between them. Searching for
    // parts of the note leaves its other wording free.
    EXPECT_NE(state.rangeNote().find("100\u2013999"), std::string::npos);
    state.autoNumber = false;
    state.outputTableName = "  ";
    // The same blank name is a problem only when true is passed.
    EXPECT_EQ(state.saveProblem(true), "Enter an output table name, or turn auto-numbering on.");
    EXPECT_EQ(state.saveProblem(false), std::nullopt);
}

TEST(CrosstabEditorState, WritesWhatCrosstabConfigReadsInBothModes) {
    struct Case {
        std::string stored;
        bool native;
        std::string saved;
    };
    // The native form writes an aggregation for each value and separates values with semicolons,
    // while the other form writes bare names separated by commas. Only the first column field is
    // kept, a trailing fourth part is dropped, and a bare value name gets sum in the native form.
    for (const Case& c : std::vector<Case>{
             {"", true, "||"},
             {"Region|Year,Month|Amount:avg|0", true, "Region|Year|Amount:avg"},
             {"Region|Year|Amount:avg;Note:concat:%3B%20", false, "Region|Year|Amount,Note"},
             {"Region|Year|Amount,Fee", true, "Region|Year|Amount:sum;Fee:sum"},
         }) {
        EXPECT_EQ(CrosstabEditorState(c.stored, c.native).build(), c.saved) << c.stored;
    }
    CrosstabEditorState state("Region|Year|", true);
    state.addValue("Amount", kAuditInputs);
    state.addValue("Amount", kAuditInputs);  // one field may be aggregated twice
    state.values[1] = state.values[1].copyWith(CrosstabAggMethod::avg);
    // A text field starts with concat, where Amount started with sum.
    state.addValue("Note", {AclField("Note", "Character", 1, 10)});
    // The empty optional leaves the method as it is, while the empty string is a real new
    // separator. The last colon in the saved text below stands for that empty separator.
    state.values[2] = state.values[2].copyWith(std::nullopt, std::string());
    const std::string saved = state.build();
    EXPECT_EQ(saved, "Region|Year|Amount:sum;Amount:avg;Note:concat:");
    // The emptied separator reads back empty, not as the default comma.
    EXPECT_EQ(CrosstabConfig::parse(saved).valueSpecs.at(2).separator, "");
    // Amount is in use as a value and is not offered for rows or the column, yet the native form
    // offers it again as a value. The other form does not, as the last check shows.
    EXPECT_EQ(auditNames(state.availableForRowsAndColumn(kAuditInputs)), (Names{"Fee", "Units"}));
    EXPECT_EQ(auditNames(state.availableForValues(kAuditInputs)), (Names{"Amount", "Fee", "Units"}));
    EXPECT_EQ(auditNames(CrosstabEditorState("R|C|Amount", false).availableForValues(kAuditInputs)), (Names{"Fee", "Units"}));
}

TEST(SampleEditorState, ReadsEveryFormAndWritesTheCurrentOne) {
    struct Case {
        std::string stored;
        bool acl;
        std::string saved;
    };
    // Input that is incomplete or names an unknown method opens as 100 random rows with no seed.
    // "Fixed Interval" is read as a systematic sample, and its bad interval "x" becomes 1. The
    // long "Random" form has its count and seed in the seventh and eighth parts. Monetary unit
    // sampling replaces the text field Region with Amount, the first numeric one, and is given up
    // altogether when the last argument is true.
    for (const Case& c : std::vector<Case>{
             {"", false, "Random Rows|100|"},
             {"Systematic Sample", false, "Random Rows|100|"},
             {"Systematic Sample| 5 |3|Amount", false, "Systematic Sample|5|3|"},
             {"Fixed Interval|x|7|", false, "Systematic Sample|1|7|"},
             {"Random|a|b|c|d|e|25|-3", false, "Random Rows|25|-3"},
             {"Random|a|b|c|d|e", false, "Random Rows|100|"},
             {"Random Percent|10", false, "Random Rows|100|"},
             {"Cell|1|2", false, "Random Rows|100|"},
             {"Monetary Unit Sample|Region|20|{{seed}}", false, "Monetary Unit Sample|Amount|20|{{seed}}"},
             {"Monetary Unit Sample|Fee|20|", false, "Monetary Unit Sample|Fee|20|"},
             {"Monetary Unit Sample|Fee|20|", true, "Random Rows|100|"},
         }) {
        EXPECT_EQ(SampleEditorState(c.stored, kAuditInputs, c.acl).generate(), c.saved) << c.stored;
    }
}

TEST(SampleEditorState, ParametersAreWholeNumbersOrExactlyOnePlaceholder) {
    struct Case {
        std::string text;
        bool positive, seed;
    };
    // A seed may be empty, zero or negative, but a count must be above zero. A placeholder has to
    // be the whole text, apart from outer blanks, so an expression or two placeholders in a row
    // fail both tests. The twenty-digit number fails both as well.
    for (const Case& c : std::vector<Case>{{"12", true, true},
                                           {" {{n}} ", true, true},
                                           {"0", false, true},
                                           {"-7", false, true},
                                           {"1.5", false, false},
                                           {"abc", false, false},
                                           {"x{{", false, false},
                                           {"{{n}} + 1", false, false},
                                           {"{{a}}{{b}}", false, false},
                                           {"99999999999999999999", false, false},
                                           {"", false, true}}) {
        EXPECT_EQ(SampleEditorState::isPositiveParameter(c.text), c.positive) << c.text;
        EXPECT_EQ(SampleEditorState::isOptionalSeed(c.text), c.seed) << c.text;
    }
    SampleEditorState state("", kAuditInputs, false);
    state.rowCount = "x{{";
    EXPECT_EQ(state.problem(), "Enter a positive row count (integer or {{variable}}).");
    // Only the chosen method's parameters are checked: the bad row count is still stored but is no
    // longer reported.
    state.setMethod(SampleMethod::systematic);
    state.interval = "0";
    EXPECT_EQ(state.problem(), "Interval must be a positive integer or {{variable}}.");
    state.setMethod(SampleMethod::monetaryUnit);
    // Switching to this method picks a numeric field by itself, so the seed is the only problem
    // left below.
    EXPECT_EQ(state.amountField, "Amount");
    state.musSeed = "1.5";
    EXPECT_EQ(state.problem(), "Seed must be empty, an integer, or {{variable}}.");
    SampleEditorState none("Monetary Unit Sample|Amount|5|", kNoNumbers, false);
    // A search limited to position 0 tests that the message starts with these words.
    EXPECT_EQ(none.problem()->rfind("No numeric columns are available", 0), 0u);
    // What the editor accepts, the generator writes as the number or the placeholder itself.
    EXPECT_EQ(sampleIntSqlExpr("{{n}}"), "{{n}}");
    // Two placeholders are wrapped in parentheses, unlike the single one above, and the editor
    // would not accept them.
    EXPECT_EQ(sampleIntSqlExpr("{{a}}{{b}}"), "({{a}}{{b}})");
}

TEST(RunningTotalsEditorState, ReadsSegmentsAndKeepsBreakFieldsFirstInTheSortOrder) {
    struct Case {
        std::string stored, saved;
    };
    // Break fields are put into the sort order even if the stored text does not list them.
    // "presort:true" is read as off, and the sort part is then left out. A direction is recognised
    // after the last colon in either case; otherwise the whole token is the name, so "Date:down"
    // is saved as "Date:down:asc". Directions belong to names, so when X appears twice both
    // entries get the last one, desc.
    for (const Case& c : std::vector<Case>{
             {"", "fields:;break:;presort:1"},
             {"fields:A;break:B;presort:1", "fields:A;break:B;presort:1;sort:B:asc"},
             {"fields:A;break:;presort:true;sort:D:desc", "fields:A;break:;presort:0"},
             {"fields:A,,B;other:x;sort:Date:DESC,Date:down,Date:,:asc,a:b:asc,X:asc,X:desc",
              "fields:A,B;break:;presort:1;sort:Date:desc,Date:down:asc,Date::asc,:asc:asc,a:b:asc,X:desc,X:desc"},
         }) {
        EXPECT_EQ(RunningTotalsEditorState(c.stored, kAuditInputs).generate(), c.saved) << c.stored;
    }
    RunningTotalsEditorState state("fields:Amount;break:Region;presort:1;sort:Units:desc", kAuditInputs);
    EXPECT_EQ(state.sort, (Names{"Region", "Units"}));
    state.moveSort(1, 0);  // above a break row: nothing
    state.removeSortAt(0);  // a break row: nothing
    EXPECT_EQ(state.sort, (Names{"Region", "Units"}));
    // A break row cannot be moved or removed here, but its direction can change.
    state.toggleDirection("Region");
    // Units is already sorted, so it becomes the second break field and keeps desc.
    state.addBreak("Units");
    state.addSort("Fee");
    EXPECT_EQ(state.generate(), "fields:Amount;break:Region,Units;presort:1;sort:Region:desc,Units:desc,Fee:asc");
    // A removed break field stays sorted after the remaining breaks, with its direction.
    state.removeBreakAt(0);
    EXPECT_EQ(state.sort, (Names{"Units", "Region", "Fee"}));
    // Index 1 is Region, which can be removed now that it is no longer a break field.
    state.removeSortAt(1);
    // Turning presorting off only leaves the sort part out of the text. The state keeps its order
    // and directions, which return when it is turned on again.
    state.presort = false;
    EXPECT_EQ(state.generate(), "fields:Amount;break:Units;presort:0");
    state.presort = true;
    EXPECT_EQ(state.generate(), "fields:Amount;break:Units;presort:1;sort:Units:desc,Fee:asc");
}

TEST(SequenceEditorState, KeepsNumericFieldsOnlyAndTheLimitAsTyped) {
    const std::vector<AclField> inputs = {AclField("A", "TINYINT", 1, 4), AclField("B", "Numeric", 5, 10),
                                          AclField("T", "Character", 15, 10)};
    struct Case {
        std::string stored, saved;
        int removed;
    };
    // The limit is written only when the flag is true. Text that is not a number falls back to
    // 100, but 0 is kept. In the last row T is a text field and Gone is not an input, which makes
    // two removed fields.
    for (const Case& c : std::vector<Case>{{"", "|true|100", 0},
                                           {"A", "A|true|100", 0},
                                           {"A|false", "A|false", 0},
                                           {"A|TRUE|25", "A|true|25", 0},
                                           {"A|true|abc", "A|true|100", 0},
                                           {"A|true|0", "A|true|0", 0},
                                           {"T,A,Gone,B|true|5", "A,B|true|5", 2}}) {
        const auto state = SequenceEditorState::read(c.stored, inputs);
        EXPECT_EQ(state.generate(), c.saved) << c.stored;
        EXPECT_EQ(state.removedCount, c.removed) << c.stored;
    }
    auto state = SequenceEditorState::read("A", inputs);
    EXPECT_EQ(auditNames(state.available(inputs)), (Names{"B"}));  // TINYINT is numeric, text is not offered
}

}  // namespace
}  // namespace fernhollow
