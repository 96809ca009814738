/*
 * Checks the text side of ODBC imports without opening a connection: the saved settings as JSON,
 * the connection strings, the SQL replayed at the source, the read-only rule, the type and name
 * mapping, and the reading of catalog results. Inputs are built in memory and results are mostly
 * compared as whole strings, so spacing, attribute order and quoting are part of what is pinned. A
 * change to any of these forms shows up here first as a differing string.
 */
#include <gtest/gtest.h>

#include "core/importers/odbc/odbc_catalog.h"
#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_import_config.h"
#include "core/importers/odbc/odbc_sql_rules.h"
#include "core/qxj/import_odbc_qxj_command.h"
#include "core/utils/json_reading.h"

namespace fernhollow {
namespace {

// Settings with most fields filled, placeholders among them, for the JSON round trip. dbqPath is
// left unset so that the test can try it empty.
OdbcImportConfig fullConfig() {
    OdbcImportConfig config;
    config.connectionMode = "dsn";
    config.driverName = "PostgreSQL Unicode";
    config.dsnName = "Ledger";
    config.host = "{{HOST}}";
    config.uid = "bob";
    config.secretName = "Ledger login";
    config.passwordTemplate = "{{SECRET.Ledger login.password}}";
    config.sourceTable = "orders";
    config.tableName = "Orders";
    config.sourceSql = "SELECT id FROM orders";
    config.rowLimit = 50;
    config.destinationColumns = {"id"};
    config.columnTypes = {"INTEGER"};
    return config;
}

TEST(OdbcImportConfigJson, RoundTripsAndSkipsWhatIsEmpty) {
    OdbcImportConfig config = fullConfig();
    config.dbqPath = "";
    const std::string text = config.toJsonString();
    // An empty path is left out of the JSON altogether, which is why it comes back below as no
    // value rather than as an empty string.
    EXPECT_EQ(text.find("dbqPath"), std::string::npos);
    const OdbcImportConfig back = OdbcImportConfig::fromJsonString(text);
    // Writing the settings read back gives the same text, so no written field is lost, altered or
    // moved on the way.
    EXPECT_EQ(back.toJsonString(), text);
    EXPECT_FALSE(back.dbqPath.has_value());
    EXPECT_EQ(back.rowLimit, 50);

    // A template without a placeholder is never written: it could only be a password in clear.
    config.passwordTemplate = "hunter2";
    EXPECT_EQ(config.toJsonString().find("hunter2"), std::string::npos);

    // Through the command, the INTO table wins.
    auto parsed = tryParseOdbcImportConfigFromCommand<OdbcImportConfig>(buildImportOdbcSqlCommand("Other", text));
    ASSERT_TRUE(parsed);
    // `text` was taken while tableName was "Orders", so "Other" can only come from the command's
    // INTO.
    EXPECT_EQ(parsed->tableName, "Other");
}

TEST(OdbcImportConfigJson, ReadsDefaultsAndRefusesWrongKinds) {
    const OdbcImportConfig bare = OdbcImportConfig::fromJsonString("{}");
    EXPECT_EQ(bare.version, 1);
    EXPECT_EQ(bare.connectionMode, "manual");
    EXPECT_EQ(bare.sourceSql, "");
    EXPECT_FALSE(bare.rowLimit.has_value());
    // A fraction is cut off, not rounded: 12.9 becomes 12.
    EXPECT_EQ(OdbcImportConfig::fromJsonString(R"({"rowLimit": 12.9})").rowLimit, 12);
    EXPECT_THROW(OdbcImportConfig::fromJsonString(R"({"driverName": 3})"), JsonTypeError);
    // One wrong element is enough to refuse the list; it is not skipped, which would shift the
    // types against their columns.
    EXPECT_THROW(OdbcImportConfig::fromJsonString(R"({"columnTypes": ["INTEGER", 4]})"), JsonTypeError);
    EXPECT_THROW(OdbcImportConfig::fromJsonString("[1]"), JsonTypeError);
}

TEST(OdbcImportConfigJson, TypesByDestinationAreKeyedInLowerCase) {
    OdbcImportConfig config;
    // Names and types pair by position after trimming and lowering. " Amount " gives amount
    // DOUBLE, then "amount" replaces it with DECIMAL(18, 2); the empty name drops its DATE, and
    // "Day" has no fourth type. One entry remains.
    config.destinationColumns = {" Amount ", "amount", "", "Day"};
    config.columnTypes = {"DOUBLE", "DECIMAL(18, 2)", "DATE"};
    const auto types = config.columnDuckTypesByDestination();
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types.at("amount"), "DECIMAL(18, 2)");
}

// One connection form and the exact string it must give. No password means that no PWD attribute
// is written.
struct ConnectionCase {
    const char* name;
    OdbcImportConfig config;
    std::optional<std::string> password;
    std::string expected;
};

// Leaves connectionMode at its default, so these settings take the form built from a driver name.
OdbcImportConfig manual(std::string driver, std::string host, std::string port, std::string database) {
    OdbcImportConfig config;
    config.driverName = std::move(driver);
    config.host = std::move(host);
    config.port = std::move(port);
    config.database = std::move(database);
    return config;
}

// The driver name is required here too, although the plain DSN form does not write it: it decides
// whether `file` turns the result into a driver string with DBQ.
OdbcImportConfig dsn(std::string name, std::string driver, std::optional<std::string> file = {}) {
    OdbcImportConfig config;
    config.connectionMode = "dsn";
    config.dsnName = std::move(name);
    config.driverName = std::move(driver);
    config.dbqPath = std::move(file);
    return config;
}

TEST(OdbcConnectionStrings, EachFormWritesItsAttributes) {
    OdbcImportConfig withUser = manual("PostgreSQL Unicode", " db.local ", "5432", "ledger");
    withUser.uid = " bob ";
    OdbcImportConfig noHost = manual("PostgreSQL Unicode", " ", "5432", "ledger");
    OdbcImportConfig accessNoUser = dsn("Books", "Microsoft Access Driver (*.mdb)", "/data/books.mdb");
    // Host, user and path are trimmed, and a blank host takes its port with it. With a file, the
    // Excel and Access cases name the driver and DBQ in place of the DSN, and Access gets
    // UID=Admin when no user is set. In the last case the path displaces the host "h", port "1"
    // and database "d".
    const ConnectionCase cases[] = {
        {"dsn only", dsn("Ledger", "SQLite3"), std::nullopt, "DSN=Ledger;"},
        {"dsn with user and password", [] { auto c = dsn("Ledger", "X"); c.uid = "bob"; return c; }(), "pw",
         "DSN=Ledger;UID=bob;PWD=pw;"},
        {"excel file", dsn("Book", "Microsoft Excel Driver", "/data/book.xlsx"), std::nullopt,
         "Driver={Microsoft Excel Driver};DBQ=/data/book.xlsx;READONLY=1;HDR=YES;IMEX=1;"},
        {"access file", accessNoUser, std::nullopt, "Driver={Microsoft Access Driver (*.mdb)};DBQ=/data/books.mdb;UID=Admin;"},
        {"manual server", withUser, "pw", "Driver={PostgreSQL Unicode};Server=db.local;Port=5432;Database=ledger;UID=bob;PWD=pw;"},
        {"manual port without host is dropped", noHost, std::nullopt, "Driver={PostgreSQL Unicode};Database=ledger;"},
        {"manual file as typed", [] { auto c = manual("SQLite3", "h", "1", "d"); c.dbqPath = " rel/a.db "; return c; }(),
         std::nullopt, "Driver={SQLite3};DBQ=rel/a.db;"},
    };
    for (const ConnectionCase& c : cases) {
        // The optional arguments stand for database, host, password, port and user. Passing none
        // for all but the password leaves the values of the config in force.
        EXPECT_EQ(buildOdbcConnectionStringFromConfig(c.config, std::nullopt, std::nullopt, c.password, std::nullopt,
                                                      std::nullopt),
                  c.expected)
            << c.name;
    }
}

TEST(OdbcConnectionStrings, AValueCannotAddAnAttribute) {
    // A semicolon would end the value and start a new attribute, so such a value is put in braces
    // and each closing brace inside it is doubled: p;w}d becomes {p;w}}d}. The whole host text
    // then remains one Server value.
    OdbcImportConfig config = manual("PostgreSQL Unicode", "db;Driver=/tmp/evil.so", "", "ledger}x");
    config.uid = "bob";
    const std::string text = buildOdbcConnectionStringFromConfig(config, std::nullopt, std::nullopt,
                                                                 std::string("p;w}d"), std::nullopt, std::nullopt);
    EXPECT_EQ(text, "Driver={PostgreSQL Unicode};Server={db;Driver=/tmp/evil.so};Database={ledger}}x};UID=bob;"
                    "PWD={p;w}}d};");
    // Leading space also calls for braces, while a plain value is written as it is.
    EXPECT_EQ(odbcConnectionValue(" padded"), "{ padded}");
    EXPECT_EQ(odbcConnectionValue("plain"), "plain");
}

TEST(OdbcConnectionStrings, MissingNamesFailWithTheirMessage) {
    const std::pair<OdbcImportConfig, const char*> cases[] = {
        {dsn(" ", "X"), "ODBC CONFIG is missing dsnName."},
        {dsn("Ledger", " "), "ODBC CONFIG is missing driver name for DSN connection."},
        {manual(" ", "h", "", ""), "ODBC CONFIG is missing driverName."},
    };
    // A name of spaces counts as missing, so each case must throw with its own message.
    for (const auto& [config, message] : cases) {
        try {
            buildOdbcConnectionStringFromConfig(config, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                std::nullopt);
            // Reached when nothing was thrown. It records the failure without leaving the loop, so
            // the remaining cases still run.
            ADD_FAILURE() << message;
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

TEST(OdbcSqlRules, TheRowLimitTakesTheFormOfTheSource) {
    OdbcImportConfig config;
    config.rowLimit = 100;
    struct Case {
        const char* dbms;
        const char* sql;
        const char* expected;
    };
    // SQL Server takes the limit as TOP after the leading SELECT; a query that has its own TOP or
    // starts with WITH is returned unchanged, as is one for an unknown source. The others are
    // wrapped as a subquery once a final semicolon is dropped. The line break before the closing
    // parenthesis matters: after "-- note" the parenthesis would otherwise be part of the comment.
    // Oracle gets its alias without AS.
    const Case cases[] = {
        {"Microsoft SQL Server", "select a from t", "SELECT TOP 100 a from t"},
        {"Microsoft SQL Server", "SELECT TOP 5 a FROM t", "SELECT TOP 5 a FROM t"},
        {"Microsoft SQL Server", "WITH x AS (SELECT 1) SELECT * FROM x", "WITH x AS (SELECT 1) SELECT * FROM x"},
        {"PostgreSQL", "SELECT a FROM t ORDER BY a; ", "SELECT * FROM (SELECT a FROM t ORDER BY a\n) AS fernhollow_limited LIMIT 100"},
        {"SQLite", "SELECT a FROM t -- note", "SELECT * FROM (SELECT a FROM t -- note\n) AS fernhollow_limited LIMIT 100"},
        {"Oracle", "SELECT a FROM t", "SELECT * FROM (SELECT a FROM t\n) fernhollow_limited FETCH FIRST 100 ROWS ONLY"},
        {"Unheard Of DB", "SELECT a FROM t", "SELECT a FROM t"},
    };
    for (const Case& c : cases) {
        config.sourceSql = c.sql;
        EXPECT_EQ(odbcReplaySql(config, odbcRowLimitStyleFor(c.dbms)), c.expected) << c.dbms << ": " << c.sql;
    }
    // Zero means no limit, so even the TOP style just trims the query and leaves its lower-case
    // select alone.
    config.rowLimit = 0;
    config.sourceSql = " select a from t ";
    EXPECT_EQ(odbcReplaySql(config, OdbcRowLimitStyle::top), "select a from t");
}

TEST(OdbcSqlRules, OnlyReadingStatementsPass) {
    // Words that write are harmless inside string literals, quoted names, dollar quotes and
    // comments. A call to replace() and a single closing semicolon pass as well. An empty refusal
    // means the statement is accepted.
    const char* const reading[] = {
        "SELECT * FROM orders",
        "  select a, replace(b, 'x', 'y') from t;",
        "WITH x AS (SELECT 1 AS n) SELECT n FROM x",
        "SELECT 'DELETE FROM t; DROP TABLE t' AS note, \"update\" FROM [insert]",
        "SELECT $$ DROP TABLE t $$ AS body",
        "SELECT a /* UPDATE t SET a = 1 */ FROM t -- DELETE",
    };
    for (const char* sql : reading) EXPECT_EQ(odbcReadOnlyRefusal(sql), "") << sql;
    // Starting with SELECT or WITH is not enough: a second statement, a DELETE inside a WITH,
    // SELECT INTO and FOR UPDATE are refused. So are a blank text and an unclosed literal, whose
    // end cannot be told.
    const char* const writing[] = {
        "DELETE FROM orders",
        "SELECT 1; DROP TABLE orders",
        "WITH gone AS (DELETE FROM orders RETURNING *) SELECT * FROM gone",
        "SELECT * INTO copy_of FROM orders",
        "SELECT * FROM orders FOR UPDATE",
        "EXEC sp_who",
        "SELECT 'unclosed FROM t",
        "   ",
        "PRAGMA writable_schema = 1",
    };
    for (const char* sql : writing) EXPECT_NE(odbcReadOnlyRefusal(sql), "") << sql;
}

TEST(OdbcSqlRules, NamesAreQuotedForTheirSource) {
    EXPECT_EQ(quoteOdbcTableName(" Orders "), "[Orders]");
    // Brackets already around the name are kept, not added a second time.
    EXPECT_EQ(quoteOdbcTableName("[Order Details]"), "[Order Details]");
    // The closing bracket is doubled, or it would end the name after "a".
    EXPECT_EQ(quoteOdbcTableName("a]b"), "[a]]b]");
    EXPECT_EQ(quoteOdbcIdentifier("Order \"Lines\"", "\""), "\"Order \"\"Lines\"\"\"");
    // With no quote character given, brackets are the fallback.
    EXPECT_EQ(quoteOdbcIdentifier("x", ""), "[x]");
}

TEST(OdbcSqlRules, SourceTypesAndNamesMapAsTheWizardShowsThem) {
    const std::pair<const char*, const char*> keys[] = {
        {"nvarchar(50)", "varchar"},  {"DateTime2(7)", "timestamp"}, {"(x)", "varchar"},
        {"decimal (18,2)", "decimal"}, {"int2", "integer"},           {"int4", "integer"},
        {"int8", "bigint"},           {"BIGINT", "bigint"},          {"money", "decimal"},
        {"bit", "boolean"},           {"bool", "boolean"},           {"float4", "double"},
        {"float8", "double"},         {"timestamptz", "timestamptz"}, {"timestamp(3) with time zone", "timestamptz"},
        {"timestamp without time zone", "timestamp"}, {"bytea", "blob"}, {"uuid", "varchar"},
        {"json", "varchar"},          {"interval", "varchar"},       {"text", "varchar"},
    };
    // Case, and the parentheses with or without a space before them, do not affect the key, but
    // words after them do: "timestamp(3) with time zone" keeps its zone. A text without a type
    // name, like "(x)", falls back to varchar.
    for (const auto& [type, key] : keys) EXPECT_EQ(odbcSqlTypeToImportTypeKey(type), key) << type;
    EXPECT_EQ(odbcDecimalsFromSqlType("NUMERIC(10, 4)"), 4);
    EXPECT_EQ(odbcDecimalsFromSqlType("decimal(38,12)"), 12);
    // A scale of 40 is held to 38, the most digits a DuckDB DECIMAL has.
    EXPECT_EQ(odbcDecimalsFromSqlType("numeric(60,40)"), 38);
    EXPECT_EQ(odbcDecimalsFromSqlType("money"), 2);
    // A bare numeric states no scale, which is reported as no value and not as zero.
    EXPECT_EQ(odbcDecimalsFromSqlType("numeric"), std::nullopt);
    EXPECT_EQ(odbcDecimalsFromSqlType("int"), std::nullopt);
    // The source's width where DuckDB holds it; past 38 digits the decimals are kept.
    const std::tuple<const char*, int, const char*> widths[] = {
        {"numeric(12,6)", 6, "DECIMAL(12, 6)"}, {"numeric(12,6)", 2, "DECIMAL(8, 2)"},
        {"numeric", 12, "DECIMAL(38, 12)"},     {"numeric(50,4)", 4, "DECIMAL(38, 4)"},
        {"money", 2, "DECIMAL(18, 2)"},         {"numeric(30,2)", 20, "DECIMAL(38, 20)"},
    };
    // The width is the source's whole digits plus the chosen decimals, at most 38. numeric(12,6)
    // has 6 whole digits, so 2 decimals give DECIMAL(8, 2); numeric(30,2) with 20 decimals would
    // need 28 + 20 = 48, so it becomes DECIMAL(38, 20).
    for (const auto& [type, decimals, duck] : widths) {
        EXPECT_EQ(odbcImportTypeToDuckDb("decimal", decimals, odbcWholeDigitsFromSqlType(type)), duck) << type;
    }
    EXPECT_EQ(odbcImportTypeToDuckDb("timestamptz", 0), "TIMESTAMPTZ");
    EXPECT_EQ(odbcImportTypeToDuckDb("skipped", 2), "VARCHAR");
    EXPECT_EQ(sanitizeDestinationTableName("Sheet1$"), "Sheet1");
    EXPECT_EQ(sanitizeDestinationTableName("Order Details"), "Order_Details");
    // A leading digit gets a prefix, t_ for tables and c_ for columns.
    EXPECT_EQ(sanitizeDestinationTableName("2024 sales"), "t_2024_sales");
    EXPECT_EQ(sanitizeDestinationTableName("  "), "odbc_import");
    EXPECT_EQ(sanitizeDestinationColumnName("#"), "_");
    EXPECT_EQ(sanitizeDestinationColumnName("1st"), "c_1st");
}

TEST(OdbcSqlRules, CatalogTablesComeWithTheirSchema) {
    // The third row's name is blank and is dropped, which leaves two tables. A missing type in the
    // second row does not exclude it.
    OdbcResultSet standard{{"TABLE_CAT", "TABLE_SCHEM", "name", "TABLE_TYPE", "REMARKS"},
                           {{std::nullopt, std::string("public"), std::string("orders"), std::string("TABLE"), std::nullopt},
                            {std::nullopt, std::string("fin\"ance"), std::string("bud get"), std::nullopt, std::nullopt},
                            {std::nullopt, std::nullopt, std::string("  "), std::nullopt, std::nullopt}}};
    const std::vector<OdbcTableName> tables = parseCatalogTables(standard);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].display(), "public.orders");
    EXPECT_EQ(tables[1].display(), "fin\"ance.bud get");
    // Each part in the source's quotes, so a quote in a name cannot end it.
    EXPECT_EQ(tables[1].quoted("\""), "\"fin\"\"ance\".\"bud get\"");
    // Inside brackets a double quote is an ordinary character and stays single.
    EXPECT_EQ(tables[1].quoted("["), "[fin\"ance].[bud get]");
    // With headers that name neither schema nor table, the first column is taken as the table name
    // and the second is ignored.
    OdbcResultSet two{{"a", "b"}, {{std::string("first"), std::string("second")}}};
    ASSERT_EQ(parseCatalogTables(two).size(), 1u);
    EXPECT_EQ(parseCatalogTables(two)[0].display(), "first");
}


TEST(OdbcCatalog, ColumnsAreReadByHeaderOrByTheStandardPositions) {
    // The standard column catalog under names the reader does not know: positions 3, 4 and 5.
    std::vector<std::string> headers{"TABLE_CAT", "TABLE_SCHEM", "T", "C", "D", "N"};
    // Fills the headers up to 18 columns, so the positions can be used although "T", "C", "D" and
    // "N" say nothing.
    for (int i = 6; i < 18; ++i) headers.push_back(std::string("X").append(std::to_string(i)));
    std::vector<std::optional<std::string>> amount(18), stamp(18), blank(18);
    amount[3] = "Amount";
    amount[4] = "3";
    amount[5] = "numeric(12,4)";
    stamp[3] = "Stamp";
    stamp[4] = "93";
    // "dbo" is no type name, so the type has to come from the code 93 in position 4, which gives
    // TIMESTAMP below. For "Amount" the type text is usable and is kept with its scale of 4.
    stamp[5] = "dbo";
    blank[3] = " ";
    const auto columns = parseCatalogColumns(OdbcResultSet{headers, {amount, stamp, blank}});
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].sourceType, "numeric(12,4)");
    EXPECT_EQ(columns[0].importTypeKey, "decimal");
    EXPECT_EQ(columns[0].decimals, 4);
    EXPECT_EQ(columns[1].sourceType, "TIMESTAMP");
    EXPECT_EQ(columns[1].importTypeKey, "timestamp");

    std::vector<OdbcSourceColumn> mapped = columns;
    mapped[1].destinationName = "Posted At";
    // An alias is written where the destination name differs from the source's, so "Amount" stands
    // alone.
    EXPECT_EQ(buildMappedSelectSql(mapped, "Ledger", "\"Ledger\"", "\""),
              "SELECT \"Amount\", \"Stamp\" AS \"Posted At\" FROM \"Ledger\"");
    // With all columns skipped there is nothing to select, and the builder throws instead of
    // writing an empty list.
    for (auto& column : mapped) column.importTypeKey = "skipped";
    EXPECT_THROW(buildMappedSelectSql(mapped, "Ledger", "\"Ledger\"", "\""), FernhollowException);
    EXPECT_EQ(formatRowCount(std::nullopt), "\u2014");
    // Thousands are rounded to a whole number, so 1.5 becomes 2, while millions keep one decimal.
    // An unknown count shows as a dash, not as zero.
    EXPECT_EQ(formatRowCount(1500), "2 K");
    EXPECT_EQ(formatRowCount(1000000), "1.0 M");
}

}  // namespace
}  // namespace fernhollow
