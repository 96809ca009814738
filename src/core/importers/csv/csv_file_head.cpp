/*
 * Reads the first lines of a text file in blocks and gives them back as UTF-8. Each byte goes
 * through a small state machine that cuts lines, and its state outlives a block, so a line or a CR
 * LF pair may span two. An unreadable, empty or binary file is turned into an exception after the
 * loop. The encoding is then settled for all kept lines together: one line that is not UTF-8 has
 * every line converted from Latin-1.
 */
#include "core/importers/csv/csv_file_head.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/utils/utf8_text.h"

namespace fernhollow {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// A line is stored up to this size; its later bytes are read but dropped. The UTF-8 check uses the
// same limit to know which lines may have been cut.
constexpr std::size_t kLongestLine = 1024 * 1024;

}  // namespace

CsvFileHead readCsvFileHead(const std::string& path, std::size_t maxLines) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) throw CsvFileReadError("File not found.");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CsvFileReadError("Could not read " + path + ": " + std::strerror(errno));

    CsvFileHead head;
    std::string line;
    bool afterCarriageReturn = false;  // a CR ended the last line; an LF right after it belongs to it
    bool lineOpen = false;
    auto endLine = [&] {
        head.lines.push_back(std::move(line));
        line.clear();
        lineOpen = false;
    };
    std::string chunk(kChunk, '\0');
    std::size_t bytes = 0;
    bool binary = false;
    while (head.lines.size() < maxLines && in) {
        // A short last read puts the stream in a failed state, yet its bytes still count: gcount()
        // gives them, and the loop ends on its next test.
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        // A NUL byte is in no text of the encodings read here (UTF-16 has its byte-order mark).
        const bool utf16Mark = bytes == 0 && got >= 2 && ((chunk[0] == '\xFF' && chunk[1] == '\xFE') ||
                                                         (chunk[0] == '\xFE' && chunk[1] == '\xFF'));
        if (!utf16Mark && bytes == 0) binary = std::memchr(chunk.data(), '\0', got) != nullptr;
        bytes += got;
        for (std::size_t i = 0; i < got && head.lines.size() < maxLines; ++i) {
            const char c = chunk[i];
            if (afterCarriageReturn) {
                afterCarriageReturn = false;
                if (c == '\n') continue;
            }
            if (c == '\n' || c == '\r') {
                afterCarriageReturn = c == '\r';
                endLine();
                continue;
            }
            // Tells an unfinished last line from a finished one: "a\nb" gives two lines, "a\n"
            // only one.
            lineOpen = true;
            if (line.size() < kLongestLine) line += c;
        }
    }
    if (in.bad()) throw CsvFileReadError("Could not read " + path + ": " + std::strerror(errno));
    if (bytes == 0) throw CsvFileReadError("The file is empty: there is nothing to import.");
    if (binary) {
        throw CsvFileReadError("The file is not text (it holds binary data, as a zipped file or a workbook does): "
                               "choose a CSV or other text file.");
    }
    if (lineOpen && head.lines.size() < maxLines) endLine();

    bool utf8 = true;
    for (const auto& text : head.lines) {
        // A line cut at the length limit may end inside a character.
        if (!isValidUtf8(text, text.size() >= kLongestLine)) {
            utf8 = false;
            break;
        }
    }
    if (utf8) {
        if (!head.lines.empty() && head.lines.front().rfind("\xEF\xBB\xBF", 0) == 0) head.lines.front().erase(0, 3);
    } else {
        head.encoding = "latin-1";
        for (auto& text : head.lines) text = latin1ToUtf8(text);
    }
    return head;
}

}  // namespace fernhollow
