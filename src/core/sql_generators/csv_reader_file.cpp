/*
 * Finds the file DuckDB's CSV reader is given for a user's CSV: the user's own file when it needs
 * no change, otherwise a UTF-8 copy in the temporary directory whose line ends outside quotes are
 * all line feeds. csvFileForReader answers from a cache in memory where it can and otherwise calls
 * readerFileOf, which looks at the byte order mark, the chosen encoding and the line ends. A
 * needed copy is streamed by writeUtf8Copy through the decoder, the line-end scanner and the
 * length watch, whose state carries over from chunk to chunk. csvStatementNamingTheUsersFile then
 * takes the copy's path back out of a statement.
 */
#include "core/sql_generators/csv_reader_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "core/duckdb/fernhollow_sql_functions.h"
#include "core/sql_generators/csv_reader_file_scan.h"
#include "core/sql_generators/file_path_literal.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace csv_reader_file_detail {

constexpr std::size_t kReadChunk = 1 << 20;

// One name per version of the file: its path, size and time of change.
std::string shapeTag(TextEncoding encoding, char quote) {
    // Indexed by the enum's numeric value, so the order has to follow TextEncoding's. The quote is
    // part of the tag because line ends inside quotes are kept: the same file read with another
    // quote can give a different copy.
    const std::string names[] = {"utf8", "utf16le", "utf16be", "cp1252", "latin1"};
    return names[static_cast<int>(encoding)] + "-" + (quote == '"' ? "dq" : quote == '\'' ? "sq" : "nq");
}

std::filesystem::path copyPathFor(const std::filesystem::path& source, const std::string& tag, std::string& prefix) {
    std::error_code ec;
    // The absolute, normalized path is hashed, so that different spellings of one path share a
    // copy; if it cannot be made absolute, the path is used as given.
    const auto absolute = std::filesystem::absolute(source, ec);
    const std::string key = (ec ? source : absolute).lexically_normal().string();
    // Sixteen hex digits and the terminating null.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(key));
    const auto size = std::filesystem::file_size(source, ec);
    const auto changed = std::filesystem::last_write_time(source, ec).time_since_epoch().count();
    // The prefix leaves out size and time, so it matches the copies of any version of this file
    // made with the same tag; removeOlderCopies relies on that.
    prefix = std::string(hash) + "-" + tag + "-";
    return std::filesystem::temp_directory_path() / "fernhollow-csv-text" /
           (prefix + std::to_string(size) + "-" + std::to_string(changed) + ".csv");
}

// Older copies of the same file go when a new one is made.
void removeOlderCopies(const std::filesystem::path& copy, const std::string& prefix) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(copy.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // Copies made for another encoding or quote have another prefix and stay.
        if (name.rfind(prefix, 0) == 0 && entry.path() != copy) std::filesystem::remove(entry.path(), ec);
    }
}

[[noreturn]] void failCopy(const std::filesystem::path& copy, const std::string& why) {
    throw std::runtime_error("Could not write the UTF-8 copy of the file at " + copy.string() + ": " + why);
}

// Whether the lines of a file already written fit the reader.
bool csvFileLinesFit(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    CsvLineLengthWatch watch;
    std::string chunk(kReadChunk, '\0');
    // The last read usually comes up short and fails the stream, yet its bytes count: gcount()
    // keeps the loop going for them, and the read after it gets none and ends it.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        watch.feed(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
        if (!watch.fits()) return false;
    }
    return true;
}

