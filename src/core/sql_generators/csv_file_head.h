#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/sql_generators/csv_reader_file.h"

namespace fernhollow {

// The records the wizard reads past the lines it ignores, for its guesses and its columns: a
// check of a file's columns reads as many, so that it finds the columns the wizard found.
constexpr std::size_t kCsvSampleLines = 2000;

// A file the preview cannot read: "File not found.", or what the system said.
class CsvFileReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first records of a text file, as UTF-8, and the encoding it was read in ("UTF-8",
// "UTF-16", "Windows-1252", "Latin-1"; a byte-order mark is dropped).
struct CsvFileHead {
    std::vector<std::string> lines;
    std::string encoding = "UTF-8";
    TextEncoding readAs = TextEncoding::utf8;
    bool invalidText = false;  // a chosen UTF-8 met bytes that are not: shown as U+FFFD
    bool wholeFile = false;       // the records are all the file holds
    std::uintmax_t bytesRead = 0;  // how far into the file the records were read from
};

// Streams the file and stops after `maxLines` records. A record ends at LF, CR LF or a lone CR
// outside quotes (the ends are not kept); a line break inside quotes stays in the record, as the
// import reads it. A record longer than 1 MiB is cut there for the preview. The shape's encoding
// is detected when it names none. Throws CsvFileReadError, also for detected text in no one
// encoding.
CsvFileHead readCsvFileHead(const std::string& path, std::size_t maxLines, const CsvTextShape& shape = {});

// Records from the rest of a file whose head did not hold it all: `blocks` evenly spaced stretches
// of `blockBytes` past the first `headBytes`, the last one the file's tail, so that a guess sees
// the whole file at a bounded cost. Each stretch starts after its first line end and keeps only
// whole records; one that starts inside a quoted field may misread, so callers keep only records
// of the header's width. Read in `readAs` (UTF-16 files give none). Never throws: an unreadable
// file gives none.
std::vector<std::string> readCsvFileSpread(const std::string& path, TextEncoding readAs, char quote,
                                           std::uintmax_t headBytes, std::size_t blocks = 16,
                                           std::size_t blockBytes = 16 * 1024);

}  // namespace fernhollow
