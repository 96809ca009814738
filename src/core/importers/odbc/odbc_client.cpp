#include "core/importers/odbc/odbc_client.h"

#include <dlfcn.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <set>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "core/importers/odbc/odbc_sql_rules.h"
#include "core/utils/config_text.h"
#include "core/secrets/secret_redaction.h"

namespace fernhollow {

namespace odbc_client_detail {

// The entry points of the driver manager, resolved by name once it is loaded.
struct OdbcEntryPoints {
    decltype(&::SQLAllocHandle) allocHandle = nullptr;
    decltype(&::SQLFreeHandle) freeHandle = nullptr;
    decltype(&::SQLSetEnvAttr) setEnvAttr = nullptr;
    decltype(&::SQLSetConnectAttr) setConnectAttr = nullptr;
    decltype(&::SQLDriverConnectW) driverConnect = nullptr;
    decltype(&::SQLDisconnect) disconnect = nullptr;
    decltype(&::SQLGetDiagRecW) getDiagRec = nullptr;
    decltype(&::SQLGetInfoW) getInfo = nullptr;
    decltype(&::SQLDriversW) drivers = nullptr;
    decltype(&::SQLDataSourcesW) dataSources = nullptr;
    decltype(&::SQLTablesW) tables = nullptr;
    decltype(&::SQLColumnsW) columns = nullptr;
    decltype(&::SQLPrepareW) prepare = nullptr;
    decltype(&::SQLExecute) execute = nullptr;
    decltype(&::SQLNumResultCols) numResultCols = nullptr;
    decltype(&::SQLDescribeColW) describeCol = nullptr;
    decltype(&::SQLColAttributeW) colAttribute = nullptr;
    decltype(&::SQLSetStmtAttr) setStmtAttr = nullptr;
    decltype(&::SQLBindCol) bindCol = nullptr;
    decltype(&::SQLFetch) fetch = nullptr;
    decltype(&::SQLGetData) getData = nullptr;
    decltype(&::SQLCloseCursor) closeCursor = nullptr;
    decltype(&::SQLSetPos) setPos = nullptr;  // optional: long values in blocks need it
};

OdbcEntryPoints& odbcApi() {
    static OdbcEntryPoints table;
    return table;
}

std::mutex& odbcLoadMutex() {
    static std::mutex mutex;
    return mutex;
}

bool& odbcLoadedFlag() {
    static bool loaded = false;
    return loaded;
}

std::string& odbcLoadedFile() {
    static std::string file;
    return file;
}

template <class Fn>
bool resolveSymbol(void* library, const char* name, Fn& slot) {
    slot = reinterpret_cast<Fn>(dlsym(library, name));
    return slot != nullptr;
}

bool resolveOdbcSymbols(void* library, OdbcEntryPoints& a) {
    return resolveSymbol(library, "SQLAllocHandle", a.allocHandle) && resolveSymbol(library, "SQLFreeHandle", a.freeHandle) &&
           resolveSymbol(library, "SQLSetEnvAttr", a.setEnvAttr) && resolveSymbol(library, "SQLSetConnectAttr", a.setConnectAttr) &&
           resolveSymbol(library, "SQLDriverConnectW", a.driverConnect) && resolveSymbol(library, "SQLDisconnect", a.disconnect) &&
           resolveSymbol(library, "SQLGetDiagRecW", a.getDiagRec) && resolveSymbol(library, "SQLGetInfoW", a.getInfo) &&
           resolveSymbol(library, "SQLDriversW", a.drivers) && resolveSymbol(library, "SQLDataSourcesW", a.dataSources) &&
           resolveSymbol(library, "SQLTablesW", a.tables) && resolveSymbol(library, "SQLColumnsW", a.columns) &&
           resolveSymbol(library, "SQLPrepareW", a.prepare) && resolveSymbol(library, "SQLExecute", a.execute) &&
           resolveSymbol(library, "SQLNumResultCols", a.numResultCols) && resolveSymbol(library, "SQLDescribeColW", a.describeCol) &&
           resolveSymbol(library, "SQLColAttributeW", a.colAttribute) &&
           resolveSymbol(library, "SQLSetStmtAttr", a.setStmtAttr) && resolveSymbol(library, "SQLBindCol", a.bindCol) &&
           resolveSymbol(library, "SQLFetch", a.fetch) && resolveSymbol(library, "SQLGetData", a.getData) &&
           resolveSymbol(library, "SQLCloseCursor", a.closeCursor) &&
           (resolveSymbol(library, "SQLSetPos", a.setPos) || true);
}

bool sqlOk(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// unixODBC's SQLWCHAR is UTF-16.
std::u16string utf16Of(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t code = 0xFFFD;
        std::size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c >> 5) == 0x6 && i + 1 < text.size()) {
            code = ((c & 0x1F) << 6) | (text[i + 1] & 0x3F);
            length = 2;
        } else if ((c >> 4) == 0xE && i + 2 < text.size()) {
            code = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
            length = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < text.size()) {
            code = ((c & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) | (text[i + 3] & 0x3F);
            length = 4;
        }
        i += length;
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

void appendUtf8Of(std::string& out, const SQLWCHAR* text, std::size_t units) {
    for (std::size_t i = 0; i < units; ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
}

std::string utf8Of(const SQLWCHAR* text, std::size_t units) {
    std::string out;
    out.reserve(units);
    appendUtf8Of(out, text, units);
    return out;
}

std::string utf8Of(const SQLWCHAR* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    return utf8Of(text, n);
}

SQLWCHAR* wideBuffer(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

// Every diagnostic record of a handle: "[SQLSTATE] message", one per line.
std::string odbcDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::string out;
    for (SQLSMALLINT record = 1; record < 20; ++record) {
        SQLWCHAR state[6] = {0};
        SQLWCHAR message[1024] = {0};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc = odbcApi().getDiagRec(type, handle, record, state, &native, message,
                                              static_cast<SQLSMALLINT>(sizeof message / sizeof message[0]), &length);
        if (!sqlOk(rc)) break;
        if (!out.empty()) out += "\n";
        out += '[';
        out += utf8Of(state);
        out += "] ";
        out += utf8Of(message);
    }
    return out;
}

[[noreturn]] void sqlFail(const std::string& what, SQLSMALLINT type, SQLHANDLE handle,
                       const std::vector<std::string>& secrets = {}) {
    std::string detail = handle ? odbcDiagnostics(type, handle) : std::string();
    std::string text = detail.empty() ? what : what + ": " + detail;
    throw OdbcException(redactSecrets(ResolvedSecretValues::mask(text, secrets)));
}

void sqlCheck(SQLRETURN rc, const std::string& what, SQLSMALLINT type, SQLHANDLE handle) {
    if (!sqlOk(rc)) sqlFail(what, type, handle);
}

struct OdbcEnvironmentHandle {
    SQLHENV env = SQL_NULL_HENV;
    OdbcEnvironmentHandle() {
        OdbcLibrary::ensureLoaded();
        if (!sqlOk(odbcApi().allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
            throw OdbcException("The ODBC driver manager could not set up its environment.");
        }
        odbcApi().setEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    ~OdbcEnvironmentHandle() {
        if (env != SQL_NULL_HENV) odbcApi().freeHandle(SQL_HANDLE_ENV, env);
    }
    OdbcEnvironmentHandle(const OdbcEnvironmentHandle&) = delete;
    OdbcEnvironmentHandle& operator=(const OdbcEnvironmentHandle&) = delete;
};

std::vector<std::optional<std::string>> readRowPieces(SQLHSTMT stmt, SQLSMALLINT columnCount);

OdbcResultSet readWholeResult(SQLHSTMT stmt, int64_t maxRows) {
    OdbcResultSet result;
    SQLSMALLINT count = 0;
    odbcApi().numResultCols(stmt, &count);
    for (SQLSMALLINT c = 1; c <= count; ++c) {
        SQLWCHAR name[512] = {0};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        odbcApi().describeCol(stmt, static_cast<SQLUSMALLINT>(c), name, 512, &nameLength, &type, &size, &digits, &nullable);
        result.columns.push_back(utf8Of(name));
    }
    while (maxRows < 0 || static_cast<int64_t>(result.rows.size()) < maxRows) {
        const SQLRETURN rc = odbcApi().fetch(stmt);
        if (rc == SQL_NO_DATA) break;
        sqlCheck(rc, "Reading rows failed", SQL_HANDLE_STMT, stmt);
        result.rows.push_back(readRowPieces(stmt, count));
    }
    return result;
}

// One value as narrow text, in pieces of any length, for drivers that give no wide text of it.
bool readNarrowCellPieces(SQLHSTMT stmt, SQLUSMALLINT column, std::string& out) {
    out.clear();
    char buffer[8192];
    bool present = false;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = odbcApi().getData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) break;
        sqlCheck(rc, "Reading a value failed", SQL_HANDLE_STMT, stmt);
        if (indicator == SQL_NULL_DATA) return false;
        present = true;
        const std::size_t room = sizeof buffer - 1;
        out.append(buffer, indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > room
                               ? room
                               : static_cast<std::size_t>(indicator));
        if (rc == SQL_SUCCESS) break;
    }
    return present;
}

// One value through SQLGetData, in pieces of any length; false for NULL.
bool readCellPieces(SQLHSTMT stmt, SQLUSMALLINT column, std::string& out) {
    out.clear();
    SQLWCHAR buffer[4096];
    bool present = false;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = odbcApi().getData(stmt, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) break;
        // psqlODBC's ANSI driver refuses wide text of some types (07006): the value as narrow text.
        if (!sqlOk(rc) && !present && odbcDiagnostics(SQL_HANDLE_STMT, stmt).find("[07006]") != std::string::npos) {
            return readNarrowCellPieces(stmt, column, out);
        }
        sqlCheck(rc, "Reading a value failed", SQL_HANDLE_STMT, stmt);
        if (indicator == SQL_NULL_DATA) return false;
        present = true;
        const std::size_t room = sizeof buffer / sizeof buffer[0] - 1;
        const std::size_t units = indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR) > room
                                      ? room
                                      : static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
        appendUtf8Of(out, buffer, units);
        if (rc == SQL_SUCCESS) break;  // SUCCESS_WITH_INFO: more pieces follow
    }
    return present;
}

std::vector<std::optional<std::string>> readRowPieces(SQLHSTMT stmt, SQLSMALLINT columnCount) {
    std::vector<std::optional<std::string>> row;
    row.reserve(static_cast<std::size_t>(columnCount));
    std::string text;
    for (SQLSMALLINT c = 1; c <= columnCount; ++c) {
        row.push_back(readCellPieces(stmt, static_cast<SQLUSMALLINT>(c), text) ? std::optional<std::string>(text)
                                                                                : std::nullopt);
    }
    return row;
}

bool isAsciiOdbcType(SQLSMALLINT type) {
    switch (type) {
        case SQL_NUMERIC: case SQL_DECIMAL: case SQL_INTEGER: case SQL_SMALLINT: case SQL_FLOAT: case SQL_REAL:
        case SQL_DOUBLE: case SQL_BIGINT: case SQL_TINYINT: case SQL_BIT: case SQL_TYPE_DATE: case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP: case SQL_DATE: case SQL_TIME: case SQL_TIMESTAMP: case SQL_BINARY:
        case SQL_VARBINARY: case SQL_GUID:
            return true;
        default:
            return false;
    }
}

bool isLongOdbcType(SQLSMALLINT type) {
    return type == SQL_LONGVARCHAR || type == SQL_WLONGVARCHAR || type == SQL_LONGVARBINARY;
}

// Characters a bound value of a column may need, or none for values of unbounded length.
std::optional<std::size_t> odbcBoundWidth(SQLSMALLINT type, SQLULEN size) {
    constexpr SQLULEN kLongest = 8192;
    if (isLongOdbcType(type)) return std::nullopt;
    switch (type) {
        case SQL_CHAR: case SQL_VARCHAR: case SQL_WCHAR: case SQL_WVARCHAR:
            if (size == 0 || size > kLongest) return std::nullopt;
            return static_cast<std::size_t>(size);
        case SQL_BINARY: case SQL_VARBINARY:
            if (size == 0 || size > kLongest / 2) return std::nullopt;
            return static_cast<std::size_t>(size) * 2;
        default:
            // Numbers, dates, times, GUIDs, intervals: their text is short.
            return std::max<std::size_t>(static_cast<std::size_t>(std::min<SQLULEN>(size, 256)) + 8, 64);
    }
}

// The characters bound for a value of unbounded length; a longer one is read again whole.
constexpr std::size_t kOdbcLongBoundWidth = 1024;

// What the cursor does for some drivers, by the start of the driver's file name
// (SQL_DRIVER_NAME). psqlodbc parses the server's text of every date and timestamp into its own
// form and prints it again, at a cost per value larger than that of the rest of a row, and loses
// BC years, infinity and years past 9999 on the way; it drops the offset of a timestamptz and
// upper-cases uuids. So the query asks the server for that text. Its integers read as numbers
// are the values of their texts.
struct OdbcDriverRule {
    const char* driverPrefix;
    bool integersAsNumbers;
    const char* dateText;       // SQL for the text of a date column, %s its reference
    const char* timestampText;  // a timestamp without time zone
    const char* instantText;    // a timestamp with time zone as its UTC wall time
    const char* zonedTypeName;  // the source's name of a timestamp with time zone
    const char* sourceText;     // the server's own text of a column read as text ...
    const char* const* sourceTextTypes;  // ... of these type names, up to a null
};
constexpr const char* kPsqlodbcServerTextTypes[] = {"timestamptz", "timetz", "timestamp", "date", "uuid", nullptr};
constexpr OdbcDriverRule kOdbcDriverRules[] = {
    {"psqlodbc", true, "CAST(%s AS text)", "CAST(CAST(%s AS timestamp) AS text)",
     "CAST(CAST(%s AS timestamptz) AT TIME ZONE 'UTC' AS text)", "timestamptz", "CAST(%s AS text)",
     kPsqlodbcServerTextTypes},
};

const OdbcDriverRule* odbcDriverRule(const std::string& driver) {
    for (const OdbcDriverRule& rule : kOdbcDriverRules) {
        if (driver.rfind(rule.driverPrefix, 0) == 0) return &rule;
    }
    return nullptr;
}

bool odbcIntegerType(SQLSMALLINT type) {
    return type == SQL_INTEGER || type == SQL_SMALLINT || type == SQL_BIGINT || type == SQL_TINYINT;
}

// The SQL of the server's text of a column as the caller reads it; "" when the driver's own
// reading is kept.
std::string odbcServerTextOf(const OdbcDriverRule& rule, OdbcReadAs as, const OdbcResultColumn& column,
                             const std::string& reference) {
    const bool zoned = column.typeName == rule.zonedTypeName;
    const char* pattern = nullptr;
    if (as == OdbcReadAs::date && column.sqlType == SQL_TYPE_DATE) {
        pattern = rule.dateText;
    } else if ((as == OdbcReadAs::timestamp || as == OdbcReadAs::instant) && column.sqlType == SQL_TYPE_TIMESTAMP) {
        // A timestamp with time zone read without one is read on the UTC clock, never the session's.
        pattern = as == OdbcReadAs::instant || zoned ? rule.instantText : rule.timestampText;
    } else if (as == OdbcReadAs::instant && column.sqlType == SQL_TYPE_DATE) {
        pattern = rule.instantText;
    } else if (as == OdbcReadAs::text) {
        for (const char* const* name = rule.sourceTextTypes; *name; ++name) {
            if (column.typeName == *name) pattern = rule.sourceText;
        }
    }
    if (!pattern) return "";
    std::string out = pattern;
    out.replace(out.find("%s"), 2, reference);
    return out;
}

// The characters bound for the server's text of a date or timestamp; a longer one is read again.
constexpr std::size_t kOdbcServerTextWidth = 40;

// Names of keys, drivers and data sources are read without regard to case.
bool odbcSameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The value of `key` in a connection string (keys without regard to case, values in braces with
// "}}" for "}"); none when the string does not name it.
std::optional<std::string> odbcConnectionAttribute(const std::string& text, std::string_view key) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t equals = text.find('=', i);
        if (equals == std::string::npos) break;
        std::string name = text.substr(i, equals - i);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        std::string value;
        i = equals + 1;
        if (i < text.size() && text[i] == '{') {
            for (++i; i < text.size(); ++i) {
                if (text[i] == '}' && i + 1 < text.size() && text[i + 1] == '}') {
                    value += '}';
                    ++i;
                } else if (text[i] == '}') {
                    ++i;
                    break;
                } else {
                    value += text[i];
                }
            }
            i = std::min(text.find(';', i), text.size());
        } else {
            const std::size_t end = std::min(text.find(';', i), text.size());
            value = text.substr(i, end - i);
            i = end;
        }
        ++i;
        if (odbcSameName(name, key)) return value;
    }
    return std::nullopt;
}

// Attributes that make a driver hand over a large result in parts as it is read, instead of
// holding the whole of it in memory before the first row; by the file name of the driver library.
struct OdbcStreamingAttributes {
    const char* libraryPrefix;
    const char* switchKey;  // left alone when the connection string sets it
    const char* attributes;
};
constexpr OdbcStreamingAttributes kOdbcStreamingAttributes[] = {
    {"psqlodbc", "UseDeclareFetch", "UseDeclareFetch=1;Fetch=16384"},
};

// The library file the driver manager loads for `driver` (its name in odbcinst.ini), or "".
std::string odbcDriverLibrary(SQLHENV env, const std::string& driver) {
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLWCHAR name[512] = {0};
        SQLWCHAR attributes[4096] = {0};
        SQLSMALLINT nameLength = 0, attributesLength = 0;
        if (!sqlOk(odbcApi().drivers(env, direction, name, 512, &nameLength, attributes, 4096, &attributesLength))) break;
        direction = SQL_FETCH_NEXT;
        if (!odbcSameName(utf8Of(name), driver)) continue;
        // "key=value" pairs, each ended by a zero, the list by two.
        const SQLWCHAR* end = attributes + 4095;  // the last unit stays zero
        for (const SQLWCHAR* pair = attributes; pair < end && *pair;) {
            if (auto library = odbcConnectionAttribute(utf8Of(pair), "Driver")) return *library;
            while (pair < end && *pair) ++pair;
            ++pair;
        }
        return "";
    }
    return "";
}

