#include "core/duckdb/import_conversion_check.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/records/db_value.h"

namespace fernhollow {

namespace import_conversion_check_detail {

std::string nonBlank(const ConversionCheckColumn& column) {
    return "(" + column.textExpr + ") IS NOT NULL AND trim(" + column.textExpr + ") <> ''";
}

std::string nulledCondition(const ConversionCheckColumn& column) {
    return nonBlank(column) + " AND (" + column.castExpr + ") IS NULL";
}

std::string cutCondition(const ConversionCheckColumn& column) {
    if (!column.exactExpr) return "false";
    return nonBlank(column) + " AND (" + *column.exactExpr + ") IS DISTINCT FROM (" + column.castExpr + ") AND (" +
           column.castExpr + ") IS NOT NULL AND (" + *column.exactExpr + ") IS NOT NULL";
}

int64_t countOf(const DbValue& value) { return dbValueInteger(value).value_or(0); }

std::string plural(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace import_conversion_check_detail

int64_t ConversionCheck::total() const {
    int64_t n = 0;
    for (const ColumnConversionLoss& column : columns) n += column.becameNull + column.wereCut;
    return n;
}

ConversionCheck runConversionCheck(DuckDbManager& manager, const std::string& stageTable,
                                   const std::vector<ConversionCheckColumn>& columns,
                                   const std::string& rowNumberExpr) {
    using namespace import_conversion_check_detail;
    ConversionCheck check;
    if (columns.empty()) return check;
    std::string counts;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        counts += (i ? ",\n  " : "  ") + std::string("count(*) FILTER (WHERE ") + nulledCondition(columns[i]) +
                  "), count(*) FILTER (WHERE " + cutCondition(columns[i]) + ")";
    }
    const DbRows totals = manager.query("SELECT\n" + counts + "\nFROM " + stageTable);
    if (totals.empty()) return check;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        ColumnConversionLoss loss;
        loss.column = columns[i].name;
        loss.becameNull = countOf(totals[0].value(2 * i));
        loss.wereCut = countOf(totals[0].value(2 * i + 1));
        if (loss.becameNull + loss.wereCut == 0) continue;
        const DbRows examples =
            manager.query("SELECT " + rowNumberExpr + ", " + columns[i].textExpr + " FROM " + stageTable + " WHERE (" +
                          nulledCondition(columns[i]) + ") OR (" + cutCondition(columns[i]) + ") ORDER BY rowid LIMIT " +
                          std::to_string(kConversionCheckExamples));
        for (const DbRow& row : examples) loss.examples.push_back({countOf(row.value(0)), dbValueText(row.value(1))});
        check.columns.push_back(std::move(loss));
    }
    return check;
}

std::string conversionCheckSummary(const ConversionCheck& check) {
    using namespace import_conversion_check_detail;
    if (check.empty()) return "";
    std::string out = plural(check.total(), "value", "values") + " did not convert:";
    for (const ColumnConversionLoss& column : check.columns) {
        out += "\n" + column.column + ": ";
        if (column.becameNull) out += plural(column.becameNull, "became empty", "became empty");
        if (column.becameNull && column.wereCut) out += ", ";
        if (column.wereCut) out += plural(column.wereCut, "was rounded", "were rounded");
        std::string examples;
        for (const ConversionLossExample& example : column.examples) {
            examples += (examples.empty() ? "" : ", ") + std::string("row ") + std::to_string(example.row) + " \"" +
                        example.text + "\"";
        }
        if (!examples.empty()) out += " (" + examples + ")";
    }
    return out;
}

}  // namespace fernhollow
