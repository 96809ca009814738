#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/duckdb/statement_info.h"

namespace fernhollow {

class SqlGateway;

using MetadataTime = std::chrono::sys_time<std::chrono::microseconds>;

struct TableCreationMetadata {
    std::string tableName;
    std::optional<MetadataTime> createdAt;
    std::string createdSource;
    std::string creationSql;
    std::optional<std::string> createdFlowId;
    std::optional<std::string> createdScriptId;
    std::optional<std::string> createdFlowName;
    std::optional<std::string> createdScriptName;
    std::optional<std::string> tableKind;
    std::optional<std::string> benfordSourceTable;
    std::optional<std::string> benfordAnalyzedField;
    std::optional<int> benfordLeadingDigits;

    bool isBenfordResults() const;
    bool hasFlowLink() const;
    bool hasScriptLink() const;
};

struct BenfordTableInfo {
    std::string tableName;
    std::string sourceTable{};
    std::string analyzedField{};
    int leadingDigits = 1;
    bool operator==(const BenfordTableInfo&) const = default;
};

// What one statement does to a table, read from DuckDB's statement type and the statement head outside
// comments and string literals.
struct TableStatementEffect {
    enum class Kind { create, drop, rename };
    Kind kind = Kind::create;
    std::string name;     // the table created or dropped, or the old name of a rename
    std::string newName;  // rename only
    bool operator==(const TableStatementEffect&) const = default;
};

// A successful logged statement, as its provenance needs it.
struct LoggedSqlProvenance {
    std::optional<std::string> flowId;
    std::optional<std::string> scriptId;
    std::string source;
    std::string sql;
    std::vector<StatementInfo> statements;
    std::optional<int64_t> atUtcMicros;  // when it ran (empty: now)
};

// Table provenance in qxj_meta.table_metadata.
class TableMetadataRegistry {
public:
    static bool isFlowSource(const std::string& source);

    static void ensureSchema(SqlGateway& gateway);
    // Brings provenance up to date after a successful logged statement. `statements` are DuckDB's kinds
    // of the statements of the text (empty: read them from the gateway).
    static void syncAfterLoggedSql(SqlGateway& gateway, const std::optional<std::string>& flowId,
                                   const std::optional<std::string>& scriptId, const std::string& source,
                                   const std::string& sql, const std::vector<StatementInfo>& statements = {});
    // The same for several statements in the order they ran, leaving out the work a later one undoes:
    // a table created again before anything else touched it keeps only its last creation.
    static void syncAfterLoggedSqlBatch(SqlGateway& gateway, const std::vector<LoggedSqlProvenance>& statements);
    static void recordCreation(const std::string& source, const std::string& creationSql, SqlGateway& gateway,
                               const std::string& tableName,
                               const std::optional<std::string>& createdFlowId = std::nullopt,
                               const std::optional<std::string>& createdScriptId = std::nullopt,
                               const std::optional<int64_t>& createdAtUtcMicros = std::nullopt);
    static void deleteTable(SqlGateway& gateway, const std::string& tableName);
    static void renameTable(SqlGateway& gateway, const std::string& newName, const std::string& oldName);
    static void tagBenfordAnalysisTable(const std::string& analyzedField, SqlGateway& gateway, int leadingDigits,
                                        const std::string& sourceTable, const std::string& tableName,
                                        const std::optional<std::string>& createdSourceOverride = std::nullopt);
    static std::optional<TableCreationMetadata> load(SqlGateway& gateway, const std::string& tableName);
    static std::optional<BenfordTableInfo> benfordInfoForTable(SqlGateway& gateway, const std::string& tableName);
    static std::set<std::string> loadBenfordTableNames(SqlGateway& gateway);

    // Effects of a statement text, in statement order: each statement of the text is read on its own, and
    // comments and literals never count.
    static std::vector<TableStatementEffect> parseStatementEffects(const std::string& sql,
                                                      const std::vector<StatementInfo>& statements = {});
    static std::vector<std::string> parseCreatedTableNames(const std::string& sql);
    static std::optional<std::string> parseDroppedTableName(const std::string& sql);
    static std::optional<std::pair<std::string, std::string>> parseRenamedTableNames(const std::string& sql);

    static std::optional<BenfordTableInfo> tryParseBenfordCreationSql(const std::string& sql);
    static bool looksLikeConfiguredBenfordSql(const std::string& sql);
    static bool shouldTagBenfordOutputTable(const std::string& sql, const std::string& tableName);

    static std::optional<MetadataTime> parseMetadataTimestamp(const std::string& text);
    static std::string displaySourceLabel(const std::string& source);
    static std::string formatMetadataTimestampLocal(const std::optional<MetadataTime>& time);
};

}  // namespace fernhollow
