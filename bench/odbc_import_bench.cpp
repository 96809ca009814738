// The ODBC import of N rows (FH_ODBC_BENCH_ROWS, default 1,000,000) of six columns (integer,
// numeric(12,6), date, timestamptz, two texts) from a PostgreSQL server the benchmark starts on a
// free loopback port, against the bare ODBC fetch loop over the same query with the same fetch
// settings (the driver's streaming attributes, blocks of 1024 rows, every column bound as the
// import binds it), which does nothing with the values, and against DuckDB's own append of rows of
// the same types and sizes into a project (appender, close and the checkpoint it brings). Each turn
// runs the three in another order and prints its times; the ratio counters are the medians of
// import / fetch loop and of DuckDB's append / fetch loop. As root, the server runs as the
// postgres user.
#include <benchmark/benchmark.h>

#include <sql.h>
#include <sqlext.h>

#include <duckdb.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_duckdb_importer.h"
#include "core/importers/odbc/odbc_import_config.h"

namespace {

using namespace fernhollow;
namespace fs = std::filesystem;

// Measures the ODBC import against two yardsticks: a plain fetch loop and a plain DuckDB append.
// The first call of server() sets up a private PostgreSQL instance in a temporary directory and
// fills its table; its destructor stops it and deletes the directory. Each turn of
// BM_OdbcImportFromPostgres then runs bareFetchLoop, the import and duckDbAppendAlone, the last
// two each in a new Project inside the server's directory. The SQL that fills the table, the
// column bindings, the requested column types and the values made in duckDbAppendAlone describe
// the same six columns and have to change together.
constexpr const char* kBin = "/usr/lib/postgresql/15/bin/";
constexpr const char* kPassword = "bench-pass";

long rowsWanted() { return bench_files::sizeFromEnvironment("FH_ODBC_BENCH_ROWS", 1000000); }

// Makes one shell argument of any text. A single quote inside closes the quoting, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'. The SQL given to psql depends on this,
// since it is full of quoted literals.
std::string quotedArg(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Returns the command's exit code, or -1 when it did not exit normally, for instance when a signal
// ended it. Callers that test for 0 therefore treat both as failure.
int shell(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// PostgreSQL's server programs refuse to run as root, so root hands the command to the postgres
// user; other users run it as themselves.
std::string asOwner(const std::string& command) {
    return ::geteuid() == 0 ? "runuser -u postgres -- " + command : command;
}

// Binds to port 0, left by the zeroed address, so that the system picks a free port, then reads
// the choice back. The socket is closed before returning because the server has to bind the same
// port itself.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The server, the table and a private ODBC driver list, made once and stopped at exit.
struct Server {
    fs::path root;
    int port = 0;
    // Turns true only once pg_ctl reports a started server. The benchmark skips itself without it,
    // and the destructor then has nothing to stop.
    bool running = false;

    Server() {
        // mkdtemp replaces the six X in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/fernhollow_odbc_bench_XXXXXX";
        root = ::mkdtemp(pattern);
        std::ofstream(root / "password") << kPassword << "\n";
        // The section name is the driver name that connectionString asks for. ODBCSYSINI points
        // the driver manager to this directory, so the driver need not be registered on the
        // machine.
        std::ofstream(root / "odbcinst.ini") << "[Bench PostgreSQL]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n";
        ::setenv("ODBCSYSINI", root.c_str(), 1);
        // Comes after the files are written and before initdb: the postgres user has to read the
        // password file and create the data directory in here.
        if (::geteuid() == 0) shell("chown -R postgres:postgres " + quotedArg(root.string()));
        port = freePort();
        const std::string data = (root / "data").string();
        if (shell(asOwner(std::string(kBin) + "initdb -D " + quotedArg(data) + " -U bench --auth=scram-sha-256 --pwfile=" +
                          quotedArg((root / "password").string()) + " -E UTF8 --locale=C.UTF-8")) != 0)
            return;
        // With fsync off the server does not wait for the disk while the table is filled; its data
        // is thrown away at exit, so durability has no value here. The text contains spaces and
        // reaches pg_ctl as one argument through quotedArg.
        const std::string options = "-c listen_addresses=127.0.0.1 -c port=" + std::to_string(port) +
                                    " -c unix_socket_directories=" + root.string() + " -c fsync=off";
        // The -w makes pg_ctl wait until the server is up, so the psql call below can connect at
        // once.
        if (shell(asOwner(std::string(kBin) + "pg_ctl -D " + quotedArg(data) + " -w -l " +
                          quotedArg((root / "server.log").string()) + " -o " + quotedArg(options) + " start")) != 0)
            return;
        // Set before the table is filled, so the destructor stops the server however the fill
        // ends.
        running = true;
        // Each row follows from its number g. Row 1000 has amount 0.142857, posted 2024-09-27,
        // stamped 1000 seconds after the start, account A23 and memo 12 as its last text. The
        // amount stays below 143, well inside numeric(12,6).
        psql("CREATE TABLE bench_rows (id integer, amount numeric(12,6), posted date, stamped timestamptz, "
             "account varchar(20), memo text); INSERT INTO bench_rows SELECT g, (g % 1000000) / 7000.0, "
             "date '2024-01-01' + (g % 365), timestamptz '2024-01-01 00:00:00-05' + g * interval '1 second', "
             "'A' || (g % 977), 'memo ' || (g % 13) FROM generate_series(1, " + std::to_string(rowsWanted()) + ") g;");
    }
    ~Server() {
        // Waits for the server to end before its directory is removed, so that it no longer uses
        // the files being deleted.
        if (running) shell(asOwner(std::string(kBin) + "pg_ctl -D " + quotedArg((root / "data").string()) + " -m fast -w stop"));
        // With an error code, remove_all reports file system errors there instead of throwing out
        // of the destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // The password travels in the environment, so psql does not stop to prompt, and -X keeps a
    // user's psqlrc from changing the session.
    int psql(const std::string& command) const {
        return shell(std::string("PGPASSWORD=") + kPassword + " psql -X -q -h 127.0.0.1 -p " + std::to_string(port) +
                     " -U bench -d postgres -c " + quotedArg(command));
    }
    // The closing semicolon matters: bareFetchLoop appends further attributes directly to this
    // string.
    std::string connectionString() const {
        return "Driver={Bench PostgreSQL};Server=127.0.0.1;Port=" + std::to_string(port) +
               ";Database=postgres;UID=bench;PWD=" + kPassword + ";";
    }
};

// A local static starts the server on the first call, not at program start, so a run that filters
// this benchmark out does not launch one.
Server& server() {
    static Server instance;
    return instance;
}

// Gives one side of a turn an empty project with the schema in place. The file path is initialized
// before the constructor body uses it, and the destructor closes the database before deleting its
// file.
struct Project {
    Project() {
        fs::remove(file);
        manager.openProject(file.string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    }
    ~Project() {
        manager.closeProject(true);
        fs::remove(file);
    }
    fs::path file = server().root / "bench.qxj";
    DuckDbManager manager;
};

// Fails the benchmark with the driver's words when a call did not succeed.
void odbcCheck(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) return;
    SQLCHAR state[6] = {0};
    SQLCHAR message[512] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Reads only the first diagnostic record. The buffers start zeroed, so without a record the
    // message is simply empty and the exception still names the step.
    SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
    throw std::runtime_error(std::string(what) + ": " + reinterpret_cast<const char*>(message));
}

// The bare fetch loop: connect, run the query, fetch every block; the rows it read.
long bareFetchLoop(const std::string& connectionString, const std::string& sql) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The ODBC version has to be declared on the environment before a connection handle can be
    // allocated from it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // The attributes the import's client adds for psqlodbc, so it hands the rows over in parts.
    const std::string text = connectionString + "UseDeclareFetch=1;Fetch=16384;";
    odbcCheck(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS,
                               nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, dbc, "connect");
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    constexpr SQLULEN kBlockRows = 1024;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlockRows), 0);
    // The driver writes the size of each fetched block here, so the variable has to live as long
    // as the statement fetches. The last block is usually short: 1,000,000 rows are 976 full
    // blocks and one of 576.
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    odbcCheck(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS), SQL_HANDLE_STMT,
              stmt, "query");
    // As the import binds them: the integer as a number, numbers, dates and instants as
    // characters, the texts wide (the long one in 1024 characters).
    struct Binding {
        SQLSMALLINT cType;
        std::size_t stride;
    };
    // The strides are in bytes. A wide text allows two UTF-16 units per character plus a
    // terminator, two bytes each: 20 characters need (20 * 2 + 1) * 2 = 82 bytes, 1024 need 4098.
    const Binding bindings[] = {{SQL_C_SBIGINT, sizeof(SQLBIGINT)}, {SQL_C_CHAR, 65},          {SQL_C_CHAR, 65},
                                {SQL_C_CHAR, 65},                   {SQL_C_WCHAR, (20 * 2 + 1) * 2}, {SQL_C_WCHAR, (1024 * 2 + 1) * 2}};
    std::vector<std::vector<unsigned char>> buffers;
    std::vector<std::vector<SQLLEN>> indicators;
    for (std::size_t c = 0; c < std::size(bindings); ++c) {
        // Each column gets an array of its own with room for a whole block. The driver keeps the
        // bare addresses; growth of the outer vector moves the inner vectors but not their
        // storage, so columns already bound stay valid.
        buffers.emplace_back(bindings[c].stride * kBlockRows);
        indicators.emplace_back(kBlockRows);
        SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c + 1), bindings[c].cType, buffers[c].data(),
                   static_cast<SQLLEN>(bindings[c].stride), indicators[c].data());
    }
    long rows = 0;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        // The end of the rows has to be tested before odbcCheck, which would take this code for an
        // error.
        if (rc == SQL_NO_DATA) break;
        odbcCheck(rc, SQL_HANDLE_STMT, stmt, "fetch");
        rows += static_cast<long>(fetched);
    }
    // Handles go in reverse order of creation, and a connection has to be disconnected before its
    // handle can be freed.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rows;
}

