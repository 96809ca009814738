#include "core/importers/csv/csv_file_head.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/utils/utf8_text.h"

namespace fernhollow {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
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
    while (head.lines.size() < maxLines && in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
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
            lineOpen = true;
            if (line.size() < kLongestLine) line += c;
        }
    }
    if (in.bad()) throw CsvFileReadError("Could not read " + path + ": " + std::strerror(errno));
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
