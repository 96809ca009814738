#pragma once

#include <QObject>

#include "core/acl_run/acl_program_runner.h"

namespace fernhollow::ui {

// The ACL program started with QProcess: the program path and an argument list, no shell. "Is
// running" scans /proc for a process of the program's file name.
class QProcessAclProgramRunner : public QObject, public acl_run::AclProgramRunner {
    Q_OBJECT
public:
    explicit QProcessAclProgramRunner(QObject* parent = nullptr) : QObject(parent) {}

    void startAndWait(const std::string& program, const std::vector<std::string>& arguments,
                      std::function<void(const acl_run::AclProgramExit&)> done) override;
    std::optional<std::string> startDetached(const std::string& program) override;
    bool isRunning(const std::string& program) override;
};

}  // namespace fernhollow::ui
