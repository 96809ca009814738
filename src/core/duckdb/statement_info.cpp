/*
 * Translates DuckDB's C API enums and logical types into names. Statement types are looked up in
 * one constant table that also says whether they yield rows. Logical types are named recursively:
 * nested types are assembled from the names of their children, and plain ones come from a second
 * table. Child handles are destroyed on the way, while the handle passed in stays with the caller.
 */
#include "core/duckdb/statement_info.h"

#include <array>
#include <utility>

namespace fernhollow {
namespace {

struct StatementTypeRow {
    duckdb_statement_type type;
    const char* name;
    bool returnsRows;
};

// A type without a row here is reported as INVALID and as returning no rows, so a statement type
// added by DuckDB needs an entry. The flag goes by the type alone: EXECUTE is true whatever the
// prepared statement does.
constexpr StatementTypeRow kStatementTypes[] = {
    {DUCKDB_STATEMENT_TYPE_INVALID, "INVALID", false},
    {DUCKDB_STATEMENT_TYPE_SELECT, "SELECT", true},
    {DUCKDB_STATEMENT_TYPE_INSERT, "INSERT", false},
    {DUCKDB_STATEMENT_TYPE_UPDATE, "UPDATE", false},
    {DUCKDB_STATEMENT_TYPE_EXPLAIN, "EXPLAIN", true},
    {DUCKDB_STATEMENT_TYPE_DELETE, "DELETE", false},
    {DUCKDB_STATEMENT_TYPE_PREPARE, "PREPARE", false},
    {DUCKDB_STATEMENT_TYPE_CREATE, "CREATE", false},
    {DUCKDB_STATEMENT_TYPE_EXECUTE, "EXECUTE", true},
    {DUCKDB_STATEMENT_TYPE_ALTER, "ALTER", false},
    {DUCKDB_STATEMENT_TYPE_TRANSACTION, "TRANSACTION", false},
    {DUCKDB_STATEMENT_TYPE_COPY, "COPY", false},
    {DUCKDB_STATEMENT_TYPE_ANALYZE, "ANALYZE", false},
    {DUCKDB_STATEMENT_TYPE_VARIABLE_SET, "VARIABLE_SET", false},
    {DUCKDB_STATEMENT_TYPE_CREATE_FUNC, "CREATE_FUNC", false},
    {DUCKDB_STATEMENT_TYPE_DROP, "DROP", false},
    {DUCKDB_STATEMENT_TYPE_EXPORT, "EXPORT", false},
    {DUCKDB_STATEMENT_TYPE_PRAGMA, "PRAGMA", true},
    {DUCKDB_STATEMENT_TYPE_VACUUM, "VACUUM", false},
    {DUCKDB_STATEMENT_TYPE_CALL, "CALL", true},
    {DUCKDB_STATEMENT_TYPE_SET, "SET", false},
    {DUCKDB_STATEMENT_TYPE_LOAD, "LOAD", false},
    {DUCKDB_STATEMENT_TYPE_RELATION, "RELATION", true},
    {DUCKDB_STATEMENT_TYPE_EXTENSION, "EXTENSION", false},
    {DUCKDB_STATEMENT_TYPE_LOGICAL_PLAN, "LOGICAL_PLAN", false},
    {DUCKDB_STATEMENT_TYPE_ATTACH, "ATTACH", false},
    {DUCKDB_STATEMENT_TYPE_DETACH, "DETACH", false},
    {DUCKDB_STATEMENT_TYPE_MULTI, "MULTI", false},
};

// The pointer refers to the constant table, so it stays valid and must not be freed; null means
// the type has no row.
const StatementTypeRow* findStatementType(duckdb_statement_type type) {
    for (const auto& row : kStatementTypes) {
        if (row.type == type) return &row;
    }
    return nullptr;
}

struct TypeNameRow {
    duckdb_type id;
    const char* name;
};

// Types named by their id alone. Decimals and nested types are built in logicalTypeName before
// this table is searched. ENUM gives just that word, without its values, and the quotes around
// NULL are part of the name.
constexpr TypeNameRow kTypeNames[] = {
    {DUCKDB_TYPE_BOOLEAN, "BOOLEAN"},      {DUCKDB_TYPE_TINYINT, "TINYINT"},
    {DUCKDB_TYPE_SMALLINT, "SMALLINT"},    {DUCKDB_TYPE_INTEGER, "INTEGER"},
    {DUCKDB_TYPE_BIGINT, "BIGINT"},        {DUCKDB_TYPE_UTINYINT, "UTINYINT"},
    {DUCKDB_TYPE_USMALLINT, "USMALLINT"},  {DUCKDB_TYPE_UINTEGER, "UINTEGER"},
    {DUCKDB_TYPE_UBIGINT, "UBIGINT"},      {DUCKDB_TYPE_FLOAT, "FLOAT"},
    {DUCKDB_TYPE_DOUBLE, "DOUBLE"},        {DUCKDB_TYPE_TIMESTAMP, "TIMESTAMP"},
    {DUCKDB_TYPE_DATE, "DATE"},            {DUCKDB_TYPE_TIME, "TIME"},
    {DUCKDB_TYPE_INTERVAL, "INTERVAL"},    {DUCKDB_TYPE_HUGEINT, "HUGEINT"},
    {DUCKDB_TYPE_UHUGEINT, "UHUGEINT"},    {DUCKDB_TYPE_VARCHAR, "VARCHAR"},
    {DUCKDB_TYPE_BLOB, "BLOB"},            {DUCKDB_TYPE_TIMESTAMP_S, "TIMESTAMP_S"},
    {DUCKDB_TYPE_TIMESTAMP_MS, "TIMESTAMP_MS"}, {DUCKDB_TYPE_TIMESTAMP_NS, "TIMESTAMP_NS"},
    {DUCKDB_TYPE_UUID, "UUID"},            {DUCKDB_TYPE_BIT, "BIT"},
    {DUCKDB_TYPE_TIME_TZ, "TIME WITH TIME ZONE"}, {DUCKDB_TYPE_TIMESTAMP_TZ, "TIMESTAMP WITH TIME ZONE"},
    {DUCKDB_TYPE_BIGNUM, "BIGNUM"},        {DUCKDB_TYPE_SQLNULL, "\"NULL\""},
    {DUCKDB_TYPE_TIME_NS, "TIME_NS"},      {DUCKDB_TYPE_ENUM, "ENUM"},
};

// Takes over the handle: the C API's child type getters return a new logical type that the caller
// must destroy. Use it only on such results, never on a type someone else still holds.
std::string ownedTypeName(duckdb_logical_type owned) {
    std::string name = logicalTypeName(owned);
    duckdb_destroy_logical_type(&owned);
    return name;
}

}  // namespace

std::string statementTypeName(duckdb_statement_type type) {
    const auto* row = findStatementType(type);
    return row ? row->name : "INVALID";
}

bool statementTypeReturnsRows(duckdb_statement_type type) {
    const auto* row = findStatementType(type);
    return row && row->returnsRows;
}

StatementInfo makeStatementInfo(duckdb_statement_type type) {
    return StatementInfo{type, statementTypeName(type), statementTypeReturnsRows(type)};
}

std::string logicalTypeName(duckdb_logical_type type) {
    if (!type) return "INVALID";
    // An alias wins over the underlying type: JSON, for instance, is a VARCHAR with an alias. The
    // returned buffer is ours to free, so it is copied first, and an empty alias falls through to
    // the structural name.
    if (char* alias = duckdb_logical_type_get_alias(type)) {
        std::string name = alias;
        duckdb_free(alias);
        if (!name.empty()) return name;
    }
    const duckdb_type id = duckdb_get_type_id(type);
    switch (id) {
    case DUCKDB_TYPE_DECIMAL:
        return "DECIMAL(" + std::to_string(duckdb_decimal_width(type)) + "," +
               std::to_string(duckdb_decimal_scale(type)) + ")";
    // The child is named first and the suffix added after it, so nesting reads from the inside
    // out: a list of INTEGER arrays of size 3 gives INTEGER[3], then INTEGER[3][].
    case DUCKDB_TYPE_LIST: return ownedTypeName(duckdb_list_type_child_type(type)) + "[]";
    case DUCKDB_TYPE_ARRAY:
        return ownedTypeName(duckdb_array_type_child_type(type)) + "[" +
               std::to_string(duckdb_array_type_array_size(type)) + "]";
    case DUCKDB_TYPE_MAP:
        // Both parts recurse, so a map from text to integer lists reads MAP(VARCHAR, INTEGER[]).
        return "MAP(" + ownedTypeName(duckdb_map_type_key_type(type)) + ", " +
               ownedTypeName(duckdb_map_type_value_type(type)) + ")";
    case DUCKDB_TYPE_STRUCT:
    // Structs and unions are written alike but have separate accessors, so isStruct must pick the
    // matching one for the count, the name and the type; the name and type at index i belong
    // together. Member names are put in quotes, as in STRUCT("a" INTEGER, "b" VARCHAR).
    case DUCKDB_TYPE_UNION: {
        const bool isStruct = id == DUCKDB_TYPE_STRUCT;
        const idx_t count = isStruct ? duckdb_struct_type_child_count(type) : duckdb_union_type_member_count(type);
        std::string text = isStruct ? "STRUCT(" : "UNION(";
        for (idx_t i = 0; i < count; ++i) {
            if (i) text += ", ";
            char* name = isStruct ? duckdb_struct_type_child_name(type, i) : duckdb_union_type_member_name(type, i);
            text += std::string("\"") + (name ? name : "") + "\" ";
            // The name is a copy owned by us and is already in the text by now.
            if (name) duckdb_free(name);
            text += ownedTypeName(isStruct ? duckdb_struct_type_child_type(type, i)
                                           : duckdb_union_type_member_type(type, i));
        }
        return text + ")";
    }
    default: break;
    }
    for (const auto& row : kTypeNames) {
        if (row.id == id) return row.name;
    }
    // An id found in neither the switch nor the table; a null handle gives INVALID instead.
    return "UNKNOWN";
}

}  // namespace fernhollow
