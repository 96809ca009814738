// An Import Data task set up in the CSV wizard computes the table the wizard's own import made,
// on the first run and on a run after the file changed; a file whose columns changed gets a
// message naming the file and the columns, and the old table stays.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/sql_executor/sql_executor.h"
#include "core/sql_generators/csv_file_head.h"
#include "core/importers/csv/csv_import_preview_model.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/importers/csv/csv_table_import.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_generators/sql_generator.h"
#include "core/sql_generators/task_sql_generator.h"
#include "core/sql_utils/generator_text.h"
#include "query_text.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using testing::TempDir;
using testing::writeFile;

using WizardChoices = std::function<void(CsvImportPreviewModel&)>;

struct WizardCase {
    const char* what;
    std::string content;
    std::string changed;  // the same columns, rows added, gone and reordered
    CsvTextShape shape;
    WizardChoices choose;
    std::string query;     // over the task's table, first run
    std::string expected;  // what the wizard showed, written out here
    bool replays = true;   // the wizard's logged import, replayed on the changed file, reads it too
};

class CsvTaskWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager_.openProject((dir_ / "p.qxj").string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager_);
    }
    void TearDown() override { manager_.closeProject(); }

    std::string rowsOf(const std::string& query) { return testing::queryText(manager_, query); }
    std::string tableText(const std::string& table) { return testing::tableText(manager_, table); }

    // The wizard on the file as it is now, with the user's choices made.
    CsvImportPreviewModel wizardOn(const std::string& path, const CsvTextShape& shape, const WizardChoices& choose) {
        CsvImportPreviewModel model;
        choose(model);  // separator, quote, header and lines to ignore first: they decide the columns
        model.setRawLines(readCsvFileHead(path, model.linesWanted(), shapeShown(model, shape)).lines);
        choose(model);
        return model;
    }

    // The encoding chosen, the quote the wizard shows.
    static CsvTextShape shapeShown(const CsvImportPreviewModel& model, const CsvTextShape& shape) {
        return {shape.encoding, model.quote()};
    }

    void wizardImport(const CsvImportPreviewModel& model, const std::string& path, const CsvTextShape& shape,
                      const std::string& table) {
        runCsvTableImport(manager_, {model.buildColumnImportSpecs(), model.columnImportSamples(),
                                     model.activeDelimiter(), path, model.ignoreFirstRows(), table,
                                     model.firstLineIsHeader(), model.headers().size(), shapeShown(model, shape)});
    }

    // The task the wizard saves, as the flow stores it.
    AnalyticsTaskModel savedTask(const CsvImportPreviewModel& model, const std::string& path, const CsvTextShape& shape,
                                 const std::string& table) {
        AnalyticsTaskModel task("I", "Task001", TaskType::importData, {},
                                encodeCsvImportTaskInputData(path, model.activeDelimiter(), model.ignoreFirstRows(),
                                                             model.firstLineIsHeader(), shapeShown(model, shape)),
                                Point{0, 0}, table);
        task.availableFields = model.buildTaskOutputFields();
        return task;
    }

    void runTask(const AnalyticsTaskModel& task) {
        const std::vector<AnalyticsTaskModel> tasks = {task};
        manager_.execute(SqlGenerator::_generateTaskCode(tasks[0], nullptr, tasks, "medium", ""));
    }

    TempDir dir_;
    DuckDbManager manager_;
};

