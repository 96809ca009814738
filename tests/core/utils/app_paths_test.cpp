/*
 * Checks where the application keeps its data and how path text is taken apart and joined. The
 * folder test changes environment variables through a scoped guard, so nested blocks can try
 * several values and the process gets its old ones back. The path tests work on plain strings and
 * accept both slashes on any platform, so no file has to exist.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "core/utils/app_paths.h"

namespace fernhollow {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // A null value removes the variable for the scope instead of setting it to an empty text.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, since the pointer from getenv may not survive
        // a later setenv.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // A variable that was not set before is removed again, which is not the same as leaving it
    // empty.
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the guard; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(AppSupportFolder, FollowsXdgDataHomeAndFallsBackToHome) {
    // Holds for the whole test, while each inner guard ends with its block.
    ScopedEnv home("HOME", "/home/auditor");
    {
        ScopedEnv data("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(appSupportFolder(), std::filesystem::path("/srv/data/fernhollow"));
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "relative/data");  // invalid by the XDG rules
        EXPECT_EQ(appSupportFolder(), std::filesystem::path("/home/auditor/.local/share/fernhollow"));
    }
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(appSupportFolder(), std::filesystem::path("/home/auditor/.local/share/fernhollow"));
    }
}

struct PathCase {
    const char* path;
    const char* fileName;
    const char* directory;
    const char* stem;
    const char* extension;
};

TEST(AppPaths, ReadsBothSeparators) {
    // Only the last dot starts the extension, and a leading dot starts none, so ".hidden" is all
    // stem. A trailing slash leaves an empty file name, and a file at the root keeps "/" as its
    // directory.
    const PathCase cases[] = {
        {"C:\\Audit\\Data\\sales.csv", "sales.csv", "C:\\Audit\\Data", "sales", ".csv"},
        {"/home/a/report.final.xlsx", "report.final.xlsx", "/home/a", "report.final", ".xlsx"},
        {"mixed/dir\\file.TXT", "file.TXT", "mixed/dir", "file", ".TXT"},
        {"plain", "plain", "", "plain", ""},
        {"/root.qxj", "root.qxj", "/", "root", ".qxj"},
        {"folder\\.hidden", ".hidden", "folder", ".hidden", ""},
        {"trailing/", "", "trailing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(app_paths::fileName(c.path), c.fileName);
        EXPECT_EQ(app_paths::directoryName(c.path), c.directory);
        EXPECT_EQ(app_paths::stem(c.path), c.stem);
        EXPECT_EQ(app_paths::extension(c.path), c.extension);
    }
}

TEST(AppPaths, ComponentsJoinAndNormaliseWriteForwardSlashes) {
    // The doubled slash adds no empty part.
    EXPECT_EQ(app_paths::components("C:\\a//b\\c"), (std::vector<std::string>{"C:", "a", "b", "c"}));
    EXPECT_EQ(app_paths::normalizeSeparators("C:\\a\\b"), "C:/a/b");
    EXPECT_EQ(app_paths::join("/data", "x.csv"), "/data/x.csv");
    // Slashes on both sides of the joint become one. A folder already ending in a backslash keeps
    // it and gets no slash, and an empty folder adds nothing before the name.
    EXPECT_EQ(app_paths::join("/data/", "/x.csv"), "/data/x.csv");
    EXPECT_EQ(app_paths::join("C:\\data\\", "x.csv"), "C:\\data\\x.csv");
    EXPECT_EQ(app_paths::join("", "x.csv"), "x.csv");
}

}  // namespace
}  // namespace fernhollow
