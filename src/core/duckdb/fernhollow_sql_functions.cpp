/*
 * Adds scalar SQL functions to a DuckDB connection. Two byte-level tests on number texts share one
 * template, which walks a data chunk and deals with NULLs, and one helper, which declares the
 * (VARCHAR, INTEGER) to BOOLEAN signature. Other code adds its functions by leaving a registrar in
 * a process-wide list, which registerFernhollowSqlFunctions calls after its own two registrations.
 */
#include "core/duckdb/fernhollow_sql_functions.h"

#include <cstdint>
#include <cstring>

#include <string>
#include <vector>

#include "core/duckdb/duckdb_exception.h"

namespace fernhollow {

namespace {

bool textMayRound(const char* text, std::uint32_t length, std::int32_t decimals) {
    const char* const end = text + length;
    // The search is bounded by length, as the text from DuckDB is not to be read as a
    // null-terminated string.
    const auto* point = static_cast<const char*>(std::memchr(text, '.', length));
    // With decimals 2, "12.345" has three characters after the point and may round, while "12.34"
    // has two and goes on to the exponent test.
    if (point && end - point - 1 > decimals) return true;
    for (const char* c = text; c < end; ++c) {
        if (*c == 'e' || *c == 'E') return true;
    }
    return false;
}

// With decimals 2, "-123.45" and "0.5" are kept, while "007", "+5", "5." and "12.345" are not.
bool textNumberKept(const char* text, std::uint32_t length, std::int32_t decimals) {
    const char* c = text;
    const char* const end = text + length;
    if (c < end && *c == '-') ++c;
    const char* const whole = c;
    while (c < end && *c >= '0' && *c <= '9') ++c;
    const auto wholeDigits = c - whole;
    // The limit is what DECIMAL(18, decimals) leaves for the whole part: with decimals 2, 16
    // digits pass and 17 do not. A single "0" passes, since the leading zero test needs more than
    // one digit.
    if (wholeDigits == 0 || (wholeDigits > 1 && *whole == '0') || wholeDigits > 18 - decimals) return false;
    if (c == end) return true;
    if (*c != '.' || decimals <= 0) return false;
    const char* const fraction = ++c;
    while (c < end && *c >= '0' && *c <= '9') ++c;
    // Reaching the end rules out trailing characters such as an exponent or a second point, and at
    // least one digit must follow the point.
    return c == end && c > fraction && c - fraction <= decimals;
}

// The rows of a (text, decimals) chunk answered by `answer`; NULL where an argument is NULL.
template <bool (*answer)(const char*, std::uint32_t, std::int32_t)>
void answerTextAndDecimals(duckdb_function_info, duckdb_data_chunk input, duckdb_vector output) {
    const idx_t rows = duckdb_data_chunk_get_size(input);
    duckdb_vector texts = duckdb_data_chunk_get_vector(input, 0);
    duckdb_vector places = duckdb_data_chunk_get_vector(input, 1);
    auto* text = static_cast<duckdb_string_t*>(duckdb_vector_get_data(texts));
    const auto* decimals = static_cast<const std::int32_t*>(duckdb_vector_get_data(places));
    // DuckDB may give a null mask when a vector holds no NULLs; the validity call below takes that
    // as every row valid, so the mask must not be read directly.
    const std::uint64_t* textValid = duckdb_vector_get_validity(texts);
    const std::uint64_t* placesValid = duckdb_vector_get_validity(places);
    auto* out = static_cast<bool*>(duckdb_vector_get_data(output));
    for (idx_t row = 0; row < rows; ++row) {
        if (!duckdb_validity_row_is_valid(const_cast<std::uint64_t*>(textValid), row) ||
            !duckdb_validity_row_is_valid(const_cast<std::uint64_t*>(placesValid), row)) {
            // The output's mask may not exist until this call, so its pointer is fetched only
            // afterwards.
            duckdb_vector_ensure_validity_writable(output);
            duckdb_validity_set_row_invalid(duckdb_vector_get_validity(output), row);
            continue;
        }
        // The address of the vector's own element is passed because short strings lie inside the
        // duckdb_string_t itself; a pointer into a temporary copy would dangle.
        out[row] = answer(duckdb_string_t_data(&text[row]), duckdb_string_t_length(text[row]), decimals[row]);
    }
}

void registerTextAndDecimalsFunction(duckdb_connection connection, const char* name, duckdb_scalar_function_t function) {
    duckdb_scalar_function made = duckdb_create_scalar_function();
    duckdb_scalar_function_set_name(made, name);
    const DuckDbLogicalType text(DUCKDB_TYPE_VARCHAR);
    const DuckDbLogicalType places(DUCKDB_TYPE_INTEGER);
    const DuckDbLogicalType answer(DUCKDB_TYPE_BOOLEAN);
    duckdb_scalar_function_add_parameter(made, text.type);
    duckdb_scalar_function_add_parameter(made, places.type);
    duckdb_scalar_function_set_return_type(made, answer.type);
    duckdb_scalar_function_set_function(made, function);
    const duckdb_state state = duckdb_register_scalar_function(connection, made);
    // Destroyed before the state is tested, so the handle is released on the throwing path too.
    duckdb_destroy_scalar_function(&made);
    if (state != DuckDBSuccess) throw DuckDbException(std::string("Could not register ") + name);
}

// A static inside a function is built on first use, so registrars added by static initialisers of
// other source files find a ready list whatever the order of initialisation.
std::vector<SqlFunctionRegistrar>& registrars() {
    static std::vector<SqlFunctionRegistrar> list;
    return list;
}

}  // namespace

// The list is not checked for duplicates: a registrar added twice is called twice for each
// connection.
bool addSqlFunctionRegistrar(SqlFunctionRegistrar registrar) {
    registrars().push_back(registrar);
    return true;
}

void registerFernhollowSqlFunctions(duckdb_connection connection) {
    registerTextAndDecimalsFunction(connection, kMayRoundSqlFunction, answerTextAndDecimals<textMayRound>);
    registerTextAndDecimalsFunction(connection, kNumberKeptSqlFunction, answerTextAndDecimals<textNumberKept>);
    // Registrars run in the order they were added. One added later takes effect only for
    // connections registered after that, and an exception from one stops those behind it.
    for (const SqlFunctionRegistrar registrar : registrars()) registrar(connection);
}

}  // namespace fernhollow
