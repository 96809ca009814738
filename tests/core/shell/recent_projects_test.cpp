/*
 * Checks the stored list of recent Fernhollow projects and the welcome list that merges it with
 * the ACL one. The storage tests go through the manager or straight to RecentListStorage, with
 * real files in a support folder and a legacy Documents folder. The later tests pass entries,
 * paths and times as plain values and need no folders. Times are given in milliseconds, so neither
 * order nor wording depends on the clock.
 */
#include "core/shell/recent_projects.h"

#include <gtest/gtest.h>

#include "core/shell/recent_acl_projects.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;
using testing::readFile;
using testing::writeFile;

class RecentProjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "support");
        std::filesystem::create_directories(dir / "Documents");
    }
    RecentListStorage::Folders folders() const { return {dir / "support", dir / "Documents"}; }
    // The content does not matter; the file only has to exist for its entry to survive a read.
    std::string project(const std::string& name) {
        const auto path = dir / name;
        writeFile(path, "x");
        return path.string();
    }
    testing::TempDir dir;
};

TEST_F(RecentProjectsTest, AddMovesToFrontKeepsFiveAndDropsVanishedFiles) {
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) paths.push_back(project(std::string("p").append(std::to_string(i)).append(".qxj")));
    // p0 to p5 get the times 1000 to 1005. The sixth entry exceeds the limit of five, so p0 is
    // cut.
    for (int i = 0; i < 6; ++i) {
        RecentFernhollowProjectsManager::addRecentProject(paths[i], std::string("p").append(std::to_string(i)), folders(),
                                                          1000 + i);
    }
    auto list = RecentFernhollowProjectsManager::getRecentProjects(folders());
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list.front()["path"], paths[5]);
    EXPECT_EQ(list.back()["path"], paths[1]);  // the oldest went

    // The entry is matched by its path. The new name and time replace the old ones and the count
    // stays at five.
    RecentFernhollowProjectsManager::addRecentProject(paths[3], "renamed", folders(), 2000);
    list = RecentFernhollowProjectsManager::getRecentProjects(folders());
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list.front()["name"], "renamed");
    EXPECT_EQ(list.front()["timestamp"], 2000);

    std::filesystem::remove(paths[5]);
    list = RecentFernhollowProjectsManager::getRecentProjects(folders());
    // p0 was cut for good when p5 came in, so nothing moves up to fill the gap and four entries
    // remain.
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(Json::parse(readFile(folders().appSupport / RecentFernhollowProjectsManager::kFileName)).size(), 4u);
}

TEST_F(RecentProjectsTest, BrokenFilesAreResetAndEntriesWithoutPathSkipped) {
    const auto file = folders().appSupport / RecentFernhollowProjectsManager::kFileName;
    struct Case {
        const char* text;
        const char* afterLoad;  // file content after the load; nullptr: unchanged
        size_t entries;
    };
    const auto keep = project("keep.qxj");
    // One usable entry and two without a usable path. The case below points into this string, so
    // it must live as long as the array does.
    const std::string withPath = "[{\"path\":\"" + keep + "\",\"name\":\"k\",\"timestamp\":5},{\"name\":\"no path\"},{\"path\":\"\"}]";
    const Case cases[] = {
        {"{}", "[]", 0}, {"not json", "[]", 0}, {"   ", "[]", 0}, {withPath.c_str(), nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(file, c.text);
        // Calls the storage directly, below the manager. A broken text is reset on disk, but
        // merely skipping entries writes nothing: the last case returns one entry while all three
        // stay in the file.
        EXPECT_EQ(RecentListStorage::load(RecentFernhollowProjectsManager::kFileName, folders()).size(), c.entries);
        EXPECT_EQ(readFile(file), c.afterLoad ? c.afterLoad : c.text);
    }
}

TEST_F(RecentProjectsTest, LegacyDocumentsListIsCopiedOnce) {
    const auto keep = project("legacy.qxj");
    // The support folder has no list yet, which makes the first read turn to Documents. The second
    // element has no path and is dropped on the way.
    writeFile(folders().legacyDocuments / RecentFernhollowProjectsManager::kFileName,
              "[{\"path\":\"" + keep + "\",\"name\":\"legacy\",\"timestamp\":7,\"extra\":1},{\"name\":\"x\"}]");
    auto list = RecentFernhollowProjectsManager::getRecentProjects(folders());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["extra"], 1);  // other keys are kept
    EXPECT_TRUE(std::filesystem::exists(folders().legacyDocuments / RecentFernhollowProjectsManager::kFileName));
    // Emptying the legacy list tells the two sources apart: the entry that still comes back can
    // only be from the support folder.
    writeFile(folders().legacyDocuments / RecentFernhollowProjectsManager::kFileName, "[]");
    EXPECT_EQ(RecentFernhollowProjectsManager::getRecentProjects(folders()).size(), 1u);  // not read again
}