// The driver a connection string reaches: its Driver attribute, else the driver of its DSN.
std::string odbcDriverOfConnection(const std::string& connectionString) {
    if (auto driver = odbcConnectionAttribute(connectionString, "Driver")) return *driver;
    const auto dsn = odbcConnectionAttribute(connectionString, "DSN");
    if (!dsn) return "";
    for (const OdbcDataSourceInfo& source : OdbcConnection::listDataSources()) {
        if (odbcSameName(source.name, *dsn)) return source.driver;
    }
    return "";
}

// The connection string with the driver's streaming attributes added where it has them.
std::string odbcStreamingConnectionString(SQLHENV env, const std::string& connectionString) {
    const std::string library = std::filesystem::path(odbcDriverLibrary(env, odbcDriverOfConnection(connectionString)))
                                    .filename()
                                    .string();
    for (const OdbcStreamingAttributes& entry : kOdbcStreamingAttributes) {
        if (library.rfind(entry.libraryPrefix, 0) != 0 || odbcConnectionAttribute(connectionString, entry.switchKey)) continue;
        std::string out = connectionString;
        if (!out.empty() && out.back() != ';') out += ';';
        return out + entry.attributes + ";";
    }
    return connectionString;
}

// By name without regard to case, in character-code order.
template <class Entry>
void sortByLowerName(std::vector<Entry>& entries) {
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    std::sort(entries.begin(), entries.end(),
              [&](const Entry& a, const Entry& b) { return lower(a.name) < lower(b.name); });
}

}  // namespace odbc_client_detail

