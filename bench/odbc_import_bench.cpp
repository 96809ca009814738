// The ODBC import of N rows (FH_ODBC_BENCH_ROWS, default 1,000,000) of six columns (integer,
// decimal, date, timestamp, two texts) from a PostgreSQL server the benchmark starts on a free
// loopback port, against `psql \copy ... TO csv` plus DuckDB's read_csv of that file into a table.
// The ratio counter is ours / theirs. As root, the server runs as the postgres user.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_files.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_duckdb_importer.h"
#include "core/importers/odbc/odbc_import_config.h"
#include "core/sql_utils/sql_quoting.h"

namespace {

using namespace fernhollow;
namespace fs = std::filesystem;

constexpr const char* kBin = "/usr/lib/postgresql/15/bin/";
constexpr const char* kPassword = "bench-pass";

long rowsWanted() { return bench_files::sizeFromEnvironment("FH_ODBC_BENCH_ROWS", 1000000); }

std::string quotedArg(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int shell(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string asOwner(const std::string& command) {
    return ::geteuid() == 0 ? "runuser -u postgres -- " + command : command;
}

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
    bool running = false;

    Server() {
        char pattern[] = "/tmp/fernhollow_odbc_bench_XXXXXX";
        root = ::mkdtemp(pattern);
        std::ofstream(root / "password") << kPassword << "\n";
        std::ofstream(root / "odbcinst.ini") << "[Bench PostgreSQL]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n";
        ::setenv("ODBCSYSINI", root.c_str(), 1);
        if (::geteuid() == 0) shell("chown -R postgres:postgres " + quotedArg(root.string()));
        port = freePort();
        const std::string data = (root / "data").string();
        if (shell(asOwner(std::string(kBin) + "initdb -D " + quotedArg(data) + " -U bench --auth=scram-sha-256 --pwfile=" +
                          quotedArg((root / "password").string()) + " -E UTF8 --locale=C.UTF-8")) != 0)
            return;
        const std::string options = "-c listen_addresses=127.0.0.1 -c port=" + std::to_string(port) +
                                    " -c unix_socket_directories=" + root.string() + " -c fsync=off";
        if (shell(asOwner(std::string(kBin) + "pg_ctl -D " + quotedArg(data) + " -w -l " +
                          quotedArg((root / "server.log").string()) + " -o " + quotedArg(options) + " start")) != 0)
            return;
        running = true;
        psql("CREATE TABLE bench_rows (id integer, amount numeric(12,2), posted date, stamped timestamp, "
             "account varchar(20), memo text); INSERT INTO bench_rows SELECT g, (g % 100000) / 100.0, "
             "date '2024-01-01' + (g % 365), timestamp '2024-01-01' + g * interval '1 second', 'A' || (g % 977), "
             "'memo ' || (g % 13) FROM generate_series(1, " + std::to_string(rowsWanted()) + ") g;");
    }
    ~Server() {
        if (running) shell(asOwner(std::string(kBin) + "pg_ctl -D " + quotedArg((root / "data").string()) + " -m fast -w stop"));
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    int psql(const std::string& command) const {
        return shell(std::string("PGPASSWORD=") + kPassword + " psql -X -q -h 127.0.0.1 -p " + std::to_string(port) +
                     " -U bench -d postgres -c " + quotedArg(command));
    }
    std::string connectionString() const {
        return "Driver={Bench PostgreSQL};Server=127.0.0.1;Port=" + std::to_string(port) +
               ";Database=postgres;UID=bench;PWD=" + kPassword + ";";
    }
};

Server& server() {
    static Server instance;
    return instance;
}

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

void BM_OdbcImportFromPostgres(benchmark::State& state) {
    Server& s = server();
    if (!s.running) {
        state.SkipWithError("the PostgreSQL server did not start");
        return;
    }
    const std::string select = "SELECT id, amount, posted, stamped, account, memo FROM bench_rows ORDER BY id";
    const std::string csv = (s.root / "bench_rows.csv").string();
    OdbcImportConfig config;
    config.tableName = "ours";
    config.sourceSql = select;
    OdbcImportRequest request;
    request.columnTypes = {{"id", "INTEGER"},       {"amount", "DECIMAL(18, 2)"}, {"posted", "DATE"},
                           {"stamped", "TIMESTAMP"}, {"account", "VARCHAR"},       {"memo", "VARCHAR"}};
    request.sql = select;
    request.tableName = "ours";
    request.writeCommandLog = false;
    double oursTotal = 0;
    double theirsTotal = 0;
    long turn = 0;
    for (auto _ : state) {
        Project project;
        bench_files::timeInTurn(
            turn++,
            [&] {
                s.psql("\\copy (" + select + ") TO " + quotedArg(csv) + " CSV HEADER");
                project.manager.execute("CREATE OR REPLACE TABLE main.theirs AS SELECT * FROM read_csv(" +
                                        duckDbSqlStringLiteral(csv) + ")");
            },
            theirsTotal,
            [&] {
                OdbcConnection connection;
                connection.connect(s.connectionString());
                importOdbcQueryToDuckDb(project.manager, connection, config, request);
            },
            oursTotal);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = oursTotal / n;
    state.counters["copy_read_csv_s"] = theirsTotal / n;
    state.counters["ratio"] = oursTotal / theirsTotal;
    state.counters["rows_per_s"] = static_cast<double>(rowsWanted()) / (oursTotal / n);
}

BENCHMARK(BM_OdbcImportFromPostgres)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
