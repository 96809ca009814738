/*
 * Checks a whole CSV file in one parallel pass and answers only when its bytes are plainly
 * uniform; otherwise the caller gets nothing and has to look closer. quickScanCsvFile has
 * csvRangeStarts cut the file just after line feeds and runs scanCsvRange on each piece, the first
 * on the calling thread. The workers share the descriptor but write only their own CsvRangeScan,
 * and they are joined before the merge. The merge goes in file order, since it measures the
 * stretch before a range's first feed from the last feed seen.
 */
#include "core/sql_generators/csv_reader_file_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "core/sql_generators/csv_reader_file.h"
#include "core/utils/usable_cores.h"
#include "core/utils/utf8_text.h"

namespace fernhollow {

namespace {

// A character starting in a chunk may end up to three bytes after it.
constexpr std::size_t kUtf8Lookahead = 3;

// Closes the descriptor on each way out of the scope; a copy of it would close the same one twice.
struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

// pread may hand over fewer bytes than asked for, so this loops until length is used up; an error,
// or a file that ends early, gives false. It takes its own offset and leaves the descriptor's
// position alone, which lets several threads read through one descriptor.
bool readFully(int fd, char* into, std::size_t length, std::size_t offset) {
    while (length > 0) {
        const ssize_t got = ::pread(fd, into, length, static_cast<off_t>(offset));
        if (got <= 0) return false;
        into += got;
        length -= static_cast<std::size_t>(got);
        offset += static_cast<std::size_t>(got);
    }
    return true;
}

// One range's findings; positions are the file's.
struct CsvRangeScan {
    bool ok = true;
    std::size_t feeds = 0;
    std::size_t returns = 0;
    bool everyReturnBeforeAFeed = true;
    std::optional<std::size_t> firstFeed;
    std::size_t lastFeed = 0;
    std::size_t widest = 0;  // the longest stretch between two feeds inside the range
};

CsvRangeScan unreadableRange() {
    CsvRangeScan scan;
    scan.ok = false;
    return scan;
}

// scan carries over from chunk to chunk, so a stretch that spans chunks is still measured: feeds
// at 4 and 9 give 9 - 4 - 1 = 4 bytes. The stretch before the first feed is left to the merge.
void noteFeeds(const char* chunk, std::size_t length, std::size_t at, CsvRangeScan& scan) {
    const char* p = chunk;
    const char* const end = chunk + length;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))))) {
        const std::size_t position = at + static_cast<std::size_t>(p - chunk);
        if (!scan.firstFeed) scan.firstFeed = position;
        else scan.widest = std::max(scan.widest, position - scan.lastFeed - 1);
        scan.lastFeed = position;
        ++scan.feeds;
        ++p;
    }
}

// [begin, end) starts at a character's first byte; `size` is the file's.
CsvRangeScan scanCsvRange(int fd, std::size_t begin, std::size_t end, std::size_t size, std::size_t chunkSize) {
    CsvRangeScan scan;
    std::vector<char> buffer(chunkSize + kUtf8Lookahead + 1);
    std::size_t at = begin;
    while (at < end) {
        const std::size_t inRange = std::min(chunkSize, end - at);
        const std::size_t wanted = std::min(inRange + kUtf8Lookahead + 1, size - at);
        if (!readFully(fd, buffer.data(), wanted, at)) return unreadableRange();
        const std::string_view bytes(buffer.data(), wanted);
        // Every character that starts in the chunk is whole and valid.
        const Utf8Scan utf8 = scanUtf8(bytes);
        // A character merely cut by the chunk's end is completed by the lookahead, so too few
        // valid bytes mean a bad byte or a character the file itself breaks off.
        if (utf8.validBytes < inRange) return unreadableRange();
        const std::string_view chunk = bytes.substr(0, inRange);
        const std::size_t returns = static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), '\r'));
        if (returns > 0) {
            scan.returns += returns;
            for (std::size_t r = chunk.find('\r'); r != std::string_view::npos; r = chunk.find('\r', r + 1)) {
                // The lookahead also shows the byte after a return that ends the chunk. Only at
                // the end of the file is there none, and that return counts as a lone one.
                if (r + 1 >= bytes.size() || bytes[r + 1] != '\n') {
                    scan.everyReturnBeforeAFeed = false;
                    break;
                }
            }
        }
        noteFeeds(chunk.data(), inRange, at, scan);
        // The next chunk starts after the character that spans this one's end.
        std::size_t next = inRange;
        while (next < utf8.validBytes && (static_cast<unsigned char>(bytes[next]) & 0xC0) == 0x80) ++next;
        at += next;
    }
    return scan;
}

