#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/importers/odbc/odbc_driver_kind.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// The ODBC driver manager (unixODBC's libodbc.so.2) could not be loaded.
class OdbcLibraryMissingException : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// A failure reported by the driver manager or a driver; the text is already redacted.
class OdbcException : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

struct OdbcDriverInfo {
    std::string name;
    std::optional<std::string> version;  // DriverODBCVer of its attributes, when it gives one
    OdbcDriverKind kind() const;
    bool isExcelDriver() const;   // the name holds "excel"
    bool isAccessDriver() const;  // the name holds "access"
    // Excel and Access drivers read a file the user picks, not a server.
    bool requiresDatabaseFile() const;
};

struct OdbcDataSourceInfo {
    std::string name;
    std::string driver;  // the driver's description as the data source names it
    // By its driver's name or its own.
    bool isExcelDriver() const;
    bool isAccessDriver() const;
    bool requiresDatabaseFile() const;
};

// The rows of one catalog call or query: column names, then rows of cells (none for NULL).
struct OdbcResultSet {
    std::vector<std::string> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
};

struct OdbcResultColumn {
    std::string name;
    int sqlType = 0;       // the ODBC type code the driver reports
    std::string typeName;  // the source's own name of the type (SQL_DESC_TYPE_NAME), e.g. "timestamptz"
};

// How a caller reads the values of a column. Integers come as numbers where the driver's numbers
// are known to be the values of its texts; the texts of dates and timestamps are the server's own
// where the driver would otherwise reprint them in its form. `instant` is a timestamp with time
// zone as its UTC wall time. Anything else comes as text, the server's own where the driver's
// would drop part of it (an offset, a BC era) or change it (upper-case uuids).
enum class OdbcReadAs { text, integer, date, timestamp, instant };

// One value of a row: NULL, a text, or the number of an integer read as a number.
struct OdbcCell {
    bool null = true;
    bool isNumber = false;
    std::string_view text;
    int64_t number = 0;
};

// The driver manager, loaded once per process at first use. `load` with another file name serves
// the tests of a machine without it.
class OdbcLibrary {
public:
    static constexpr const char* kDefaultFile = "libodbc.so.2";
    // Throws OdbcLibraryMissingException with the user's text when the file cannot be loaded. Once
    // one is loaded it stays; another file asked for later is checked but not put in its place.
    static void ensureLoaded(const char* file = kDefaultFile);
    static std::string missingMessage(const std::string& file);
    // The missing message when `file` cannot be loaded as a driver manager; none when it can.
    // Leaves the library in use alone.
    static std::optional<std::string> probe(const char* file);
};

class OdbcCursor;

// One environment and at most one connection. Closes both when destroyed.
class OdbcConnection {
public:
    OdbcConnection();
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    static std::vector<OdbcDriverInfo> listDrivers();
    static std::vector<OdbcDataSourceInfo> listDataSources();

    // `secrets` are masked in the failure text besides what redactSecrets finds.
    void connect(const std::string& connectionString, const std::vector<std::string>& secrets = {});
    bool isConnected() const;
    void disconnect();

    std::string dbmsName() const;            // SQL_DBMS_NAME, e.g. "PostgreSQL"
    std::string identifierQuoteChar() const;  // SQL_IDENTIFIER_QUOTE_CHAR: "\"", "[", "`" or ""

    // Tables and views; `catalog` narrows the listing to one catalog (an Access file).
    OdbcResultSet listTables(const std::optional<std::string>& catalog = std::nullopt);
    // The columns of one table; an empty schema is not given to the driver.
    OdbcResultSet listColumns(const std::string& schema, const std::string& table);
    // Runs a statement and reads its whole result (small previews and catalog reads).
    OdbcResultSet query(const std::string& sql, int64_t maxRows = -1);
    // Prepares a read-only query: refused when the driver says it yields no result set. `readAs`
    // tells how the caller would like each column read; text where it is not given. `blockRows`
    // is the rows asked per fetch (kDefaultBlockRows when not given), fewer where a block would
    // outgrow kMaxBlockBytes.
    std::unique_ptr<OdbcCursor> openCursor(const std::string& sql,
                                           const std::function<OdbcReadAs(const OdbcResultColumn&)>& readAs = {},
                                           std::optional<long long> blockRows = std::nullopt);
    static constexpr long long kDefaultBlockRows = 1024;
    static constexpr std::size_t kMaxBlockBytes = std::size_t{32} << 20;

    struct Handles;

private:
    std::unique_ptr<Handles> handles_;
};

// The result of one query, fetched in blocks of rows.
class OdbcCursor {
public:
    ~OdbcCursor();
    const std::vector<OdbcResultColumn>& columns() const;
    // The rows each fetch asks of the driver.
    std::size_t rowsPerFetch() const;
    using Cells = std::vector<OdbcCell>;
    // Hands each row of the next block to `row` (the texts live until it returns); false at the end.
    bool fetchRows(const std::function<void(const Cells&)>& row);
    // The next block as copies of texts (a cursor opened without `readAs`); false at the end.
    bool fetchBlock(std::vector<std::vector<std::optional<std::string>>>& block);

    struct State;
    explicit OdbcCursor(std::unique_ptr<State> state);

private:
    std::unique_ptr<State> state_;
};

}  // namespace fernhollow
