/*
 * Turns a text file into sample records in UTF-8, first from its head and then, on request, from
 * stretches of the rest. Both readers pass bytes to one splitter, a state machine that tracks
 * quotes and line ends across calls. UTF-16 is decoded before splitting; the other encodings are
 * split as raw bytes and converted record by record. The spread reader needs the encoding and the
 * byte count that the head reader reports.
 */
#include "core/sql_generators/csv_file_head.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "core/utils/text_encoding.h"

namespace fernhollow {

namespace csv_file_head_detail {

constexpr std::size_t kChunk = 64 * 1024;
// A longer record loses the bytes past this length, but the splitter still follows its quotes, so
// the next record starts in the right place.
constexpr std::size_t kLongestLine = 1024 * 1024;

// Splits text into records at line ends outside double quotes.
class CsvRecordSplitter {
public:
    CsvRecordSplitter(std::vector<std::string>& records, std::size_t maxRecords, char quote)
        : records_(records), maxRecords_(maxRecords), quote_(quote) {}

    bool full() const { return records_.size() >= maxRecords_; }

    void feed(std::string_view text) {
        for (std::size_t i = 0; i < text.size() && !full(); ++i) {
            const char c = text[i];
            // The flag outlives one feed() call, so a CR LF cut between two chunks is still one
            // line end: "a" and CR, then LF and "b", gives the record a and leaves b open, with no
            // empty record between.
            if (afterCarriageReturn_) {
                afterCarriageReturn_ = false;
                if (c == '\n') continue;
            }
            if (!quoted_ && (c == '\n' || c == '\r')) {
                afterCarriageReturn_ = c == '\r';
                endRecord();
                continue;
            }
            // A doubled quote inside a quoted field flips the state twice and so leaves it quoted.
            // With a quote character of 0 nothing is ever quoted.
            if (quote_ && c == quote_) quoted_ = !quoted_;
            open_ = true;
            if (record_.size() < kLongestLine) record_ += c;
        }
    }

    void finish() {
        // `open_` tells a last record without a line end from no record at all: text ending in a
        // line end adds nothing here.
        if (open_ && !full()) endRecord();
    }

private:
    void endRecord() {
        records_.push_back(std::move(record_));
        record_.clear();
        open_ = false;
    }

    std::vector<std::string>& records_;
    std::size_t maxRecords_;
    char quote_;
    std::string record_;
    bool quoted_ = false;
    bool afterCarriageReturn_ = false;
    bool open_ = false;
};

// Valid UTF-8 kept, every byte that is not one U+FFFD.
std::string withReplacementCharacters(std::string_view bytes, bool& replaced) {
    std::string out;
    while (!bytes.empty()) {
        const Utf8Scan scan = scanUtf8(bytes);
        out.append(bytes.substr(0, scan.validBytes));
        if (scan.validBytes == bytes.size()) break;
        out += "\xEF\xBF\xBD";
        replaced = true;
        // Skips the one bad byte and scans again, so the text after it is kept: the bytes 61 FF 62
        // become a, U+FFFD, b.
        bytes.remove_prefix(scan.validBytes + 1);
    }
    return out;
}

}  // namespace csv_file_head_detail

CsvFileHead readCsvFileHead(const std::string& path, std::size_t maxLines, const CsvTextShape& shape) {
    using namespace csv_file_head_detail;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) throw CsvFileReadError("File not found.");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CsvFileReadError("Could not read " + path + ": " + std::strerror(errno));

