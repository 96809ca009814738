#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fernhollow::acl_run {

// How a run of the ACL program ended.
struct AclProgramExit {
    int exitCode = 0;
    std::string standardError;
    // Set when the program could not be started or crashed; exitCode and standardError then say
    // nothing.
    std::optional<std::string> failure;
};

// The ACL program as the page starts it. The program is given as a path and its arguments as a
// list, never as a command line.
class AclProgramRunner {
public:
    virtual ~AclProgramRunner() = default;
    // Starts the program and calls `done` once it has exited; the caller's thread stays free.
    virtual void startAndWait(const std::string& program, const std::vector<std::string>& arguments,
                              std::function<void(const AclProgramExit&)> done) = 0;
    // Starts the program alone without waiting for it; the reason when it could not be started.
    virtual std::optional<std::string> startDetached(const std::string& program) = 0;
    // Whether a process of the program is running.
    virtual bool isRunning(const std::string& program) = 0;
};

// Whether a process under `procRoot` runs a program of the same file name as `program`: its
// process name (cut to the kernel's 15 characters) or the file name of its executable.
bool isProgramRunningIn(const std::string& procRoot, const std::string& program);

}  // namespace fernhollow::acl_run
