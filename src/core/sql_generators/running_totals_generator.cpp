/*
 * Writes the SQL that copies a table and adds a cumulative sum column per chosen field, restarting
 * at break fields if there are some. The task's configuration text is parsed, then cut down to the
 * columns the predecessor is known to have, and what remains picks one of two query shapes. The
 * direct shape orders by the sort fields and rowid; the other first numbers the rows in a subquery
 * and orders by that number. The sums and the final ORDER BY use the same order list.
 */
#include "core/sql_generators/running_totals_generator.h"

#include <algorithm>
#include <set>

#include "core/sql_utils/column_type_utils.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {

struct SortItem {
    std::string field;
    bool descending = false;
};

struct RunningTotalsConfig {
    std::vector<std::string> fields;
    std::vector<std::string> breakFields;
    std::vector<SortItem> sortItems;
    // Unset when the configuration has no presort segment; generate then takes it as true.
    std::optional<bool> presort;
};

std::vector<std::string> nonEmptyItems(const std::string& list) {
    std::vector<std::string> items;
    for (const std::string& item : gentext::split(list, ',')) {
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// Splits at the last colon, and only when asc or desc follows it in either case: Amount:DESC gives
// Amount descending, while Net:Gross stays a whole field name, ascending.
SortItem parseSortItem(const std::string& item) {
    const size_t colon = item.rfind(':');
    if (colon != std::string::npos && colon != 0 && colon != item.size() - 1) {
        const std::string direction = gentext::toLower(item.substr(colon + 1));
        if (direction == "asc" || direction == "desc") return {item.substr(0, colon), direction == "desc"};
    }
    return {item, false};
}

RunningTotalsConfig parseRunningTotalsConfig(const std::string& text) {
    RunningTotalsConfig config;
    // Segments look like fields:A,B;break:C;sort:D:desc;presort:0. A repeated fields or break
    // segment replaces the earlier one, whereas sort segments add up.
    for (const std::string& segment : gentext::split(text, ';')) {
        if (gentext::startsWith(segment, "fields:")) {
            config.fields = nonEmptyItems(segment.substr(7));
        } else if (gentext::startsWith(segment, "break:")) {
            config.breakFields = nonEmptyItems(segment.substr(6));
        } else if (gentext::startsWith(segment, "sort:")) {
            for (const std::string& item : nonEmptyItems(segment.substr(5))) {
                SortItem sort = parseSortItem(item);
                if (!sort.field.empty()) config.sortItems.push_back(sort);
            }
        } else if (gentext::startsWith(segment, "presort:")) {
            // Just the exact text 1 switches presorting on; 0, true or nothing after the colon
            // switches it off.
            config.presort = segment.substr(8) == "1";
        }
    }
    // A field listed twice takes the direction of its last listing everywhere.
    for (SortItem& item : config.sortItems) {
        for (const SortItem& later : config.sortItems) {
            if (later.field == item.field) item.descending = later.descending;
        }
    }
    return config;
}

template <typename T, typename Name>
void keepKnown(std::vector<T>& items, const std::set<std::string>& known, Name name) {
    // remove_if moves the kept items forward in their order and erase cuts off the leftover tail.
    // Names must match exactly, including case.
    items.erase(std::remove_if(items.begin(), items.end(), [&](const T& item) { return !known.count(name(item)); }),
                items.end());
}

std::string quotedList(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + sqlQuoteIdentifier(names[i]);
    return out;
}

std::string quotedFieldWithDir(const SortItem& item) {
    return sqlQuoteIdentifier(item.field) + (item.descending ? " DESC" : " ASC");
}

}  // namespace

std::string RunningTotalsGenerator::generate(const GenerationContext& context) const {
    const AnalyticsTaskModel& task = context.task;
    const bool high = context.isHighDetail();
    const std::string output = quoteTableName(writtenTableName(task).value_or(task.name));
    const std::string input = quoteTableName(context.inputTable());
    RunningTotalsConfig config = parseRunningTotalsConfig(task.inputData);

    // An empty field list means the columns are unknown, so nothing is filtered. Otherwise names
    // the predecessor does not list are dropped, which can leave config.fields empty and lead to
    // the plain copy below.
    if (context.predecessor != nullptr && !context.predecessor->availableFields.empty()) {
        std::set<std::string> known;
        for (const AclField& field : context.predecessor->availableFields) known.insert(field.name);
        auto self = [](const std::string& name) { return name; };
        keepKnown(config.fields, known, self);
        keepKnown(config.breakFields, known, self);
        keepKnown(config.sortItems, known, [](const SortItem& item) { return item.field; });
    }

    std::string sql;
    if (high) sql += sqlCommentLine("Task: " + task.name + " - Calculate running totals");
    if (config.fields.empty()) {
        // The output table is still created, as an unchanged copy, so that a later statement
        // reading it finds a table.
        sql += "-- No field specified for running total\n";
        sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
        sql += "SELECT * FROM " + input + ";\n";
        return sql;
    }
    const bool presort = config.presort.value_or(true) && !config.sortItems.empty();
    const std::set<std::string> breaks(config.breakFields.begin(), config.breakFields.end());
    bool sortOutsideBreaks = false;
    for (const SortItem& item : config.sortItems) sortOutsideBreaks |= !breaks.count(item.field);
    // Break fields are constant within a partition, so sorting by them alone orders nothing there.
    // Break Region with sort Region therefore uses the row number; sort Region, Date takes the
    // direct shape because Date is outside the breaks.
    const bool direct = presort && (config.breakFields.empty() || sortOutsideBreaks);

    if (high) {
        sql += sqlCommentLine("Calculating running total for fields: " + gentext::join(config.fields, ", "));
        if (!config.breakFields.empty()) {
            sql += sqlCommentLine("Breaking on fields: " + gentext::join(config.breakFields, ", "));
        }
        if (!direct) {
            sql += presort ? "-- No unique sequence column within partition; using synthetic row number for "
                             "deterministic running total order\n"
                           : "-- Pre-sort disabled: running totals computed in source row order via "
                             "ROW_NUMBER() OVER ()\n";
        }
    }
    std::string sortList;
    for (size_t i = 0; i < config.sortItems.size(); ++i) {
        sortList += (i ? ", " : "") + quotedFieldWithDir(config.sortItems[i]);
    }
    // rowid breaks ties of the sort fields: equal sort values must not make the totals vary by run.
    const std::string orderList = direct ? sortList + ", rowid" : "_rt_row_num";
    std::string source = input;
    if (!direct) {
        std::string window;
        if (presort) {
            // The numbers restart at 1 in each break group, matching the PARTITION BY of the sums.
            if (!config.breakFields.empty()) window += " PARTITION BY " + quotedList(config.breakFields);
            window += " ORDER BY " + sortList + ", rowid";
        } else {
            // Stored row order, so that the same input always gives the same running totals.
            window = " ORDER BY rowid";
        }
        // A window function cannot be nested in another window's ORDER BY, so the number has to
        // come from a subquery.
        source = "(\n  SELECT *, ROW_NUMBER() OVER (" + window + ") AS _rt_row_num\n  FROM " + input +
                 "\n) AS _rt_src";
    }
    sql += "CREATE OR REPLACE TABLE " + output + " AS\n";
    // The helper number orders the result but must not become one of its columns.
    sql += std::string("SELECT ") + (direct ? "*" : "* EXCLUDE (_rt_row_num)");
    for (const std::string& field : config.fields) {
        sql += ", SUM(" + sqlQuoteIdentifier(field) + ") OVER (";
        if (!config.breakFields.empty()) sql += "PARTITION BY " + quotedList(config.breakFields) + " ";
        // The ROWS frame adds one row at a time: 10, 5, 20 give 10, 15, 35. Amount yields a column
        // named RunningTotal_Amount.
        sql += "ORDER BY " + orderList + " ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS " +
               sqlQuoteIdentifier("RunningTotal_" + field);
    }
    sql += "\nFROM " + source + "\n";
    sql += "ORDER BY " + orderList + ";\n";
    return sql;
}

}  // namespace fernhollow