// DuckDB's part alone: rows like the table's (the same values, already typed) appended to a new
// table of the import's types, a chunk at a time, and the appender closed.
void duckDbAppendAlone(DuckDbManager& manager, long rows) {
    const duckdb_connection connection = manager.rawConnection();
    duckdb_result result;
    duckdb_query(connection,
                 "CREATE TABLE alone (id INTEGER, amount DECIMAL(12, 6), posted DATE, stamped TIMESTAMPTZ, "
                 "account VARCHAR, memo VARCHAR)",
                 &result);
    duckdb_destroy_result(&result);
    duckdb_appender appender = nullptr;
    if (duckdb_appender_create(connection, nullptr, "alone", &appender) == DuckDBError) {
        throw std::runtime_error("the appender did not open");
    }
    std::vector<duckdb_logical_type> types;
    // The types come from the appender, so the chunk matches the table's columns. Each one is
    // owned here and destroyed at the end.
    for (idx_t c = 0; c < duckdb_appender_column_count(appender); ++c) types.push_back(duckdb_appender_column_type(appender, c));
    duckdb_data_chunk chunk = duckdb_create_data_chunk(types.data(), types.size());
    const idx_t capacity = duckdb_vector_size();
    constexpr int64_t kDayMicros = 86400LL * 1000000;
    const int32_t firstDay = 19723;  // 2024-01-01
    // Microseconds since 1970 in UTC. The table's instants start at midnight with offset -05,
    // which is 05:00 UTC, hence the five hours.
    const int64_t firstInstant = firstDay * kDayMicros + 5LL * 3600 * 1000000;
    // The header has no step because the inner loop advances g. With a capacity of 2048, a million
    // rows make 488 full chunks and a last one of 576.
    for (long g = 1; g <= rows;) {
        const idx_t n = static_cast<idx_t>(std::min<long>(static_cast<long>(capacity), rows - g + 1));
        // The pointers are fetched anew in each round because resetting the chunk can make the
        // earlier ones stale. Their types follow DuckDB's storage: DECIMAL(12, 6) is a 64-bit
        // integer scaled by a million.
        auto* ids = static_cast<int32_t*>(duckdb_vector_get_data(duckdb_data_chunk_get_vector(chunk, 0)));
        auto* amounts = static_cast<int64_t*>(duckdb_vector_get_data(duckdb_data_chunk_get_vector(chunk, 1)));
        auto* days = static_cast<int32_t*>(duckdb_vector_get_data(duckdb_data_chunk_get_vector(chunk, 2)));
        auto* instants = static_cast<int64_t*>(duckdb_vector_get_data(duckdb_data_chunk_get_vector(chunk, 3)));
        for (idx_t r = 0; r < n; ++r, ++g) {
            ids[r] = static_cast<int32_t>(g);
            // The amount in millionths: row 3500 gives 3500 * 1000000 / 7000 = 500000, which reads
            // as 0.500000. Multiplying before dividing keeps the six decimals.
            amounts[r] = (g % 1000000) * 1000000 / 7000;
            days[r] = firstDay + static_cast<int32_t>(g % 365);
            instants[r] = firstInstant + g * 1000000;
            // Written by hand: GCC 12 at -O3 misreads a string concatenation here.
            char account[16] = "A";
            char memo[16] = "memo ";
            // to_chars writes no terminator, so the end pointer gives the length passed on below.
            // The longest account is A976, far within the 16 bytes.
            const char* accountEnd = std::to_chars(account + 1, account + sizeof account, g % 977).ptr;
            const char* memoEnd = std::to_chars(memo + 5, memo + sizeof memo, g % 13).ptr;
            duckdb_vector_assign_string_element_len(duckdb_data_chunk_get_vector(chunk, 4), r, account,
                                                    static_cast<idx_t>(accountEnd - account));
            duckdb_vector_assign_string_element_len(duckdb_data_chunk_get_vector(chunk, 5), r, memo,
                                                    static_cast<idx_t>(memoEnd - memo));
        }
        // The row count has to be set before the append, which takes only that many rows from the
        // chunk.
        duckdb_data_chunk_set_size(chunk, n);
        if (duckdb_append_data_chunk(appender, chunk) == DuckDBError) throw std::runtime_error(duckdb_appender_error(appender));
        duckdb_data_chunk_reset(chunk);
    }
    // Closing flushes the rows still buffered, so an error in them can first appear here; this
    // also puts the flush inside the measured time.
    if (duckdb_appender_close(appender) == DuckDBError) throw std::runtime_error(duckdb_appender_error(appender));
    duckdb_appender_destroy(&appender);
    duckdb_destroy_data_chunk(&chunk);
    for (auto& type : types) duckdb_destroy_logical_type(&type);
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper of the
// two middle values, and an empty list gives 0.
double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_OdbcImportFromPostgres(benchmark::State& state) {
    Server& s = server();
    if (!s.running) {
        state.SkipWithError("the PostgreSQL server did not start");
        return;
    }
    const std::string select = "SELECT id, amount, posted, stamped, account, memo FROM bench_rows ORDER BY id";
    OdbcImportConfig config;
    config.tableName = "ours";
    config.sourceSql = select;
    OdbcImportRequest request;
    // The same types as the table that duckDbAppendAlone creates, so both sides write the same
    // kind of columns.
    request.columnTypes = {{"id", "INTEGER"},         {"amount", "DECIMAL(12, 6)"}, {"posted", "DATE"},
                           {"stamped", "TIMESTAMPTZ"}, {"account", "VARCHAR"},       {"memo", "VARCHAR"}};
    request.sql = select;
    request.tableName = "ours";
    request.writeCommandLog = false;
    double oursTotal = 0;
    double loopTotal = 0;
    double aloneTotal = 0;
    std::vector<double> importRatios, aloneRatios;
    long turn = 0;
    long fetchedRows = 0;
    int64_t importedRows = 0;
    for (auto _ : state) {
        double ours = 0, loop = 0, alone = 0;
        // The Project objects are made outside secondsOf, so opening, schema and closing are not
        // measured. The import's connection is made inside, as bareFetchLoop also connects within
        // its measured time.
        const std::function<void()> sides[] = {
            [&] { loop = bench_files::secondsOf([&] { fetchedRows = bareFetchLoop(s.connectionString(), select); }); },
            [&] {
                Project project;
                ours = bench_files::secondsOf([&] {
                    OdbcConnection connection;
                    connection.connect(s.connectionString());
                    importedRows = importOdbcQueryToDuckDb(project.manager, connection, config, request).rowCount();
                });
            },
            [&] {
                Project project;
                alone = bench_files::secondsOf([&] { duckDbAppendAlone(project.manager, rowsWanted()); });
            }};
        // Rotates the starting side: turn 0 runs 0, 1, 2, turn 1 runs 1, 2, 0 and turn 2 runs 2,
        // 0, 1. Over the three iterations each side takes each position once.
        for (int i = 0; i < 3; ++i) sides[(turn + i) % 3]();
        ++turn;
        std::fprintf(stderr, "turn %ld: import %.2f s, fetch loop %.2f s, DuckDB append alone %.2f s (%.2fx, %.2fx)\n",
                     turn, ours, loop, alone, ours / loop, alone / loop);
        oursTotal += ours;
        loopTotal += loop;
        aloneTotal += alone;
        // The ratio is taken within a turn, where both runs saw similar conditions; the median at
        // the end then keeps one disturbed turn from deciding the result.
        importRatios.push_back(ours / loop);
        aloneRatios.push_back(alone / loop);
    }
    if (fetchedRows != rowsWanted() || importedRows != rowsWanted()) {
        state.SkipWithError("a run did not read every row");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["import_s"] = oursTotal / n;
    state.counters["fetch_loop_s"] = loopTotal / n;
    state.counters["duckdb_append_s"] = aloneTotal / n;
    state.counters["ratio"] = medianOf(importRatios);
    state.counters["append_ratio"] = medianOf(aloneRatios);
    state.counters["rows_per_s"] = static_cast<double>(rowsWanted()) / (oursTotal / n);
}

BENCHMARK(BM_OdbcImportFromPostgres)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
