/*
 * Writes the SQL text of the table viewer and runs none of it. The constructor normalises filter
 * and sort once, and the statement builders rely on that. Filtering, ordering and numbering are
 * nested as subqueries around the quoted table. Sorted paging takes a second path:
 * buildSortOrderSql stores row ids by position in a temporary table, and sortedWindowSql can only
 * read after that statement has run in the same session.
 */
#include "core/table_viewer/table_viewer_sql.h"

#include <functional>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace fernhollow {

namespace {

// DuckDB's reserved, column-name and type-or-function keywords (duckdb_keywords() minus the
// unreserved ones): a bare identifier spelt like one of these is read as the keyword.
constexpr std::array<std::string_view, 159> kKeywords = {
    "all", "analyse", "analyze", "and", "anti", "any", "array", "as", "asc", "asof", "asymmetric", "at",
    "authorization", "between", "bigint", "binary", "bit", "boolean", "both", "by", "case", "cast", "char",
    "character", "check", "coalesce", "collate", "collation", "column", "columns", "concurrently",
    "constraint", "create", "cross", "dec", "decimal", "default", "deferrable", "desc", "describe", "distinct",
    "do", "else", "end", "except", "exists", "extract", "false", "fetch", "float", "for", "foreign", "freeze",
    "from", "full", "generated", "glob", "group", "grouping", "grouping_id", "having", "ilike", "in",
    "initially", "inner", "inout", "int", "integer", "intersect", "interval", "into", "is", "isnull", "join",
    "lambda", "lateral", "leading", "left", "like", "limit", "map", "national", "natural", "nchar", "none",
    "not", "notnull", "null", "nullif", "numeric", "offset", "on", "only", "or", "order", "out", "outer",
    "overlaps", "overlay", "pivot", "pivot_longer", "pivot_wider", "placing", "position", "positional",
    "precision", "primary", "qualify", "real", "references", "returning", "right", "row", "select", "semi",
    "setof", "show", "similar", "smallint", "some", "struct", "substring", "summarize", "symmetric", "table",
    "tablesample", "then", "time", "timestamp", "to", "trailing", "treat", "trim", "true", "try_cast",
    "union", "unique", "unpack", "unpivot", "using", "values", "varchar", "variadic", "verbose", "when",
    "where", "window", "with", "xmlattributes", "xmlconcat", "xmlelement", "xmlexists", "xmlforest",
    "xmlnamespaces", "xmlparse", "xmlpi", "xmlroot", "xmlserialize", "xmltable",
};

// The binary search needs kKeywords in ascending order and lower case, so a new word must go in at
// its sorted place. The array size has to match too: a larger one would pad the end with empty
// entries and break the order.
bool isKeyword(const std::string& name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::binary_search(kKeywords.begin(), kKeywords.end(), std::string_view(lower));
}

// Only ASCII counts, so a name with an accented letter is quoted, as is one that starts with a
// digit, such as 2024_sales. The casts to unsigned char matter because the ctype functions are
// undefined for negative char values.
bool isPlainIdentifier(const std::string& name) {
    if (name.empty()) return false;
    const auto first = static_cast<unsigned char>(name[0]);
    if (!(std::isalpha(first) || first == '_') || first >= 0x80) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x80 && (std::isalnum(u) || u == '_');
    });
}

}  // namespace

