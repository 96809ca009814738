/*
 * Checks the recent ACL projects from the stored list to the opening of a project. The list tests
 * write real files below a temporary directory, because a read drops entries whose project file is
 * gone. The opening tests replace the services with callbacks that mostly append to one list of
 * steps, so a single comparison shows which services ran and in what order. Fixture fields set
 * before a call decide the answers and failures of these callbacks.
 */
#include "core/shell/recent_acl_projects.h"

#include <gtest/gtest.h>

#include "core/shell/recent_acl_project_opening.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;
using testing::readFile;
using testing::writeFile;

// Gives each test two folders below its own temporary directory: support for the current list and
// Documents for the legacy one. googletest builds a new fixture object per test, so no list
// carries over.
class RecentAclProjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "support");
        std::filesystem::create_directories(dir / "Documents");
    }
    // The order of the two paths matters: the first becomes appSupport, the second
    // legacyDocuments.
    RecentListStorage::Folders folders() const { return {dir / "support", dir / "Documents"}; }
    std::filesystem::path listFile() const { return folders().appSupport / RecentAclProjectsManager::kFileName; }
    // The file has to exist on disk, or its entry would vanish from the list at the next read.
    std::string project(const std::string& name) {
        const auto path = dir / name;
        writeFile(path, "@ACL1800\n");
        return path.string();
    }
    // Takes the time as an argument, so the order of the entries does not depend on the clock.
    void add(const std::string& path, int64_t at) {
        RecentAclProjectsManager::addRecentProject(path, RecentAclProjectsManager::formatProjectName(path), folders(), at);
    }
    // Not a passive look at the list: reading drops vanished projects and writes the shortened
    // list back to the file.
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& entry : RecentAclProjectsManager::getRecentProjects(folders())) out.push_back(entry["path"].get<std::string>());
        return out;
    }
    testing::TempDir dir;
};

TEST_F(RecentAclProjectsTest, RecordingKeepsFiveNewestOnePerExactPath) {
    std::vector<std::string> projects;
    for (int i = 0; i < 6; ++i) projects.push_back(project("Books" + std::to_string(i) + ".ACL"));
    // Times run from 1000 to 1005 and the list holds five, so Books0, the oldest, falls out and
    // the others come back newest first.
    for (int i = 0; i < 6; ++i) add(projects[i], 1000 + i);
    EXPECT_EQ(paths(), (std::vector<std::string>{projects[5], projects[4], projects[3], projects[2], projects[1]}));

    add(projects[3], 5000);  // opened again: one entry, at the top, newer time
    const auto list = RecentAclProjectsManager::getRecentProjects(folders());
    ASSERT_EQ(list.size(), 5u);
    // Comparing the dumped text also fixes the key order path, name, timestamp, since ordered_json
    // keeps the order of insertion.
    EXPECT_EQ(list[0].dump(), Json({{"path", projects[3]}, {"name", "Books3"}, {"timestamp", 5000}}).dump());
    EXPECT_EQ(list[1]["path"], projects[5]);

    // letter case makes another path
    const auto upper = project("BOOKS3.ACL");
    // On a file system that ignores letter case both spellings reach the same file, yet the list
    // compares the path text and keeps two entries.
    add(upper, 6000);
    EXPECT_EQ(paths()[0], upper);
    EXPECT_EQ(paths()[1], projects[3]);

    // the file is the compact array that was written
    EXPECT_EQ(Json::parse(readFile(listFile())).size(), 5u);
}

