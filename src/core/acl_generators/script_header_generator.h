#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace fernhollow::acl {

// The head of every generated ACL script: the batch line of the Tolvenwick script, the banner
// (project, flow, local time of generation as yyyy-MM-dd HH:mm:ss) or the user's custom header,
// then the set-up commands. A custom header that is empty counts as none.
std::string generateScriptHeader(const std::string& projectName,
                                 const std::optional<std::string>& customHeader = std::nullopt,
                                 const std::optional<std::string>& flowName = std::nullopt,
                                 std::optional<std::time_t> generatedAt = std::nullopt);

// The name a header gives the project: its file's name as written on disk (Audit.ACL, not
// Audit.acl) when the path's file is the project name with an ACL extension of any case, else the
// project name unchanged.
std::string aclHeaderProjectName(const std::string& projectName, const std::string& projectPath);

}  // namespace fernhollow::acl
