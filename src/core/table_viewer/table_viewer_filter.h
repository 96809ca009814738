#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

enum class TableViewerColumnCategory { string, number, date };

// The kind of operators a column offers, from its DuckDB type text. TIME columns hold no calendar day,
// so they compare as text; TIMESTAMP and DATE columns are dates.
TableViewerColumnCategory classifyColumnType(const std::string& typeText);

// One cell filter: the column as the viewer names it, its SQL condition, the sign its header shows.
struct TableViewerFilterCondition {
    std::string columnName;
    std::string sqlClause;
    std::string headerSign;
    bool operator==(const TableViewerFilterCondition&) const = default;
};

enum class TableViewerFilterOperator { eq, ne, gt, gte, lt, lte, on, notOn, before, after, isNull, isNotNull };

// Operators of a category, with their menu labels, in menu order (Is NULL / Is not NULL not included).
struct TableViewerOperatorEntry {
    const char* label;
    TableViewerFilterOperator op;
};
const std::vector<TableViewerOperatorEntry>& tableViewerOperators(TableViewerColumnCategory category);

// "(a) AND (b)"; empty for no conditions.
std::string combineWhereClauses(const std::vector<TableViewerFilterCondition>& conditions);

// The header signs of the column's cell filters (name compared ignoring case), joined with " · ".
std::optional<std::string> filterHeaderSignsForColumn(const std::vector<TableViewerFilterCondition>& conditions,
                                                      const std::string& columnName);

// A cell value that is no number or no date for the operator chosen.
class TableViewerFormatError : public FernhollowException {
public:
    explicit TableViewerFormatError(const std::string& message) : FernhollowException(message) {}
};

// SQL conditions of the cell filters; the column is quoted with quoteDuckDbIdent.
class TableViewerFilterSql {
public:
    static std::string isNull(const std::string& column);
    static std::string isNotNull(const std::string& column);
    static std::string stringEqual(const std::string& column, const std::string& value);
    static std::string stringNotEqual(const std::string& column, const std::string& value);
    // op is one of = <> > >= < <=; the number is the already normalised literal.
    static std::string numCompare(const std::string& column, const std::string& op, const std::string& number);
    // Compare the calendar day of the value (a DATE or a TIMESTAMP) with an ISO date text.
    static std::string dateOn(const std::string& column, const std::string& isoDate);
    static std::string dateNotOn(const std::string& column, const std::string& isoDate);
    static std::string dateBefore(const std::string& column, const std::string& isoDate);
    static std::string dateAfter(const std::string& column, const std::string& isoDate);

    // The number text as a SQL literal: integers as their digits (any size), decimals without trailing
    // zeros ("2.50" gives 2.5), hexadecimal 0x.. as decimal digits, exponent forms in the shortest exact
    // double form. Throws TableViewerFormatError "Not a valid number: <v>".
    static std::string numberLiteral(const std::string& text);
    // "yyyy-MM-dd" of an ISO 8601 date or date-time (a zone designator is taken in UTC).
    // Throws TableViewerFormatError "Not a valid date: <v>".
    static std::string isoDate(const std::string& text);
};

// The condition of a cell filter, or none when the operator does not apply to the category. A null cell
// is std::nullopt for cellText. Throws TableViewerFormatError for a value that does not read; the
// messages of a null or blank cell with a comparison come back as TableViewerCellRefusal.
class TableViewerCellRefusal : public FernhollowException {
public:
    explicit TableViewerCellRefusal(const std::string& message) : FernhollowException(message) {}
};
std::optional<TableViewerFilterCondition> buildTableViewerCondition(TableViewerColumnCategory category,
                                                                    const std::string& columnName,
                                                                    TableViewerFilterOperator op,
                                                                    const std::optional<std::string>& cellText);

}  // namespace fernhollow
