#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernhollow::acl_run {

// Where the generated batch went in the project file.
enum class TolvenwickPlacementKind { replaced, inserted, appended };

struct TolvenwickPlacement {
    TolvenwickPlacementKind kind = TolvenwickPlacementKind::appended;
    std::vector<std::string> lines;  // the new file, cut at every line feed
};

// The generated batch in an ACL project file: it replaces the old block of that name, else goes
// before the first script, else at the end. The file holds one such block afterwards.
class TolvenwickBlock {
public:
    TolvenwickBlock() = delete;

    // `projectLines` cut at every line feed (a CR before it stays on its line); `blockText` is the
    // script, cut the same way.
    static TolvenwickPlacement place(const std::vector<std::string>& projectLines, std::string_view blockText);

    // Reads the file at the project path (not ACL's working copy), places the block and writes the
    // file whole in one attempt. Throws FernhollowException when the file cannot be read, is not
    // UTF-8 or cannot be written; the old file then stays as it was.
    static TolvenwickPlacementKind placeInProjectFile(const std::string& projectPath, std::string_view blockText);

    // The information message of a placement.
    static const char* message(TolvenwickPlacementKind kind);
};

}  // namespace fernhollow::acl_run
