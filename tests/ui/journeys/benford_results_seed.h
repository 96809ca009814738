#pragma once

// A table of Benford results beside the ledger, recorded as such, for the journeys that open the
// results view.

#include <string>

#include <QTest>

#include "core/duckdb/duckdb_manager.h"
#include "ui/shell/main_window.h"
#include "ui/worker/database_worker.h"
#include "support/wait_for_event.h"

namespace fernhollow::ui {

// Creates `table` from `rows` (a SELECT of digit, actual_count, actual_percent, expected_percent,
// difference_percent, chi_square_component and risk_flag) through the window's database worker,
// recorded as the one-digit results of Ledger's field "id"; whether it was written.
inline bool seedLedgerBenfordResults(MainWindow& window, const std::string& table, const std::string& rows) {
    bool seeded = false;
    window.databaseWorker().post<bool>(
        [table, rows](DuckDbManager& manager) {
            manager.execute("CREATE TABLE " + table + " AS " + rows + ";"
                            "INSERT INTO qxj_meta.table_metadata (table_name, created_source, creation_sql, table_kind, "
                            "benford_source_table, benford_analyzed_field, benford_leading_digits) VALUES ('" + table +
                            "', 'flow', 'CREATE TABLE " + table + "', 'benford_analysis', 'Ledger', 'id', 1)");
            return true;
        },
        &window, [&seeded](bool) { seeded = true; }, [](const DatabaseError&) {});
    return fernhollow::testing::waitForEvent([&seeded] { return seeded; }, 30000);
}

}  // namespace fernhollow::ui
