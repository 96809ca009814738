/*
 * Checks command-line parsing through a table of cases, and the layout of the usage text. Each
 * case gives the raw arguments and the value expected from every accessor; one parameterized test
 * body parses the arguments and compares them field by field. Parsing and validation are separate:
 * a bad combination still yields its fields, and validationError then carries the message or
 * nothing.
 */
#include <gtest/gtest.h>

#include "core/cli/qxj_cli_args.h"
#include "core/sql_executor/sql_text.h"

namespace fernhollow {
namespace {

using Args = std::vector<std::string>;
using Opt = std::optional<std::string>;

// The optional columns keep two states apart: {} means the option or path was absent, while ""
// means it was given with an empty value.
struct ParseCase {
    const char* name;
    Args arguments;
    Opt projectPath;
    Opt runScript;
    Opt runFlow;
    Opt logPath;
    bool batch;
    bool isBatchJob;
    Opt validationError;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class CliParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CliParse, ReadsTheFieldsAndValidates) {
    const auto& c = GetParam();
    auto args = QxjCliArgs::parse(c.arguments);
    // These are EXPECT checks, so one run of a case reports every field that differs.
    EXPECT_EQ(args.projectPath(), c.projectPath);
    EXPECT_EQ(args.runScript(), c.runScript);
    EXPECT_EQ(args.runFlow(), c.runFlow);
    EXPECT_EQ(args.logPath(), c.logPath);
    EXPECT_EQ(args.batch(), c.batch);
    // A command line can count as a batch job and still fail validation, as two_targets does, so
    // this and the next check are independent.
    EXPECT_EQ(args.isBatchJob(), c.isBatchJob);
    EXPECT_EQ(args.validationError(), c.validationError);
}

const std::string kOnlyOne = "Specify only one of --run-script, --run-flow, --script-id, or --flow-id.";

// An option takes the next argument only if that does not start with a dash. With {"x.qxj",
// "--run-flow", "--batch"} the flow stays absent and --batch is still read as a flag, so batch is
// true but isBatchJob is false for lack of a target. An empty string is taken as a value: "/s", ""
// gives an empty script, which does not count as a second target. The lambda turns each name into
// part of a test name, so names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliParse,
    ::testing::Values(
        ParseCase{"option_value_starting_with_dash_is_dropped", {"x.qxj", "--run-flow", "--batch"},
                  "x.qxj", {}, {}, {}, true, false, {}},
        ParseCase{"repeated_option_replaces", {"x.qxj", "--run-script", "A", "--run-script", "B", "--batch"},
                  "x.qxj", "B", {}, {}, true, true, {}},
        ParseCase{"first_bare_argument_wins", {"--run-flow", "F", "a.qxj", "b.qxj", "--batch"},
                  "a.qxj", {}, "F", {}, true, true, {}},
        ParseCase{"short_forms_and_upper_case_suffix", {"/f", "F", "/s", "", "P.QXJ", "--batch"},
                  "P.QXJ", "", "F", {}, true, true, {}},
        ParseCase{"trailing_blank_after_suffix", {"x.qxj ", "--run-flow", "F", "--batch"},
                  "x.qxj ", {}, "F", {}, true, true, "Project path must be a .qxj file: x.qxj "},
        ParseCase{"two_targets", {"x.qxj", "--run-flow", "F", "--flow-id", "17", "--batch"},
                  "x.qxj", {}, "F", {}, true, true, kOnlyOne},
        ParseCase{"blank_target_does_not_count", {"x.qxj", "--run-flow", "", "--run-script", "S", "--batch"},
                  "x.qxj", "S", "", {}, true, true, {}},
        ParseCase{"empty_first_bare_argument_is_the_path", {"", "--run-script", "S", "--batch"},
                  "", "S", {}, {}, true, true,
                  "A .qxj project path is required when using --run-script or --run-flow."},
        ParseCase{"capital_batch_not_recognised", {"x.qxj", "--run-flow", "F", "--BATCH"},
                  "x.qxj", {}, "F", {}, false, false,
                  "Scheduled runs require --batch (e.g. --run-script \"Name\" --batch --exit-on-complete)."},
        ParseCase{"log_without_value_dropped", {"x.qxj", "--log", "--batch", "--run-flow", "F"},
                  "x.qxj", {}, "F", {}, true, true, {}},
        ParseCase{"log_and_exit_on_complete", {"x.qxj", "--exit-on-complete", "--log", "run.log", "--run-flow", "F", "--batch"},
                  "x.qxj", {}, "F", "run.log", true, true, {}},
        ParseCase{"no_project_path", {"--run-flow", "F", "--batch"},
                  {}, {}, "F", {}, true, false,
                  "A .qxj project path is required when using --run-script or --run-flow."},
        ParseCase{"plain_open", {"report.json"}, "report.json", {}, {}, {}, false, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliUsage, HasSeventeenLinesWithDescriptionsInColumn29) {
    const std::string usage = QxjCliArgs::usageText();
    ASSERT_EQ(usage.back(), '\n');
    // The final newline is cut off first, so that the split does not end in an empty eighteenth
    // line.
    auto lines = sql_text::splitLines(usage.substr(0, usage.size() - 1));
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "Fernhollow command-line usage:");
    for (std::size_t i = 6; i <= 12; ++i) {
        // Indexing below needs at least 29 characters, so a shorter line stops the test here.
        ASSERT_GT(lines[i].size(), 28u) << lines[i];
        // Index 27 is column 28 and must be blank; index 28 is column 29, where the description
        // has to begin.
        EXPECT_EQ(lines[i][27], ' ') << lines[i];
        EXPECT_NE(lines[i][28], ' ') << lines[i];
    }
}

}  // namespace
}  // namespace fernhollow