// Returns whether the copy's lines fit the reader.
bool writeUtf8Copy(const std::string& source, TextEncoding encoding, std::size_t markLength, char quote,
                   const std::filesystem::path& copy, const std::string& prefix) {
    CsvLineLengthWatch watch;
    std::error_code ec;
    std::filesystem::create_directories(copy.parent_path(), ec);
    if (ec) failCopy(copy, ec.message());
    // Written under another name and renamed when complete, because readerFileOf takes a file of
    // the final name as a finished copy. A failure midway leaves only the ".part" file, which the
    // next attempt truncates.
    const std::filesystem::path part = copy.string() + ".part";
    {
        std::ifstream in(source, std::ios::binary);
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!in) throw std::runtime_error("Could not read " + source + ": " + std::strerror(errno));
        if (!out) failCopy(copy, std::strerror(errno));
        TextToUtf8Decoder decoder(encoding);
        CsvLineEndScanner lineEnds(quote);
        std::string chunk(kReadChunk, '\0');
        std::string decoded;
        std::string written;
        bool first = true;
        while (in) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            const auto got = static_cast<std::size_t>(in.gcount());
            if (got == 0) break;
            std::string_view bytes(chunk.data(), got);
            // The byte order mark stands only at the start of the file, so only the first chunk
            // loses it; the min covers a file shorter than the mark.
            if (first) bytes.remove_prefix(std::min(markLength, bytes.size()));
            first = false;
            decoded.clear();
            written.clear();
            decoder.decode(bytes, decoded);
            lineEnds.feed(decoded, &written);
            // The length is measured on the text written, not on the source, since the copy is
            // what the reader will see.
            watch.feed(written);
            out.write(written.data(), static_cast<std::streamsize>(written.size()));
        }
        decoder.finish();
        lineEnds.finish();
        if (in.bad()) throw std::runtime_error("Could not read " + source + ": " + std::strerror(errno));
        // Flushed before the check, so that a write still held in the buffer, on a full disk for
        // example, is reported here and not lost when the stream closes.
        out.flush();
        if (!out) failCopy(copy, std::strerror(errno));
    }
    // Both streams are closed by the end of the block above; Windows would refuse to rename a file
    // still open.
    std::filesystem::rename(part, copy, ec);
    if (ec) failCopy(copy, ec.message());
    removeOlderCopies(copy, prefix);
    return watch.fits();
}

CsvReaderFile readerFileOf(const std::string& path, const CsvTextShape& shape);

}  // namespace csv_reader_file_detail

namespace {

std::size_t csvBytesEqualTo(std::string_view text, char c) {
    std::size_t n = 0;
    for (const char b : text) n += b == c;
    return n;
}

// A carriage return as the last byte gives false, as its line feed, if there is one, would be in
// the next piece.
bool everyCarriageReturnBeforeALineFeed(std::string_view text) {
    const char* at = text.data();
    const char* const end = at + text.size();
    while ((at = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(end - at))))) {
        if (at + 1 == end || at[1] != '\n') return false;
        at += 2;
    }
    return true;
}

}  // namespace

// A piece whose line ends, quoted or not, are all of a kind already seen outside quotes changes
// nothing but the quotes' parity: found by counting, at memory speed. Any other piece is read byte
// by byte.
bool CsvLineEndScanner::feedQuickly(std::string_view text) {
    // A carriage return at the edge of a piece is a lone one or half of a pair depending on the
    // next byte, which only the byte loop works out.
    if (afterCarriageReturn_ || text.empty() || text.back() == '\r') return false;
    const std::size_t feeds = csvBytesEqualTo(text, '\n');
    const std::size_t returns = csvBytesEqualTo(text, '\r');
    // With line feeds alone, one must have been counted before; otherwise the byte loop has to
    // find out whether these stand outside quotes.
    if (returns == 0) {
        if (feeds > 0 && lf_ == 0) return false;
    } else if (returns != feeds || crlf_ == 0 || !everyCarriageReturnBeforeALineFeed(text)) {
        return false;
    }
    // An odd number of quotes flips the state and an even number restores it: "a""b" has four and
    // ends as it began. The line-end counters are not raised here, so they tell which kinds were
    // seen, not how many.
    if (quote_ && csvBytesEqualTo(text, quote_) % 2 == 1) quoted_ = !quoted_;
    return true;
}

void CsvLineEndScanner::feed(std::string_view text, std::string* out) {
    // Only a counting pass may take the short way; with `out` the text has to be written.
    if (!out && feedQuickly(text)) return;
    if (out) out->reserve(out->size() + text.size());
    for (const char c : text) {
        if (afterCarriageReturn_) {
            afterCarriageReturn_ = false;
            // The pair's line feed was already written when its carriage return was read, so this
            // one is dropped: "a\r\nb" becomes "a\nb" and counts one crlf_.
            if (c == '\n') {
                ++crlf_;
                continue;
            }
            // The earlier carriage return stood alone. The current character is still handled
            // below, and may itself be another carriage return.
            ++cr_;
        }
        // Inside quotes a carriage return is part of the value and falls through to be copied
        // unchanged. Outside, the line feed is written at once, so a file ending in a carriage
        // return loses nothing.
        if (!quoted_ && c == '\r') {
            afterCarriageReturn_ = true;
            if (out) *out += '\n';
            continue;
        }
        if (quote_ && c == quote_) quoted_ = !quoted_;
        else if (!quoted_ && c == '\n') ++lf_;
        if (out) *out += c;
    }
}

