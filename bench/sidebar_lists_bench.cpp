/*
 * Builds one project database and then times repeated reads of it through the two loaders, turning
 * the loaded tables and scripts into sidebar items. The project is a function-local static, so it
 * is built once, before the timed loop, and stays open in the shared DuckDbManager instance that
 * both loaders use. Every iteration checks its list sizes against the counts created in the setup,
 * so 2000 and 500 must change in both places together.
 */
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_project_lifecycle.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/project_items/sidebar_items.h"
#include "core/project_items/sidebar_table_loader.h"

// Reading the sidebar's lists of a project with 2,000 tables and 500 scripts: the table list with
// its Benford set, the script, flow and visualization lists, and the items the view shows.
namespace {

using namespace fernhollow;
namespace fs = std::filesystem;

// dir must stay declared above path, because members are initialized in declaration order and path
// is built from dir.
struct BenchProject {
    fs::path dir = fs::temp_directory_path() / "fernhollow_sidebar_bench";
    std::string path = (dir / "Sidebar.qxj").string();
    BenchProject() {
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        setenv("XDG_DATA_HOME", (dir / "home").c_str(), 1);
        auto& manager = DuckDbManager::instance();
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        // All 2,500 statements go into one transaction, so there is one commit instead of one per
        // statement.
        std::string sql = "BEGIN;";
        for (int i = 0; i < 2000; ++i) sql += "CREATE TABLE \"Table " + std::to_string(i) + "\" (a INTEGER, b VARCHAR);";
        for (int i = 0; i < 500; ++i) {
            sql += "INSERT INTO qxj_meta.sql_scripts (script_id, name, engine, body, created_at, updated_at, is_favorite) "
                   "VALUES ('" + std::to_string(i) + "', 'Script " + std::to_string(i) + "', 'duckdb', 'SELECT 1', now(), now(), false);";
        }
        manager.execute(sql + "COMMIT;");
    }
};

void BM_SidebarLists(benchmark::State& state) {
    static BenchProject project;
    for (auto _ : state) {
        const auto tables = SidebarTableLoader::loadSidebarTables(DuckDbManager::instance(), project.path);
        auto items = SidebarItems::tableItems(tables.tables, tables.benfordTables);
        FernhollowMetadataLoader::Callbacks callbacks;
        // Read straight after the load returns, so the callback must have run by then. If it has
        // not, the 0 fails the size check below.
        size_t scripts = 0;
        callbacks.loaded = [&](const ProjectSidebarLists& lists) {
            scripts = SidebarItems::recordItems(SidebarItemKind::script, lists.scripts).size();
        };
        FernhollowMetadataLoader::loadFernhollowMetadata(DuckDbManager::instance(), project.path, callbacks);
        benchmark::DoNotOptimize(items);
        if (items.size() != 2000 || scripts != 500) state.SkipWithError("wrong list sizes");
    }
}

BENCHMARK(BM_SidebarLists)->Unit(benchmark::kMillisecond);

}  // namespace