// The text as UTF-16LE behind a byte-order mark (code points below U+0800 only).
std::string asUtf16LeWithBom(const std::string& utf8) {
    std::string out = "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned code = static_cast<unsigned char>(utf8[i]);
        if (code >= 0xC0 && i + 1 < utf8.size()) code = ((code & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
        out += static_cast<char>(code & 0xFF);
        out += static_cast<char>(code >> 8);
    }
    return out;
}

void typed(CsvImportPreviewModel& model, std::size_t column, CsvPreviewColumnType type) {
    if (column < model.headers().size()) model.onColumnTypeChanged(column, type);
}

const std::vector<WizardCase>& wizardCases() {
    using T = CsvPreviewColumnType;
    static const std::vector<WizardCase> cases = {
        {"a date read day first, as the wizard showed",
         "Id,Booked\n1,03/01/2017\n2,04/02/2017\n3,12/11/2017\n",
         "Id,Booked\n4,01/12/2017\n1,03/01/2017\n3,12/11/2017\n",
         {},
         [](CsvImportPreviewModel& m) {
             typed(m, 1, T::date);
             if (m.headers().size() > 1) m.onDateFormatChanged(1, TextDateFormat::euDmySlash);
         },
         "SELECT Id, CAST(Booked AS VARCHAR) FROM main.flowed ORDER BY rowid",
         "1|2017-01-03\n2|2017-02-04\n3|2017-11-12\n"},
        {"a date-time read month first",
         "Id,At\n1,03/01/2017 10:15:00\n2,12/31/2017 23:00:01\n",
         "Id,At\n2,12/31/2017 23:00:01\n9,01/02/2018 00:00:00\n",
         {},
         [](CsvImportPreviewModel& m) {
             typed(m, 1, T::dateTime);
             if (m.headers().size() > 1) m.onDateTimeFormatChanged(1, TextDateTimeFormat::usMdyDateTime);
         },
         "SELECT Id, CAST(\"At\" AS VARCHAR) FROM main.flowed ORDER BY rowid",
         "1|2017-03-01 10:15:00\n2|2017-12-31 23:00:01\n"},
        {"a decimal comma, semicolons and three decimals",
         "Konto;Betrag\nA;1.234,567\nB;12,5\n",
         "Konto;Betrag\nC;0,001\nA;1.234,567\n",
         {},
         [](CsvImportPreviewModel& m) {
             m.setSeparator(CsvSeparator::semicolon);
             typed(m, 1, T::numeric);
             if (m.headers().size() > 1) m.onDecimalsChanged(1, 3);
             m.setDecimalComma(true);
         },
         "SELECT Konto, CAST(Betrag AS VARCHAR) FROM main.flowed ORDER BY rowid", "A|1234.567\nB|12.500\n"},
        {"a decimal comma in one column and a point in another, as proposed",
         "Konto;Betrag;Rate\nA;1.234,56;0.5\nB;12,00;1.25\n",
         "Konto;Betrag;Rate\nC;7,5;0.25\nA;1.234,56;0.5\n",
         {},
         [](CsvImportPreviewModel& m) { m.setSeparator(CsvSeparator::semicolon); },
         "SELECT Konto, CAST(Betrag AS VARCHAR), CAST(Rate AS VARCHAR) FROM main.flowed ORDER BY rowid",
         "A|1234.56|0.50\nB|12.00|1.25\n"},
        {"amounts with a pound sign, D-Mon-YY dates and DD-MM-YYYY HH:mm date-times, as proposed",
         "Item;Price;Day;At\nTea;\u00a3" "23,705;3-Nov-23;31-01-2024 10:15\nJam;\u00a3" "0.5;15-Feb-24;01-02-2024 08:05\n",
         "Item;Price;Day;At\nCake;\u00a3" "2.5;1-Jan-70;29-02-2024 23:59\nTea;\u00a3" "23,705;3-Nov-23;31-01-2024 10:15\n",
         {},
         [](CsvImportPreviewModel& m) { m.setSeparator(CsvSeparator::semicolon); },
         "SELECT Item, CAST(Price AS VARCHAR), CAST(\"Day\" AS VARCHAR), CAST(\"At\" AS VARCHAR) FROM main.flowed "
         "ORDER BY rowid",
         "Tea|23705.0|2023-11-03|2024-01-31 10:15:00\nJam|0.5|2024-02-15|2024-02-01 08:05:00\n"},
        {"tabs, single quotes, lines to ignore and an ignored column",
         "report of 2024\nprinted today\nId\tMemo\tAmount\n1\t'a\tb'\t2.5\n2\t'c'\t3\n",
         "report of 2025\nprinted today\nId\tMemo\tAmount\n3\t'x'\t1\n1\t'a\tb'\t2.5\n",
         {},
         [](CsvImportPreviewModel& m) {
             m.setSeparator(CsvSeparator::tab);
             m.setQuote('\'');
             m.setIgnoreRowsText("2");
             typed(m, 0, T::ignore);
         },
         "SELECT * FROM main.flowed ORDER BY rowid", "a\tb|2.5\nc|3.0\n"},
        {"no header: the first line is data",
         "1,north,5\n2,south,7\n",
         "3,east,1\n1,north,5\n",
         {},
         [](CsvImportPreviewModel& m) { m.setFirstLineIsHeader(false); },
         "SELECT * FROM main.flowed ORDER BY rowid", "1|north|5\n2|south|7\n"},
        {"a blank and a repeated header name",
         "Id,,Id\n1,x,2\n3,y,4\n",
         "Id,,Id\n5,z,6\n1,x,2\n",
         {},
         [](CsvImportPreviewModel&) {},
         "SELECT column_name FROM information_schema.columns WHERE table_name = 'flowed' ORDER BY ordinal_position",
         "Id\nColumn 2\nId_2\n",
         false},  // a replay does not yet find "Id_2", the repeated header's name, by the header
        {"a Windows-1252 file",
         "Name,Amount\nCaf\xe9,1\nNa\xefve,2\n",
         "Name,Amount\nNa\xefve,2\nR\xe9sum\xe9,3\n",
         {TextEncoding::windows1252, '"'},
         [](CsvImportPreviewModel&) {},
         "SELECT * FROM main.flowed ORDER BY rowid", "Caf\xc3\xa9|1\nNa\xc3\xafve|2\n"},
        // Records a cell wider than the header (a tab ending them): the wizard gives that cell a
        // column of its own, found again in the changed file by its records.
        {"UTF-16LE with a byte-order mark, tabs, records wider than the header",
         asUtf16LeWithBom("Start\tCountry\tKilled\n02042003\tAlg\u00e9rie\t15\t\n07122002\tAlgeria\t6\tx\n"),
         asUtf16LeWithBom("Start\tCountry\tKilled\n07122002\tAlgeria\t6\tx\n01012004\tMali\t\t\n"),
         {},
         [](CsvImportPreviewModel& m) { m.setSeparator(CsvSeparator::tab); },
         "SELECT * FROM main.flowed ORDER BY rowid", "02042003|Alg\u00e9rie|15|NULL\n07122002|Algeria|6|x\n"},
    };
    return cases;
}

TEST_F(CsvTaskWizardTest, TheTaskComputesTheWizardsTableOnEveryRun) {
    for (const WizardCase& c : wizardCases()) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir_ / "ledger.csv").string();
        writeFile(path, c.content);
        CsvImportPreviewModel wizard = wizardOn(path, c.shape, c.choose);
        wizardImport(wizard, path, c.shape, "wizard");
        const AnalyticsTaskModel task = savedTask(wizard, path, c.shape, "flowed");
        runTask(task);
        EXPECT_EQ(rowsOf(c.query), c.expected);
        EXPECT_EQ(tableText("flowed"), tableText("wizard"));

        const std::string logged = rowsOf(
            "SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import' AND status = 'success' "
            "AND command_text LIKE 'CREATE OR REPLACE TABLE main.\"wizard\"%' ORDER BY log_id DESC LIMIT 1");

        // The file again with other rows: the task, run again, and the wizard's import replayed
        // read it as the wizard would now.
        writeFile(path, c.changed);
        if (c.replays) {
            EXPECT_EQ(SqlExecutor::executeSqlCodeUnified(logged, manager_, "SQL Script").firstError.value_or(""), "");
        }
        const std::string replayed = tableText("wizard");
        wizardImport(wizardOn(path, c.shape, c.choose), path, c.shape, "wizard");
        if (c.replays) {
            EXPECT_EQ(replayed, tableText("wizard"));
        }
        runTask(task);
        EXPECT_EQ(tableText("flowed"), tableText("wizard"));
        EXPECT_NE(tableText("flowed"), "");
    }
}