// Call after the last piece: a carriage return that ended the text has no next byte to settle it
// and is counted here as a lone one.
void CsvLineEndScanner::finish() {
    if (afterCarriageReturn_) ++cr_;
    afterCarriageReturn_ = false;
}

// run_ holds the length of the line so far across pieces, without its line feed. Lines are split
// at each line feed, quoted or not. Once one is too long, fits_ stays false and later pieces are
// skipped.
void CsvLineLengthWatch::feed(std::string_view text) {
    const char* at = text.data();
    const char* const end = at + text.size();
    while (fits_ && at < end) {
        const auto* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        run_ += static_cast<std::size_t>((feed ? feed : end) - at);
        // A line of exactly kCsvReaderLongestLine bytes still fits.
        if (run_ > kCsvReaderLongestLine) fits_ = false;
        if (!feed) break;
        run_ = 0;
        at = feed + 1;
    }
}

// Adds up the kinds seen, not the lines: crlf_ 5, lf_ 1, cr_ 0 gives 1 + 1 + 0 = 2, which is
// mixed.
bool CsvLineEndScanner::mixed() const { return (crlf_ > 0) + (lf_ > 0) + (cr_ > 0) > 1; }

const std::vector<CsvQuoteChoice>& csvQuoteChoices() {
    static const std::vector<CsvQuoteChoice> choices = {
        {'"', "\"", "Double quote (\")"}, {'\'', "'", "Single quote (')"}, {'\0', "none", "None"}};
    return choices;
}

// Big-endian UTF-16 is not offered by itself; resolveChosenEncoding still arrives at it when
// little-endian is chosen and the file's mark says otherwise.
const std::vector<TextEncoding>& csvEncodingChoices() {
    static const std::vector<TextEncoding> choices = {TextEncoding::utf8, TextEncoding::utf16le,
                                                      TextEncoding::windows1252, TextEncoding::latin1};
    return choices;
}

// None for a text that is not among the choices, which differs from '\0', the choice of no quote.
std::optional<char> csvQuoteFromStorage(const std::string& text) {
    for (const auto& choice : csvQuoteChoices()) {
        if (text == choice.stored) return choice.quote;
    }
    return std::nullopt;
}

std::string csvQuoteForStorage(char quote) {
    for (const auto& choice : csvQuoteChoices()) {
        if (quote == choice.quote) return choice.stored;
    }
    return "\"";
}

// For a UTF-16 choice the file's own mark decides the byte order, and without such a mark the
// choice stands. A mark is skipped only where it belongs to the encoding used: with Windows-1252
// chosen, the bytes of a UTF-8 mark are decoded as text.
CsvChosenEncoding resolveChosenEncoding(TextEncoding chosen, const ByteOrderMark& mark) {
    if (isUtf16(chosen)) {
        return isUtf16(mark.encoding) ? CsvChosenEncoding{mark.encoding, mark.length} : CsvChosenEncoding{chosen, 0};
    }
    const bool ownMark = chosen == TextEncoding::utf8 && mark.length > 0 && mark.encoding == TextEncoding::utf8;
    return {chosen, ownMark ? mark.length : 0};
}

CsvReaderFile csvFileForReader(const std::string& path, const CsvTextShape& shape) {
    using namespace csv_reader_file_detail;
    CsvReaderFile file{path, TextEncoding::utf8, false};
    std::error_code ec;
    // Anything but a regular file is handed back by its own path, and the answer is not cached.
    if (!std::filesystem::is_regular_file(path, ec)) return file;
    // One script's generation, its run and its check each ask: the file is read once per version.
    const std::string version = std::to_string(std::filesystem::file_size(path, ec)) + "-" +
                                std::to_string(std::filesystem::last_write_time(path, ec).time_since_epoch().count());
    static std::mutex seenMutex;
    static std::map<std::string, std::pair<std::string, CsvReaderFile>> seen;
    // The same path with another encoding or quote is a separate entry, as its copy may differ.
    const std::string key = path + '\n' +
                            (shape.encoding ? std::to_string(static_cast<int>(*shape.encoding)) : std::string("auto")) +
                            '\n' + std::string(1, shape.quote);
    {
        const std::lock_guard lock(seenMutex);
        const auto found = seen.find(key);
        // A remembered copy may have been deleted from the temporary directory since, so it must
        // still exist; a file read in place needs only the same size and time.
        if (found != seen.end() && found->second.first == version &&
            (!found->second.second.copied || std::filesystem::is_regular_file(found->second.second.path, ec)))
            return found->second.second;
    }
    // Runs without the lock, so a long scan does not hold up callers asking about other files. If
    // it throws, nothing is stored and the next call tries again.
    file = readerFileOf(path, shape);
    const std::lock_guard lock(seenMutex);
    // Replaces the entry of an older version. The version was taken before the scan, so a file
    // that changed meanwhile no longer matches it and is scanned again.
    seen[key] = {version, file};
    return file;
}

