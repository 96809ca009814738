/*
 * Keeps one row per project table in qxj_meta.table_metadata, telling when, from which source and
 * by which SQL the table was made, plus an optional Benford tag. Logged SQL is tokenised into
 * create, drop and rename effects, which become ordered steps applied to those rows through the
 * gateway. Order matters throughout: a rename, drop or tag acts on a row that an earlier creation
 * must already have written. The read side turns a row back into metadata and looks up the linked
 * flow or script name. Table names are trimmed both when stored and when searched, so the two
 * sides must keep doing so.
 */
#include "core/duckdb/table_metadata_registry.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>

#include "core/duckdb/sql_gateway.h"
#include "core/duckdb/utc_now.h"
#include "core/duckdb/sql_statement_scanner.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/sql_utils/flow_task_table_names.h"
#include "core/utils/civil_date.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"
#include "core/utils/local_time.h"

namespace fernhollow {
namespace {

using config_text::toLower;
using config_text::toUpper;
using config_text::trim;

// Trims before quoting, so a name searched for here equals the trimmed name that creationRow
// stores.
std::string literal(const std::string& text) { return duckDbSqlStringLiteral(trim(text)); }

// Absent and blank text both become the unquoted keyword NULL, so the column never holds an empty
// string written through here.
std::string registryLiteralOrNull(const std::optional<std::string>& text) {
    if (!text || trim(*text).empty()) return "NULL";
    return literal(*text);
}

// Reads the table name at tokens[i]: an optional main./temp. qualifier, then a word or a quoted name.
// Names qualified by another schema (qxj_meta.x, another catalog) are not project tables: none.
std::optional<std::string> readTableName(const std::vector<SqlToken>& tokens, size_t i) {
    // Bounds and token kind are tested together, which lets the code below ask about positions
    // past the end of the statement.
    auto isName = [&](size_t k) {
        return k < tokens.size() &&
               (tokens[k].kind == SqlToken::Kind::word || tokens[k].kind == SqlToken::Kind::quotedIdentifier);
    };
    if (!isName(i)) return std::nullopt;
    // A dot after the first token makes that token a qualifier. For main.orders the tokens are
    // main, dot, orders, so i moves on by 2 to reach orders.
    if (i + 2 < tokens.size() && tokens[i + 1].kind == SqlToken::Kind::punctuation && tokens[i + 1].text == ".") {
        const std::string qualifier = toLower(tokens[i].text);
        if (qualifier != "main" && qualifier != "temp") return std::nullopt;
        if (!isName(i + 2)) return std::nullopt;
        // A second dot means a three-part name, in which the first part is a catalog even when it
        // reads main or temp, so it is turned down like other foreign names.
        if (i + 3 < tokens.size() && tokens[i + 3].text == ".") return std::nullopt;
        i += 2;
    }
    const std::string name = trim(tokens[i].text);
    if (name.empty()) return std::nullopt;
    return name;
}

// Gives false past the end, so callers can look ahead without checking the size. Only bare words
// match: a quoted identifier spelled "TABLE" is not taken for the keyword. The word passed in must
// be upper case, since only the token is converted.
bool wordAt(const std::vector<SqlToken>& tokens, size_t i, const char* word) {
    return i < tokens.size() && tokens[i].kind == SqlToken::Kind::word && toUpper(tokens[i].text) == word;
}

// CREATE [OR REPLACE] [TEMP|TEMPORARY] TABLE [IF NOT EXISTS] <name>
std::optional<std::string> createdName(const std::vector<SqlToken>& tokens) {
    size_t i = 0;
    // Required keywords advance i inside the test, while optional groups advance it only when the
    // whole group is there. In CREATE OR REPLACE TEMP TABLE t, i goes 1, 3, 4, 5 and the name is
    // read at token 5. A CREATE VIEW stops at the TABLE test and gives none.
    if (!wordAt(tokens, i++, "CREATE")) return std::nullopt;
    if (wordAt(tokens, i, "OR") && wordAt(tokens, i + 1, "REPLACE")) i += 2;
    if (wordAt(tokens, i, "TEMP") || wordAt(tokens, i, "TEMPORARY")) ++i;
    if (!wordAt(tokens, i++, "TABLE")) return std::nullopt;
    if (wordAt(tokens, i, "IF") && wordAt(tokens, i + 1, "NOT") && wordAt(tokens, i + 2, "EXISTS")) i += 3;
    return readTableName(tokens, i);
}

// DROP TABLE [IF EXISTS] <name>
std::optional<std::string> droppedName(const std::vector<SqlToken>& tokens) {
    size_t i = 0;
    // Short-circuiting keeps the two increments in step: the second runs only when DROP matched,
    // so TABLE is looked for at token 1. Dropping a view or a schema therefore gives none.
    if (!wordAt(tokens, i++, "DROP") || !wordAt(tokens, i++, "TABLE")) return std::nullopt;
    if (wordAt(tokens, i, "IF") && wordAt(tokens, i + 1, "EXISTS")) i += 2;
    return readTableName(tokens, i);
}

// ALTER TABLE [IF EXISTS] <old> RENAME TO <new>
std::optional<std::pair<std::string, std::string>> renamedNames(const std::vector<SqlToken>& tokens) {
    size_t i = 0;
    if (!wordAt(tokens, i++, "ALTER") || !wordAt(tokens, i++, "TABLE")) return std::nullopt;
    if (wordAt(tokens, i, "IF") && wordAt(tokens, i + 1, "EXISTS")) i += 2;
    // Reading the old name does not move i, because readTableName takes the index by value; the
    // skip below has to work out the name's length again.
    auto oldName = readTableName(tokens, i);
    if (!oldName) return std::nullopt;
    // Skip the name tokens (qualifier, dot, name).
    i += (i + 1 < tokens.size() && tokens[i + 1].text == ".") ? 3 : 1;
    // Other ALTER TABLE forms end here, RENAME COLUMN included, because TO must follow RENAME
    // directly. For ALTER TABLE main.a RENAME TO b the old name starts at 2, the skip of 3 lands
    // on RENAME at 5, and the new name is read at 7.
    if (!wordAt(tokens, i, "RENAME") || !wordAt(tokens, i + 1, "TO")) return std::nullopt;
    auto newName = readTableName(tokens, i + 2);
    if (!newName) return std::nullopt;
    return std::make_pair(*oldName, *newName);
}

// Group 1 is the task name and group 2 the digit count: "-- Task: Task001 - Benford analysis (2
// leading digits)" gives Task001 and 2. Both the parsing of the digits and the decision to tag a
// table rely on these group numbers. The pattern is built once, on first use.
const ConfigRegex& benfordHeaderPattern() {
    static const ConfigRegex pattern("--\\s*Task:\\s*(.+?)\\s*-\\s*Benford analysis\\s*\\((\\d+)\\s+leading digit", true);
    return pattern;
}

// Expects a pattern with two alternatives: the quoted name in group 1, the bare name in group 2.
// No match gives none, but a match on blank text gives an empty string, so callers have to test
// for both.
std::optional<std::string> firstCapturedName(const std::string& sql, const ConfigRegex& pattern) {
    const auto match = pattern.search(sql);
    if (!match) return std::nullopt;
    return trim(match->group(1).value_or(match->group(2).value_or("")));
}

// Pulls any count into 1 to 3: 0 becomes 1 and 12 becomes 3.
int clampDigits(int digits) { return std::clamp(digits, 1, 3); }

// Only a database null becomes none. Blank text comes through as it is, which is why users of
// these fields also test the trimmed value.
std::optional<std::string> optionalText(const DbValue& value) {
    if (isNull(value)) return std::nullopt;
    return dbValueText(value);
}

MetadataTime fromMicros(int64_t micros) { return MetadataTime(std::chrono::microseconds(micros)); }

// The whole seconds are formatted first and the fraction is appended by hand. Three digits are
// used when the microseconds are a whole number of milliseconds, otherwise six: a part of 500000
// gives .500, a part of 500250 gives .500250.
std::string isoUtcAt(int64_t micros) {
    std::string text = formatDbTimestamp(DbTimestamp{micros - micros % 1000000});
    // Index 10 is the separator between the ten-character date and the time, which ISO 8601 writes
    // as T.
    text[10] = 'T';
    char fraction[16];
    const int64_t part = micros % 1000000;
    if (part % 1000 == 0) {
        std::snprintf(fraction, sizeof fraction, ".%03lld", static_cast<long long>(part / 1000));
    } else {
        std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(part));
    }
    return text + fraction + "Z";
}

std::string isoUtcNow() { return isoUtcAt(utcNowMicros()); }

// Keys are the source strings as stored, matched exactly and with case. That is why manual_entry
// and Manual entry both need an entry, although they share a label.
const std::map<std::string, std::string>& sourceLabels() {
    static const std::map<std::string, std::string> labels = {
        {"manual_entry", "Ad-hoc SQL"},
        {"Manual entry", "Ad-hoc SQL"},
        {"SQL Script", "SQL Script"},
        {"Visual Flow", "Flow"},
        {"View Tables ad-hoc", "Ad-hoc (View Tables)"},
        {"AI Explorer SQL", "AI Explorer"},
        {"csv_import", "CSV Import Wizard"},
        {"excel_import", "Excel Import Wizard"},
        {"google_sheets_import", "Google Sheets Import Wizard"},
        {"json_import", "JSON Import Wizard"},
        {"print_report_import", "Print Report Import Wizard"},
        {"odbc_import", "ODBC Import Wizard"},
        {"import_from_acl_project", "ACL Project Import"},
        {"import_from_qxj_project", "QXJ Project Import"},
        {"import_qxj_single_table", "QXJ Table Import"},
        {"acl_table_import", "ACL Table Import"},
        {"Table Context Menu", "Table duplicate"},
        {"table_reload", "Table reload"},
    };
    return labels;
}

}  // namespace

