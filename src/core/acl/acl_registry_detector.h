#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernhollow {

// Where an installed ACL program is looked for. On Windows that is the registry; here it is a
// configured location (a file or an installation folder, from FERNHOLLOW_ACL_INSTALLATION), and
// then the folders of PATH, where ACLWin.exe or a stand-in of that name may lie.
struct AclInstallationEnvironment {
    static constexpr const char* kConfiguredPathVariable = "FERNHOLLOW_ACL_INSTALLATION";

    std::optional<std::string> configuredPath;
    std::string searchPath;  // PATH: folders separated by ':'

    static AclInstallationEnvironment fromProcess();
};

class AclRegistryDetector {
public:
    // The full path of the ACL program, or none. Never throws: errors are printed.
    static std::optional<std::string> detectAclInstallation(
        const AclInstallationEnvironment& environment = AclInstallationEnvironment::fromProcess());

    // The program inside a configured value: the value itself when it names aclwin.exe, else
    // aclwin.exe or ACLWin.exe in the folder or in its bin, exec, program files or aclwin
    // subfolder. Quotes around the value are dropped; an uninstaller's path is cut to its folder.
    static std::optional<std::string> extractAclPath(std::string_view text);

    // The first executable aclwin.exe or ACLWin.exe in the PATH folders.
    static std::optional<std::string> searchPathFolders(std::string_view searchPath);
};

// What the settings screen's path field shows for a path.
struct AclExecutablePathCheck {
    bool valid = false;
    std::optional<std::string> error;  // "File does not exist", "Selected file is not aclwin.exe"
};

// An empty path is not valid and has no error; an existing file is valid when its name is
// aclwin.exe in any case. Both "/" and "\" separate folders.
AclExecutablePathCheck validateAclExecutablePath(const std::string& path);

}  // namespace fernhollow
