/*
 * Lets a SQL statement name a CSV file by path, encoding and quote character and get back the path
 * pattern read_csv should open. For each row csvTextFile checks the arguments and the file, has
 * csvFileForReader supply the file to read, and returns its path as text. The function is added to
 * DuckDB through a registrar entered during static initialization.
 */
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

#include <duckdb.h>

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/fernhollow_sql_functions.h"
#include "core/sql_generators/csv_reader_file.h"
#include "core/sql_generators/file_path_literal.h"
#include "core/utils/text_encoding.h"

// fh_csv_text_file: the SQL function through which a logged CSV import names the user's file.
namespace fernhollow {
namespace {

// Takes the address of the element itself, as DuckDB keeps short strings inside the struct and a
// copy's address would not last. The row must not be NULL.
std::string csvTextArgument(duckdb_vector vector, idx_t row) {
    auto* data = static_cast<duckdb_string_t*>(duckdb_vector_get_data(vector));
    return std::string(duckdb_string_t_data(&data[row]), duckdb_string_t_length(data[row]));
}

void csvTextFile(duckdb_function_info info, duckdb_data_chunk input, duckdb_vector output) {
    const idx_t rows = duckdb_data_chunk_get_size(input);
    for (idx_t row = 0; row < rows; ++row) {
        for (idx_t column = 0; column < 3; ++column) {
            const std::uint64_t* valid = duckdb_vector_get_validity(duckdb_data_chunk_get_vector(input, column));
            // DuckDB may give no validity mask when every row is valid; this call then answers
            // true.
            if (!duckdb_validity_row_is_valid(const_cast<std::uint64_t*>(valid), row)) {
                duckdb_scalar_function_set_error(info, "fh_csv_text_file: a NULL argument");
                return;
            }
        }
        const std::string path = csvTextArgument(duckdb_data_chunk_get_vector(input, 0), row);
        const std::string encoding = csvTextArgument(duckdb_data_chunk_get_vector(input, 1), row);
        const std::string quote = csvTextArgument(duckdb_data_chunk_get_vector(input, 2), row);
        std::error_code error;
        // With an error code a failed check comes back as false instead of throwing.
        if (!std::filesystem::is_regular_file(path, error)) {
            duckdb_scalar_function_set_error(info, ("File not found: " + path).c_str());
            return;
        }
        CsvTextShape shape;
        if (!encoding.empty()) shape.encoding = textEncodingFromName(encoding);
        shape.quote = quote.empty() ? '\0' : quote.front();
        // An exception must not escape into DuckDB's C interface, so it becomes the query's error,
        // with the path in front.
        try {
            // Handed to the reader as its path: the glob characters name themselves.
            const std::string file = duckDbFileReaderPathPattern(csvFileForReader(path, shape).path);
            duckdb_vector_assign_string_element_len(output, row, file.data(), file.size());
        } catch (const std::exception& failure) {
            duckdb_scalar_function_set_error(info, (path + ": " + failure.what()).c_str());
            return;
        }
    }
}

void registerCsvTextFile(duckdb_connection connection) {
    duckdb_scalar_function function = duckdb_create_scalar_function();
    duckdb_scalar_function_set_name(function, kCsvTextFileSqlFunction);
    const DuckDbLogicalType text(DUCKDB_TYPE_VARCHAR);
    // One text parameter each for path, encoding and quote, in the order csvTextFile reads them.
    for (int i = 0; i < 3; ++i) duckdb_scalar_function_add_parameter(function, text.type);
    duckdb_scalar_function_set_return_type(function, text.type);
    duckdb_scalar_function_set_function(function, csvTextFile);
    const duckdb_state state = duckdb_register_scalar_function(connection, function);
    // Destroyed before the state is tested, so a failed registration does not leak the handle.
    duckdb_destroy_scalar_function(&function);
    if (state != DuckDBSuccess) throw DuckDbException(std::string("Could not register ") + kCsvTextFileSqlFunction);
}

// The value is not used; initializing it is what adds the registrar.
[[maybe_unused]] const bool csvTextFileRegistered = addSqlFunctionRegistrar(&registerCsvTextFile);

}  // namespace
}  // namespace fernhollow
