/*
 * Cuts the text of an ACL project file into lines, joins it again, and works out which file on
 * disk is read or written. There are two ways in: a strict one that loads the whole file, rejects
 * malformed UTF-8 and cuts at LF, and a streaming one that also cuts at CR and can keep raw bytes.
 * One UTF-8 decoder, sequenceAt, serves both trimming and the replacement of malformed bytes.
 * Trimmed lines are views into the caller's string, so that string must outlive them.
 */
#include "core/acl/acl_project_lines.h"

#include <array>
#include <iostream>
#include <optional>
#include <sstream>
#include <system_error>

#include "core/utils/config_text.h"
#include "core/utils/utf8_text.h"

namespace fernhollow::acl_project_lines {
namespace {

namespace fs = std::filesystem;

constexpr const char* kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `i`, or the length of its maximal invalid
// subpart (at least 1) with `valid` false.
std::size_t sequenceAt(std::string_view bytes, std::size_t i, bool& valid, char32_t& codePoint) {
    // `i` must be below bytes.size(). `codePoint` is meaningful only when `valid` comes back true;
    // after a failure it may be untouched or half built.
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    valid = false;
    if (c < 0x80) {
        valid = true;
        codePoint = c;
        return 1;
    }
    std::size_t extra = 0;
    // Bounds for the second byte. They are narrowed below for four lead bytes: E0 and F0 would
    // otherwise admit overlong forms, ED surrogates, and F4 values above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        codePoint = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        codePoint = c & 0x0F;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        codePoint = c & 0x07;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        // Stray continuation bytes, C0, C1 and F5 to FF can't begin a sequence, so they are one
        // invalid byte each.
        return 1;
    }
    // On failure the result is the count of bytes that were good so far. For E2 82 41 the third
    // byte fails at k = 2, so 2 is returned and the 41 is decoded afresh as "A".
    for (std::size_t k = 1; k <= extra; ++k) {
        if (i + k >= bytes.size()) return k;
        const unsigned char b = static_cast<unsigned char>(bytes[i + k]);
        const bool ok = k == 1 ? (b >= low && b <= high) : ((b & 0xC0) == 0x80);
        if (!ok) return k;
        codePoint = (codePoint << 6) | (b & 0x3F);
    }
    valid = true;
    return extra + 1;
}

bool isUnicodeSpace(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680) return true;
    if (c >= 0x2000 && c <= 0x200A) return true;
    return c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The start of the last character of a non-empty text (at most three continuation bytes back).
std::size_t lastCharacterStart(std::string_view text) {
    std::size_t start = text.size() - 1;
    // Stops after three steps because a UTF-8 sequence has at most four bytes; a longer run of
    // continuation bytes is malformed, and trimmed finds that out through sequenceAt.
    for (int back = 0; back < 3 && start > 0; ++back) {
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
        --start;
    }
    return start;
}

}  // namespace

std::string_view trimmed(std::string_view line) {
    bool valid = false;
    char32_t codePoint = 0;
    while (!line.empty()) {
        const std::size_t length = sequenceAt(line, 0, valid, codePoint);
        if (!valid || !isUnicodeSpace(codePoint)) break;
        line.remove_prefix(length);
    }
    while (!line.empty()) {
        const std::size_t start = lastCharacterStart(line);
        const std::size_t length = sequenceAt(line, start, valid, codePoint);
        // The decoded character must reach exactly to the end. For a space followed by a stray
        // 0x80, the start found is the space with length 1; without this check the 0x80 would be
        // cut off as if it were white space.
        if (!valid || start + length != line.size() || !isUnicodeSpace(codePoint)) break;
        line.remove_suffix(length);
    }
    return line;
}

bool isHeaderLine(std::string_view trimmedLine) {
    return !trimmedLine.empty() && trimmedLine.front() == '^';
}

std::size_t nextHeaderLine(const std::vector<std::string>& lines, std::size_t from) {
    while (from < lines.size() && !isHeaderLine(trimmed(lines[from]))) ++from;
    return from;
}

bool reportMissing(const std::string& path, std::string_view message) {
    std::error_code error;
    // The error_code overload keeps a failed lookup from throwing. A directory at this path counts
    // as missing too.
    if (fs::is_regular_file(path, error)) return false;
    std::cout << message << path << '\n';
    return true;
}

