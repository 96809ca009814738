#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

// The names of flows and scripts the user types into an ACL project: trimmed, compared exactly.
class AclProjectNaming {
public:
    AclProjectNaming() = delete;

    enum class Problem { none, empty, taken };
    // The trimmed text is empty, or equals one of `taken` (except `ownName`, a rename's present name).
    static Problem check(const std::string& text, const std::vector<std::string>& taken,
                         const std::optional<std::string>& ownName = std::nullopt);
    // "<source>_2", then "_3" and so on, the first that is not taken.
    static std::string proposeCopyName(const std::string& source, const std::vector<std::string>& taken);
    // The chosen file of a new project: ".ACL" appended unless it ends in ".acl" in any case.
    static std::string newProjectPath(const std::string& chosen);
};

}  // namespace fernhollow