    CsvFileHead head;
    CsvRecordSplitter splitter(head.lines, maxLines, shape.quote);
    std::string chunk(kChunk, '\0');
    std::size_t bytes = 0;
    ByteOrderMark mark;
    std::string decoded;
    std::optional<TextToUtf8Decoder> utf16;
    std::optional<CsvChosenEncoding> chosen;
    try {
        while (!splitter.full() && in) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            const std::size_t got = static_cast<std::size_t>(in.gcount());
            if (got == 0) break;
            std::string_view piece(chunk.data(), got);
            if (bytes == 0) {
                mark = byteOrderMarkOf(piece);
                if (shape.encoding) chosen = resolveChosenEncoding(*shape.encoding, mark);
                const TextEncoding decoding = chosen ? chosen->encoding : mark.encoding;
                // A NUL byte is in no text of the encodings read here but UTF-16.
                if (!isUtf16(decoding) && std::memchr(piece.data(), '\0', got) != nullptr) {
                    throw CsvFileReadError(
                        "The file is not text (it holds binary data, as a zipped file or a workbook does): "
                        "choose a CSV or other text file.");
                }
                piece.remove_prefix(chosen ? chosen->markLength : mark.length);
                if (isUtf16(decoding)) utf16.emplace(decoding);
            }
            // Counts raw bytes, byte-order mark included, so the total is an offset in the file
            // whatever the decoding made of them.
            bytes += got;
            if (utf16) {
                decoded.clear();
                utf16->decode(piece, decoded);
                splitter.feed(decoded);
            } else {
                // UTF-8 and Windows-1252 share the bytes of quotes and line ends: the records are cut
                // first and read in their encoding below.
                splitter.feed(piece);
            }
        }
        if (in.bad()) throw CsvFileReadError("Could not read " + path + ": " + std::strerror(errno));
        if (bytes == 0) throw CsvFileReadError("The file is empty: there is nothing to import.");
        // Taken before finish(), which may add the last record and so reach the limit: with a
        // limit of 3 and three records, the last without a line end, the splitter holds two here
        // and the head counts as the whole file.
        head.wholeFile = !splitter.full();
        head.bytesRead = bytes;
        // Only a read that reached the end of the file closes the decoder: one stopped by the
        // record limit may have ended its chunk inside a character.
        if (utf16 && !in) utf16->finish();
        splitter.finish();
        if (utf16) {
            head.readAs = chosen ? chosen->encoding : mark.encoding;
            head.encoding = textEncodingName(head.readAs);
            return head;
        }
        if (chosen) {
            // UTF-8 and the one-byte encodings share the bytes of quotes and line ends.
            head.readAs = chosen->encoding;
            head.encoding = textEncodingName(head.readAs);
            for (auto& record : head.lines) {
                if (head.readAs == TextEncoding::windows1252) record = windows1252ToUtf8(record);
                else if (head.readAs == TextEncoding::latin1) record = latin1ToUtf8(record);
                else record = withReplacementCharacters(record, head.invalidText);
            }
            return head;
        }
        TextEncodingSniffer sniffer;
        for (const auto& record : head.lines) {
            // A record cut at the length limit may end inside a character.
            const Utf8Scan scan = scanUtf8(record);
            sniffer.feed(record.size() >= kLongestLine && scan.cutAtEnd ? std::string_view(record).substr(0, scan.validBytes)
                                                                         : std::string_view(record));
            // Puts back a line end the splitter dropped, so that bytes ending one record and
            // starting the next cannot pass for one character.
            sniffer.feed("\n");
        }
        head.readAs = sniffer.encoding();
        head.encoding = textEncodingName(sniffer.encoding());
        if (sniffer.encoding() == TextEncoding::windows1252) {
            for (auto& record : head.lines) record = windows1252ToUtf8(record);
        }
    } catch (const TextDecodingError& error) {
        throw CsvFileReadError(error.what());
    }
    return head;
}

std::vector<std::string> readCsvFileSpread(const std::string& path, TextEncoding readAs, char quote,
                                           std::uintmax_t headBytes, std::size_t blocks, std::size_t blockBytes) {
    using namespace csv_file_head_detail;
    std::vector<std::string> records;
    if (isUtf16(readAs) || blocks == 0 || blockBytes == 0) return records;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size <= headBytes) return records;
    std::ifstream in(path, std::ios::binary);
    if (!in) return records;
    const std::uintmax_t rest = size - headBytes;
    std::string chunk(blockBytes, '\0');
    std::uintmax_t readTo = headBytes;
    for (std::size_t b = 0; b < blocks; ++b) {
        // The last stretch ends at the end of the file.
        const std::uintmax_t end = headBytes + rest * (b + 1) / blocks;
        // Starting no earlier than `readTo` keeps stretches from overlapping, which would give
        // records twice. With 80,000 bytes left and 16 blocks the ends are 5,000 apart, so each
        // stretch shrinks from 16,384 bytes to 5,000. `end - from` never exceeds `blockBytes`, the
        // size of the buffer.
        std::uintmax_t from = std::max(readTo, end > blockBytes ? end - blockBytes : 0);
        if (from >= end) continue;
        // A short read leaves the stream's fail bit set, and seekg would then not move.
        in.clear();
        in.seekg(static_cast<std::streamoff>(from));
        in.read(chunk.data(), static_cast<std::streamsize>(end - from));
        const auto got = static_cast<std::size_t>(in.gcount());
        readTo = from + got;
        std::string_view piece(chunk.data(), got);
        const std::size_t lineEnd = piece.find_first_of("\r\n");
        if (lineEnd == std::string_view::npos) continue;
        piece.remove_prefix(lineEnd + 1);
        if (!piece.empty() && piece.front() == '\n') piece.remove_prefix(1);
        std::vector<std::string> found;
        // A new splitter for each stretch starts outside quotes: there may be unread text between
        // two stretches, so no state can carry over.
        CsvRecordSplitter splitter(found, std::numeric_limits<std::size_t>::max(), quote);
        splitter.feed(piece);
        // A stretch that does not end the file ends inside its last record, which the splitter holds back.
        if (end == size) splitter.finish();
        for (auto& record : found) {
            if (record.empty()) continue;
            bool replaced = false;
            if (readAs == TextEncoding::windows1252) record = windows1252ToUtf8(record);
            else if (readAs == TextEncoding::latin1) record = latin1ToUtf8(record);
            else record = withReplacementCharacters(record, replaced);
            records.push_back(std::move(record));
        }
    }
    return records;
}

}  // namespace fernhollow
