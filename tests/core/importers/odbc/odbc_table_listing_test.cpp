#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../xlsx_test_writer.h"
#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_failure.h"
#include "core/importers/odbc/odbc_table_listing.h"
#include "odbc_project.h"

namespace fernhollow {
namespace {

using testing::OdbcProject;
using testing::OdbcRegistry;
using testing::PostgresPeer;
using testing::SqlitePeer;

// A driver double: what its catalog and its queries answer, and what it was asked.
struct CatalogDouble {
    std::optional<OdbcResultSet> catalog;  // none: the catalog call is refused
    std::string catalogRefusal = "[HY000] catalog refused";
    std::optional<OdbcResultSet> msysObjects;  // none: refused
    std::vector<std::string> asked;
    OdbcCatalogSource source() {
        return {[this](const std::optional<std::string>& catalogName) {
                    asked.push_back("tables " + catalogName.value_or("(all)"));
                    if (!catalog) throw OdbcException("Table listing failed: " + catalogRefusal);
                    return *catalog;
                },
                [this](const std::string& sql) {
                    asked.push_back(sql.substr(0, sql.find_first_of(" \n", 7)));
                    if (sql.find("MSysObjects") != std::string::npos && msysObjects) return *msysObjects;
                    throw OdbcException("[42S02] no such table");
                }};
    }
};

OdbcResultSet namesResult(const std::vector<std::string>& names, const std::string& header = "Name") {
    OdbcResultSet result;
    result.columns = {header};
    for (const std::string& name : names) result.rows.push_back({name});
    return result;
}

std::vector<std::string> namesOf(const OdbcTableListing& listing) {
    std::vector<std::string> out;
    for (const OdbcTableName& table : listing.tables) out.push_back(table.display());
    return out;
}

TEST(OdbcAccessListing, SystemTablesAreLeftOutAndEachMethodIsTriedInTurn) {
    EXPECT_EQ(filterAccessUserTables({"Orders", "MSysACEs", "msysobjects", "~TMP01", "USysRibbons", "f_1A2B_Data",
                                      "  ", "Ledger_INFORMATION_SCHEMA", "Customers"}),
              (std::vector<std::string>{"Orders", "Customers"}));

    // No file given: MSysObjects is read, its name column found by its header.
    CatalogDouble noFile;
    noFile.msysObjects = namesResult({"Orders", " Customers ", "", "MSysQueries"}, "NAME");
    OdbcTableListing listing = listOdbcSourceTables(noFile.source(), OdbcDriverKind::access, "");
    EXPECT_EQ(namesOf(listing), (std::vector<std::string>{"Orders", "Customers"}));
    EXPECT_EQ(listing.note, std::nullopt);
    EXPECT_EQ(noFile.asked, (std::vector<std::string>{"SELECT Name"}));

    // MSysObjects refused: no tables, and the hint.
    CatalogDouble refused;
    listing = listOdbcSourceTables(refused.source(), OdbcDriverKind::access, "");
    EXPECT_TRUE(listing.tables.empty());
    EXPECT_EQ(listing.note, "Connected, but no user tables were found automatically. Enter a table name or SQL "
                            "manually, or close the database in Access and reconnect.");

    // A file that is not there: said with its whole path, and nothing is asked of the driver.
    CatalogDouble missing;
    try {
        (void)listOdbcSourceTables(missing.source(), OdbcDriverKind::access, "no_such_folder/ledger.accdb");
        ADD_FAILURE() << "a missing file was listed";
    } catch (const OdbcFailure& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Database file not found: " + (std::filesystem::current_path() / "no_such_folder/ledger.accdb").string());
    }
    EXPECT_TRUE(missing.asked.empty());

    // A file that is there: the catalog of that file first, its system tables left out.
    testing::TempDir dir;
    const std::string file = (dir.path() / "ledger.accdb").string();
    std::ofstream(file) << "";
    CatalogDouble withFile;
    OdbcResultSet catalog;
    catalog.columns = {"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"};
    catalog.rows = {{file, std::nullopt, "MSysAccessStorage", "SYSTEM TABLE", std::nullopt},
                    {file, std::nullopt, "Invoices", "TABLE", std::nullopt}};
    withFile.catalog = catalog;
    listing = listOdbcSourceTables(withFile.source(), OdbcDriverKind::access, file);
    EXPECT_EQ(namesOf(listing), (std::vector<std::string>{"Invoices"}));
    EXPECT_EQ(withFile.asked, (std::vector<std::string>{"tables " + file}));
}

TEST(OdbcExcelListing, AWorkbookWhoseCatalogIsRefusedListsItsSheets) {
    EXPECT_EQ(toOdbcExcelSheetName(" Data "), "Data$");
    EXPECT_EQ(toOdbcExcelSheetName("Data$"), "Data$");
    EXPECT_EQ(toOdbcExcelSheetName(""), "");

    testing::TempDir dir;
    const std::string workbook = (dir.path() / "ledger.xlsx").string();
    testing::XlsxTestWriter().sheet({"Q1 Sales"}).sheet({"Vendors"}).write(workbook);
    CatalogDouble refused;
    const OdbcTableListing listing = listOdbcSourceTables(refused.source(), OdbcDriverKind::excel, workbook);
    EXPECT_EQ(namesOf(listing), (std::vector<std::string>{"Q1 Sales$", "Vendors$"}));
    EXPECT_EQ(listing.note, "(worksheets from workbook file)");

    // A file that is no workbook: the reader's own words.
    const std::string notBook = (dir.path() / "notes.xlsx").string();
    std::ofstream(notBook) << "plain text";
    try {
        (void)listOdbcSourceTables(refused.source(), OdbcDriverKind::excel, notBook);
        ADD_FAILURE() << "a file that is no workbook was listed";
    } catch (const OdbcFailure& error) {
        EXPECT_NE(std::string(error.what()).find("Could not read workbook"), std::string::npos) << error.what();
    }
    // The catalog answering with no table and no file: nothing, and no failure.
    CatalogDouble empty;
    empty.catalog = namesResult({}, "TABLE_NAME");
    EXPECT_TRUE(listOdbcSourceTables(empty.source(), OdbcDriverKind::excel, "").tables.empty());
}

// Known driver errors get a paragraph on what they mean; the first that applies is chosen.
TEST(OdbcFailureText, KnownDriverErrorsGetTheirHint) {
    struct Case {
        const char* error;
        const char* hint;  // "" for none
    };
    const Case cases[] = {
        {"[Microsoft][ODBC Excel Driver] Operation is not supported for this type of object.",
         "Microsoft Office may be blocking ODBC catalog calls."},
        {"[HY000] (-1001) something", "Microsoft Office may be blocking ODBC catalog calls."},
        {"Could not find file 'information_schema'", "The Access ODBC driver misinterpreted INFORMATION_SCHEMA."},
        {"[Microsoft][ODBC Microsoft Access Driver] (-1811) cannot find", "The Access ODBC driver misinterpreted INFORMATION_SCHEMA."},
        {"Records cannot be read; no read permission on 'MSysObjects'.", "Access denied read permission on MSysObjects."},
        {"(-1907) MSysObjects", "Access denied read permission on MSysObjects."},
        {"(-1811) cannot find the file", ""},
        {"[08001] could not connect to server", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const std::string expected =
            std::string("Table listing failed: ") + c.error + (*c.hint ? std::string("\n\n") + c.hint : std::string());
        EXPECT_EQ(std::string(formatOdbcFailure(c.error, "Table listing").what()), expected);
    }
    // A refused catalog of another source, where information_schema is refused too.
    CatalogDouble refused;
    refused.catalogRefusal = "Operation is not supported for this type of object";
    try {
        (void)listOdbcSourceTables(refused.source(), OdbcDriverKind::generic, "");
        ADD_FAILURE() << "a refused listing succeeded";
    } catch (const OdbcFailure& error) {
        EXPECT_EQ(std::string(error.what()), "Table listing failed: Operation is not supported for this type of object"
                                             "\n\nMicrosoft Office may be blocking ODBC catalog calls.");
    }
}

class OdbcSourceListing : public OdbcProject {
protected:
    std::vector<std::string> listed(const OdbcConnectionInputs& inputs) {
        OdbcWizardSession session;
        session.connect(inputs, &manager);
        std::vector<std::string> tables = session.tables();
        note = session.listingNote();
        return tables;
    }
    std::optional<std::string> note;
};

// psqlODBC's ANSI driver gives no wide text of its catalog's names nor of text columns: its
// tables, columns and rows are read as the server's characters, as the Unicode driver reads them.
TEST_F(OdbcSourceListing, TheAnsiPostgresDriverListsAndImports) {
    PostgresPeer& peer = PostgresPeer::shared();
    ASSERT_TRUE(peer.running()) << peer.failure();
    peer.run("DROP SCHEMA IF EXISTS ansi_check CASCADE; CREATE SCHEMA ansi_check;"
             "CREATE TABLE ansi_check.lines (id int4, memo text); INSERT INTO ansi_check.lines VALUES (1, 'Ämter – 東京'), (2, NULL), (3, repeat('ß', 3000));");
    addSecret("Ledger login", PostgresPeer::kPassword);
    OdbcConnectionInputs inputs = postgresInputs();
    inputs.driverName = "FH PostgreSQL ANSI";
    inputs.secretName = "Ledger login";
    OdbcWizardSession session;
    session.connect(inputs, &manager);
    std::vector<std::string> tables;
    try {
        tables = session.tables();
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    EXPECT_NE(std::find(tables.begin(), tables.end(), "ansi_check.lines"), tables.end());
    EXPECT_EQ(session.listingNote(), std::nullopt);
    const std::vector<OdbcSourceColumn> columns = session.columns("ansi_check.lines");
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].sourceName, "id");
    EXPECT_EQ(columns[1].sourceType, "text");
    EXPECT_EQ(session.rowCount("ansi_check.lines"), 3);
    ConversionCheck losses;
    EXPECT_EQ(session.importTable(manager, "ansi_check.lines", "ansi_lines", columns, std::nullopt, &losses), 3);
    EXPECT_EQ(rows("SELECT id, memo FROM ansi_lines ORDER BY id"), peer.psql("SELECT id, memo FROM ansi_check.lines ORDER BY id"));
}

// A data source named for Access, through the SQLite driver over a file with system tables of its
// own: the catalog of the picked file, the system and temporary tables left out. (The driver has
// no Left(), so its MSysObjects reading is refused and the hint shows when no file is given.)
TEST_F(OdbcSourceListing, AnAccessNamedDriverListsItsUserTables) {
    SqlitePeer file;
    file.run("CREATE TABLE MSysObjects (Name TEXT, Type INTEGER); INSERT INTO MSysObjects VALUES ('Invoices', 1); "
             "CREATE TABLE Invoices (id INTEGER); CREATE TABLE USysRibbons (id INTEGER); CREATE TABLE \"~TMP\" (id INTEGER);");
    // The data source names the file the SQLite driver reads; the Access form passes the picked one as DBQ.
    OdbcRegistry::shared().addDataSource("Access Ledger", "Driver=FH SQLite3\nDatabase=" + file.path());
    OdbcConnectionInputs inputs;
    inputs.mode = "dsn";
    inputs.driverName = "FH SQLite3";
    inputs.dsnName = "Access Ledger";
    inputs.dsnDriver = "FH SQLite3";
    inputs.dbqPath = file.path();
    EXPECT_EQ(listed(inputs), (std::vector<std::string>{"Invoices"}));
    EXPECT_EQ(note, std::nullopt);
    inputs.dbqPath.clear();
    EXPECT_EQ(listed(inputs), (std::vector<std::string>{}));
    EXPECT_TRUE(note && note->starts_with("Connected, but no user tables were found automatically.")) << note.value_or("");
    inputs.dbqPath = file.path() + ".missing";
    EXPECT_THROW((void)listed(inputs), OdbcFailure);
}

}  // namespace
}  // namespace fernhollow
