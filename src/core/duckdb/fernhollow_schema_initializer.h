#pragma once

#include <string>
#include <vector>

namespace fernhollow {

class DuckDbManager;

// Creates the qxj_meta schema of a project (idempotent). A failing statement stops the sequence and is
// thrown as DuckDbException with DuckDB's message, so a failed schema is a failed creation.
class FernhollowSchemaInitializer {
public:
    static void initializeFernhollowSchema(DuckDbManager& manager);
    // The statements, in order (the secrets and visualizations tables included).
    static const std::vector<std::string>& schemaStatements();
    static const std::vector<std::string>& secretsSchemaStatements();
    static const std::string& visualizationsTableStatement();
};

}  // namespace fernhollow