std::string csvStatementNamingTheUsersFile(const std::string& sql, const std::string& userPath,
                                          const CsvReaderFile& file, const CsvTextShape& shape) {
    if (!file.copied) return sql;  // read as it is, by its own path; the statement runs in DuckDB alone
    const std::string literal = duckDbFileReaderPathLiteral(file.path);
    const std::string call = std::string(kCsvTextFileSqlFunction) + "(" + duckDbSqlStringLiteral(userPath) + ", " +
                             duckDbSqlStringLiteral(shape.encoding ? textEncodingName(*shape.encoding) : "") + ", " +
                             duckDbSqlStringLiteral(shape.quote ? std::string(1, shape.quote) : std::string()) + ")";
    std::string out;
    std::size_t from = 0;
    // Replaces each occurrence, going on after the literal just found; a statement without it
    // comes back unchanged.
    for (std::size_t at = sql.find(literal); at != std::string::npos; at = sql.find(literal, from)) {
        out += sql.substr(from, at - from) + call;
        from = at + literal.size();
    }
    return out + sql.substr(from);
}

namespace csv_reader_file_detail {

CsvReaderFile readerFileOf(const std::string& path, const CsvTextShape& shape) {
    CsvReaderFile file{path, TextEncoding::utf8, false};
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    if (!in) return file;

    std::string chunk(kReadChunk, '\0');
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    std::size_t got = static_cast<std::size_t>(in.gcount());
    const ByteOrderMark mark = byteOrderMarkOf(std::string_view(chunk.data(), got));
    std::size_t markLength = mark.length;
    bool needsCopy = mark.encoding != TextEncoding::utf8;
    file.encoding = mark.encoding;
    // A chosen encoding overrides what the mark alone suggested, including how many bytes to skip.
    if (shape.encoding) {
        const CsvChosenEncoding chosen = resolveChosenEncoding(*shape.encoding, mark);
        file.encoding = chosen.encoding;
        markLength = chosen.markLength;
        needsCopy = chosen.encoding != TextEncoding::utf8;
    }
    if (!needsCopy) {
        // An answer from the quick scan settles it without a copy; with none, the full pass below
        // decides.
        if (const auto quick = quickScanCsvFile(path)) {
            file.linesFit = quick->linesFit;
            return file;
        }
        // One pass for the encoding and the line ends; a Windows-1252 file is copied whatever its ends.
        TextEncodingSniffer sniffer;
        CsvLineEndScanner lineEnds(shape.quote);
        CsvLineLengthWatch lines;
        const bool detect = !shape.encoding;
        // The first round uses the chunk already read for the mark.
        while (got > 0) {
            const std::string_view bytes(chunk.data(), got);
            if (detect) sniffer.feed(bytes);
            // Once the sniffer has decided, a copy is certain, so the rest need not be read;
            // linesFit is then measured on the copy.
            if (sniffer.decided()) break;
            lineEnds.feed(bytes, nullptr);
            lines.feed(bytes);
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            got = static_cast<std::size_t>(in.gcount());
        }
        if (detect && !sniffer.decided()) sniffer.finish();
        lineEnds.finish();
        if (detect) file.encoding = sniffer.encoding();
        needsCopy = sniffer.decided() || lineEnds.mixed();
        file.linesFit = lines.fits();
    }
    if (!needsCopy) return file;
    in.close();

    std::string prefix;
    const std::filesystem::path copy = copyPathFor(path, shapeTag(file.encoding, shape.quote), prefix);
    // The copy's name carries the source's size and time, so an existing one is of this version
    // and only its line lengths are checked again.
    file.linesFit = std::filesystem::is_regular_file(copy, ec)
                        ? csvFileLinesFit(copy)
                        : writeUtf8Copy(path, file.encoding, markLength, shape.quote, copy, prefix);
    file.path = copy.string();
    file.copied = true;
    return file;
}

}  // namespace csv_reader_file_detail

}  // namespace fernhollow
