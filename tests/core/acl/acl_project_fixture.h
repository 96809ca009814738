/*
 * Gives a test its own temporary folder with a project file written on construction and, on
 * request, a working copy beside it.
 */
#pragma once

#include <string>

#include "support/test_support.h"

namespace fernhollow::testing {

// A project folder with a project file "<name>.ACL" (and optionally its working copy ".AC").
class AclProjectFixture {
public:
    explicit AclProjectFixture(const std::string& text, const std::string& name = "Audit")
        : projectPath_((dir_ / (name + ".ACL")).string()), workingCopyPath_((dir_ / (name + ".AC")).string()) {
        writeFile(projectPath_, text);
    }

    const std::string& path() const { return projectPath_; }
    const std::string& workingCopyPath() const { return workingCopyPath_; }
    std::filesystem::path folder() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

    void writeWorkingCopy(const std::string& text) const { writeFile(workingCopyPath_, text); }
    // Reads the project file from disk on each call and ignores the working copy, so a test sees
    // what a writer really left.
    std::string text() const { return readFile(projectPath_); }

private:
    // Must stay the first member: members are initialised in declaration order, and both paths
    // below are built from this folder.
    TempDir dir_;
    std::string projectPath_;
    std::string workingCopyPath_;
};

}  // namespace fernhollow::testing
