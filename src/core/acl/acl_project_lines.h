#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// A project file that cannot be opened, read or decoded.
class AclProjectReadError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// How the readers and writers of an ACL project file see its lines. Lines are looked at trimmed
// of Unicode white space and U+FEFF, so a CR left over from an LF cut and a byte-order mark on the
// first line do no harm.
namespace acl_project_lines {

// The line without leading and trailing Unicode white space (UTF-8) and byte-order marks.
std::string_view trimmed(std::string_view line);
bool isHeaderLine(std::string_view trimmedLine);  // begins with "^"
// The first line at or after `from` that is a block header once trimmed (lines.size() when none).
std::size_t nextHeaderLine(const std::vector<std::string>& lines, std::size_t from);
// True, after printing the message and the path, when no file is there.
bool reportMissing(const std::string& path, std::string_view message);

// Malformed UTF-8 sequences replaced by U+FFFD, one per maximal invalid subpart.
std::string replaceMalformedUtf8(std::string_view bytes);

// The whole file as bytes.
std::string readBytes(const std::filesystem::path& path);
// The whole file decoded strictly and cut at every LF (a CR before it stays on the line).
// Throws AclProjectReadError when the file is not valid UTF-8.
std::vector<std::string> readWholeLines(const std::filesystem::path& path);
// Lines cut at every LF (bytes as they are).
std::vector<std::string> splitAtLineFeeds(std::string_view text);
std::string joinLines(const std::vector<std::string>& lines);              // with LF between
std::string joinLinesEachEnded(const std::vector<std::string>& lines);     // LF after each

// Streaming read: lines cut at CR LF, LF or a lone CR, line ends dropped. `next` gives the raw
// bytes of each line; readers decode them with replaceMalformedUtf8, writers that must give back
// every other line unchanged keep them raw.
class LineReader {
public:
    explicit LineReader(const std::filesystem::path& path);  // throws AclProjectReadError
    bool next(std::string& line);

private:
    std::ifstream in_;
    std::filesystem::path path_;
};

// Every line of the file through LineReader, decoded tolerantly or kept raw.
std::vector<std::string> readStreamingLines(const std::filesystem::path& path, bool decode = true);

// The file the readers read: ACL's working copy (a final ".acl" of any case turned into ".AC")
// when it exists, else the project file itself. Prints which one it took.
std::string activeFilePath(const std::string& projectPath);
bool isWorkingCopy(const std::string& activePath);  // ends with ".ac" in any case
// The file the writers write: a final ".ac" (exactly that case) becomes ".ACL".
std::string writtenFilePath(const std::string& projectPath);

// The part of a stored path after its last "/" or "\" (stored paths may come from Windows).
std::string baseName(std::string_view storedPath);
// The part before it ("" when there is none).
std::string folderPart(std::string_view storedPath);
// The folder that holds the project file, "." when the path has none.
std::filesystem::path projectFolder(const std::string& projectPath);

}  // namespace acl_project_lines
}  // namespace fernhollow