using namespace odbc_client_detail;

std::string OdbcLibrary::missingMessage(const std::string& file) {
    return "ODBC driver manager library (" + file + ") was not found.\n\n"
           "Expected the unixODBC library on the system library path.\n\n"
           "Install unixODBC and the ODBC driver of your database with the system package manager "
           "(for example: apt install unixodbc odbc-postgresql).";
}

std::optional<std::string> OdbcLibrary::probe(const char* file) {
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) return missingMessage(file);
    OdbcEntryPoints table;
    const bool complete = resolveOdbcSymbols(library, table);
    dlclose(library);
    if (!complete) return missingMessage(file);
    return std::nullopt;
}

void OdbcLibrary::ensureLoaded(const char* file) {
    std::lock_guard<std::mutex> guard(odbcLoadMutex());
    if (odbcLoadedFlag()) {
        // One driver manager serves the process; another file asked for later is only checked,
        // so its absence is reported as it would be on a first load.
        if (file != odbcLoadedFile()) {
            if (std::optional<std::string> missing = probe(file)) throw OdbcLibraryMissingException(*missing);
        }
        return;
    }
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) throw OdbcLibraryMissingException(missingMessage(file));
    OdbcEntryPoints table;
    if (!resolveOdbcSymbols(library, table)) {
        dlclose(library);
        throw OdbcLibraryMissingException(missingMessage(file));
    }
    odbcApi() = table;
    odbcLoadedFile() = file;
    odbcLoadedFlag() = true;  // the library stays loaded for the life of the process
}

