#pragma once

#include <duckdb.h>

namespace fernhollow {

// A DuckDB logical type, destroyed with its scope; what a function registration borrows.
struct DuckDbLogicalType {
    explicit DuckDbLogicalType(duckdb_type type) : type(duckdb_create_logical_type(type)) {}
    ~DuckDbLogicalType() { duckdb_destroy_logical_type(&type); }
    DuckDbLogicalType(const DuckDbLogicalType&) = delete;
    DuckDbLogicalType& operator=(const DuckDbLogicalType&) = delete;
    duckdb_logical_type type;
};

// fh_may_round(text, decimals): the text of a number has more characters after its first point
// than `decimals`, or an exponent mark (e or E), so that its cast to that many decimals may round
// it. NULL for a NULL argument. A byte loop, where the same test in SQL's string functions costs a
// CSV import a tenth of its time.
constexpr const char* kMayRoundSqlFunction = "fh_may_round";

// fh_number_kept(text, decimals): the text is a plain number its cast to DECIMAL(18, decimals)
// keeps as it is: an optional minus, a whole part of "0" or of at most 18 - decimals digits not
// starting with 0, and at most `decimals` digits after a point. False for anything else, which may
// still convert: it is only the cheap first look of the import's check. NULL for a NULL argument.
constexpr const char* kNumberKeptSqlFunction = "fh_number_kept";

// Also read_xlsx (core/importers/excel/read_xlsx_table_function.h), through a registrar.
//
// fh_csv_text_file(path, encoding, quote): the file DuckDB's CSV reader is to read for the user's
// file `path` read in `encoding` ("" to detect it) with `quote` ("" for none): the file itself,
// or its UTF-8 copy made now from the file as it is (csvFileForReader). A logged import names the
// user's file through it, so a replay reads the file as it is then. Fails with "File not found:
// <path>" for a missing file.
constexpr const char* kCsvTextFileSqlFunction = "fh_csv_text_file";

// Registers this system's own SQL functions in the database of `connection`, then those of the
// registrars; throws DuckDbException when DuckDB refuses them.
void registerFernhollowSqlFunctions(duckdb_connection connection);

// Functions that live above this floor (fh_csv_text_file, read_xlsx) register themselves once, at
// load, through a registrar that each connection then calls. Returns true, for a static initialiser.
using SqlFunctionRegistrar = void (*)(duckdb_connection connection);
bool addSqlFunctionRegistrar(SqlFunctionRegistrar registrar);

}  // namespace fernhollow
