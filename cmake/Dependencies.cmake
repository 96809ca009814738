# Third-party libraries: Debian packages, and DuckDB fetched by scripts/setup.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
# The streaming workbook reader: the package archive and the XML events of its parts.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(EXPAT REQUIRED)
# Excel exports: workbooks written row by row.
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
# REST API imports: the HTTP client, and the loopback server of its tests.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Svg Test)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

set(FERNHOLLOW_DUCKDB_DIR "${CMAKE_SOURCE_DIR}/.deps/duckdb" CACHE PATH "Folder with duckdb.h and libduckdb.so")
if(NOT EXISTS "${FERNHOLLOW_DUCKDB_DIR}/duckdb.h" OR NOT EXISTS "${FERNHOLLOW_DUCKDB_DIR}/libduckdb.so")
  message(FATAL_ERROR "DuckDB not found in ${FERNHOLLOW_DUCKDB_DIR}; run scripts/setup.sh")
endif()
add_library(duckdb SHARED IMPORTED GLOBAL)
set_target_properties(duckdb PROPERTIES
  IMPORTED_LOCATION "${FERNHOLLOW_DUCKDB_DIR}/libduckdb.so"
  IMPORTED_NO_SONAME ON
  INTERFACE_INCLUDE_DIRECTORIES "${FERNHOLLOW_DUCKDB_DIR}")
# Executables find libduckdb.so beside themselves first, then in the fetched folder.
set(CMAKE_BUILD_RPATH "$ORIGIN;${FERNHOLLOW_DUCKDB_DIR}")
set(CMAKE_INSTALL_RPATH "$ORIGIN")