TEST_F(RecentAclProjectsTest, VanishedProjectsAreDroppedAndBrokenListsReset) {
    const auto kept = project("Kept.acl");
    const auto gone = project("Gone.acl");
    add(gone, 1);
    add(kept, 2);
    std::filesystem::remove(gone);
    EXPECT_EQ(paths(), std::vector<std::string>{kept});
    EXPECT_EQ(Json::parse(readFile(listFile())).size(), 1u);  // rewritten at once

    // This is valid JSON but an object, not an array. Such a list counts as broken as a whole, and
    // the file is replaced by an empty array.
    writeFile(listFile(), "{\"path\":\"x\"}");
    EXPECT_TRUE(paths().empty());
    EXPECT_EQ(readFile(listFile()), "[]");

    // Inside an array bad elements are skipped one by one: a number, an object without a path and
    // an empty path go, and the good entry after them survives.
    writeFile(listFile(), "[1, {\"name\":\"no path\"}, {\"path\":\"\"}, {\"path\":\"" + kept + "\",\"name\":\"Kept\",\"timestamp\":3}]");
    EXPECT_EQ(paths(), std::vector<std::string>{kept});
}

TEST_F(RecentAclProjectsTest, ClearingEmptiesTheListAndItsLegacyCopy) {
    add(project("A.acl"), 1);
    // The two files end differently: the current list stays as an empty array, the legacy copy is
    // deleted.
    writeFile(folders().legacyDocuments / RecentAclProjectsManager::kFileName, "[]");
    RecentAclProjectsManager::clearRecentProjects(folders());
    EXPECT_EQ(readFile(listFile()), "[]");
    EXPECT_FALSE(std::filesystem::exists(folders().legacyDocuments / RecentAclProjectsManager::kFileName));
}

TEST(RecentAclProjectNames, DisplayNameAndRelativeTime) {
    // The folder is cut off with either kind of slash, then a trailing .acl in any letter case.
    // Another ending stays whole, and a bare .acl leaves an empty name.
    EXPECT_EQ(RecentAclProjectsManager::formatProjectName("Audit 2024.ACL"), "Audit 2024");
    EXPECT_EQ(RecentAclProjectsManager::formatProjectName("C:\\Work\\Books.Acl"), "Books");
    EXPECT_EQ(RecentAclProjectsManager::formatProjectName("/home/a/Sales.acl"), "Sales");
    EXPECT_EQ(RecentAclProjectsManager::formatProjectName("Sales.acl.bak"), "Sales.acl.bak");
    EXPECT_EQ(RecentAclProjectsManager::formatProjectName(".acl"), "");

    const int64_t now = 10'000'000'000;
    // The age in milliseconds is subtracted from now. Units are cut, not rounded: 47 hours is 1
    // day and 90 minutes is 1 hour. Days are the largest unit. The 400 days reach back further
    // than now itself, so that row passes a negative timestamp, and the negative age stands for a
    // time one hour ahead.
    const struct {
        int64_t ago;
        const char* text;
    } cases[] = {{59'000, "Just now"},        {61'000, "1 minute ago"},         {90 * 60'000, "1 hour ago"},
                 {47 * 3'600'000, "1 day ago"}, {49 * 3'600'000, "2 days ago"}, {400LL * 86'400'000, "400 days ago"},
                 {-3'600'000, "Just now"}};
    for (const auto& c : cases) EXPECT_EQ(RecentAclProjectsManager::getRelativeTime(now - c.ago, now), c.text) << c.ago;
}

TEST(RecentAclMenu, RowsShowNameAndAge) {
    // The first name still carries its extension, which the row strips. In the second entry the
    // name is a number and the timestamp is text: the row then takes its name from the path and
    // leaves the age empty instead of failing.
    const std::vector<Json> entries = {
        {{"path", "/p/Books.ACL"}, {"name", "Books.ACL"}, {"timestamp", 0}},
        {{"path", "/p/q/Other.acl"}, {"name", 7}, {"timestamp", "soon"}},
    };
    const auto rows = recentAclMenuRows(entries, 2 * 86'400'000);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].displayName, "Books");
    EXPECT_EQ(rows[0].relativeTime, "2 days ago");
    EXPECT_EQ(rows[1].displayName, "Other");
    EXPECT_EQ(rows[1].relativeTime, "");
}

