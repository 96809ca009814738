/*
 * Checks the reading of a flow file: optional header lines with the flow's name and parent folder,
 * then JSON that may run over several lines. The parser writes its progress and warnings to a
 * stream given by the caller, so the tests check that text as well as the result. Odd structure is
 * reported there without stopping the parse; a file that yields no JSON ends in an exception.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/print_report/flow_parser.h"
#include "core/utils/fernhollow_exception.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

// The leading :: is needed to reach the test framework, as plain testing:: here finds the
// project's own helpers.
class FlowParserTest : public ::testing::Test {
protected:
    // The running number gives each call a fresh file, so one test can write several. Binary mode
    // keeps line ends as given, and the temporary stream closes at the end of its statement,
    // before the path is returned.
    std::string write(const std::string& content) {
        const std::string path = (dir / ("f" + std::to_string(++files) + ".flow")).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    testing::TempDir dir;
    int files = 0;
    std::ostringstream out;
};

TEST_F(FlowParserTest, ReadsTheHeaderLinesAndTheJson) {
    const auto parsed = FlowParser::parseFlowFile(
        write("^FLOW     Monthly close\n[PARENT_FOLDER_ID] 0\n{\"tasks\": [],\n \"connections\": []}\n"), out);
    EXPECT_EQ(parsed.flowName, "Monthly close");
    EXPECT_EQ(parsed.parentFolderId, "0");
    EXPECT_EQ(parsed.data, (nlohmann::ordered_json{{"tasks", nlohmann::ordered_json::array()},
                                                   {"connections", nlohmann::ordered_json::array()}}));
    EXPECT_NE(out.str().find("Found JSON start at line 3"), std::string::npos);
    EXPECT_NE(out.str().find("FLOW PARSER: Successfully parsed flow file"), std::string::npos);

    // The doubled backslash puts a backslash and the letter n in the file, not a line break. The
    // parser gets past them to the JSON, and absent headers leave both values unset.
    const auto bare = FlowParser::parseFlowFile(write("\\n{\"tasks\": 3}"), out);
    EXPECT_FALSE(bare.flowName);
    EXPECT_FALSE(bare.parentFolderId);
    EXPECT_EQ(bare.data["tasks"], 3);
}

TEST_F(FlowParserTest, WarnsAboutStructureWithoutFailing) {
    const auto array = FlowParser::parseFlowFile(write("\\n[1, 2]"), out);
    EXPECT_TRUE(array.data.is_array());
    const std::string quoted = R"({"tasks": [{"id": "t1", "name": "Load", "inputData": "say \"hi\" now"}]})";
    // Decoded, the text holds plain quotes and no backslash-quote pair: it is reported.
    std::ostringstream report;
    // A separate stream keeps the messages of the earlier parse out of this check.
    const auto parsed = FlowParser::parseFlowFile(write("^FLOW x\n" + quoted), report);
    EXPECT_EQ(parsed.data["tasks"][0]["inputData"], "say \"hi\" now");
    EXPECT_NE(report.str().find("WARNING: Contains unescaped quotes!"), std::string::npos);
    EXPECT_NE(report.str().find("Task 0: Load (t1)"), std::string::npos);
}

TEST_F(FlowParserTest, FailuresNameTheirCause) {
    const std::string missing = (dir / "none.flow").string();
    // The doubled comma breaks the JSON grammar, while 1e309 is well formed but above the largest
    // double, about 1.8e308, so it fails as an overflow.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {missing, "Flow file does not exist: " + missing},
        {write("^FLOW x\nno json here\n"), "Could not find JSON start in flow file"},
        {write("{\"tasks\": [1,\n 2,,]}"), "parse error"},
        {write("{\"tasks\": [1e309]}"), "number overflow"},
    };
    for (const auto& [path, message] : cases) {
        std::ostringstream log;
        try {
            FlowParser::parseFlowFile(path, log);
            // Reached when nothing was thrown; without it a parse that wrongly succeeds would get
            // past the message check.
            ADD_FAILURE() << path;
        } catch (const FernhollowException& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
        EXPECT_NE(log.str().find("FLOW PARSER: Exception occurred"), std::string::npos);
    }
}

TEST(FlowParserAnalysis, QuoteAndEscapeDiagnosis) {
    std::ostringstream clean;
    FlowParser::analyzeJsonString("{}", clean);
    EXPECT_NE(clean.str().find("No obvious unescaped quotes found"), std::string::npos);
    std::ostringstream odd;
    // The raw string keeps the backslash, so the analysis sees \q, which JSON does not define as
    // an escape. The text goes straight to the analysis, so its findings are checked without a
    // file or an exception.
    FlowParser::analyzeJsonString(R"({"a": "" , "b": "x\q"})", odd);
    EXPECT_NE(odd.str().find("Found 4 potential unescaped quotes"), std::string::npos);
    EXPECT_NE(odd.str().find("might need escaping"), std::string::npos);
    EXPECT_NE(odd.str().find("invalid escape sequences"), std::string::npos);
}

}  // namespace
}  // namespace fernhollow
