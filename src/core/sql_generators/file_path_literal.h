#pragma once

#include <string>

namespace fernhollow {

// A file path as the literal argument of DuckDB's file readers (read_csv, read_parquet). The
// readers treat "*", "?" and "[" as glob characters: each is written as a one-character class
// ("[*]", "[?]", "[[]") so that the path only ever names the one file, and a missing file is an
// error rather than a read of whatever else matches. Then quoted by duckDbSqlStringLiteral.
std::string duckDbFileReaderPathLiteral(const std::string& path);
// The same path with its glob characters so written, unquoted.
std::string duckDbFileReaderPathPattern(const std::string& path);

}  // namespace fernhollow
