// A scratch project for the tour clips: the schema and the statements given after the path.
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    fernhollow::DuckDbManager db;
    db.openProject(argv[1]);
    fernhollow::FernhollowSchemaInitializer::initializeFernhollowSchema(db);
    for (int i = 2; i < argc; ++i) db.execute(argv[i]);
    db.closeProject();
}
