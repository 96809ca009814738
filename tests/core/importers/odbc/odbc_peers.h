#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/test_support.h"

namespace fernhollow::testing {

constexpr const char* kOdbcDriverFolder = "/usr/lib/x86_64-linux-gnu/odbc/";
constexpr const char* kPostgresBin = "/usr/lib/postgresql/15/bin/";

inline std::string odbcShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command; gives its exit code and what it printed (stdout and stderr).
inline int runShell(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = pclose(pipe);
    if (output) *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private driver and data source registry for this process (and the application it starts):
// unixODBC reads ODBCSYSINI and ODBCINI before its first environment, so this is set up once.
class OdbcRegistry {
public:
    static OdbcRegistry& shared() {
        static OdbcRegistry registry;
        return registry;
    }
    const std::filesystem::path& folder() const { return dir_.path(); }
    // Data sources are added before the first listing of the process reads them.
    void addDataSource(const std::string& name, const std::string& body) {
        std::ofstream(dir_.path() / "odbc.ini", std::ios::app) << "[" << name << "]\n" << body << "\n";
    }

private:
    OdbcRegistry() {
        // The Access- and Excel-named entries stand for drivers that read a file the user picks:
        // the SQLite driver under those names, a double of their listing rules (it reads the file
        // a data source names, not the one picked).
        std::ofstream(dir_.path() / "odbcinst.ini")
            << "[FH Access Files]\nDriver=" << kOdbcDriverFolder << "libsqlite3odbc.so\n\n"
            << "[FH Excel Files]\nDriver=" << kOdbcDriverFolder << "libsqlite3odbc.so\n\n"
            << "[FH SQLite3]\nDriver=" << kOdbcDriverFolder << "libsqlite3odbc.so\nDriverODBCVer=03.00\n\n"
            << "[FH PostgreSQL ANSI]\nDriver=" << kOdbcDriverFolder << "psqlodbca.so\n\n"
            << "[FH PostgreSQL Unicode]\nDriver=" << kOdbcDriverFolder << "psqlodbcw.so\n";
        std::ofstream(dir_.path() / "odbc.ini") << "";
        std::ofstream(dir_.path() / "user_odbc.ini") << "";
        ::setenv("ODBCSYSINI", dir_.path().c_str(), 1);
        ::setenv("ODBCINI", (dir_.path() / "user_odbc.ini").c_str(), 1);
    }
    TempDir dir_;
};

// SQLite's own library, loaded the way the ODBC driver loads it (libsqlite3.so.0 comes with the
// driver), for writing the fixtures and for the independent reading of the source.
class SqliteLibrary {
public:
    static SqliteLibrary& shared() {
        static SqliteLibrary library;
        return library;
    }
    using Open = int (*)(const char*, void**);
    using Close = int (*)(void*);
    using Exec = int (*)(void*, const char*, void*, void*, char**);
    using Prepare = int (*)(void*, const char*, int, void**, const char**);
    using Step = int (*)(void*);
    using Finalize = int (*)(void*);
    using ColumnCount = int (*)(void*);
    using ColumnType = int (*)(void*, int);
    using ColumnText = const unsigned char* (*)(void*, int);
    using ErrorMessage = const char* (*)(void*);
    Open open = nullptr;
    Close close = nullptr;
    Exec exec = nullptr;
    Prepare prepare = nullptr;
    Step step = nullptr;
    Finalize finalize = nullptr;
    ColumnCount columnCount = nullptr;
    ColumnType columnType = nullptr;
    ColumnText columnText = nullptr;
    ErrorMessage errorMessage = nullptr;

private:
    SqliteLibrary() {
        void* handle = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        open = reinterpret_cast<Open>(dlsym(handle, "sqlite3_open"));
        close = reinterpret_cast<Close>(dlsym(handle, "sqlite3_close"));
        exec = reinterpret_cast<Exec>(dlsym(handle, "sqlite3_exec"));
        prepare = reinterpret_cast<Prepare>(dlsym(handle, "sqlite3_prepare_v2"));
        step = reinterpret_cast<Step>(dlsym(handle, "sqlite3_step"));
        finalize = reinterpret_cast<Finalize>(dlsym(handle, "sqlite3_finalize"));
        columnCount = reinterpret_cast<ColumnCount>(dlsym(handle, "sqlite3_column_count"));
        columnType = reinterpret_cast<ColumnType>(dlsym(handle, "sqlite3_column_type"));
        columnText = reinterpret_cast<ColumnText>(dlsym(handle, "sqlite3_column_text"));
        errorMessage = reinterpret_cast<ErrorMessage>(dlsym(handle, "sqlite3_errmsg"));
    }
};

// A SQLite database file, written and read back through SQLite itself, beside the ODBC driver.
class SqlitePeer {
public:
    SqlitePeer() : path_((dir_.path() / "ledger.db").string()) {}
    const std::string& path() const { return path_; }
    void run(const std::string& sql) {
        SqliteLibrary& lib = SqliteLibrary::shared();
        ASSERT_NE(lib.open, nullptr) << "libsqlite3.so.0 could not be loaded";
        void* db = nullptr;
        ASSERT_EQ(lib.open(path_.c_str(), &db), 0);
        char* error = nullptr;
        const int rc = lib.exec(db, sql.c_str(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        lib.close(db);
        ASSERT_EQ(rc, 0) << message;
    }
    // Cells joined by "|", NULL written as NULL, a line per row.
    std::string read(const std::string& sql) const {
        SqliteLibrary& lib = SqliteLibrary::shared();
        if (!lib.open) return "libsqlite3.so.0 could not be loaded";
        void* db = nullptr;
        lib.open(path_.c_str(), &db);
        void* statement = nullptr;
        std::string out;
        if (lib.prepare(db, sql.c_str(), -1, &statement, nullptr) != 0) {
            out = std::string("error: ") + lib.errorMessage(db);
        } else {
            constexpr int kRow = 100;
            constexpr int kNull = 5;
            while (lib.step(statement) == kRow) {
                for (int c = 0; c < lib.columnCount(statement); ++c) {
                    if (c) out += "|";
                    out += lib.columnType(statement, c) == kNull
                               ? std::string("NULL")
                               : std::string(reinterpret_cast<const char*>(lib.columnText(statement, c)));
                }
                out += "\n";
            }
            lib.finalize(statement);
        }
        lib.close(db);
        return out;
    }

private:
    TempDir dir_;
    std::string path_;
};

inline int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// A PostgreSQL server in a data folder of its own on a free loopback port, with password login,
// stopped when the process ends. The server refuses to run as root, so then it runs as the
// postgres user, which owns the folder.
class PostgresPeer {
public:
    static constexpr const char* kUser = "auditor";
    static constexpr const char* kPassword = "pg-Secret;7}x";
    static constexpr const char* kDatabase = "ledger";

    static PostgresPeer& shared() {
        static PostgresPeer peer;
        return peer;
    }
    bool running() const { return running_; }
    const std::string& failure() const { return failure_; }
    int port() const { return port_; }
    std::string psql(const std::string& sql) const {
        std::string out;
        runShell("PGPASSWORD=" + odbcShellQuoted(kPassword) + " psql -X -q -At -P null=NULL -F '|' -h 127.0.0.1 -p " +
                     std::to_string(port_) + " -U " + kUser + " -d " + kDatabase + " -c " + odbcShellQuoted(sql),
                 &out);
        return out;
    }
    void run(const std::string& sql) {
        std::string out;
        ASSERT_EQ(runShell("PGPASSWORD=" + odbcShellQuoted(kPassword) + " psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " +
                               std::to_string(port_) + " -U " + kUser + " -d " + kDatabase + " -c " + odbcShellQuoted(sql),
                           &out),
                  0)
            << out;
    }
    ~PostgresPeer() {
        if (running_) runShell(asOwner(std::string(kPostgresBin) + "pg_ctl -D " + odbcShellQuoted(data_) + " -m fast -w stop"));
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

private:
    PostgresPeer() {
        char pattern[] = "/tmp/fernhollow_pg_XXXXXX";
        root_ = ::mkdtemp(pattern);
        data_ = root_ + "/data";
        const std::string passwordFile = root_ + "/password";
        std::ofstream(passwordFile) << kPassword << "\n";
        if (::geteuid() == 0) runShell("chown -R postgres:postgres " + odbcShellQuoted(root_));
        std::string out;
        if (runShell(asOwner(std::string(kPostgresBin) + "initdb -D " + odbcShellQuoted(data_) + " -U " + kUser +
                             " --auth=scram-sha-256 --pwfile=" + odbcShellQuoted(passwordFile) + " -E UTF8 --locale=C.UTF-8"),
                     &out) != 0) {
            failure_ = "initdb failed: " + out;
            return;
        }
        // The port is free when chosen, not when the server binds it: another test's server (tests
        // run side by side) may take it in between, so a failed start tries another.
        for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
            port_ = freeLoopbackPort();
            const std::string options = "-c listen_addresses=127.0.0.1 -c port=" + std::to_string(port_) +
                                        " -c unix_socket_directories=" + root_ + " -c fsync=off";
            running_ = runShell(asOwner(std::string(kPostgresBin) + "pg_ctl -D " + odbcShellQuoted(data_) + " -l " +
                                        odbcShellQuoted(root_ + "/server.log") + " -w -o " + odbcShellQuoted(options) +
                                        " start"),
                                &out) == 0;
        }
        if (!running_) {
            failure_ = "pg_ctl start failed: " + out;
            return;
        }
        runShell("PGPASSWORD=" + odbcShellQuoted(kPassword) + " psql -X -q -h 127.0.0.1 -p " + std::to_string(port_) +
                 " -U " + kUser + " -d postgres -c " + odbcShellQuoted(std::string("CREATE DATABASE ") + kDatabase));
    }
    static std::string asOwner(const std::string& command) {
        if (::geteuid() != 0) return command;
        return "runuser -u postgres -- " + command;
    }

    std::string root_;
    std::string data_;
    std::string failure_;
    int port_ = 0;
    bool running_ = false;
};

}  // namespace fernhollow::testing
