/*
 * Checks the helpers behind the project lists, name proposals and property texts of an ACL
 * project. The list and table tests write a small project text to disk through a fixture, then
 * hand its path to the loader or the summaries, so parsing is exercised along with the result. The
 * name and text tests pass plain values and touch no files. Expected strings are compared in full,
 * so a change of wording, spacing or line ends breaks them.
 */
#include <gtest/gtest.h>

#include "acl_project_fixture.h"
#include "core/shell/acl_project_data_loader.h"
#include "core/acl/acl_project_naming.h"
#include "core/acl/acl_project_summaries.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

using testing::AclProjectFixture;
using Names = std::vector<std::string>;
using Json = nlohmann::ordered_json;

TEST(AclProjectLists, SidebarHidesTaskAndTempTablesByPrefixWhileTheInfoCountIsNarrower) {
    // The sidebar drops names starting with "task" or "t_temp_" in either case. The info count
    // drops just Task001 and t_temp_task12, where digits follow "task" to the end, so Tasks2024x
    // is counted yet hidden.
    const Names tables{"Task001", "TASKS", "task", "T_TEMP_X", "t_temp_task12", "MyTask001", "temp", "Tasks2024x"};
    EXPECT_EQ(AclProjectDataLoader::sidebarTables(tables), (Names{"MyTask001", "temp"}));
    EXPECT_EQ(AclProjectSummaries::countedTables(tables), (Names{"TASKS", "task", "T_TEMP_X", "MyTask001", "temp", "Tasks2024x"}));
}

TEST(AclProjectLists, TheFourListsComeFromTheFileAndAMissingFileGivesEmptyLists) {
    // Task001 is a real table in this text and must still be missing from the table list, which
    // shows that the sidebar filter runs while the lists are read.
    AclProjectFixture project(
        "@ACL1800\n"
        "^LAYOUT   Sales                30 D.T,\nInvoice   ASCII   1   10\n"
        "^LAYOUT   Task001              30 D.T,\nInvoice   ASCII   1   10\n"
        "^FORMAT   Sales Sales \"\" \"Sales.fil\" 0 ASCII\n"
        "^LOGFILE Audit.LOG\n"
        "^BATCH Clean\nOPEN Sales\n"
        "^FLOW     Year end\n[PARENT_FOLDER_ID] 0\n\\n{}\n");
    const auto lists = AclProjectDataLoader::readLists(project.path());
    EXPECT_EQ(lists.tables, (Names{"Sales"}));
    EXPECT_EQ(lists.scripts, (Names{"Clean"}));
    EXPECT_EQ(lists.flows, (Names{"Year end"}));
    EXPECT_EQ(lists.logs.size(), 1u);

    // No project: cleared, and the loading flag is never raised.
    std::vector<bool> flags;
    int cleared = 0;
    // With an empty path the result callback must not run, since it fails the test. The loading
    // callback is called once, with false.
    AclProjectDataLoader::loadAclProjectData(std::string(), {[&] { ++cleared; }, [](auto) { FAIL(); },
                                                              [&](bool loading) { flags.push_back(loading); }});
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(flags, (std::vector<bool>{false}));
}

TEST(AclProjectNames, CopiesTakeTheFirstFreeCounterAndNamesAreTrimmedAndComparedExactly) {
    using N = AclProjectNaming;
    EXPECT_EQ(N::proposeCopyName("Flow", {"Flow", "Flow_2", "Flow_3"}), "Flow_4");
    // The counter starts at 2 and fills gaps, so a taken Flow_3 does not push the copy to Flow_4.
    EXPECT_EQ(N::proposeCopyName("Flow", {"Flow", "Flow_3"}), "Flow_2");
    // An existing suffix is part of the name and is not counted up: the copy of Flow_2 is
    // Flow_2_2, not Flow_3.
    EXPECT_EQ(N::proposeCopyName("Flow_2", {"Flow_2"}), "Flow_2_2");
    EXPECT_EQ(N::check("flow_2", {"Flow_2"}), N::Problem::none);
    EXPECT_EQ(N::check("  Flow_2\t", {"Flow_2"}), N::Problem::taken);
    EXPECT_EQ(N::check("   ", {}), N::Problem::empty);
    EXPECT_EQ(N::check(" Flow ", {"Flow"}, std::string("Flow")), N::Problem::none);  // a rename to its own name
    EXPECT_EQ(N::newProjectPath("/tmp/Audit"), "/tmp/Audit.ACL");
    // The extension is recognised in either case and left as typed. A partial one such as ".ac"
    // does not count, so ".ACL" is appended after it.
    EXPECT_EQ(N::newProjectPath("/tmp/audit.acl"), "/tmp/audit.acl");
    EXPECT_EQ(N::newProjectPath("/tmp/audit.ac"), "/tmp/audit.ac.ACL");
}