// The saved formats come back when the wizard is opened on the task's file again.
TEST_F(CsvTaskWizardTest, AReopenedWizardShowsTheSavedDateFormats) {
    const std::string path = (dir_ / "dates.csv").string();
    writeFile(path, "Id,Booked,At\n1,03/01/2017,03/01/2017 10:00:00\n");
    CsvImportPreviewModel wizard = wizardOn(path, {}, [](CsvImportPreviewModel& m) {
        typed(m, 1, CsvPreviewColumnType::date);
        typed(m, 2, CsvPreviewColumnType::dateTime);
        if (m.headers().size() > 2) {
            m.onDateFormatChanged(1, TextDateFormat::euDmySlash);
            m.onDateTimeFormatChanged(2, TextDateTimeFormat::usMdyDateTime);
        }
    });
    const std::vector<AclField> fields = wizard.buildTaskOutputFields();
    CsvImportPreviewModel reopened;
    reopened.setRawLines(readCsvFileHead(path, reopened.linesWanted()).lines);
    reopened.applySavedOutputFieldsByName(fields);
    EXPECT_EQ(reopened.resolvedDateFormat(1).storageId(), TextDateFormat(TextDateFormat::euDmySlash).storageId());
    EXPECT_EQ(reopened.resolvedDateTimeFormat(2).storageId(),
              TextDateTimeFormat(TextDateTimeFormat::usMdyDateTime).storageId());
    EXPECT_TRUE(reopened.dateFormatSetByUser(1));
}

