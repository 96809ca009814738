#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/utils/text_encoding.h"

namespace fernhollow {

// Line ends as a CSV reader sees them: outside double-quoted fields (a line break inside one is
// part of its value). Counts each kind and, given `out`, writes the text with each of them as LF
// and everything else unchanged.
class CsvLineEndScanner {
public:
    void feed(std::string_view text, std::string* out);
    void finish();
    // More than one kind of line end (CR LF, LF, CR) outside quotes.
    bool mixed() const;

private:
    bool quoted_ = false;
    bool afterCarriageReturn_ = false;
    std::uint64_t crlf_ = 0;
    std::uint64_t lf_ = 0;
    std::uint64_t cr_ = 0;
};

// The file DuckDB's reader is given for a CSV file: the file itself when it is UTF-8 (with or
// without a byte-order mark) and its line ends are of one kind; else a UTF-8 copy with LF line
// ends in the system's temporary folder, made once per version of the file. The reader of
// Windows-1252 reads the cells' text only where they are Latin-1, and DuckDB's sniffer reads mixed
// line ends not at all, so those files are read from the copy.
struct CsvReaderFile {
    std::string path;
    TextEncoding encoding = TextEncoding::utf8;
    bool copied = false;
};

// A file that cannot be opened is handed on as it is (the reader says it is missing). Throws
// TextDecodingError for text that is in no one encoding, std::runtime_error when the copy cannot
// be written.
CsvReaderFile csvFileForReader(const std::string& path);

}  // namespace fernhollow