// Range starts just after a line feed near each equal share of the file, so each starts a character.
std::vector<std::size_t> csvRangeStarts(int fd, std::size_t size, std::size_t ranges) {
    std::vector<std::size_t> starts{0};
    std::vector<char> window(1 << 16);
    for (std::size_t k = 1; k < ranges; ++k) {
        const std::size_t nominal = size / ranges * k;
        const std::size_t length = std::min(window.size(), size - nominal);
        if (nominal <= starts.back() || !readFully(fd, window.data(), length, nominal)) continue;
        const auto* feed = static_cast<const char*>(std::memchr(window.data(), '\n', length));
        // A feed that is the file's last byte starts no range, as that range would be empty.
        // Without a feed in the window, the share stays part of the range before it.
        if (feed && nominal + static_cast<std::size_t>(feed - window.data()) + 1 < size) {
            starts.push_back(nominal + static_cast<std::size_t>(feed - window.data()) + 1);
        }
    }
    return starts;
}

}  // namespace

std::optional<CsvQuickScan> quickScanCsvFile(const std::string& path, const CsvQuickScanSizes& sizes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const FileCloser closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const auto size = static_cast<std::size_t>(status.st_size);
    const std::size_t threads = std::clamp<std::size_t>(usableCores(), 1, 8);
    // An empty file still gets one range; 100 MiB with the default sizes gets three, given that
    // many cores.
    const std::size_t ranges = std::clamp<std::size_t>(size / std::max<std::size_t>(sizes.rangeAtLeast, 1), 1, threads);
    const std::vector<std::size_t> starts = csvRangeStarts(fd, size, ranges);
    const std::size_t chunk = std::max<std::size_t>(sizes.chunk, 1);
    std::vector<CsvRangeScan> scans(starts.size());
    {
        std::vector<std::thread> workers;
        for (std::size_t k = 1; k < starts.size(); ++k) {
            const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : size;
            workers.emplace_back([&, k, end] { scans[k] = scanCsvRange(fd, starts[k], end, size, chunk); });
        }
        scans[0] = scanCsvRange(fd, starts[0], starts.size() > 1 ? starts[1] : size, size, chunk);
        for (std::thread& worker : workers) worker.join();
    }
    std::size_t feeds = 0;
    std::size_t returns = 0;
    std::size_t widest = 0;
    std::size_t lineStart = 0;  // just after the last feed seen
    for (const CsvRangeScan& scan : scans) {
        if (!scan.ok || !scan.everyReturnBeforeAFeed) return std::nullopt;
        feeds += scan.feeds;
        returns += scan.returns;
        widest = std::max(widest, scan.widest);
        if (scan.firstFeed) {
            // Each range starts just after a feed, so with feeds at 2, 5 and 9 and a cut at 6, the
            // second range adds 9 - 6 = 3.
            widest = std::max(widest, *scan.firstFeed - lineStart);
            lineStart = scan.lastFeed + 1;
        }
    }
    widest = std::max(widest, size - lineStart);
    // Only LF, or only CR LF: line ends of one kind whether quoted or not.
    if (returns > 0 && returns != feeds) return std::nullopt;
    return CsvQuickScan{widest <= kCsvReaderLongestLine};
}

}  // namespace fernhollow
