#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/text_encoding.h"

namespace fernhollow {

// How a CSV file's text is read: its encoding (none: detected; UTF-16 follows its byte-order
// mark, little-endian without one) and the character that quotes a field (0: none does).
struct CsvTextShape {
    std::optional<TextEncoding> encoding{};
    char quote = '"';
    bool operator==(const CsvTextShape&) const = default;
};

// The quotes a file can be read with, in the wizard's order, and their stored words ("\"", "'",
// "none").
struct CsvQuoteChoice {
    char quote;
    const char* stored;
    const char* label;
};
const std::vector<CsvQuoteChoice>& csvQuoteChoices();
std::optional<char> csvQuoteFromStorage(const std::string& text);
// The encodings a file can be chosen to be read in, in the wizard's order (UTF-16 as little-endian).
const std::vector<TextEncoding>& csvEncodingChoices();
std::string csvQuoteForStorage(char quote);

// The encoding the text of a file is decoded in, for a chosen one and the file's byte-order mark:
// UTF-16 takes the mark's byte order. The mark is dropped only when it is the chosen encoding's own.
struct CsvChosenEncoding {
    TextEncoding encoding;
    std::size_t markLength;
};
CsvChosenEncoding resolveChosenEncoding(TextEncoding chosen, const ByteOrderMark& mark);

// Line ends as a CSV reader sees them: outside quoted fields (a line break inside one is part of
// its value). Notes which kinds occur and, given `out`, writes the text with each of them as LF and
// everything else unchanged.
class CsvLineEndScanner {
public:
    explicit CsvLineEndScanner(char quote = '"') : quote_(quote) {}
    void feed(std::string_view text, std::string* out);
    void finish();
    // More than one kind of line end (CR LF, LF, CR) outside quotes.
    bool mixed() const;

private:
    bool feedQuickly(std::string_view text);

    char quote_;
    bool quoted_ = false;
    bool afterCarriageReturn_ = false;
    std::uint64_t crlf_ = 0;
    std::uint64_t lf_ = 0;
    std::uint64_t cr_ = 0;
};

// DuckDB's reader refuses a longer line, and reads a last line that long (no line break after it)
// as no row at all.
constexpr std::size_t kCsvReaderLongestLine = 2'097'152;

// Follows the stretches between line feeds as text streams by, at memchr's pace: a carriage return
// only makes lines shorter, so text whose stretches all fit has no line too long for the reader.
class CsvLineLengthWatch {
public:
    void feed(std::string_view text);
    bool fits() const { return fits_; }

private:
    std::size_t run_ = 0;
    bool fits_ = true;
};

// The file DuckDB's reader is given for a CSV file: the file itself when it is UTF-8 (with or
// without a byte-order mark) and its line ends are of one kind; else a UTF-8 copy with LF line
// ends in the system's temporary folder, made once per version of the file and shape. A chosen
// encoding is read as chosen; without one it is detected. The reader of
// Windows-1252 reads the cells' text only where they are Latin-1, and DuckDB's sniffer reads mixed
// line ends not at all, so those files are read from the copy.
struct CsvReaderFile {
    std::string path;
    TextEncoding encoding = TextEncoding::utf8;
    bool copied = false;
    // No stretch between two line feeds is longer than the reader reads; when false, a line may be.
    bool linesFit = true;
};

// A file that cannot be opened is handed on as it is (the reader says it is missing). Throws
// TextDecodingError for text that is in no one encoding, std::runtime_error when the copy cannot
// be written.
CsvReaderFile csvFileForReader(const std::string& path, const CsvTextShape& shape = {});

// A statement that reads `file` (csvFileForReader of the user's file) with the reader's path
// literal, as the builders write it, replaced by the fh_csv_text_file call that gives the file to
// read, a UTF-8 copy made from the user's file when the statement runs: the statement names the
// user's file, a replay reads it as it is then, and a missing one is named. Unchanged when the
// file is read itself.
std::string csvStatementNamingTheUsersFile(const std::string& sql, const std::string& userPath,
                                          const CsvReaderFile& file, const CsvTextShape& shape);

}  // namespace fernhollow
