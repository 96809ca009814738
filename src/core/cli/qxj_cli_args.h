#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

// The parsed command line: an optional project path and the options of an unattended run.
class QxjCliArgs {
public:
    // Never fails: unknown options are ignored, an option without its value is dropped.
    static QxjCliArgs parse(const std::vector<std::string>& arguments);

    const std::optional<std::string>& projectPath() const { return projectPath_; }
    const std::optional<std::string>& runScript() const { return runScript_; }
    const std::optional<std::string>& runFlow() const { return runFlow_; }
    const std::optional<std::string>& scriptId() const { return scriptId_; }
    const std::optional<std::string>& flowId() const { return flowId_; }
    bool batch() const { return batch_; }
    const std::optional<std::string>& logPath() const { return logPath_; }

    // At least one run target is present and not blank.
    bool hasRunTarget() const;
    // The first thing wrong with a run request, or none.
    std::optional<std::string> validationError() const;
    // --batch, a run target and a project path.
    bool isBatchJob() const;

    // The usage text printed after a validation error: 17 lines, each ending in a line break.
    static std::string usageText();

private:
    std::optional<std::string> projectPath_;
    std::optional<std::string> runScript_;
    std::optional<std::string> runFlow_;
    std::optional<std::string> scriptId_;
    std::optional<std::string> flowId_;
    bool batch_ = false;
    std::optional<std::string> logPath_;
};

}  // namespace fernhollow