struct OdbcConnection::Handles {
    OdbcEnvironmentHandle environment;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
};

// One set of bound column arrays and what one fetch put in it.
struct OdbcBoundBlock {
    std::vector<std::vector<unsigned char>> buffers;
    std::vector<std::vector<SQLLEN>> indicators;
    SQLULEN rows = 0;
    // Values longer than their buffer, read again whole by (row, column); none for NULL.
    std::map<std::pair<SQLULEN, std::size_t>, std::optional<std::string>> wholeValues;
    bool filled = false;  // fetched and not yet handed over
    bool end = false;     // the result has no more rows
    std::string error;    // the failure of this fetch
};

struct OdbcCursor::State {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    std::vector<OdbcResultColumn> columns;
    std::vector<bool> numbers;        // per bound column: integers bound as numbers
    std::size_t boundCount = 0;  // the leading columns read into bound buffers
    SQLULEN blockRows = 1;
    SQLULEN fetched = 0;
    std::vector<std::size_t> widths;  // characters per bound value, terminator excluded
    std::vector<bool> reread;         // a value longer than its buffer is read again whole
    std::vector<bool> narrow;         // read as plain characters (numbers, dates): no UTF-16 step
    std::vector<std::size_t> strides; // bytes per bound value
    // Two sets when every column is bound: a thread of the cursor fetches the next block into one
    // while the rows of the other are handed over, so the driver and the source work meanwhile.
    std::vector<OdbcBoundBlock> blocks;
    std::size_t current = 0;
    std::thread fetcher;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    std::vector<std::string> scratch;  // the UTF-8 text of the current row's wide cells
    bool done = false;
    int64_t rowsRead = 0;

    bool pipelined() const { return blocks.size() > 1; }

    void bind(OdbcBoundBlock& block) {
        for (std::size_t c = 0; c < boundCount; ++c) {
            const SQLSMALLINT cType = numbers[c] ? SQL_C_SBIGINT : narrow[c] ? SQL_C_CHAR : SQL_C_WCHAR;
            sqlCheck(odbcApi().bindCol(stmt, static_cast<SQLUSMALLINT>(c + 1), cType, block.buffers[c].data(),
                                       static_cast<SQLLEN>(strides[c]), block.indicators[c].data()),
                     "Reading the result's columns failed", SQL_HANDLE_STMT, stmt);
        }
    }