// Either sign is enough: the kind, or a non-blank analysed field on a row without a kind. The
// WHERE clause in loadBenfordTableNames spells out the same test in SQL, so a change to one
// belongs in the other.
bool TableCreationMetadata::isBenfordResults() const {
    return (tableKind && *tableKind == "benford_analysis") ||
           (benfordAnalyzedField && !trim(*benfordAnalyzedField).empty());
}

// Needs a flow source as well as a non-blank id, so an id left beside another source does not
// count as a link.
bool TableCreationMetadata::hasFlowLink() const {
    return TableMetadataRegistry::isFlowSource(createdSource) && createdFlowId && !trim(*createdFlowId).empty();
}

bool TableCreationMetadata::hasScriptLink() const {
    return createdSource == "SQL Script" && createdScriptId && !trim(*createdScriptId).empty();
}

// Both spellings count as flows wherever this class asks. The comparison is exact, with case and
// without trimming.
bool TableMetadataRegistry::isFlowSource(const std::string& source) {
    return source == "Visual Flow" || source == "Flow";
}

// Brings the table to its full set of columns whatever state it is in. The order is fixed: the
// schema before the table, the table before its columns. The ADD COLUMN statements serve a table
// that was made with only the first four columns, and IF NOT EXISTS makes each statement harmless
// when repeated. The methods here that touch the table call this first.
void TableMetadataRegistry::ensureSchema(SqlGateway& gateway) {
    static const char* statements[] = {
        "CREATE SCHEMA IF NOT EXISTS qxj_meta;",
        ("CREATE TABLE IF NOT EXISTS qxj_meta.table_metadata (table_name TEXT PRIMARY KEY, "
         "created_at TIMESTAMP NOT NULL DEFAULT now(), created_source TEXT NOT NULL, creation_sql TEXT NOT NULL);"),
        "ALTER TABLE qxj_meta.table_metadata ADD COLUMN IF NOT EXISTS created_flow_id TEXT;",
        "ALTER TABLE qxj_meta.table_metadata ADD COLUMN IF NOT EXISTS created_script_id TEXT;",
        "ALTER TABLE qxj_meta.table_metadata ADD COLUMN IF NOT EXISTS table_kind TEXT;",
        "ALTER TABLE qxj_meta.table_metadata ADD COLUMN IF NOT EXISTS benford_source_table TEXT;",
        "ALTER TABLE qxj_meta.table_metadata ADD COLUMN IF NOT EXISTS benford_analyzed_field TEXT;",
        "ALTER TABLE qxj_meta.table_metadata ADD COLUMN IF NOT EXISTS benford_leading_digits INTEGER;",
    };
    gateway.ensureOncePerProject("table_metadata", [&gateway] {
        for (const char* statement : statements) gateway.execute(statement);
    });
}