TEST(RecentRelativeTime, Words) {
    const int64_t now = 10'000'000'000;
    EXPECT_EQ(RecentAclProjectsManager::getRelativeTime(now - 59'000, now), "Just now");
    // Each unit starts exactly at its limit: 60'000 is already a minute and 86'400'000 a day,
    // while 59 minutes are still counted in minutes. One is singular, the rest plural.
    EXPECT_EQ(RecentAclProjectsManager::getRelativeTime(now - 60'000, now), "1 minute ago");
    EXPECT_EQ(RecentAclProjectsManager::getRelativeTime(now - 59 * 60'000, now), "59 minutes ago");
    EXPECT_EQ(RecentAclProjectsManager::getRelativeTime(now - 2 * 3'600'000, now), "2 hours ago");
    EXPECT_EQ(RecentAclProjectsManager::getRelativeTime(now - 86'400'000, now), "1 day ago");
}

TEST(WelcomeRecentEntries, MergeSortsNewestFirstAclFirstOnTiesAndKeepsTwelve) {
    std::vector<Json> acl, own;
    acl.push_back({{"path", "/a/Books.ACL"}, {"timestamp", 500}});
    own.push_back({{"path", "D:\\Audit\\Q1.QXJ"}, {"timestamp", 500}});
    // These twelve entries get the times 100 to 111, which with the two at 500 makes fourteen. The
    // limit of twelve cuts the oldest two, n0 and n1, so n11 lands at index 2 and n2 at index 11.
    for (int i = 0; i < 12; ++i) own.push_back({{"path", "/p/n" + std::to_string(i) + ".qxj"}, {"timestamp", 100 + i}});
    const auto merged = WelcomeRecentProjectLoader::merge(acl, own, 600);
    ASSERT_EQ(merged.size(), 12u);
    EXPECT_EQ(merged[0].mode, AppMode::ACL_Analytics);
    EXPECT_EQ(merged[0].displayName, "Books");
    EXPECT_EQ(merged[0].fileExtension(), ".acl");
    EXPECT_EQ(merged[1].displayName, "Q1");
    EXPECT_EQ(merged[1].fileExtension(), ".qxj");
    // The folder keeps its own slash style and its closing separator, whatever platform the test
    // runs on.
    EXPECT_EQ(merged[1].projectDirectory(), "D:\\Audit\\");
    EXPECT_EQ(merged[2].path, "/p/n11.qxj");
    EXPECT_EQ(merged[11].path, "/p/n2.qxj");
}

TEST(WelcomeRecentEntries, FolderAndExtensionEdgeCases) {
    // Without a separator the whole path stands in for the folder, and without an extension the
    // mode supplies one.
    WelcomeRecentEntry bare{AppMode::Fernhollow, "Project", "Project", "", 0};
    EXPECT_EQ(bare.projectDirectory(), "Project");
    EXPECT_EQ(bare.fileExtension(), ".qxj");
    WelcomeRecentEntry root{AppMode::Fernhollow, "/x.qxj", "x", "", 0};
    EXPECT_EQ(root.projectDirectory(), "/");
    WelcomeRecentEntry dot{AppMode::ACL_Analytics, "./b", "b", "", 0};
    EXPECT_EQ(dot.projectDirectory(), "./b");
    // The only dot stands before the slash and starts no extension, so the ACL mode decides.
    EXPECT_EQ(dot.fileExtension(), ".acl");
}

}  // namespace
}  // namespace fernhollow