    bool overflows(const OdbcBoundBlock& block, SQLULEN r, std::size_t c) const {
        const SQLLEN indicator = block.indicators[c][r];
        return !numbers[c] && indicator != SQL_NULL_DATA &&
               (indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) >= strides[c]);
    }

    // The next block into `block`; throws OdbcException when the driver fails.
    void fetchInto(OdbcBoundBlock& block) {
        if (pipelined()) bind(block);
        fetched = 0;
        block.wholeValues.clear();
        const SQLRETURN rc = odbcApi().fetch(stmt);
        if (rc == SQL_NO_DATA) {
            block.rows = 0;
            block.end = true;
            return;
        }
        sqlCheck(rc, "Reading rows failed", SQL_HANDLE_STMT, stmt);
        block.rows = blockRows == 1 && fetched == 0 ? 1 : fetched;
        for (SQLULEN r = 0; r < block.rows; ++r) {
            for (std::size_t c = 0; c < boundCount; ++c) {
                if (!reread[c] || !overflows(block, r, c)) continue;
                sqlCheck(odbcApi().setPos(stmt, static_cast<SQLSETPOSIROW>(r + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE),
                         "Reading rows failed", SQL_HANDLE_STMT, stmt);
                std::string text;
                const bool present = readCellPieces(stmt, static_cast<SQLUSMALLINT>(c + 1), text);
                block.wholeValues[{r, c}] = present ? std::optional<std::string>(std::move(text)) : std::nullopt;
            }
        }
    }

    void fetchAhead() {
        for (std::size_t next = 0;; next = (next + 1) % blocks.size()) {
            OdbcBoundBlock& block = blocks[next];
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return stopping || !block.filled; });
                if (stopping) return;
            }
            try {
                fetchInto(block);
            } catch (const std::exception& error) {
                block.error = error.what();
            }
            const bool last = block.end || !block.error.empty();
            {
                std::lock_guard<std::mutex> lock(mutex);
                block.filled = true;
            }
            changed.notify_all();
            if (last) return;
        }
    }

    void stopFetching() {
        if (!fetcher.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        fetcher.join();
    }
};

OdbcConnection::OdbcConnection() : handles_(std::make_unique<Handles>()) {}

OdbcConnection::~OdbcConnection() {
    disconnect();
}

std::vector<OdbcDriverInfo> OdbcConnection::listDrivers() {
    std::vector<OdbcDriverInfo> out;
    OdbcEnvironmentHandle environment;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLWCHAR name[512] = {0};
        SQLWCHAR attributes[2048] = {0};
        SQLSMALLINT nameLength = 0, attributesLength = 0;
        const SQLRETURN rc =
            odbcApi().drivers(environment.env, direction, name, 512, &nameLength, attributes, 2048, &attributesLength);
        if (!sqlOk(rc)) break;
        direction = SQL_FETCH_NEXT;
        OdbcDriverInfo driver;
        driver.name = utf8Of(name);
        // The attributes come as "key=value" texts, each ended by a NUL, the list by a second.
        std::vector<std::string> pairs;
        for (SQLSMALLINT at = 0; at < attributesLength && at < 2048 && attributes[at] != 0;) {
            SQLSMALLINT end = at;
            while (end < 2048 && attributes[end] != 0) ++end;
            pairs.push_back(utf8Of(attributes + at, static_cast<std::size_t>(end - at)));
            at = static_cast<SQLSMALLINT>(end + 1);
        }
        driver.version = odbcDriverVersionOf(pairs);
        if (!driver.name.empty()) out.push_back(driver);
    }
    sortByLowerName(out);
    return out;
}

std::vector<OdbcDataSourceInfo> OdbcConnection::listDataSources() {
    std::vector<OdbcDataSourceInfo> out;
    OdbcEnvironmentHandle environment;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLWCHAR name[512] = {0};
        SQLWCHAR driver[1024] = {0};
        SQLSMALLINT nameLength = 0, driverLength = 0;
        const SQLRETURN rc =
            odbcApi().dataSources(environment.env, direction, name, 512, &nameLength, driver, 1024, &driverLength);
        if (!sqlOk(rc)) break;
        direction = SQL_FETCH_NEXT;
        OdbcDataSourceInfo source{utf8Of(name), utf8Of(driver)};
        if (source.name.empty()) continue;
        // A system entry replaces a user entry of the same name (system sources are listed last).
        auto same = std::find_if(out.begin(), out.end(), [&](const OdbcDataSourceInfo& s) { return s.name == source.name; });
        if (same != out.end()) {
            *same = source;
        } else {
            out.push_back(source);
        }
    }
    sortByLowerName(out);
    return out;
}