// Splits the text itself and pairs each piece with the statement type supplied at the same index.
// The types are trusted only when both lists have the same length; otherwise, as with an empty
// list, the pairing would be guesswork and each piece is judged by its leading tokens alone. The
// effects come out in statement order, at most one for each statement.
std::vector<TableStatementEffect> TableMetadataRegistry::parseStatementEffects(
    const std::string& sql, const std::vector<StatementInfo>& statements) {
    std::vector<TableStatementEffect> effects;
    const auto texts = SqlStatementScanner::splitStatements(sql);
    const bool typesMatch = statements.size() == texts.size();
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto tokens = SqlStatementScanner::headTokens(texts[i]);
        const duckdb_statement_type type = typesMatch ? statements[i].type : DUCKDB_STATEMENT_TYPE_INVALID;
        // With matching lists this narrows the parsing to the one form that fits the type. Without
        // them it lets all three parsers try, and the INVALID placeholder above is never compared.
        auto allows = [&](duckdb_statement_type expected) { return !typesMatch || type == expected; };
        if (allows(DUCKDB_STATEMENT_TYPE_ALTER)) {
            if (auto names = renamedNames(tokens)) {
                effects.push_back({TableStatementEffect::Kind::rename, names->first, names->second});
                continue;
            }
        }
        if (allows(DUCKDB_STATEMENT_TYPE_DROP)) {
            if (auto name = droppedName(tokens)) {
                effects.push_back({TableStatementEffect::Kind::drop, *name, ""});
                continue;
            }
        }
        if (allows(DUCKDB_STATEMENT_TYPE_CREATE)) {
            if (auto name = createdName(tokens)) effects.push_back({TableStatementEffect::Kind::create, *name, ""});
        }
    }
    return effects;
}

// Lists each created name once, in order of first creation: creating a, then b, then a again gives
// a, b. Later drops and renames in the same text are not taken into account.
std::vector<std::string> TableMetadataRegistry::parseCreatedTableNames(const std::string& sql) {
    std::vector<std::string> names;
    for (const auto& effect : parseStatementEffects(sql)) {
        if (effect.kind != TableStatementEffect::Kind::create) continue;
        if (std::find(names.begin(), names.end(), effect.name) == names.end()) names.push_back(effect.name);
    }
    return names;
}

// Reports the first drop only, even when the text holds several; parseStatementEffects gives them
// all.
std::optional<std::string> TableMetadataRegistry::parseDroppedTableName(const std::string& sql) {
    for (const auto& effect : parseStatementEffects(sql)) {
        if (effect.kind == TableStatementEffect::Kind::drop) return effect.name;
    }
    return std::nullopt;
}

// The pair is old name, then new name, of the first rename in the text.
std::optional<std::pair<std::string, std::string>> TableMetadataRegistry::parseRenamedTableNames(
    const std::string& sql) {
    for (const auto& effect : parseStatementEffects(sql)) {
        if (effect.kind == TableStatementEffect::Kind::rename) return std::make_pair(effect.name, effect.newName);
    }
    return std::nullopt;
}