// A name like a"b becomes "a""b", and Order is quoted as a keyword. NUL characters are left out of
// the quoted form, and an empty name gives a pair of quotes.
std::string quoteDuckDbIdent(const std::string& name) {
    if (isPlainIdentifier(name) && !isKeyword(name)) return name;
    std::string out = "\"";
    for (char c : name) {
        if (c == '\0') continue;
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

TableViewerRowSource::TableViewerRowSource(std::string table, std::string resolvedWhere,
                                           std::optional<TableViewerQuickSort> sort)
    : table_(std::move(table)), sort_(std::move(sort)) {
    // A body of nothing but white space leaves where_ empty, which is how hasFilter and the
    // builders recognise that there is no filter.
    const auto begin = resolvedWhere.find_first_not_of(" \t\r\n");
    if (begin != std::string::npos) {
        const auto end = resolvedWhere.find_last_not_of(" \t\r\n");
        where_ = resolvedWhere.substr(begin, end - begin + 1);
    }
    // A sort on a blank column is dropped here, so a sort that is set has a column to order by.
    if (sort_ && sort_->column.find_first_not_of(" \t") == std::string::npos) sort_.reset();
}

std::string TableViewerRowSource::quotedTable() const { return quoteDuckDbIdent(table_); }

// The body goes on its own lines inside parentheses, so a trailing "--" comment cannot swallow the
// closing parenthesis; the filter check makes sure the body closes no parenthesis of its own.
std::string TableViewerRowSource::filteredSource() const {
    if (where_.empty()) return quotedTable();
    return "(SELECT * FROM " + quotedTable() + " WHERE (\n" + where_ + "\n))";
}

// Reads sort_ without a test, so callers must make sure that a sort is set.
std::string TableViewerRowSource::orderClause() const {
    return "ORDER BY " + quoteDuckDbIdent(sort_->column) + (sort_->ascending ? " ASC" : " DESC");
}

std::string TableViewerRowSource::orderedSource() const {
    if (!sort_) return filteredSource();
    return "(SELECT * FROM " + filteredSource() + " AS _qs_inner " + orderClause() + ")";
}

// Without a sort the window is empty, and the numbers follow whatever order the rows arrive in.
std::string TableViewerRowSource::rowNumberExpr() const {
    return sort_ ? "ROW_NUMBER() OVER (" + orderClause() + ")" : "ROW_NUMBER() OVER ()";
}

std::string TableViewerRowSource::describeSql() const { return "DESCRIBE " + quotedTable(); }

std::string TableViewerRowSource::countSql() const {
    return "SELECT COUNT(*) AS c FROM " + filteredSource() + " AS _cnt_tbl";
}

std::string TableViewerRowSource::unfilteredCountSql() const {
    return "SELECT COUNT(*) AS c FROM " + quotedTable();
}

// The number is made in an inner SELECT because WHERE cannot use a window function of its own
// level. It is taken over the filtered source, so _rn counts only rows that pass the filter and
// has no gaps.
std::string TableViewerRowSource::numberedRangeSql(int64_t first, int64_t last) const {
    return "SELECT * FROM (SELECT *, " + rowNumberExpr() + " AS _rn FROM " + filteredSource() +
           " AS _ft) _sub WHERE _rn >= " + std::to_string(first) + " AND _rn <= " + std::to_string(last) +
           " ORDER BY _rn";
}

// Rows 400..449 are asked for as start 400 and end 450, which gives LIMIT 50 OFFSET 400. An end
// before the start gives LIMIT 0.
std::string TableViewerRowSource::windowSql(int64_t start, int64_t end) const {
    return "SELECT * FROM " + orderedSource() + " AS _t LIMIT " + std::to_string(std::max<int64_t>(0, end - start)) +
           " OFFSET " + std::to_string(std::max<int64_t>(0, start));
}

namespace table_viewer_sql_detail {
// Shared by the code that makes the names and the code that recognises them, so the two cannot
// drift apart.
constexpr const char* kSortOrderPrefix = "_fh_viewer_order_";
}  // namespace table_viewer_sql_detail

// One kept order per table, filter and sort in the connection's session.
std::string TableViewerRowSource::sortOrderTable() const {
    // The same table, filter and sort give the same name within one run of the program, which is
    // how a later window finds the order that the full load built. The sign keeps ascending and
    // descending apart. Hashing turns any text into digits, so the name can stand unquoted in SQL.
    const std::string key = table_ + '\n' + where_ + '\n' + (sort_ ? sort_->column + (sort_->ascending ? "+" : "-") : "");
    return table_viewer_sql_detail::kSortOrderPrefix + std::to_string(std::hash<std::string>{}(key));
}

bool TableViewerRowSource::isSortOrderTableName(const std::string& name) {
    // Searching backwards from position 0 matches only at the very start of the name.
    return name.rfind(table_viewer_sql_detail::kSortOrderPrefix, 0) == 0;
}

// The rowid at the end of the sort breaks ties, and without a quick sort it is the whole order.
// Values 5, 3, 3 with row ids 0, 1, 2, sorted ascending, get positions 2, 0, 1. The - 1 makes _pos
// 0-based, as sortedWindowSql expects.
std::string TableViewerRowSource::buildSortOrderSql() const {
    const std::string order = sort_ ? quoteDuckDbIdent(sort_->column) + (sort_->ascending ? " ASC, " : " DESC, ") : "";
    std::string sql = "CREATE OR REPLACE TEMP TABLE " + sortOrderTable() + " AS SELECT ROW_NUMBER() OVER (ORDER BY " +
                      order + "rowid) - 1 AS _pos, rowid AS _rid FROM " + quotedTable();
    if (!where_.empty()) sql += " WHERE (\n" + where_ + "\n)";
    return sql;
}

// Positions are cut to the window before the join, so only the row ids of that window are looked
// up. A join promises no order, hence the final ORDER BY.
std::string TableViewerRowSource::sortedWindowSql(int64_t start, int64_t end) const {
    return "SELECT _t.* FROM " + quotedTable() + " AS _t JOIN (SELECT _pos, _rid FROM " + sortOrderTable() +
           " WHERE _pos >= " + std::to_string(std::max<int64_t>(0, start)) + " AND _pos < " +
           std::to_string(std::max<int64_t>(0, end)) + ") AS _w ON _t.rowid = _w._rid ORDER BY _w._pos";
}

}  // namespace fernhollow
