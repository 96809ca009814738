// The ODBC wizard's own import of a table, the Import Data task saved from it and the wizard's
// logged replay make the same table, with the values the source itself reads; after the source
// changed (rows added, gone, changed), the task and the replay follow it.
#include <gtest/gtest.h>

#include "core/importers/file_importer_registration.h"
#include "core/importers/import_data_output_fields.h"
#include "core/importers/odbc/odbc_wizard_session.h"
#include "../query_text.h"
#include "../wizard_task_runs.h"
#include "odbc_project.h"

namespace fernhollow {
namespace {

using testing::OdbcProject;
using testing::SqlitePeer;

class OdbcWizardTask : public OdbcProject {
protected:
    static void SetUpTestSuite() { registerFileImporters(); }

    // The wizard's choices on the columns it read: a text amount as a decimal of three places, a
    // text day as a date, a column skipped and one renamed.
    static void choose(std::vector<OdbcSourceColumn>& columns) {
        for (OdbcSourceColumn& column : columns) {
            if (column.sourceName == "amount") {
                column.importTypeKey = "decimal";
                column.decimals = 3;
            } else if (column.sourceName == "booked") {
                column.importTypeKey = "date";
            } else if (column.sourceName == "memo") {
                column.importTypeKey = "skipped";
            } else if (column.sourceName == "vendor") {
                column.destinationName = "supplier";
            }
        }
    }
    std::string tableText(const std::string& table) { return testing::tableText(manager, table); }

    SqlitePeer source;
};

TEST_F(OdbcWizardTask, TheTaskAndTheReplayComputeTheWizardsTableOnEveryRun) {
    source.run("CREATE TABLE ledger (id INTEGER, amount TEXT, booked TEXT, memo TEXT, vendor TEXT);"
               "INSERT INTO ledger VALUES (1, '1234.5678', '2017-01-03', 'a', 'O''Brien');"
               "INSERT INTO ledger VALUES (2, '12.5', '2017-02-04', 'b', 'Müller');"
               "INSERT INTO ledger VALUES (3, NULL, NULL, 'c', NULL);");
    OdbcWizardSession session;
    session.connect(sqliteInputs(source.path()), &manager);
    std::vector<OdbcSourceColumn> columns = session.columns("ledger");
    choose(columns);
    EXPECT_EQ(session.importTable(manager, "ledger", "wizard", columns, std::nullopt, nullptr), 3);
    // The task as the wizard saves it into the Import Data editor.
    AnalyticsTask task = testing::wizardImportTask("ODBC", "flowed");
    task.odbcImportJson = session.mappedConfig("ledger", "flowed", columns, std::nullopt).toJsonString();
    task.setOutputFields(aclFieldsFromOdbcImportJson(*task.odbcImportJson));
    EXPECT_EQ(testing::runImportTaskFlow(manager, path, task), "");

    const std::string query = "SELECT CAST(id AS VARCHAR), CAST(amount AS VARCHAR), CAST(booked AS VARCHAR), supplier "
                              "FROM main.%s ORDER BY id";
    const auto on = [&](const std::string& table) {
        std::string text = query;
        return rows(text.replace(text.find("%s"), 2, table));
    };
    // SQLite's own reading of the same rows.
    const std::string sqliteReading = "SELECT id, CASE WHEN amount IS NOT NULL THEN printf('%.3f', CAST(amount AS "
                                      "REAL)) ELSE 'NULL' END, coalesce(booked, 'NULL'), coalesce(vendor, 'NULL') "
                                      "FROM ledger ORDER BY id";
    const std::string first = "1|1234.568|2017-01-03|O'Brien\n2|12.500|2017-02-04|Müller\n3|NULL|NULL|NULL\n";
    EXPECT_EQ(source.read(sqliteReading), first);
    EXPECT_EQ(on("flowed"), first);
    EXPECT_EQ(on("wizard"), first);
    EXPECT_EQ(rows("SELECT column_name, data_type FROM information_schema.columns WHERE table_name = 'flowed' ORDER "
                   "BY ordinal_position"),
              rows("SELECT column_name, data_type FROM information_schema.columns WHERE table_name = 'wizard' ORDER "
                   "BY ordinal_position"));
    EXPECT_EQ(tableText("flowed"), tableText("wizard"));

    // The source changes: a row gone, one changed, two added.
    source.run("DELETE FROM ledger WHERE id = 1; UPDATE ledger SET amount = '0.0004', vendor = 'Bolt' WHERE id = 2;"
               "INSERT INTO ledger VALUES (7, '99.9994', '2024-02-29', 'd', 'Cy');"
               "INSERT INTO ledger VALUES (5, '-3', '1999-12-31', 'e', 'Di');");
    EXPECT_EQ(testing::runImportTaskFlow(manager, path, task), "");
    const std::string second = "2|0.000|2017-02-04|Bolt\n3|NULL|NULL|NULL\n5|-3.000|1999-12-31|Di\n"
                               "7|99.999|2024-02-29|Cy\n";
    EXPECT_EQ(source.read(sqliteReading), second);
    EXPECT_EQ(on("flowed"), second);
    testing::replayLoggedImport(manager, "odbc_import", AppCommand::importOdbc, "\"wizard\"");
    EXPECT_EQ(on("wizard"), second);
    EXPECT_EQ(tableText("wizard"), tableText("flowed"));
}

}  // namespace
}  // namespace fernhollow