namespace {

// One change to provenance that a logged statement calls for.
struct ProvenanceStep {
    enum class Kind { create, drop, rename, benfordTag };
    Kind kind = Kind::create;
    // The table the step acts on; for a rename, its old name.
    std::string name;
    std::string newName;  // rename
    // Points into the caller's batch without owning it, so the batch must outlive the steps and
    // must not be resized meanwhile.
    const LoggedSqlProvenance* statement = nullptr;
    // Filled for create steps only: the full logged text, trimmed, even when it holds several
    // statements.
    std::string trimmedSql{};
    // Set on each benfordTag step and empty on the others; the batch code dereferences it on that
    // footing.
    std::optional<BenfordTableInfo> benford{};
};

// Turns one log entry into steps in statement order, with Benford tags last. While doing so it
// keeps the list of tables this entry created that still exist at its end, under their final
// names, since only those can be tagged.
std::vector<ProvenanceStep> provenanceSteps(const LoggedSqlProvenance& statement) {
    std::vector<ProvenanceStep> steps;
    const auto effects = TableMetadataRegistry::parseStatementEffects(statement.sql, statement.statements);
    if (effects.empty()) return steps;
    const std::string trimmedSql = trim(statement.sql);
    std::vector<std::string> created;
    for (const auto& effect : effects) {
        switch (effect.kind) {
        case TableStatementEffect::Kind::rename:
            steps.push_back({ProvenanceStep::Kind::rename, effect.name, effect.newName, &statement});
            // Follows the table to its new name. After CREATE TABLE a and ALTER TABLE a RENAME TO
            // b the list holds b, and the tag is aimed at b, where the row will be by then.
            std::replace(created.begin(), created.end(), effect.name, effect.newName);
            break;
        case TableStatementEffect::Kind::drop:
            steps.push_back({ProvenanceStep::Kind::drop, effect.name, {}, &statement});
            // A table created and dropped in the same text must not be tagged: its row is gone
            // when the tags are applied.
            created.erase(std::remove(created.begin(), created.end(), effect.name), created.end());
            break;
        case TableStatementEffect::Kind::create:
            steps.push_back({ProvenanceStep::Kind::create, effect.name, {}, &statement, trimmedSql});
            if (std::find(created.begin(), created.end(), effect.name) == created.end()) created.push_back(effect.name);
            break;
        }
    }
    if (created.empty()) return steps;
    // One parse result is shared by all the surviving tables; each name is then judged on its own,
    // as a script may also create tables that are not Benford output.
    if (auto info = TableMetadataRegistry::tryParseBenfordCreationSql(statement.sql)) {
        for (const auto& name : created) {
            if (TableMetadataRegistry::shouldTagBenfordOutputTable(statement.sql, name))
                steps.push_back({ProvenanceStep::Kind::benfordTag, name, {}, &statement, {}, info});
        }
    }
    return steps;
}

// A creation overwrites every field a creation writes, so one followed by another creation of the same
// table, with no other step on that table between them, changes nothing that stays.
std::vector<bool> supersededCreations(const std::vector<ProvenanceStep>& steps) {
    // Walks backwards, so that the map holds, for each table name, the kind of the next step on
    // it. For create a, create a, drop a the result is true, false, false: the second creation is
    // kept because a drop follows it. A tag between two creations also keeps the first, since
    // tagging needs a row and a later creation leaves the Benford columns alone.
    std::vector<bool> superseded(steps.size(), false);
    std::map<std::string, ProvenanceStep::Kind> nextStepOn;
    for (size_t i = steps.size(); i-- > 0;) {
        const ProvenanceStep& step = steps[i];
        if (step.kind == ProvenanceStep::Kind::create) {
            const auto next = nextStepOn.find(trim(step.name));
            superseded[i] = next != nextStepOn.end() && next->second == ProvenanceStep::Kind::create;
        }
        nextStepOn[trim(step.name)] = step.kind;
        // A rename touches two names, so it parts the creations before and after it under the new
        // name as well.
        if (step.kind == ProvenanceStep::Kind::rename) nextStepOn[trim(step.newName)] = step.kind;
    }
    return superseded;
}

// The parameters of one creation's row: name, time, source, text, flow, script.
std::vector<DbValue> creationRow(const std::string& source, const std::string& creationSql, const std::string& tableName,
                                 const std::optional<std::string>& createdFlowId,
                                 const std::optional<std::string>& createdScriptId,
                                 const std::optional<int64_t>& createdAtUtcMicros) {
    // Ids are kept only beside the source they belong to, so a flow id passed along with a
    // script's SQL is stored as NULL.
    const std::optional<std::string> flow = TableMetadataRegistry::isFlowSource(source) ? createdFlowId : std::nullopt;
    const std::optional<std::string> script = source == "SQL Script" ? createdScriptId : std::nullopt;
    auto valueOrNull = [](const std::optional<std::string>& text) -> DbValue {
        if (!text || trim(*text).empty()) return DbValue{};
        return trim(*text);
    };
    // The order is a contract: these six values are $1 to $6 in the single-row statements and col1
    // to col6 in the MERGE. The time travels as ISO text, which is why the SQL casts it to
    // TIMESTAMP. Without a given time the current one is used.
    return {trim(tableName),   createdAtUtcMicros ? isoUtcAt(*createdAtUtcMicros) : isoUtcNow(),
            trim(source),      trim(creationSql),
            valueOrNull(flow), valueOrNull(script)};
}

// Creations of distinct tables, each updating its row or adding it.
void writeCreationRows(SqlGateway& gateway, const std::vector<std::vector<DbValue>>& rows) {
    // The batch code calls this before each step that is not a creation, often with nothing
    // waiting, so an empty list must cost nothing.
    if (rows.empty()) return;
    TableMetadataRegistry::ensureSchema(gateway);
    // A prepared update in place, and an insert only for the names it did not find: DuckDB's ON CONFLICT
    // DO UPDATE cost several times that on every logged CREATE.
    const size_t count = rows.size();
    if (count == 1) {
        const int64_t updated = gateway.executeParameterized(
            "table_metadata update creation",
            "UPDATE qxj_meta.table_metadata SET created_at = CAST($2 AS TIMESTAMP), created_source = $3, "
            "creation_sql = $4, created_flow_id = $5, created_script_id = $6 WHERE table_name = $1",
            rows.front());
        // A count of zero means no row has this name yet, so the insert below cannot collide with
        // one. The update names only the creation columns; a Benford tag already on the row stays.
        if (updated > 0) return;
        gateway.executeParameterized(
            "table_metadata insert creation",
            "INSERT INTO qxj_meta.table_metadata (table_name, created_at, created_source, creation_sql, "
            "created_flow_id, created_script_id) VALUES ($1, CAST($2 AS TIMESTAMP), $3, $4, $5, $6)",
            rows.front());
        return;
    }
    // Several rows go in one statement through DuckDB's appender: nothing to parse per value.
    using Column = SqlGateway::RowColumn;
    // Each column is text, the time included, so that the rows can be appended as they are and the
    // cast is left to the MERGE.
    static const std::vector<Column> columns(6, Column::Text);
    // Relies on the names being distinct: two source rows for one new table would both take the
    // insert branch and break the primary key.
    gateway.executeOverRows(
        "MERGE INTO qxj_meta.table_metadata AS t USING appended_data AS v ON t.table_name = v.col1 "
        "WHEN MATCHED THEN UPDATE SET created_at = CAST(v.col2 AS TIMESTAMP), created_source = v.col3, "
        "creation_sql = v.col4, created_flow_id = v.col5, created_script_id = v.col6 "
        "WHEN NOT MATCHED THEN INSERT (table_name, created_at, created_source, creation_sql, created_flow_id, "
        "created_script_id) VALUES (v.col1, CAST(v.col2 AS TIMESTAMP), v.col3, v.col4, v.col5, v.col6)",
        columns, rows);
}

}  // namespace