std::string replaceMalformedUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    bool valid = false;
    char32_t codePoint = 0;
    while (i < bytes.size()) {
        const std::size_t length = sequenceAt(bytes, i, valid, codePoint);
        if (valid) {
            out.append(bytes.substr(i, length));
        } else {
            out += kReplacement;
        }
        // The length is at least 1 even for invalid input, so the loop always moves on.
        i += length;
    }
    return out;
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AclProjectReadError("cannot open " + path.string() + " for reading");
    std::ostringstream text;
    // An empty file inserts nothing and sets the fail bit on `text`, not on `in`, so the result is
    // an empty string and no error.
    text << in.rdbuf();
    if (in.bad()) throw AclProjectReadError("cannot read " + path.string());
    return text.str();
}

std::vector<std::string> readWholeLines(const fs::path& path) {
    const std::string bytes = readBytes(path);
    if (!isValidUtf8(bytes)) throw AclProjectReadError(path.string() + " is not valid UTF-8 text");
    return splitAtLineFeeds(bytes);
}

std::vector<std::string> splitAtLineFeeds(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            // The rest after the last LF is a line even when empty: "a\n" gives "a" and "", and an
            // empty text gives one empty line. That lets joinLines restore the final LF.
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string joinLines(const std::vector<std::string>& lines) {
    return config_text::join(lines, "\n");
}

std::string joinLinesEachEnded(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

LineReader::LineReader(const fs::path& path) : in_(path, std::ios::binary), path_(path) {
    if (!in_) throw AclProjectReadError("cannot open " + path.string() + " for reading");
}

bool LineReader::next(std::string& line) {
    // Cleared before the end check, so `line` is empty whenever false is returned.
    line.clear();
    std::streambuf* buffer = in_.rdbuf();
    int c = buffer->sbumpc();
    // End of file before any byte means no line is left. A final line end therefore adds no empty
    // line: "a\n" gives just "a", unlike splitAtLineFeeds.
    if (c == std::char_traits<char>::eof()) return false;
    while (c != std::char_traits<char>::eof()) {
        if (c == '\n') return true;
        if (c == '\r') {
            // Peeks before taking, so CR LF ends one line, while the byte after a lone CR stays
            // for the next call.
            if (buffer->sgetc() == '\n') buffer->sbumpc();
            return true;
        }
        line += static_cast<char>(c);
        c = buffer->sbumpc();
    }
    // The last line counts even when the file doesn't finish with a line end.
    return true;
}

std::vector<std::string> readStreamingLines(const fs::path& path, bool decode) {
    LineReader reader(path);
    std::vector<std::string> lines;
    std::string line;
    while (reader.next(line)) lines.push_back(decode ? replaceMalformedUtf8(line) : line);
    return lines;
}

std::string activeFilePath(const std::string& projectPath) {
    // Stays equal to the project path when that doesn't end in ".acl", which rules out the working
    // copy below.
    std::string candidate = projectPath;
    if (config_text::endsWith(config_text::toLower(projectPath), ".acl")) {
        // Drops the four characters of the extension: "Demo.acl" becomes "Demo.AC".
        candidate = projectPath.substr(0, projectPath.size() - 4) + ".AC";
    }
    std::error_code error;
    std::string answer = projectPath;
    if (candidate != projectPath && fs::is_regular_file(candidate, error)) {
        std::cout << "=== USING .AC FILE (unsaved changes) ===\n";
        answer = candidate;
    } else {
        // Also taken when neither file exists, so callers still have to check the returned path,
        // as getDataFilePaths does with reportMissing.
        std::cout << "=== USING .ACL FILE (saved) ===\n";
    }
    std::cout << "Path: " << answer << '\n';
    return answer;
}

bool isWorkingCopy(const std::string& activePath) {
    return config_text::endsWith(config_text::toLower(activePath), ".ac");
}

std::string writtenFilePath(const std::string& projectPath) {
    if (config_text::endsWith(projectPath, ".ac")) return projectPath.substr(0, projectPath.size() - 3) + ".ACL";
    return projectPath;
}

std::string baseName(std::string_view storedPath) {
    // Both separators are searched on every platform, since fs::path doesn't split at a backslash
    // outside Windows: "C:\data\x.fil" gives "x.fil".
    const std::size_t cut = storedPath.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? storedPath : storedPath.substr(cut + 1));
}

std::string folderPart(std::string_view storedPath) {
    const std::size_t cut = storedPath.find_last_of("/\\");
    return cut == std::string_view::npos ? std::string() : std::string(storedPath.substr(0, cut));
}

fs::path projectFolder(const std::string& projectPath) {
    const fs::path parent = fs::path(projectPath).parent_path();
    // An empty path can't be listed as a directory, whereas "." can.
    return parent.empty() ? fs::path(".") : parent;
}

}  // namespace fernhollow::acl_project_lines
