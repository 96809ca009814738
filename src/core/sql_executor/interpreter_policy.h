#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <duckdb.h>

namespace fernhollow {

class DuckDbManager;

// What DuckDB says the statements of a text are (extract, prepare, read the type); none when it
// cannot tell, for example when the text does not parse or a table it names does not exist yet.
using StatementTypeProbe =
    std::function<std::optional<std::vector<duckdb_statement_type>>(const std::string& sql)>;

// A probe over the open project's connection; none while no project is open.
StatementTypeProbe statementTypeProbe(DuckDbManager& manager);

// Decides whether a statement may run through the script interpreter. The kind of a statement is
// DuckDB's own statement type wherever DuckDB can prepare it, so comments, WITH clauses and
// EXPLAIN ANALYZE cannot disguise a DROP or a write; the text rules below stand in only where
// DuckDB cannot tell.
class InterpreterPolicy {
public:
    static constexpr const char* kDropMessage =
        "Access denied: DROP statements are not allowed through SQL execution.";
    static constexpr const char* kExtensionMessage =
        "Access denied: LOAD and INSTALL of extensions are not allowed through SQL execution.";
    static constexpr const char* kSchemaSwitchMessage =
        "Access denied: switching session schema/search_path to qxj_meta is not allowed.";
    static constexpr const char* kMetadataReadOnlyMessage =
        "Access denied: qxj_meta metadata is read-only for SQL execution.";

    // The refusal message, or none when the statement may run. Without a probe only the text
    // rules apply.
    static std::optional<std::string> interpreterCommandPolicyError(const std::string& statement,
                                                                    const StatementTypeProbe& probe = {});

    static std::optional<std::string> selfReferentialCreateTableError(const std::string& statement);
    static std::string normalizeSqlForPolicyCheck(const std::string& statement);
    static std::optional<std::string> parseCreateTableTargetName(const std::string& normalized);
    static std::vector<std::string> parseFromOrJoinTableNames(const std::string& normalized);

    // The statement without the comments ("--" lines and /* */ blocks) and whitespace before it.
    static std::string stripLeadingComments(const std::string& statement);
    // For "EXPLAIN ANALYZE <inner>" (also "EXPLAIN (ANALYZE ...) <inner>"): the inner statement,
    // which DuckDB runs. None for any other text.
    static std::optional<std::string> explainAnalyzeInner(const std::string& statement);
};

}  // namespace fernhollow