// A file whose columns changed since the task was saved: one that lost or renamed a column stops
// the run before anything is written, with the file and the columns named, and the table of the
// last run stays; one whose columns moved, or that gained one, is read by the header's names.
TEST_F(CsvTaskWizardTest, AFileWhoseColumnsChangedIsReadByNameOrNamedWithItsColumns) {
    const std::string path = (dir_ / "vendors.csv").string();
    const std::string original = "Id,Vendor,Amount\n1,Acme,10\n2,Bolt,20\n";
    writeFile(path, original);
    const WizardChoices none = [](CsvImportPreviewModel&) {};
    const AnalyticsTaskModel task = savedTask(wizardOn(path, {}, none), path, {}, "vendors");
    const std::string tail = ". The table \"vendors\" was kept as it was. Open the Import Data task to review its columns.";
    struct Case {
        const char* what;
        std::string content;
        std::string changes;  // empty: the run reads the file
        std::string rows;
    };
    const std::vector<Case> cases = {
        {"a column gone", "Id,Amount\n1,10\n", "missing \"Vendor\"", ""},
        {"a column renamed", "Id,Supplier,Amount\n1,Acme,10\n", "\"Vendor\" is now \"Supplier\"", ""},
        {"a header cell now blank", "Id,,Amount\n1,Acme,10\n", "\"Vendor\" is now \"Column 2\"", ""},
        {"gone and added at once", "Key,Id,Amount\n7,1,10\n", "missing \"Vendor\"; new \"Key\"", ""},
        {"a column added", "Id,Region,Vendor,Amount\n3,N,Core,30\n", "", "3|Core|30\n"},
        {"columns moved", "Id,Amount,Vendor\n4,40,Dune\n", "", "4|Dune|40\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, original);
        runTask(task);
        const std::string kept = tableText("vendors");
        writeFile(path, c.content);
        if (c.changes.empty()) {
            runTask(task);
            EXPECT_EQ(rowsOf("SELECT Id, Vendor, Amount FROM main.vendors ORDER BY rowid"), c.rows);
            continue;
        }
        try {
            runTask(task);
            ADD_FAILURE() << "no error";
        } catch (const SqlGenerationException& error) {
            EXPECT_EQ(error.what(), "The columns of " + path + " no longer match the import settings: " + c.changes + tail);
        }
        EXPECT_EQ(tableText("vendors"), kept);
    }
    EXPECT_EQ(csvColumnChanges({"Id", "Vendor", "Amount"}, {"Id", "Amount", "Vendor"}),
              (std::vector<std::string>{"moved \"Vendor\", \"Amount\""}));
}

// Columns renamed in the wizard, two of them swapping names: the wizard's table and the task's hold
// each column of the file under its new name, compared with the file read as text by its header;
// after the file gained rows and changed the order of its columns, the task reads each column by
// its header again, and the wizard reopened on it shows the new names.
TEST_F(CsvTaskWizardTest, RenamedColumnsAreReadByTheirHeaderOnEveryRun) {
    const std::string path = (dir_ / "renamed.csv").string();
    writeFile(path, "Id,Vendor,Amount\n1,Acme,10.5\n2,Bolt,7\n");
    const WizardChoices renamed = [](CsvImportPreviewModel& m) {
        if (m.headers().size() < 3) return;
        EXPECT_EQ(m.renameColumn(1, "Supplier"), std::nullopt);
        EXPECT_EQ(m.renameColumn(0, "Vendor"), std::nullopt);
        EXPECT_EQ(m.renameColumn(1, "Id"), std::nullopt);
        EXPECT_EQ(m.renameColumn(2, "Total"), std::nullopt);
    };
    CsvImportPreviewModel wizard = wizardOn(path, {}, renamed);
    wizardImport(wizard, path, {}, "wizard");
    const AnalyticsTaskModel task = savedTask(wizard, path, {}, "flowed");
    const std::string asRenamed = "SELECT CAST(Vendor AS VARCHAR), Id, CAST(Total AS DOUBLE) FROM main.%s ORDER BY rowid";
    const auto tableRows = [&](const char* table) {
        return rowsOf(gentext::replaceAll(asRenamed, "%s", table));
    };
    const auto fileRows = [&] {
        return rowsOf("SELECT Id, Vendor, CAST(Amount AS DOUBLE) FROM read_csv('" + path +
                      "', all_varchar=true, header=true) ORDER BY Id");
    };
    const auto columnsOf = [&](const char* table) {
        return rowsOf(std::string("SELECT column_name FROM duckdb_columns() WHERE table_name = '") + table +
                      "' ORDER BY column_index");
    };
    runTask(task);
    EXPECT_EQ(fileRows(), "1|Acme|10.5\n2|Bolt|7\n");
    EXPECT_EQ(tableRows("wizard"), fileRows());
    EXPECT_EQ(tableRows("flowed"), fileRows());
    EXPECT_EQ(columnsOf("flowed"), "Vendor\nId\nTotal\n");
    EXPECT_EQ(columnsOf("wizard"), "Vendor\nId\nTotal\n");

    writeFile(path, "Amount,Vendor,Id\n10.5,Acme,1\n7,Bolt,2\n3.5,Core,3\n");
    runTask(task);
    EXPECT_EQ(fileRows(), "1|Acme|10.5\n2|Bolt|7\n3|Core|3.5\n");
    EXPECT_EQ(tableRows("flowed"), fileRows());
    EXPECT_EQ(columnsOf("flowed"), "Vendor\nId\nTotal\n");
    CsvImportPreviewModel reopened;
    reopened.setRawLines(readCsvFileHead(path, reopened.linesWanted()).lines);
    reopened.applySavedOutputFieldsByName(task.availableFields);
    EXPECT_EQ((std::vector<std::string>{reopened.columnName(0), reopened.columnName(1), reopened.columnName(2)}),
              (std::vector<std::string>{"Total", "Id", "Vendor"}));
}

// A wizard import of a file that is not UTF-8, replayed from its logged statement after the file
// changed and its converted copy went, reads the file as it is then; the statement names the
// user's file, and a replay without it says so.
TEST_F(CsvTaskWizardTest, AReplayReadsTheUsersFileAsItIsNow) {
    const std::string path = (dir_ / "caf\xc3\xa9s[1].csv").string();
    const CsvTextShape shape{TextEncoding::windows1252, '"'};
    const WizardChoices none = [](CsvImportPreviewModel&) {};
    writeFile(path, "Name,Amount\nCaf\xe9,10\n");
    wizardImport(wizardOn(path, shape, none), path, shape, "wizard");
    const std::string logged = rowsOf(
        "SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import' AND status = 'success' "
        "ORDER BY log_id DESC LIMIT 1");
    EXPECT_NE(logged.find("fh_csv_text_file('" + path + "', 'Windows-1252', '\"')"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("fernhollow-csv-text"), std::string::npos) << logged;

    writeFile(path, "Name,Amount\nCaf\xe9,12\nTh\xe9,3\n");
    // Only this file's UTF-8 copies go (named after a hash of its path): tests running beside this
    // one read their own copies from the same folder.
    {
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016zx",
                      std::hash<std::string>{}(std::filesystem::absolute(path).lexically_normal().string()));
        std::error_code ec;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::temp_directory_path() / "fernhollow-csv-text", ec)) {
            if (entry.path().filename().string().rfind(hash, 0) == 0) std::filesystem::remove(entry.path(), ec);
        }
    }
    manager_.execute(logged);
    EXPECT_EQ(rowsOf("SELECT * FROM main.wizard ORDER BY rowid"), "Caf\xc3\xa9|12\nTh\xc3\xa9|3\n");

    std::filesystem::remove(path);
    try {
        manager_.execute(logged);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("File not found: " + path), std::string::npos) << error.what();
    }
    EXPECT_EQ(rowsOf("SELECT * FROM main.wizard ORDER BY rowid"), "Caf\xc3\xa9|12\nTh\xc3\xa9|3\n");
}

}  // namespace
}  // namespace fernhollow
