/*
 * Holds the ACL settings while they are edited, copying them from AppSettings and back. Each path
 * change goes through setAclPath, so the validity flag and error text belong to the current path.
 * applyToSettings does not look at that flag: a caller that wants only valid paths must ask
 * isPathValid first.
 */
#include "core/acl_settings/acl_settings_form.h"

#include <unistd.h>

#include "core/acl/acl_registry_detector.h"
#include "core/models/app_settings.h"

namespace fernhollow {

void AclSettingsForm::loadFromSettings(const AppSettings& settings) {
    commentLevel_ = settings.commentDetailLevel;
    quitAclAfterScript = settings.quitAclAfterScript;
    useCustomHeader = settings.useCustomHeader;
    customHeader = settings.customHeader.value_or("");
    setAclPath(settings.aclExecutablePath.value_or(""));
}

void AclSettingsForm::applyToSettings(AppSettings& settings) const {
    settings.aclExecutablePath = aclPath_;
    settings.commentDetailLevel = commentLevel_;
    settings.quitAclAfterScript = quitAclAfterScript;
    settings.useCustomHeader = useCustomHeader;
    settings.customHeader = customHeader;
}

void AclSettingsForm::setAclPath(std::string path) {
    aclPath_ = std::move(path);
    validate();
}

// The runs start this file as a program: one the user may not execute would only fail there.
void AclSettingsForm::validate() {
    const auto check = validateAclExecutablePath(aclPath_);
    pathValid_ = check.valid;
    pathError_ = check.error;
    // Asked only after the general check has passed, so an earlier, more exact error is not
    // overwritten.
    if (pathValid_ && ::access(aclPath_.c_str(), X_OK) != 0) {
        pathValid_ = false;
        pathError_ = kNotExecutable;
    }
}

}  // namespace fernhollow