void OdbcConnection::connect(const std::string& connectionString, const std::vector<std::string>& secrets) {
    disconnect();
    Handles& h = *handles_;
    if (!sqlOk(odbcApi().allocHandle(SQL_HANDLE_DBC, h.environment.env, &h.dbc))) {
        sqlFail("ODBC connect failed", SQL_HANDLE_ENV, h.environment.env, secrets);
    }
    // Asked for where the driver honours it; the statement sqlCheck does not rely on it.
    odbcApi().setConnectAttr(h.dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    odbcApi().setConnectAttr(h.dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(30), 0);
    std::u16string text = utf16Of(odbcStreamingConnectionString(h.environment.env, connectionString));
    SQLWCHAR out[2048] = {0};
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = odbcApi().driverConnect(h.dbc, nullptr, wideBuffer(text), static_cast<SQLSMALLINT>(text.size()), out,
                                             2048, &outLength, SQL_DRIVER_NOPROMPT);
    if (!sqlOk(rc)) {
        std::string detail = odbcDiagnostics(SQL_HANDLE_DBC, h.dbc);
        odbcApi().freeHandle(SQL_HANDLE_DBC, h.dbc);
        h.dbc = SQL_NULL_HDBC;
        std::string message = detail.empty() ? "ODBC connect failed" : detail;
        throw OdbcException(redactSecrets(ResolvedSecretValues::mask(message, secrets)));
    }
    h.connected = true;
}

bool OdbcConnection::isConnected() const { return handles_->connected; }

void OdbcConnection::disconnect() {
    Handles& h = *handles_;
    if (h.connected) odbcApi().disconnect(h.dbc);
    if (h.dbc != SQL_NULL_HDBC) odbcApi().freeHandle(SQL_HANDLE_DBC, h.dbc);
    h.dbc = SQL_NULL_HDBC;
    h.connected = false;
}

namespace odbc_client_detail {
std::string odbcInfoText(SQLHDBC dbc, SQLUSMALLINT what) {
    SQLWCHAR value[256] = {0};
    SQLSMALLINT length = 0;
    if (!sqlOk(odbcApi().getInfo(dbc, what, value, sizeof value, &length))) return "";
    return utf8Of(value);
}

struct OdbcStatementHandle {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    explicit OdbcStatementHandle(SQLHDBC dbc) {
        if (!sqlOk(odbcApi().allocHandle(SQL_HANDLE_STMT, dbc, &stmt))) sqlFail("ODBC statement failed", SQL_HANDLE_DBC, dbc);
    }
    ~OdbcStatementHandle() {
        if (stmt != SQL_NULL_HSTMT) odbcApi().freeHandle(SQL_HANDLE_STMT, stmt);
    }
    OdbcStatementHandle(const OdbcStatementHandle&) = delete;
    OdbcStatementHandle& operator=(const OdbcStatementHandle&) = delete;
    SQLHSTMT release() {
        SQLHSTMT out = stmt;
        stmt = SQL_NULL_HSTMT;
        return out;
    }
};
}  // namespace odbc_client_detail

std::string OdbcConnection::dbmsName() const { return odbcInfoText(handles_->dbc, SQL_DBMS_NAME); }

std::string OdbcConnection::identifierQuoteChar() const {
    std::string quote = odbcInfoText(handles_->dbc, SQL_IDENTIFIER_QUOTE_CHAR);
    return quote == " " ? "" : quote;
}

OdbcResultSet OdbcConnection::listTables(const std::optional<std::string>& catalog) {
    if (!isConnected()) throw OdbcException("Not connected to an ODBC data source.");
    OdbcStatementHandle statement(handles_->dbc);
    std::u16string types = utf16Of("TABLE,VIEW");
    std::u16string catalogName = utf16Of(catalog.value_or(""));
    sqlCheck(odbcApi().tables(statement.stmt, catalog ? wideBuffer(catalogName) : nullptr,
                              static_cast<SQLSMALLINT>(catalogName.size()), nullptr, 0, nullptr, 0, wideBuffer(types),
                              SQL_NTS),
          "Table listing failed", SQL_HANDLE_STMT, statement.stmt);
    return readWholeResult(statement.stmt, -1);
}

OdbcResultSet OdbcConnection::listColumns(const std::string& schema, const std::string& table) {
    if (!isConnected()) throw OdbcException("Not connected to an ODBC data source.");
    OdbcStatementHandle statement(handles_->dbc);
    std::u16string name = utf16Of(table);
    std::u16string owner = utf16Of(schema);
    sqlCheck(odbcApi().columns(statement.stmt, nullptr, 0, schema.empty() ? nullptr : wideBuffer(owner),
                               static_cast<SQLSMALLINT>(owner.size()), wideBuffer(name),
                               static_cast<SQLSMALLINT>(name.size()), nullptr, 0),
          "Column listing failed", SQL_HANDLE_STMT, statement.stmt);
    return readWholeResult(statement.stmt, -1);
}

OdbcResultSet OdbcConnection::query(const std::string& sql, int64_t maxRows) {
    auto cursor = openCursor(sql);
    OdbcResultSet result;
    for (const OdbcResultColumn& column : cursor->columns()) result.columns.push_back(column.name);
    std::vector<std::vector<std::optional<std::string>>> block;
    while ((maxRows < 0 || static_cast<int64_t>(result.rows.size()) < maxRows) && cursor->fetchBlock(block)) {
        for (auto& row : block) {
            if (maxRows >= 0 && static_cast<int64_t>(result.rows.size()) >= maxRows) break;
            result.rows.push_back(std::move(row));
        }
    }
    return result;
}

namespace odbc_client_detail {

struct OdbcDescribedColumn {
    OdbcResultColumn column;
    SQLULEN size = 0;
};

OdbcDescribedColumn odbcDescribeColumn(SQLHSTMT stmt, SQLSMALLINT c) {
    SQLWCHAR name[512] = {0};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    sqlCheck(odbcApi().describeCol(stmt, static_cast<SQLUSMALLINT>(c), name, 512, &nameLength, &type, &size, &digits, &nullable),
             "Reading the result's columns failed", SQL_HANDLE_STMT, stmt);
    SQLWCHAR typeName[128] = {0};
    SQLSMALLINT typeNameLength = 0;
    if (!sqlOk(odbcApi().colAttribute(stmt, static_cast<SQLUSMALLINT>(c), SQL_DESC_TYPE_NAME, typeName, sizeof typeName,
                                      &typeNameLength, nullptr))) {
        typeName[0] = 0;
    }
    return {{utf8Of(name), type, utf8Of(typeName)}, size};
}

void odbcPrepare(SQLHSTMT stmt, const std::string& sql) {
    std::u16string text = utf16Of(sql);
    sqlCheck(odbcApi().prepare(stmt, wideBuffer(text), static_cast<SQLINTEGER>(text.size())), "The source query failed",
             SQL_HANDLE_STMT, stmt);
}

// The prepared query around `sql` that reads the server's text for the columns the rule has it for
// (marked in `serverText`), or "" when there are none or the names do not tell the columns apart.
std::string odbcServerTextQuery(SQLHSTMT stmt, SQLSMALLINT count, const std::string& sql, const OdbcDriverRule& rule,
                                const std::function<OdbcReadAs(const OdbcResultColumn&)>& readAs,
                                std::vector<bool>& serverText) {
    std::string list;
    std::set<std::string> names;
    bool any = false;
    for (SQLSMALLINT c = 1; c <= count; ++c) {
        const OdbcResultColumn column = odbcDescribeColumn(stmt, c).column;
        if (!names.insert(column.name).second) {
            serverText.clear();
            return "";
        }
        std::string quoted = "\"";
        for (char ch : column.name) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        quoted += "\"";
        const std::string text = odbcServerTextOf(rule, readAs(column), column, "q." + quoted);
        serverText.push_back(!text.empty());
        any = any || !text.empty();
        list += std::string(c > 1 ? ", " : "") + (text.empty() ? "q." + quoted : text + " AS " + quoted);
    }
    if (!any) return "";
    // The line break ends a trailing comment before the closing parenthesis.
    return "SELECT " + list + " FROM (" + odbcStripSemicolons(sql) + "\n) AS q";
}

}  // namespace odbc_client_detail

std::unique_ptr<OdbcCursor> OdbcConnection::openCursor(const std::string& sql,
                                                       const std::function<OdbcReadAs(const OdbcResultColumn&)>& readAs,
                                                       std::optional<long long> blockRows) {
    if (!isConnected()) throw OdbcException("Not connected to an ODBC data source.");
    OdbcStatementHandle statement(handles_->dbc);
    odbcPrepare(statement.stmt, sql);
    SQLSMALLINT count = 0;
    // The driver's own word on the statement: one that yields no result set is not a query.
    if (sqlOk(odbcApi().numResultCols(statement.stmt, &count)) && count == 0) {
        throw OdbcException("Only a query that reads rows can be imported; the source statement returns no rows.");
    }
    // Where the driver can position on a row of a block and read a bound column again, values of
    // unbounded length are bound too, so the rows still come in blocks; one longer than its
    // buffer is then read whole by itself.
    SQLUINTEGER getDataExtensions = 0;
    odbcApi().getInfo(handles_->dbc, SQL_GETDATA_EXTENSIONS, &getDataExtensions, sizeof getDataExtensions, nullptr);
    const bool rereadable = odbcApi().setPos && (getDataExtensions & SQL_GD_BLOCK) && (getDataExtensions & SQL_GD_BOUND);
    const std::string driverFile = odbcInfoText(handles_->dbc, SQL_DRIVER_NAME);
    const OdbcDriverRule* rule = readAs ? odbcDriverRule(driverFile) : nullptr;
    // psqlODBC's ANSI build gives no wide text of some types (07006): every value is read as the
    // server's own characters (UTF-8 from a UTF-8 database), up to four bytes a character.
    const bool narrowOnly = config_text::toLower(driverFile).starts_with("psqlodbca");
    std::vector<bool> serverText;
    const std::string wrapped =
        rule && rereadable && count > 0 ? odbcServerTextQuery(statement.stmt, count, sql, *rule, readAs, serverText) : "";
    // A query the server does not take wrapped, or that fails so, runs as it was given.
    SQLRETURN executed = SQL_ERROR;
    if (!wrapped.empty()) {
        std::u16string text = utf16Of(wrapped);
        if (sqlOk(odbcApi().prepare(statement.stmt, wideBuffer(text), static_cast<SQLINTEGER>(text.size())))) {
            executed = odbcApi().execute(statement.stmt);
        }
        if (!sqlOk(executed)) {
            odbcApi().closeCursor(statement.stmt);
            odbcPrepare(statement.stmt, sql);
        }
    }
    if (!sqlOk(executed)) {
        serverText.clear();
        sqlCheck(odbcApi().execute(statement.stmt), "The source query failed", SQL_HANDLE_STMT, statement.stmt);
    }
    odbcApi().numResultCols(statement.stmt, &count);
    if (count <= 0) {
        throw OdbcException("Only a query that reads rows can be imported; the source statement returns no rows.");
    }
    serverText.resize(static_cast<std::size_t>(count));
    auto state = std::make_unique<OdbcCursor::State>();
    std::size_t firstLong = static_cast<std::size_t>(count);
    for (SQLSMALLINT c = 1; c <= count; ++c) {
        const OdbcDescribedColumn described = odbcDescribeColumn(statement.stmt, c);
        const SQLSMALLINT type = static_cast<SQLSMALLINT>(described.column.sqlType);
        const std::size_t index = static_cast<std::size_t>(c - 1);
        state->columns.push_back(described.column);
        state->numbers.push_back(rule && rule->integersAsNumbers && odbcIntegerType(type) &&
                                 readAs(described.column) == OdbcReadAs::integer);
        // The server's text of a date or timestamp is plain characters of a known length.
        state->narrow.push_back(serverText[index] || isAsciiOdbcType(type) || narrowOnly);
        auto width = serverText[index] ? std::optional<std::size_t>(kOdbcServerTextWidth) : odbcBoundWidth(type, described.size);
        if (narrowOnly && width && !isAsciiOdbcType(type)) *width *= 4;
        state->reread.push_back((!width || serverText[index]) && rereadable);
        if (!width && rereadable) width = kOdbcLongBoundWidth;
        if (!width) firstLong = std::min(firstLong, index);
        state->widths.push_back(width.value_or(0));
    }
    // Columns before the first one of unbounded length are bound; that one and those after it are
    // read piece by piece, in order, as every driver allows. Blocks of rows only when all are bound.
    state->boundCount = firstLong;
    std::size_t rowBytes = 0;
    for (std::size_t c = 0; c < firstLong; ++c) {
        // Room for surrogate pairs and the terminator.
        const std::size_t stride = state->numbers[c] ? sizeof(SQLBIGINT)
                                   : state->narrow[c] ? state->widths[c] + 1
                                                      : (state->widths[c] * 2 + 1) * sizeof(SQLWCHAR);
        state->strides.push_back(stride);
        rowBytes += stride + sizeof(SQLLEN);
    }
    if (firstLong == state->columns.size()) {
        // The rows asked for, as many as fit the memory a block may take, and at least one.
        const auto wanted = static_cast<std::size_t>(std::max(1LL, blockRows.value_or(kDefaultBlockRows)));
        const std::size_t fitting = kMaxBlockBytes / std::max<std::size_t>(rowBytes, 1);
        const auto rows = static_cast<SQLULEN>(std::max<std::size_t>(1, std::min(wanted, fitting)));
        if (rows > 1 &&
            sqlOk(odbcApi().setStmtAttr(statement.stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0))) {
            state->blockRows = rows;
        }
    }
    odbcApi().setStmtAttr(statement.stmt, SQL_ATTR_ROWS_FETCHED_PTR, &state->fetched, 0);
    std::size_t blockBytes = 0;
    for (std::size_t c = 0; c < firstLong; ++c) blockBytes += state->strides[c] * state->blockRows;
    for (std::size_t c = firstLong; c < state->columns.size(); ++c) state->numbers[c] = false;
    // More sets of blocks smooth out the uneven pace of the driver and of the reader, where
    // they take little memory.
    constexpr std::size_t kSmallBlockBytes = std::size_t{16} << 20;
    state->blocks.resize(state->blockRows == 1 ? 1 : blockBytes <= kSmallBlockBytes ? 4 : 2);
    for (OdbcBoundBlock& block : state->blocks) {
        for (std::size_t c = 0; c < firstLong; ++c) {
            block.buffers.emplace_back(state->strides[c] * state->blockRows);
            block.indicators.emplace_back(state->blockRows);
        }
    }
    state->stmt = statement.release();
    state->bind(state->blocks.front());
    state->scratch.resize(state->columns.size());
    return std::make_unique<OdbcCursor>(std::move(state));
}

OdbcCursor::OdbcCursor(std::unique_ptr<State> state) : state_(std::move(state)) {}

OdbcCursor::~OdbcCursor() {
    state_->stopFetching();
    if (state_->stmt != SQL_NULL_HSTMT) {
        odbcApi().closeCursor(state_->stmt);
        odbcApi().freeHandle(SQL_HANDLE_STMT, state_->stmt);
    }
}

const std::vector<OdbcResultColumn>& OdbcCursor::columns() const { return state_->columns; }

std::size_t OdbcCursor::rowsPerFetch() const { return static_cast<std::size_t>(state_->blockRows); }

bool OdbcCursor::fetchRows(const std::function<void(const Cells&)>& row) {
    State& s = *state_;
    if (s.done) return false;
    OdbcBoundBlock& block = s.blocks[s.current];
    if (s.pipelined()) {
        if (!s.fetcher.joinable() && !s.stopping) s.fetcher = std::thread([&s] { s.fetchAhead(); });
        std::unique_lock<std::mutex> lock(s.mutex);
        s.changed.wait(lock, [&] { return block.filled; });
    } else {
        s.fetchInto(block);
    }
    if (!block.error.empty()) {
        s.done = true;
        throw OdbcException(block.error);
    }
    if (block.end || block.rows == 0) {
        s.done = true;
        return false;
    }
    Cells cells(s.columns.size());
    const auto setText = [&](std::size_t c, const std::optional<std::string_view>& text) {
        cells[c].null = !text;
        cells[c].isNumber = false;
        cells[c].text = text.value_or(std::string_view());
    };
    for (SQLULEN r = 0; r < block.rows; ++r) {
        for (std::size_t c = 0; c < s.columns.size(); ++c) {
            if (c >= s.boundCount) {
                setText(c, readCellPieces(s.stmt, static_cast<SQLUSMALLINT>(c + 1), s.scratch[c])
                               ? std::optional<std::string_view>(s.scratch[c])
                               : std::nullopt);
                continue;
            }
            const SQLLEN indicator = block.indicators[c][r];
            if (indicator == SQL_NULL_DATA) {
                setText(c, std::nullopt);
                continue;
            }
            if (s.numbers[c]) {
                cells[c].null = false;
                cells[c].isNumber = true;
                std::memcpy(&cells[c].number, block.buffers[c].data() + r * s.strides[c], sizeof(SQLBIGINT));
                continue;
            }
            if (s.overflows(block, r, c) && s.reread[c]) {
                const auto& whole = block.wholeValues.at({r, c});
                setText(c, whole ? std::optional<std::string_view>(*whole) : std::nullopt);
                continue;
            }
            if (s.overflows(block, r, c)) {
                // Never keep a cut value: the driver reported a shorter column than it sent.
                throw OdbcException("Row " + std::to_string(s.rowsRead + static_cast<int64_t>(r) + 1) + ", column \"" +
                                    s.columns[c].name + "\": the value is longer than the source declares (" +
                                    std::to_string(s.widths[c]) + " characters); nothing was imported.");
            }
            const unsigned char* value = block.buffers[c].data() + r * s.strides[c];
            if (s.narrow[c]) {
                setText(c, std::string_view(reinterpret_cast<const char*>(value), static_cast<std::size_t>(indicator)));
            } else {
                std::string& text = s.scratch[c];
                text.clear();
                appendUtf8Of(text, reinterpret_cast<const SQLWCHAR*>(value),
                             static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR));
                setText(c, std::string_view(text));
            }
        }
        row(cells);
    }
    s.rowsRead += static_cast<int64_t>(block.rows);
    if (s.pipelined()) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            block.filled = false;
        }
        s.changed.notify_all();
        s.current = (s.current + 1) % s.blocks.size();
    }
    return true;
}

bool OdbcCursor::fetchBlock(std::vector<std::vector<std::optional<std::string>>>& block) {
    block.clear();
    return fetchRows([&](const Cells& cells) {
        auto& copy = block.emplace_back();
        copy.reserve(cells.size());
        for (const OdbcCell& cell : cells) {
            copy.push_back(cell.null ? std::nullopt : std::optional<std::string>(cell.text));
        }
    });
}

}  // namespace fernhollow