// Records the steps of an opening. The fields below are the test's controls: they choose what the
// user answers and which service fails.
class RecentAclOpeningTest : public ::testing::Test {
protected:
    // The callbacks hold a pointer to the fixture and read its fields when they are called, so a
    // field changed between two openings takes effect, and the fixture must outlive the returned
    // services.
    RecentAclProjectOpenServices services() {
        RecentAclProjectOpenServices s;
        // Leaves no step behind, so the expected lists do not show this query.
        s.canvasHasTasks = [this] { return hasTasks; };
        s.askSaveBeforeLoad = [this] {
            steps.push_back("ask");
            return answer;
        };
        s.saveWorkflowAcl = [this] {
            steps.push_back("save");
            return saveSucceeds;
        };
        s.setProject = [this](const std::string&, const std::string& name) { steps.push_back("set " + name); };
        s.loadAclProjectData = [this] {
            // Recorded before the throw, so a failed load still appears as an attempt.
            steps.push_back("load");
            if (failLoad) throw std::runtime_error("unreadable");
        };
        // With closeInfo off the callback is dropped, which stands for a dialog that is still
        // open.
        s.showAclProjectInfoDialog = [this](const std::string&, std::function<void()> closed) {
            steps.push_back("info");
            if (closeInfo) closed();
        };
        s.addRecentProject = [this](const std::string&, const std::string& name) { steps.push_back("record " + name); };
        s.onStartupProjectHandled = [this] { steps.push_back("startup"); };
        s.showError = [this](const std::string& m) { steps.push_back("error: " + m); };
        s.showSuccess = [this](const std::string& m) { steps.push_back("ok: " + m); };
        s.repaint = [this] { steps.push_back("repaint"); };
        return s;
    }
    std::string project() {
        const auto path = dir / "Books.ACL";
        writeFile(path, "@ACL1800\n");
        return path.string();
    }
    testing::TempDir dir;
    bool hasTasks = false;
    bool failLoad = false;
    bool closeInfo = true;
    bool saveSucceeds = true;
    // Starts empty, which counts as closing the question without a button, so a test that sets
    // hasTasks has to pick its answer first.
    std::optional<LoadAclProjectAnswer> answer;
    // Grows over several openings, hence the clear before each further one in a test.
    std::vector<std::string> steps;
};

TEST_F(RecentAclOpeningTest, OpensInOrderAndAsksOnlyOverTasks) {
    const auto path = project();
    openRecentAclProject(path, services());
    // The canvas holds no tasks, so the list starts without a question.
    EXPECT_EQ(steps, (std::vector<std::string>{"set Books", "load", "info", "record Books", "startup",
                                               "ok: ACL project loaded: Books", "repaint"}));

    hasTasks = true;
    answer = LoadAclProjectAnswer::saveAndLoad;
    steps.clear();
    openRecentAclProject(path, services());
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 3),
              (std::vector<std::string>{"ask", "save", "set Books"}));

    // A save that did not happen (its name question cancelled, a write error) keeps the canvas.
    saveSucceeds = false;
    steps.clear();
    openRecentAclProject(path, services());
    // The repaint comes even though nothing was loaded; the openings through openRecentAclProject
    // in these tests all end with it.
    EXPECT_EQ(steps, (std::vector<std::string>{"ask", "save", "repaint"}));
    saveSucceeds = true;

    answer = LoadAclProjectAnswer::cancel;
    steps.clear();
    openRecentAclProject(path, services());
    EXPECT_EQ(steps, (std::vector<std::string>{"ask", "repaint"}));

    answer.reset();  // closed without a button (Escape): the canvas stays as it is
    steps.clear();
    openRecentAclProject(path, services());
    EXPECT_EQ(steps, (std::vector<std::string>{"ask", "repaint"}));

    answer = LoadAclProjectAnswer::discard;
    steps.clear();
    openRecentAclProject(path, services());
    // The project change follows the question directly, with no save between them.
    EXPECT_EQ(steps[1], "set Books");

    // Recording and "loaded" wait until the information is closed.
    hasTasks = false;
    closeInfo = false;
    steps.clear();
    openRecentAclProject(path, services());
    // The repaint does not wait for the dialog, unlike recording, the startup notice and the
    // success message.
    EXPECT_EQ(steps, (std::vector<std::string>{"set Books", "load", "info", "repaint"}));
}