void TableMetadataRegistry::syncAfterLoggedSql(SqlGateway& gateway, const std::optional<std::string>& flowId,
                                               const std::optional<std::string>& scriptId, const std::string& source,
                                               const std::string& sql, const std::vector<StatementInfo>& statements) {
    // Runs a single statement through the batch path so that both follow the same rules. The
    // missing time makes its creations carry the current one.
    syncAfterLoggedSqlBatch(gateway, {{flowId, scriptId, source, sql, statements, std::nullopt}});
}

void TableMetadataRegistry::syncAfterLoggedSqlBatch(SqlGateway& gateway,
                                                    const std::vector<LoggedSqlProvenance>& statements) {
    // Steps of all the statements are gathered before anything is written, so that a creation can
    // be superseded by one in a later statement.
    std::vector<ProvenanceStep> steps;
    for (const auto& statement : statements) {
        auto more = provenanceSteps(statement);
        steps.insert(steps.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    const std::vector<bool> superseded = supersededCreations(steps);
    // Creations that follow each other are written together; no two of them name one table, since only
    // the last of a table's creations in a row is kept.
    std::vector<std::vector<DbValue>> creations;
    auto writeCreations = [&] {
        writeCreationRows(gateway, creations);
        creations.clear();
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const ProvenanceStep& step = steps[i];
        const LoggedSqlProvenance& statement = *step.statement;
        // Waiting creations must reach the table before any other kind of step, which works with
        // UPDATE or DELETE on existing rows. For create a, then rename a to b, an unwritten row a
        // would leave the rename nothing to change, and a would be stored afterwards under its old
        // name.
        if (step.kind != ProvenanceStep::Kind::create) writeCreations();
        switch (step.kind) {
        case ProvenanceStep::Kind::rename:
            renameTable(gateway, step.newName, step.name);
            break;
        case ProvenanceStep::Kind::drop:
            deleteTable(gateway, step.name);
            break;
        case ProvenanceStep::Kind::create: {
            // The open check is made here because writeCreationRows makes none. A blank name would
            // give a row that load refuses to look up.
            if (superseded[i] || !gateway.isOpen() || trim(step.name).empty()) break;
            // The row keeps the flow or script only for a source that has one, blank as none.
            creations.push_back(creationRow(statement.source, step.trimmedSql, step.name, statement.flowId,
                                            statement.scriptId, statement.atUtcMicros));
            break;
        }
        case ProvenanceStep::Kind::benfordTag:
            tagBenfordAnalysisTable(step.benford->analyzedField, gateway, step.benford->leadingDigits,
                                    step.benford->sourceTable, step.name);
            break;
        }
    }
    // Writes the creations that no later step has flushed; for a batch of creations alone, this is
    // the only write.
    writeCreations();
}

void TableMetadataRegistry::recordCreation(const std::string& source, const std::string& creationSql,
                                           SqlGateway& gateway, const std::string& tableName,
                                           const std::optional<std::string>& createdFlowId,
                                           const std::optional<std::string>& createdScriptId,
                                           const std::optional<int64_t>& createdAtUtcMicros) {
    // Direct entry for callers that already know the table, with no SQL parsing. An existing row
    // has its creation fields overwritten, not only filled where empty.
    if (!gateway.isOpen() || trim(tableName).empty()) return;
    writeCreationRows(gateway, {creationRow(source, creationSql, tableName, createdFlowId, createdScriptId,
                                            createdAtUtcMicros)});
}

// Removes only the provenance row, not the table itself. A name without a row is no error: the
// DELETE then matches nothing.
void TableMetadataRegistry::deleteTable(SqlGateway& gateway, const std::string& tableName) {
    if (!gateway.isOpen()) return;
    ensureSchema(gateway);
    gateway.execute("DELETE FROM qxj_meta.table_metadata WHERE table_name = " + literal(tableName) + ";");
}

// Takes the new name before the old one; swapping them compiles without complaint. Only the key
// changes, so time, source, links and Benford tag move with the row.
void TableMetadataRegistry::renameTable(SqlGateway& gateway, const std::string& newName,
                                        const std::string& oldName) {
    if (!gateway.isOpen()) return;
    ensureSchema(gateway);
    gateway.execute("UPDATE qxj_meta.table_metadata SET table_name = " + literal(newName) +
                    " WHERE table_name = " + literal(oldName) + ";");
}

void TableMetadataRegistry::tagBenfordAnalysisTable(const std::string& analyzedField, SqlGateway& gateway,
                                                    int leadingDigits, const std::string& sourceTable,
                                                    const std::string& tableName,
                                                    const std::optional<std::string>& createdSourceOverride) {
    // This only updates, so the table's creation has to be recorded first; without a row the tag
    // is lost silently.
    if (!gateway.isOpen() || trim(tableName).empty()) return;
    ensureSchema(gateway);
    std::string sql = "UPDATE qxj_meta.table_metadata SET table_kind = 'benford_analysis', benford_source_table = " +
                      registryLiteralOrNull(sourceTable) + ", benford_analyzed_field = " + registryLiteralOrNull(analyzedField) +
                      ", benford_leading_digits = " + std::to_string(clampDigits(leadingDigits));
    // The source is left out of the statement unless a non-blank one is given, so tagging does not
    // wipe what the creation stored.
    if (createdSourceOverride && !trim(*createdSourceOverride).empty()) {
        sql += ", created_source = " + literal(*createdSourceOverride);
    }
    gateway.execute(sql + " WHERE table_name = " + literal(tableName) + ";");
}

std::optional<TableCreationMetadata> TableMetadataRegistry::load(SqlGateway& gateway,
                                                                 const std::string& tableName) {
    if (!gateway.isOpen() || trim(tableName).empty()) return std::nullopt;
    ensureSchema(gateway);
    const auto rows = gateway.query(
        "SELECT table_name, created_at, created_source, creation_sql, created_flow_id, created_script_id, table_kind, "
        "benford_source_table, benford_analyzed_field, benford_leading_digits FROM qxj_meta.table_metadata "
        "WHERE table_name = " +
        literal(tableName) + " LIMIT 1");
    if (rows.empty()) return std::nullopt;
    const DbRow& row = rows.front();
    TableCreationMetadata metadata;
    metadata.tableName = isNull(row.get("table_name")) ? tableName : dbValueText(row.get("table_name"));
    const DbValue* created = row.find("created_at");
    // Falls back to position: created_at is second in the SELECT list above, hence index 1.
    // Reordering that list would break this.
    if (!created && row.size() > 1) created = &row.value(1);
    if (created) {
        // The value may arrive as a native timestamp or as text. A null, or text that does not
        // parse, leaves the creation time unset rather than failing the load.
        if (auto ts = std::get_if<DbTimestamp>(created)) {
            metadata.createdAt = fromMicros(ts->microsSinceEpoch);
        } else if (!isNull(*created)) {
            metadata.createdAt = parseMetadataTimestamp(dbValueText(*created));
        }
    }
    metadata.createdSource = dbValueText(row.get("created_source"));
    metadata.creationSql = dbValueText(row.get("creation_sql"));
    metadata.tableKind = optionalText(row.get("table_kind"));
    metadata.benfordSourceTable = optionalText(row.get("benford_source_table"));
    metadata.benfordAnalyzedField = optionalText(row.get("benford_analyzed_field"));
    if (auto digits = dbValueInteger(row.get("benford_leading_digits"))) {
        metadata.benfordLeadingDigits = static_cast<int>(*digits);
    }
    if (isFlowSource(metadata.createdSource)) {
        auto stored = optionalText(row.get("created_flow_id"));
        if (stored && !trim(*stored).empty()) {
            metadata.createdFlowId = stored;
        } else {
            // A flow row without an id is matched to the command log by its SQL: the newest
            // successful Visual Flow entry with the same text supplies the id. The id found is
            // returned but not stored. If the query throws, the flow stays unknown and the rest of
            // the metadata is still returned.
            try {
                const auto found = gateway.query(
                    "SELECT flow_id FROM qxj_meta.command_log WHERE status = 'success' AND source = 'Visual Flow' "
                    "AND flow_id IS NOT NULL AND TRIM(flow_id) <> '' AND command_text = " +
                    duckDbSqlStringLiteral(trim(metadata.creationSql)) + " ORDER BY ts_utc DESC LIMIT 1");
                if (!found.empty()) metadata.createdFlowId = optionalText(found.front().value(0));
            } catch (const std::exception&) {
            }
        }
    }
    if (metadata.createdSource == "SQL Script") metadata.createdScriptId = optionalText(row.get("created_script_id"));
    // Names are an extra for display: no row, or a query that throws, gives none, so the metadata
    // keeps its id without a name.
    auto lookupName = [&gateway](const std::string& sql) -> std::optional<std::string> {
        try {
            const auto found = gateway.query(sql);
            if (!found.empty()) return optionalText(found.front().value(0));
        } catch (const std::exception&) {
        }
        return std::nullopt;
    };
    if (metadata.createdFlowId && !trim(*metadata.createdFlowId).empty()) {
        metadata.createdFlowName = lookupName("SELECT name FROM qxj_meta.flows WHERE flow_id = " +
                                              duckDbSqlStringLiteral(*metadata.createdFlowId) + " LIMIT 1");
    }
    if (metadata.createdScriptId && !trim(*metadata.createdScriptId).empty()) {
        metadata.createdScriptName = lookupName("SELECT name FROM qxj_meta.sql_scripts WHERE script_id = " +
                                                duckDbSqlStringLiteral(*metadata.createdScriptId) + " LIMIT 1");
    }
    return metadata;
}

std::optional<BenfordTableInfo> TableMetadataRegistry::benfordInfoForTable(SqlGateway& gateway,
                                                                           const std::string& tableName) {
    auto metadata = load(gateway, tableName);
    if (!metadata || !metadata->isBenfordResults()) return std::nullopt;
    const std::string field = trim(metadata->benfordAnalyzedField.value_or(""));
    // A table tagged by kind alone has nothing to say about the analysed field, so it gives none
    // here although isBenfordResults accepts it. A missing source table becomes an empty string,
    // and a missing digit count becomes 1.
    if (field.empty()) return std::nullopt;
    return BenfordTableInfo{metadata->tableName, trim(metadata->benfordSourceTable.value_or("")), field,
                            metadata->benfordLeadingDigits.value_or(1)};
}

std::set<std::string> TableMetadataRegistry::loadBenfordTableNames(SqlGateway& gateway) {
    std::set<std::string> names;
    if (!gateway.isOpen()) return names;
    ensureSchema(gateway);
    try {
        for (const DbRow& row : gateway.query(
                 "SELECT table_name FROM qxj_meta.table_metadata WHERE table_kind = 'benford_analysis' OR "
                 "(benford_analyzed_field IS NOT NULL AND TRIM(benford_analyzed_field) <> '')")) {
            const std::string name = trim(dbValueText(row.value(0)));
            if (!name.empty()) names.insert(name);
        }
    } catch (const std::exception&) {
        // A failure gives an empty set, dropping names already gathered, so callers do not get a
        // partial list.
        return {};
    }
    return names;
}

// A plain text test that comes before the costlier patterns. All four markers must be there, and
// the notice about a missing numeric field rules the text out. The markers have to stay lower
// case, because the text is lowered before the search.
bool TableMetadataRegistry::looksLikeConfiguredBenfordSql(const std::string& sql) {
    const std::string text = toLower(sql);
    if (text.find("no numeric field configured") != std::string::npos) return false;
    for (const char* needle : {"significant as", "expected_percent", "risk_flag", "sig_digits"}) {
        if (text.find(needle) == std::string::npos) return false;
    }
    return true;
}

// Recovers source table, field and digit count from the SQL text alone, and gives none unless
// table, source and field are all found. The table reported is the first one created, which need
// not be the one that gets tagged.
std::optional<BenfordTableInfo> TableMetadataRegistry::tryParseBenfordCreationSql(const std::string& sql) {
    if (!looksLikeConfiguredBenfordSql(sql)) return std::nullopt;
    const auto created = parseCreatedTableNames(sql);
    if (created.empty()) return std::nullopt;
    // Reads the table selected inside the src expression, past an optional main. or temp. prefix:
    // src AS (SELECT * FROM main."Sales 2024" puts Sales 2024 in group 1, while a bare orders
    // lands in group 2.
    static const ConfigRegex sourcePattern(
        "src\\s+AS\\s*\\(\\s*SELECT\\s+\\*\\s+FROM\\s+(?:(?:main|temp)\\.)?(?:\"([^\"]+)\"|([\\w$]+))", true);
    static const ConfigRegex fieldPattern("TRY_CAST\\s*\\(\\s*(?:\"([^\"]+)\"|([\\w$]+))\\s+AS\\s+DOUBLE\\s*\\)", true);
    static const ConfigRegex substrPattern("substr\\s*\\(\\s*sig_digits\\s*,\\s*1\\s*,\\s*(\\d+)\\s*\\)", true);
    const auto source = firstCapturedName(sql, sourcePattern);
    const auto field = firstCapturedName(sql, fieldPattern);
    if (!source || source->empty() || !field || field->empty()) return std::nullopt;
    int digits = 1;
    // The header comment has the first say, then the length given to substr on sig_digits, then 1.
    // Cutting the number to three characters keeps stoi within range however long the digits run;
    // a header saying 12 is then clamped to 3.
    if (const auto header = benfordHeaderPattern().search(sql)) {
        digits = std::stoi(header->group(2)->substr(0, 3));
    } else if (const auto substr = substrPattern.search(sql)) {
        digits = std::stoi(substr->group(1)->substr(0, 3));
    }
    return BenfordTableInfo{created.front(), *source, *field, clampDigits(digits)};
}

bool TableMetadataRegistry::shouldTagBenfordOutputTable(const std::string& sql, const std::string& tableName) {
    // A flow's own table (Task001_F17) is judged by the task name inside it.
    const std::string name = taskNameOfFlowTaskTable(tableName);
    if (name.empty()) return false;
    // With a header, the table named like the task itself is not tagged, while a table under any
    // other name is.
    if (const auto header = benfordHeaderPattern().search(sql)) {
        const std::string taskName = trim(*header->group(1));
        if (!taskName.empty()) return name != taskName;
    }
    // Without a header, the default task name stands in for it: a name that is exactly Task and
    // three digits, such as Task001, is not tagged, while Task0010 or a name of the user's own is.
    static const ConfigRegex defaultName("Task\\d{3}", true);
    return !defaultName.matchWhole(name);
}

// Reads a date with optional time, fraction and zone, and gives the moment in UTC microseconds. A
// missing time counts as midnight and a missing zone as UTC. Text that does not fit as a whole, or
// has a part out of range, gives none.
std::optional<MetadataTime> TableMetadataRegistry::parseMetadataTimestamp(const std::string& input) {
    const std::string text = trim(input);
    static const ConfigRegex pattern(
        "(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?)?\\s*"
        "(Z|z|[+-]\\d{2}(?::?\\d{2})?)?");
    const auto found = pattern.matchWhole(text);
    if (text.empty() || !found) return std::nullopt;
    const int year = std::stoi(*found->group(1)), month = std::stoi(*found->group(2)), day = std::stoi(*found->group(3));
    const int hour = found->group(4) ? std::stoi(*found->group(4)) : 0;
    const int minute = found->group(5) ? std::stoi(*found->group(5)) : 0;
    const int second = found->group(6) ? std::stoi(*found->group(6)) : 0;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    int64_t micros = 0;
    if (found->group(7)) {
        // Cut to six digits and padded on the right, because these are decimal places: 5 becomes
        // 500000 microseconds, and 1234567 becomes 123456 without rounding.
        std::string fraction = found->group(7)->substr(0, 6);
        fraction.append(6 - fraction.size(), '0');
        micros = std::stoll(fraction);
    }
    int64_t offsetSeconds = 0;
    if (found->group(8) && *found->group(8) != "Z" && *found->group(8) != "z") {
        const std::string zone = *found->group(8);
        const int sign = zone[0] == '-' ? -1 : 1;
        std::string digits;
        // Dropping the colon lets +05:30 and +0530 share one path: both give 0530, so 5 hours and
        // 30 minutes, or 19800 seconds. A short +05 gives only two digits and zero minutes.
        for (char c : zone.substr(1)) {
            if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
        }
        const int hours = std::stoi(digits.substr(0, 2));
        const int minutes = digits.size() >= 4 ? std::stoi(digits.substr(2, 2)) : 0;
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
    }
    const int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The offset is subtracted because local time ahead of UTC is an earlier moment in UTC:
    // 1970-01-02T00:00:00+01:00 gives 86400 - 3600 = 82800 seconds.
    const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    return fromMicros(seconds * 1000000 + micros);
}

// A source without a label is shown as stored, so a new one works before it is added to the map;
// blank text gives N/A.
std::string TableMetadataRegistry::displaySourceLabel(const std::string& source) {
    if (trim(source).empty()) return "N/A";
    const auto& labels = sourceLabels();
    const auto found = labels.find(source);
    return found == labels.end() ? source : found->second;
}

std::string TableMetadataRegistry::formatMetadataTimestampLocal(const std::optional<MetadataTime>& time) {
    if (!time) return "N/A";
    const int64_t micros = time->time_since_epoch().count();
    // Integer division rounds towards zero, which would move times before 1970 up to the next
    // second. Subtracting 999999 first rounds down instead: -1 microsecond gives second -1, not 0,
    // and exactly -1000000 still gives -1.
    return localTimestampText(static_cast<std::time_t>(micros >= 0 ? micros / 1000000 : (micros - 999999) / 1000000));
}

}  // namespace fernhollow
