/*
 * Starts the ACL program either attached, reporting its end through a callback, or detached and on
 * its own. An attached run has its own QProcess, owned by the runner until the result is reported,
 * and a failed start and a finish both lead to one shared report step. Whether the program is
 * running is looked up in /proc.
 */
#include "ui/acl/run/qprocess_acl_program_runner.h"

#include <memory>

#include <QProcess>

namespace fernhollow::ui {

void QProcessAclProgramRunner::startAndWait(const std::string& program, const std::vector<std::string>& arguments,
                                            std::function<void(const acl_run::AclProgramExit&)> done) {
    auto* process = new QProcess(this);
    QStringList list;
    for (const auto& argument : arguments) list << QString::fromStdString(argument);
    process->setProgram(QString::fromStdString(program));
    process->setArguments(list);
    // Standard output is discarded; standard error stays readable for the exit report.
    process->setStandardOutputFile(QProcess::nullDevice());
    // The callback runs once: a crash reports both an error and a finish.
    auto finish = std::make_shared<std::function<void(const acl_run::AclProgramExit&)>>(std::move(done));
    auto report = [process, finish](const acl_run::AclProgramExit& exit) {
        if (!*finish) return;
        // The callback is taken out and cleared before it is called, so a second report stops at
        // the check above.
        auto callback = std::move(*finish);
        *finish = nullptr;
        process->deleteLater();
        callback(exit);
    };
    connect(process, &QProcess::errorOccurred, this, [process, report](QProcess::ProcessError error) {
        // Only a failed start has no finished signal to follow; a crash is reported by the handler
        // below.
        if (error != QProcess::FailedToStart) return;
        acl_run::AclProgramExit exit;
        exit.failure = process->errorString().toStdString();
        report(exit);
    });
    connect(process, &QProcess::finished, this, [process, report](int code, QProcess::ExitStatus status) {
        acl_run::AclProgramExit exit;
        exit.exitCode = code;
        exit.standardError = QString::fromUtf8(process->readAllStandardError()).toStdString();
        if (status == QProcess::CrashExit) exit.failure = "The ACL program ended abnormally";
        report(exit);
    });
    process->start();
}

// The local QProcess may go out of scope, as a detached program does not depend on it. No value
// means success, otherwise the error text.
std::optional<std::string> QProcessAclProgramRunner::startDetached(const std::string& program) {
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    if (process.startDetached()) return std::nullopt;
    return process.errorString().toStdString();
}

bool QProcessAclProgramRunner::isRunning(const std::string& program) {
    return acl_run::isProgramRunningIn("/proc", program);
}

}  // namespace fernhollow::ui