TEST_F(RecentAclOpeningTest, MissingFileAndFailuresAreReported) {
    openRecentAclProject((dir / "Gone.ACL").string(), services());
    // The missing file is noticed before setProject, so the current project is not replaced.
    EXPECT_EQ(steps, (std::vector<std::string>{"error: ACL project file not found", "repaint"}));

    failLoad = true;
    steps.clear();
    openRecentAclProject(project(), services());
    // setProject has already run when the load throws. The dialog and the recording are skipped,
    // so a project that failed to load does not enter the recent list.
    EXPECT_EQ(steps, (std::vector<std::string>{"set Books", "load", "error: Error opening ACL project: unreadable",
                                               "repaint"}));
}

TEST_F(RecentAclOpeningTest, SelectingAProjectAsksFirstThenPicksTakesAndRecordsIt) {
    std::optional<std::string> picked = (dir / "Audit2024.ACL").string();
    // Captures picked by reference, so resetting or replacing it later changes what the next
    // choice returns.
    const auto choose = [&] {
        steps.push_back("choose");
        return picked;
    };
    selectAclProject(services(), choose);
    // Here the repaint follows the load and precedes the dialog, while openRecentAclProject
    // repaints last.
    EXPECT_EQ(steps, (std::vector<std::string>{"choose", "set Audit2024", "load", "repaint", "info", "record Audit2024",
                                               "startup", "ok: ACL project loaded: Audit2024"}));

    hasTasks = true;
    answer = LoadAclProjectAnswer::cancel;
    steps.clear();
    selectAclProject(services(), choose);
    // The question comes before the picker, and a cancel ends the call without a repaint.
    EXPECT_EQ(steps, (std::vector<std::string>{"ask"}));

    // Saved, then the pick cancelled: nothing else changes.
    answer = LoadAclProjectAnswer::saveAndLoad;
    picked.reset();
    steps.clear();
    selectAclProject(services(), choose);
    EXPECT_EQ(steps, (std::vector<std::string>{"ask", "save", "choose"}));

    // Closed without a button (Escape) stops as Cancel: nothing is picked, the canvas stays.
    answer.reset();
    steps.clear();
    selectAclProject(services(), choose);
    EXPECT_EQ(steps, (std::vector<std::string>{"ask"}));

    // "Load & Overwrite"; a failing load is reported after the canvas was cleared.
    answer = LoadAclProjectAnswer::discard;
    picked = (dir / "audit.acl").string();
    failLoad = true;
    steps.clear();
    selectAclProject(services(), choose);
    EXPECT_EQ(steps, (std::vector<std::string>{"ask", "choose", "set audit", "load",
                                               "error: Error selecting ACL project file: unreadable"}));

    // The last extension goes whatever it is, so ledger.bak becomes ledger, while
    // formatProjectName cuts only .acl. Earlier dots stay: books.v2.Acl gives books.v2.
    const std::pair<const char*, const char*> names[] = {
        {"Audit2024.ACL", "Audit2024"}, {"audit.acl", "audit"}, {"books.v2.Acl", "books.v2"},
        {"ledger.bak", "ledger"},       {"plain", "plain"},     {"archive.acl.old", "archive.acl"},
    };
    for (const auto& [file, name] : names) EXPECT_EQ(aclProjectNameOfFile(file), name) << file;
}

}  // namespace
}  // namespace fernhollow