TEST(AclProjectSummaryTexts, SizesCountsAndFlowProperties) {
    // Units change at exact powers of 1024, and plain bytes carry no decimals: 1536 / 1024 gives
    // "1.50 KB". The ULL suffix matters, because 1073741824 * 3 would overflow a 32-bit int.
    const std::pair<std::uint64_t, const char*> sizes[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1.00 KB"}, {1536, "1.50 KB"}, {1048576, "1.00 MB"}, {1073741824ULL * 3, "3.00 GB"}};
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(AclProjectSummaries::formatFileSize(bytes), text) << bytes;
    EXPECT_EQ(AclProjectSummaries::groupThousands(1234567), "1,234,567");
    EXPECT_EQ(AclProjectSummaries::groupThousands(999), "999");
    EXPECT_EQ(AclProjectSummaries::groupThousands(1000), "1,000");

    // Missing scalar keys print N/A, while missing arrays count as 0.
    EXPECT_EQ(AclProjectSummaries::flowPropertiesText("Q1", Json::parse(R"({"tasks":[{},{}]})")),
              "Flow Name: Q1\nVersion: N/A\nCreated: N/A\nNumber of Tasks: 2\nNumber of Connections: 0\nTask Counter: N/A\n");
    EXPECT_EQ(AclProjectSummaries::flowPropertiesText(
                  "Q1", Json::parse(R"({"version":"1.3.1","createdDate":"2024-01-02","connections":[],"taskCounter":7})")),
              "Flow Name: Q1\nVersion: 1.3.1\nCreated: 2024-01-02\nNumber of Tasks: 0\nNumber of Connections: 0\nTask Counter: 7\n");
    // A "tasks" value that is present but no array is an error, not a count of zero.
    EXPECT_THROW(AclProjectSummaries::flowPropertiesText("Q1", Json::parse(R"({"tasks":3})")), FernhollowException);
}

TEST(AclProjectSummaryTexts, TablePropertiesReadTheLayoutAndTheDataFile) {
    // Amount starts at byte 11 and is 12 long, so it ends at byte 22, the record length of Sales.
    // Loose has a layout but no ^FORMAT line, hence no data file.
    AclProjectFixture project(
        "@ACL1800\n"
        "^LAYOUT   Sales                                                                    22 D.T,\n"
        "Invoice              ASCII           1   10\n"
        "Amount               PRINT          11   12 2   PICTURE \"9,999.99\"\n"
        "^FORMAT   Sales Sales \"\" \"Sales.fil\" 0 ASCII\n"
        "^LAYOUT   Loose                                                                    10 D.T,\n"
        "Code                 ASCII           1   10\n");
    // Three records of 22 bytes make 66 bytes, from which the record count of 3 follows.
    testing::writeFile((project / "Sales.fil").string(), std::string(22 * 3, 'x'));
    const auto sales = AclProjectSummaries::tableProperties(project.path(), "Sales");
    EXPECT_EQ(sales.location, (project / "Sales.fil").string());
    EXPECT_EQ(sales.fileSize, 66u);
    EXPECT_EQ(sales.recordCount, 3);
    // ASSERT stops the test here, since the lines below index into the fields.
    ASSERT_EQ(sales.fields.size(), 2u);
    EXPECT_EQ(sales.fields[0].name, "Invoice");
    EXPECT_EQ(sales.fields[0].detail, ": ASCII (position: 1, length: 10)");
    EXPECT_EQ(sales.fields[1].detail, ": PRINT (position: 11, length: 12, 2 decimals)");

    // A Windows path that is not here is looked for beside the project.
    EXPECT_EQ(AclProjectSummaries::resolveDataFile(project.path(), "C:\\Audit\\Sales.fil"), (project / "Sales.fil").string());

    // Without a data file the location and the record count are empty optionals rather than zero,
    // while the fields still come from the layout.
    const auto loose = AclProjectSummaries::tableProperties(project.path(), "Loose");
    EXPECT_FALSE(loose.location.has_value());
    EXPECT_FALSE(loose.recordCount.has_value());
    EXPECT_EQ(loose.fields.size(), 1u);
}

}  // namespace
}  // namespace fernhollow
