#include "core/duckdb/fernhollow_sql_functions.h"

#include <cstdint>
#include <cstring>

#include <exception>
#include <filesystem>
#include <string>

#include "core/duckdb/duckdb_exception.h"
#include "core/importers/excel/read_xlsx_table_function.h"
#include "core/sql_generators/csv_reader_file.h"
#include "core/sql_generators/file_path_literal.h"
#include "core/utils/text_encoding.h"

namespace fernhollow {

namespace {

bool textMayRound(const char* text, std::uint32_t length, std::int32_t decimals) {
    const char* const end = text + length;
    const auto* point = static_cast<const char*>(std::memchr(text, '.', length));
    if (point && end - point - 1 > decimals) return true;
    for (const char* c = text; c < end; ++c) {
        if (*c == 'e' || *c == 'E') return true;
    }
    return false;
}

void mayRound(duckdb_function_info, duckdb_data_chunk input, duckdb_vector output) {
    const idx_t rows = duckdb_data_chunk_get_size(input);
    duckdb_vector texts = duckdb_data_chunk_get_vector(input, 0);
    duckdb_vector places = duckdb_data_chunk_get_vector(input, 1);
    auto* text = static_cast<duckdb_string_t*>(duckdb_vector_get_data(texts));
    const auto* decimals = static_cast<const std::int32_t*>(duckdb_vector_get_data(places));
    const std::uint64_t* textValid = duckdb_vector_get_validity(texts);
    const std::uint64_t* placesValid = duckdb_vector_get_validity(places);
    auto* out = static_cast<bool*>(duckdb_vector_get_data(output));
    for (idx_t row = 0; row < rows; ++row) {
        if (!duckdb_validity_row_is_valid(const_cast<std::uint64_t*>(textValid), row) ||
            !duckdb_validity_row_is_valid(const_cast<std::uint64_t*>(placesValid), row)) {
            duckdb_vector_ensure_validity_writable(output);
            duckdb_validity_set_row_invalid(duckdb_vector_get_validity(output), row);
            continue;
        }
        out[row] = textMayRound(duckdb_string_t_data(&text[row]), duckdb_string_t_length(text[row]), decimals[row]);
    }
}

std::string argumentText(duckdb_vector vector, idx_t row) {
    auto* data = static_cast<duckdb_string_t*>(duckdb_vector_get_data(vector));
    return std::string(duckdb_string_t_data(&data[row]), duckdb_string_t_length(data[row]));
}

void csvTextFile(duckdb_function_info info, duckdb_data_chunk input, duckdb_vector output) {
    const idx_t rows = duckdb_data_chunk_get_size(input);
    for (idx_t row = 0; row < rows; ++row) {
        for (idx_t column = 0; column < 3; ++column) {
            const std::uint64_t* valid = duckdb_vector_get_validity(duckdb_data_chunk_get_vector(input, column));
            if (!duckdb_validity_row_is_valid(const_cast<std::uint64_t*>(valid), row)) {
                duckdb_scalar_function_set_error(info, "fh_csv_text_file: a NULL argument");
                return;
            }
        }
        const std::string path = argumentText(duckdb_data_chunk_get_vector(input, 0), row);
        const std::string encoding = argumentText(duckdb_data_chunk_get_vector(input, 1), row);
        const std::string quote = argumentText(duckdb_data_chunk_get_vector(input, 2), row);
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            duckdb_scalar_function_set_error(info, ("File not found: " + path).c_str());
            return;
        }
        CsvTextShape shape;
        if (!encoding.empty()) shape.encoding = textEncodingFromName(encoding);
        shape.quote = quote.empty() ? '\0' : quote.front();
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

struct LogicalType {
    explicit LogicalType(duckdb_type type) : type(duckdb_create_logical_type(type)) {}
    ~LogicalType() { duckdb_destroy_logical_type(&type); }
    duckdb_logical_type type;
};

}  // namespace

namespace {

void registerCsvTextFile(duckdb_connection connection) {
    duckdb_scalar_function function = duckdb_create_scalar_function();
    duckdb_scalar_function_set_name(function, kCsvTextFileSqlFunction);
    const LogicalType text(DUCKDB_TYPE_VARCHAR);
    for (int i = 0; i < 3; ++i) duckdb_scalar_function_add_parameter(function, text.type);
    duckdb_scalar_function_set_return_type(function, text.type);
    duckdb_scalar_function_set_function(function, csvTextFile);
    const duckdb_state state = duckdb_register_scalar_function(connection, function);
    duckdb_destroy_scalar_function(&function);
    if (state != DuckDBSuccess) throw DuckDbException(std::string("Could not register ") + kCsvTextFileSqlFunction);
}

}  // namespace

void registerFernhollowSqlFunctions(duckdb_connection connection) {
    registerCsvTextFile(connection);
    duckdb_scalar_function function = duckdb_create_scalar_function();
    duckdb_scalar_function_set_name(function, kMayRoundSqlFunction);
    const LogicalType text(DUCKDB_TYPE_VARCHAR);
    const LogicalType places(DUCKDB_TYPE_INTEGER);
    const LogicalType answer(DUCKDB_TYPE_BOOLEAN);
    duckdb_scalar_function_add_parameter(function, text.type);
    duckdb_scalar_function_add_parameter(function, places.type);
    duckdb_scalar_function_set_return_type(function, answer.type);
    duckdb_scalar_function_set_function(function, mayRound);
    const duckdb_state state = duckdb_register_scalar_function(connection, function);
    duckdb_destroy_scalar_function(&function);
    if (state != DuckDBSuccess) throw DuckDbException(std::string("Could not register ") + kMayRoundSqlFunction);
    registerReadXlsxTableFunction(connection);
}

}  // namespace fernhollow
