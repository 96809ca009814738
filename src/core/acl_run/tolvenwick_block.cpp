/*
 * Places a generated script block in the lines of an ACL project file and writes the file back.
 * place does the whole arrangement in memory and touches no file; placeInProjectFile reads, calls
 * place, and writes the result. Lines are cut and joined at line feeds by the same helpers, so
 * lines outside the old blocks keep their text and order.
 */
#include "core/acl_run/tolvenwick_block.h"

#include <optional>
#include <utility>

#include "core/acl/acl_project_file_writer.h"
#include "core/acl/acl_project_lines.h"
#include "core/acl/acl_project_parser.h"

namespace fernhollow::acl_run {
namespace {

struct PlacementMessage {
    TolvenwickPlacementKind kind;
    const char* text;
};

// Looked up by kind, so the order of rows is free, but a new placement kind needs a row here or
// its message is empty.
const PlacementMessage kMessages[] = {
    {TolvenwickPlacementKind::replaced, "Replaced existing Tolvenwick section in the project file"},
    {TolvenwickPlacementKind::inserted, "Inserted ACL code before existing ^BATCH line"},
    {TolvenwickPlacementKind::appended, "Added ACL code to the end of the project file"},
};

bool isBatchHeader(std::string_view trimmed) { return trimmed.starts_with("^BATCH"); }

bool isGeneratedHeader(std::string_view trimmed) {
    return isBatchHeader(trimmed) && trimmed.find(AclProjectParser::kGeneratedBatchName) != std::string_view::npos;
}

}  // namespace

TolvenwickPlacement TolvenwickBlock::place(const std::vector<std::string>& projectLines, std::string_view blockText) {
    const std::vector<std::string> block = acl_project_lines::splitAtLineFeeds(blockText);
    // Every old generated block goes (a file edited by hand may hold more than one); the new one
    // takes the place of the first.
    std::vector<std::string> kept;
    // Both positions are indexes into kept, not into projectLines. They stay valid because kept
    // only grows at its end.
    std::optional<std::size_t> blockAt;
    std::optional<std::size_t> firstBatch;
    bool insideOld = false;
    for (const std::string& line : projectLines) {
        const std::string_view trimmed = acl_project_lines::trimmed(line);
        if (isGeneratedHeader(trimmed)) {
            if (!blockAt) blockAt = kept.size();
            insideOld = true;
            continue;
        }
        if (insideOld) {
            // An old block runs to the next header line of whatever sort, not just to the next
            // ^BATCH; without such a line it runs to the end of the file.
            if (!acl_project_lines::isHeaderLine(trimmed)) continue;
            insideOld = false;
        }
        // With the lines "^BATCH A", "x", old header, "y", "^BATCH B", firstBatch is 0 and blockAt
        // is 2. The block then goes between "x" and "^BATCH B", as blockAt wins below.
        if (!blockAt && !firstBatch && isBatchHeader(trimmed)) firstBatch = kept.size();
        kept.push_back(line);
    }
    TolvenwickPlacement placement;
    std::size_t at = kept.size();
    if (blockAt) {
        placement.kind = TolvenwickPlacementKind::replaced;
        at = *blockAt;
    } else if (firstBatch) {
        placement.kind = TolvenwickPlacementKind::inserted;
        at = *firstBatch;
    }
    placement.lines.assign(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(at));
    placement.lines.insert(placement.lines.end(), block.begin(), block.end());
    placement.lines.insert(placement.lines.end(), kept.begin() + static_cast<std::ptrdiff_t>(at), kept.end());
    return placement;
}

TolvenwickPlacementKind TolvenwickBlock::placeInProjectFile(const std::string& projectPath,
                                                           std::string_view blockText) {
    const std::vector<std::string> lines = acl_project_lines::readWholeLines(projectPath);
    TolvenwickPlacement placement = place(lines, blockText);
    const auto written =
        AclProjectFileWriter::writeOnce(projectPath, acl_project_lines::joinLines(placement.lines));
    // The kind is returned only after a successful write, so a caller never reports a placement
    // that is not in the file.
    if (!written.ok()) throw FernhollowException(written.error);
    return placement.kind;
}

const char* TolvenwickBlock::message(TolvenwickPlacementKind kind) {
    for (const auto& entry : kMessages) {
        if (entry.kind == kind) return entry.text;
    }
    return "";
}

}  // namespace fernhollow::acl_run
