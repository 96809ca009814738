#pragma once

#include <optional>
#include <string>

namespace fernhollow {

class AppSettings;

// What the ACL settings screen edits before Save: the program path and its check, the comment
// level, the quit and custom-header switches and the header text.
class AclSettingsForm {
public:
    static constexpr const char* kNotExecutable = "Selected file is not executable";

    void loadFromSettings(const AppSettings& settings);
    // Copies the five edited keys into the settings; an empty path or header is stored as "".
    void applyToSettings(AppSettings& settings) const;

    const std::string& aclPath() const { return aclPath_; }
    // Sets the path and checks it.
    void setAclPath(std::string path);
    bool isPathValid() const { return pathValid_; }
    const std::optional<std::string>& pathError() const { return pathError_; }

    // On when the comment level is exactly "high"; off sets "low".
    bool detailedComments() const { return commentLevel_ == "high"; }
    void setDetailedComments(bool on) { commentLevel_ = on ? "high" : "low"; }
    const std::string& commentLevel() const { return commentLevel_; }

    bool quitAclAfterScript = false;
    bool useCustomHeader = false;
    std::string customHeader;

private:
    void validate();

    std::string aclPath_;
    bool pathValid_ = false;
    std::optional<std::string> pathError_;
    std::string commentLevel_ = "medium";
};

}  // namespace fernhollow
