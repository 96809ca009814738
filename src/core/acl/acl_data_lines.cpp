/*
 * Splits a file into lines while holding one chunk and, at most, one unfinished line. Each line
 * passes through `emit`, which drops the carriage return, skips blanks and numbers the rest. The
 * visitor's view points into these buffers and ends with the call.
 */
#include "core/acl/acl_data_lines.h"

#include <fstream>
#include <string>

#include "core/acl/acl_data_field_value.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

constexpr size_t kLineChunkBytes = 1 << 20;

}  // namespace

void forEachNonBlankAclLine(const std::filesystem::path& file,
                            const std::function<bool(int64_t index, std::string_view line)>& visit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw FernhollowException("Cannot open " + file.string());
    std::string pending;  // the part of a line that a chunk's end cut off
    std::string chunk(kLineChunkBytes, '\0');
    int64_t index = 0;
    const auto emit = [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Answers true without raising `index`, so a blank line neither stops the walk nor leaves
        // a gap.
        if (isBlankLatin1(line)) return true;
        return visit(index++, line);
    };
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<size_t>(in.gcount());
        if (got == 0) break;
        std::string_view rest(chunk.data(), got);
        for (size_t feed = rest.find('\n'); feed != std::string_view::npos; feed = rest.find('\n')) {
            bool goOn;
            if (pending.empty()) {
                goOn = emit(rest.substr(0, feed));
            } else {
                // Completes the line begun in an earlier chunk; other lines are passed on without
                // a copy.
                pending.append(rest.substr(0, feed));
                goOn = emit(pending);
                pending.clear();
            }
            if (!goOn) return;
            rest.remove_prefix(feed + 1);
        }
        pending.append(rest);
    }
    // Reaching the end also stops the loop, so only bad() counts as a failure.
    if (in.bad()) throw FernhollowException("Cannot read " + file.string());
    if (!pending.empty()) emit(pending);
}

}  // namespace fernhollow
