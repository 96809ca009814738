#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace fernhollow {

// A file the preview cannot read: "File not found.", or what the system said.
class CsvFileReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first lines of a text file, as UTF-8, and how the file was read: "utf-8" when those lines
// are valid UTF-8 (a leading byte-order mark dropped), else "latin-1".
struct CsvFileHead {
    std::vector<std::string> lines;
    std::string encoding = "utf-8";
};

// Streams the file and stops after `maxLines` lines (a line ends at LF, CR LF or a lone CR; the
// ends are not kept). A line longer than 1 MiB is cut there for the preview. Throws
// CsvFileReadError.
CsvFileHead readCsvFileHead(const std::string& path, std::size_t maxLines);

}  // namespace fernhollow
