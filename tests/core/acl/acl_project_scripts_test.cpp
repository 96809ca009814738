/*
 * Covers reading, saving and deleting the script (^BATCH) and flow (^FLOW) blocks of a project,
 * down to the exact bytes left on disk. Readers use the working copy when there is one, while
 * writers change the .ACL file, so a save need not be visible to the next read. Flows are stored
 * as a header, a folder line and one line of JSON behind a literal backslash-n prefix, which
 * decodeFlowJsonString undoes. The last tests replace the file write and the pause with hooks to
 * drive the retry on a locked file.
 */
#include <gtest/gtest.h>

#include "acl_project_fixture.h"
#include "core/acl/acl_project_file_writer.h"
#include "core/acl/acl_project_parser.h"
#include "core/duckdb/flow_document.h"
#include "core/stored_flow/flow_document_loader.h"

namespace fernhollow {
namespace {

using testing::AclProjectFixture;
using Names = std::vector<std::string>;

TEST(AclProjectScripts, NamesAreSortedWithDuplicatesAndWithoutTheGeneratedBatch) {
    AclProjectFixture project(
        "@ACL1800\n"
        "^BATCH b\nOPEN x\n"
        "^BATCH Tolvenwick\n[PARENT_FOLDER_ID] 3\nOPEN y\n"
        "^BATCH   Monthly close  \n"
        "^BATCH\n"
        "^BATCHES x\n"
        "^BATCH A\n^BATCH a\n^BATCH A\n"
        "^FLOW     Flow two\n^FLOW Flow one\n^FLOWx\n");
    // The sort is by character code, which puts "a" after "Monthly close". Names are trimmed, a
    // header without a name is left out, and "^BATCHES" is not taken for a header.
    EXPECT_EQ(AclProjectParser::getScriptNames(project.path()), (Names{"A", "A", "Monthly close", "a", "b"}));
    EXPECT_EQ(AclProjectParser::getFlowNames(project.path()), (Names{"Flow one", "Flow two"}));
    // The generated batch is found by name all the same.
    EXPECT_EQ(AclProjectParser::getScriptContent(project.path(), "Tolvenwick"), "[PARENT_FOLDER_ID] 3\nOPEN y");
}

TEST(AclProjectScripts, ScriptContentIsTheRawBodyUpToTheNextHeader) {
    AclProjectFixture project(
        "^BATCH Clean\r\n"
        "  OPEN Sales\r\n"
        "^BATCHY skipped\r\n"  // not a header: passed over, the block goes on
        "\r\n"
        "^LAYOUT Sales 1 D.T,\r\n"
        "^BATCH Empty\n"
        "^BATCH Blank\n"
        "\n"
        "^BATCH Other\n");
    // Lines are split at the line feed and joined again with it, so carriage returns stay in the
    // text. The last "\r" is the blank line before ^LAYOUT, which ends the block.
    EXPECT_EQ(AclProjectParser::getScriptContent(project.path(), "Clean"), "  OPEN Sales\r\n\r");
    // No line at all between two headers gives no content, whereas the single blank line under
    // Blank gives an empty string. Callers have to keep the two apart.
    EXPECT_FALSE(AclProjectParser::getScriptContent(project.path(), "Empty").has_value());
    EXPECT_EQ(AclProjectParser::getScriptContent(project.path(), "Blank"), "");
    EXPECT_FALSE(AclProjectParser::getScriptContent(project.path(), "clean").has_value());
}

TEST(AclProjectScripts, SavingAScriptReplacesItsBodyOrAppendsANewBlock) {
    AclProjectFixture project(
        "^BATCH\t\tClean\n"
        "[PARENT_FOLDER_ID] 4\n"
        "OPEN Old\n"
        "\n"
        "^BATCH Clean\n"
        "second block\n"
        "^FORMAT x");
    ASSERT_TRUE(AclProjectParser::saveScript(project.path(), "Clean", "OPEN New\nEXTRACT ALL"));
    // The header line keeps its two tabs, and everything below it up to the next header is
    // replaced, including the folder line and the blank line. The second block of the same name is
    // not touched.
    EXPECT_EQ(project.text(), "^BATCH\t\tClean\nOPEN New\nEXTRACT ALL\n^BATCH Clean\nsecond block\n^FORMAT x");
    ASSERT_TRUE(AclProjectParser::saveScript(project.path(), "Fresh", "COUNT"));
    // A script that is not found is added at the end, after a line feed, and the file gets no
    // final line end.
    EXPECT_EQ(project.text(),
              "^BATCH\t\tClean\nOPEN New\nEXTRACT ALL\n^BATCH Clean\nsecond block\n^FORMAT x\n^BATCH Fresh\nCOUNT");
}

TEST(AclProjectScripts, WritersWriteTheSavedFileWhileReadersReadTheWorkingCopy) {
    AclProjectFixture project("^BATCH S\nsaved\n");
    project.writeWorkingCopy("^BATCH S\nworking\n");
    ASSERT_TRUE(AclProjectParser::saveScript(project.path(), "S", "new"));
    // The file's final line feed leaves an empty last line, which belongs to the block.
    EXPECT_EQ(AclProjectParser::getScriptContent(project.path(), "S"), "working\n");
    // The new text is in the saved file although the reader above still returned the working
    // copy's body.
    EXPECT_EQ(project.text(), "^BATCH S\nnew");
    // A path ending in ".ac" writes the ".ACL" file.
    const std::string lowerWorkingCopy = (project / "Audit.ac").string();
    // Without this mapping, a caller that holds the working copy's path would change that copy
    // instead of the project.
    ASSERT_TRUE(AclProjectParser::saveScript(lowerWorkingCopy, "S", "newer"));
    EXPECT_EQ(project.text(), "^BATCH S\nnewer");
}

TEST(AclProjectScripts, DeletingRemovesTheFirstBlockOnly) {
    AclProjectFixture project("^BATCH A\none\n^BATCH A\ntwo\n^FLOW     F\n[PARENT_FOLDER_ID] 0\n\\n{}\n");
    ASSERT_TRUE(AclProjectParser::deleteScript(project.path(), "A"));
    // The final line feed of the old text counts as an empty last line, and deleting writes a line
    // feed after every line, so the file ends with one more than before.
    EXPECT_EQ(project.text(), "^BATCH A\ntwo\n^FLOW     F\n[PARENT_FOLDER_ID] 0\n\\n{}\n\n");
    ASSERT_TRUE(AclProjectParser::deleteFlow(project.path(), "F"));
    // The trailing empty lines belonged to the flow's block and disappear with it.
    EXPECT_EQ(project.text(), "^BATCH A\ntwo\n");
    EXPECT_FALSE(AclProjectParser::deleteFlow(project.path(), "F"));
    EXPECT_FALSE(AclProjectParser::deleteScript(project.path(), "Missing"));
}

TEST(AclProjectScripts, WholeReadWritersLeaveAFileThatIsNotUtf8Alone) {
    const std::string text = "^BATCH S\nOPEN Caf\xE9\n";
    AclProjectFixture project(text);
    // A lone E9 byte cannot be decoded, so the save is refused. Going on would risk writing back a
    // changed version of lines that have nothing to do with S.
    EXPECT_FALSE(AclProjectParser::saveScript(project.path(), "S", "x"));
    EXPECT_FALSE(AclProjectParser::deleteScript(project.path(), "S"));
    EXPECT_FALSE(AclProjectParser::getScriptContent(project.path(), "S").has_value());
    EXPECT_EQ(project.text(), text);
    testing::TempDir empty;
    EXPECT_FALSE(AclProjectParser::saveScript((empty / "None.ACL").string(), "S", "x"));
    // Saving changes an existing project and does not create one, even though the script itself
    // may be new.
    EXPECT_FALSE(std::filesystem::exists(empty / "None.ACL"));
}

TEST(AclProjectScripts, NamesWithLineBreaksAreRefused) {
    AclProjectFixture project("^BATCH S\nx\n");
    // Written as it stands, this name would put a ^LAYOUT line of its own into the file, and the
    // next read would see a table there.
    EXPECT_FALSE(AclProjectParser::saveScript(project.path(), "S\n^LAYOUT Evil 1 D.T,", "x"));
    // A lone carriage return is refused too, because some readers take it for a line end.
    EXPECT_FALSE(AclProjectParser::saveFlow(project.path(), "F\r^BATCH Evil", "{}"));
    EXPECT_EQ(project.text(), "^BATCH S\nx\n");
}

TEST(AclProjectFlows, SavingAFlowWritesThreeLinesAndKeepsTheFolderId) {
    AclProjectFixture project("^BATCH S\r\nx\r\n^FLOW Old\r\n[PARENT_FOLDER_ID]   7 \r\n\\n{\"a\":1}\r\n\r\n^FORMAT y");
    ASSERT_TRUE(AclProjectParser::saveFlow(project.path(), "Old", "{\"a\":\r\n2}"));
    // The folder number 7 is carried over and its spacing tidied. Line breaks inside the JSON are
    // removed, the blank line in the block goes, CR LF becomes LF, and the file now ends with a
    // line feed.
    EXPECT_EQ(project.text(),
              "^BATCH S\nx\n^FLOW     Old\n[PARENT_FOLDER_ID] 7\n\\n{\"a\":2}\n^FORMAT y\n");
    ASSERT_TRUE(AclProjectParser::saveFlow(project.path(), "New", "{}"));
    // A new flow has no earlier folder line to keep, so it gets folder 0.
    EXPECT_EQ(project.text(), "^BATCH S\nx\n^FLOW     Old\n[PARENT_FOLDER_ID] 7\n\\n{\"a\":2}\n^FORMAT y\n"
                              "^FLOW     New\n[PARENT_FOLDER_ID] 0\n\\n{}\n");
    // The stored line starts with a backslash and an n as two characters; the reader takes them
    // off, so the JSON comes back bare.
    EXPECT_EQ(AclProjectParser::getFlowJson(project.path(), "Old"), "{\"a\":2}");
    EXPECT_FALSE(AclProjectParser::getFlowJson(project.path(), "old").has_value());
}

TEST(AclProjectFlows, SavingAFlowKeepsTheBytesOfOtherLines) {
    AclProjectFixture project("^BATCH S\nOPEN Caf\xE9\n^FLOW     F\n[PARENT_FOLDER_ID] 2\n\\n{}\n");
    ASSERT_TRUE(AclProjectParser::saveFlow(project.path(), "F", "{\"b\":true}"));
    // Unlike saveScript, which refuses a file with this byte, saving a flow succeeds and leaves
    // the byte as it was.
    EXPECT_EQ(project.text(), "^BATCH S\nOPEN Caf\xE9\n^FLOW     F\n[PARENT_FOLDER_ID] 2\n\\n{\"b\":true}\n");
}

TEST(AclProjectFlows, AFlowOnSeveralLinesIsReadJoinedAndReplacedOnSave) {
    AclProjectFixture project("^FLOW Multi\n[PARENT_FOLDER_ID] 1\n{\n  \"a\": 1\n\n}\n^BATCH x\n");
    // The folder line and the blank line are left out, and the remaining lines keep their
    // indentation.
    EXPECT_EQ(AclProjectParser::getFlowJson(project.path(), "Multi"), "{\n  \"a\": 1\n}");
    ASSERT_TRUE(AclProjectParser::saveFlow(project.path(), "Multi", "{\"a\":1}"));
    EXPECT_EQ(project.text(), "^FLOW     Multi\n[PARENT_FOLDER_ID] 1\n\\n{\"a\":1}\n^BATCH x\n");
}

TEST(AclProjectFlows, StoredFlowDocumentsComeBackAsFlows) {
    AnalyticsTask open("task_1", "Open Table", "table_chart", 0xFF2196F3, "Open Sales", Point{40.0, 80.0});
    open.inputData = "Sales";
    AnalyticsTask extract("task_2", "Extract Data", "filter_alt", 0xFF4CAF50, "Big ones", Point{40.0, 200.0});
    // The filter holds a line feed and quotes. In the JSON text they are escaped, so removing the
    // raw line breaks of the indented document cannot harm them.
    extract.filter = "Amount > 1000\nAND Region = \"EU\"";
    const auto document =
        FlowDocument::build({open, extract}, {TaskConnection("task_1", "task_2", 0xFF000000)}, 3, std::nullopt,
                            "2026-12-16T10:00:00.000000");
    AclProjectFixture project("@ACL1800\n");
    // A document written over several lines is stored on one.
    ASSERT_TRUE(AclProjectParser::saveFlow(project.path(), "Review", document.dump(2)));
    const auto stored = AclProjectParser::getFlowJson(project.path(), "Review");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->find('\n'), std::string::npos);
    const auto decoded = AclProjectParser::decodeFlowJsonString(*stored);
    // Compares whole documents, so a value lost or altered on the way through the file would show
    // up here.
    EXPECT_EQ(decoded, document);
    const LoadedFlow flow = FlowDocumentLoader::loadDocument(decoded);
    ASSERT_EQ(flow.tasks.size(), 2u);
    EXPECT_EQ(flow.tasks[1].filter, "Amount > 1000\nAND Region = \"EU\"");
    EXPECT_EQ(flow.connectors.size(), 1u);
    EXPECT_EQ(flow.taskCounter, 3);
}

TEST(AclProjectFlows, DecodingRepairsRawControlCharactersInStrings) {
    // Outer white space goes as well as the prefix; text without the prefix, as in the next check,
    // is returned unchanged.
    EXPECT_EQ(AclProjectParser::stripFlowJsonStoragePrefix("  \\n{\"a\":1} "), "{\"a\":1}");
    EXPECT_EQ(AclProjectParser::stripFlowJsonStoragePrefix("{\"a\":1}"), "{\"a\":1}");
    // Inside a string a raw line feed becomes the escape \n, while a tab and a carriage return are
    // dropped. The escaped quote does not end the string, so the carriage return after it is still
    // removed, but the line feed after the closing brace is outside and stays.
    EXPECT_EQ(AclProjectParser::sanitizeJsonControlCharsInStrings("{\"a\":\"x\ny\tz\\\"\r\"}\n"),
              "{\"a\":\"x\\nyz\\\"\"}\n");
    const auto repaired = AclProjectParser::decodeFlowJsonString("\\n{\"name\":\"line one\nline two\", \"tab\":\"a\tb\"}");
    EXPECT_EQ(repaired["name"], "line one\nline two");
    EXPECT_EQ(repaired["tab"], "ab");
    // An array is valid JSON, but a flow has to be an object.
    EXPECT_THROW(AclProjectParser::decodeFlowJsonString("\\n[1,2]"), FernhollowException);
    EXPECT_THROW(AclProjectParser::decodeFlowJsonString("{\"a\":"), FernhollowException);
    // 1e309 is above the largest double, about 1.8e308, so the number cannot be held and decoding
    // fails.
    EXPECT_THROW(AclProjectParser::decodeFlowJsonString("{\"a\": 1e309}"), FernhollowException);
}

TEST(AclProjectFlows, ALockedFileIsRetriedTwiceThenGivenUp) {
    AclProjectFixture project("^BATCH S\nx\n");
    int attempts = 0;
    std::vector<std::chrono::milliseconds> pauses;
    // The first hook takes the place of the file write and the second that of the pause, so the
    // test neither touches the project nor waits. Both capture local variables by reference, which
    // is why those are declared before the hooks and outlive them.
    AclProjectFileWriter::ScopedHooks hooks({[&](const std::filesystem::path&, std::string_view) {
                                                 ++attempts;
                                                 throw AclProjectWriteError("held", std::make_error_code(std::errc::device_or_resource_busy));
                                             },
                                             [&](std::chrono::milliseconds pause) { pauses.push_back(pause); }});
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(AclProjectParser::saveFlow(project.path(), "F", "{}"));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(attempts, 3);
    // Three attempts need two pauses; after the last failure there is nothing left to wait for.
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(500), std::chrono::milliseconds(500)}));
    EXPECT_NE(printed.find("File is locked, retrying (1/3)..."), std::string::npos);
    EXPECT_NE(printed.find("File is locked, retrying (2/3)..."), std::string::npos);
    // The third failure is reported as the final error and not announced as another retry.
    EXPECT_EQ(printed.find("(3/3)"), std::string::npos);
    EXPECT_NE(printed.find("Error saving flow: File is locked by another process (likely ACL is running)."),
              std::string::npos);

    // Single-attempt writers do not retry.
    attempts = 0;
    // The hook is still in place, so this call meets the same lock and gives up after one try.
    EXPECT_FALSE(AclProjectParser::saveScript(project.path(), "S", "y"));
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(project.text(), "^BATCH S\nx\n");
}

TEST(AclProjectFlows, ALockThatClearsLetsTheSecondAttemptWrite) {
    AclProjectFixture project("");
    int attempts = 0;
    AclProjectFileWriter::ScopedHooks hooks({[&](const std::filesystem::path& target, std::string_view bytes) {
                                                 if (++attempts == 1) {
                                                     // The error code is empty, so a retry happens only
                                                     // if the message itself is recognised as a lock.
                                                     throw AclProjectWriteError("The process cannot access the file because it is being used by another process",
                                                                                {});
                                                 }
                                                 // The second attempt writes the bytes it was given,
                                                 // so the text checked below is what the parser
                                                 // handed to the writer.
                                                 testing::writeFile(target, std::string(bytes));
                                             },
                                             [](std::chrono::milliseconds) {}});
    EXPECT_TRUE(AclProjectParser::saveFlow(project.path(), "F", "{}"));
    EXPECT_EQ(attempts, 2);
    // The project was empty, and the flow starts at its first byte with no blank line before it.
    EXPECT_EQ(project.text(), "^FLOW     F\n[PARENT_FOLDER_ID] 0\n\\n{}\n");
}

}  // namespace
}  // namespace fernhollow
