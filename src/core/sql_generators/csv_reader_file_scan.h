#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace fernhollow {

// What a quick reading of a whole CSV file found: it is UTF-8 throughout, its line ends are all LF
// or all CR LF (quoted ones too), and whether every stretch between two line feeds fits DuckDB's
// reader (kCsvReaderLongestLine).
struct CsvQuickScan {
    bool linesFit = true;
};

// The pieces it reads the file in: a chunk at a time, a range of at least `rangeAtLeast` bytes on
// each thread.
struct CsvQuickScanSizes {
    std::size_t chunk = std::size_t{1} << 20;
    std::size_t rangeAtLeast = std::size_t{32} << 20;
};

// Reads the whole file in ranges on several threads, at memory speed (a UTF-8 byte-order mark is
// UTF-8 too). None when the file holds anything that needs the careful reading byte by byte: a
// byte that is not UTF-8, a lone CR, line ends of more than one kind, or a file that cannot be read.
std::optional<CsvQuickScan> quickScanCsvFile(const std::string& path, const CsvQuickScanSizes& sizes = {});

}  // namespace fernhollow
