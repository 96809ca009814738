#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/duckdb/table_metadata_registry.h"
#include "core/flow_canvas/task_palette.h"
#include "core/models/analytics_task.h"
#include "core/models/analytics_task_model.h"
#include "core/sql_generators/task_sql_generator.h"
#include "core/records/acl_field.h"
#include "core/records/db_value.h"

namespace fernhollow {

class DuckDbManager;

// One task kind the View Tables toolbar runs ad hoc on the viewed table: its names, the ids of its
// two synthetic tasks, the output name it suggests and where its result goes.
struct AdhocTaskKind {
    std::string name;                       // the display name the dialog is titled after
    std::vector<std::string> aliases;       // other display names that open the same dialog
    TaskType type;
    std::string sourceId;
    std::string modelId;
    std::string outputSuffix;               // "<table><suffix>" suggested; empty: no output name asked
    std::optional<std::string> scratchTable;  // Count, Total, Statistics: a hidden table of the runner's own
    bool filterInEditor = false;            // the editor starts with the viewer's filter and applies it
    std::string title;                      // the dialog header's title ("<table>" stands for the table)
    std::string note;                       // the grey note under "Source table"; may be empty
    int maxWidth = 780;
    double heightFraction = 0.88;
    std::string outputLabel = "Output table name";
    std::string outputMissing = "Enter an output table name";  // the refusal of a blank output name
    // The output name field's hint ("<table>" stands for the table).
    std::string outputHint = "F2 to insert variables (same as Edit \u2192 Display variables)";

    // The header's title with "<table>" filled in; empty for kinds whose editor brings its own header.
    std::string titleFor(const std::string& table) const;
    std::string outputHintFor(const std::string& table) const;
    // Whether the dialog asks the output table's name (Cleanse Fields asks in its own editor).
    bool asksOutputName() const { return !outputSuffix.empty() && type != TaskType::cleanseFields; }

    // The kind for a display name, or none (not offered from View Tables).
    static const AdhocTaskKind* find(const std::string& displayName);
    static const std::vector<AdhocTaskKind>& all();
};

// What one ad-hoc run is made of, once the dialog's checks passed.
struct AdhocRunRequest {
    const AdhocTaskKind* kind = nullptr;
    std::string viewedTable{};
    std::vector<AclField> fields{};           // the viewed table's fields
    std::string inputData{};                  // the task's configuration text
    std::string name{};
    std::string outputTable{};                // empty for kinds without a table of their own
    std::optional<std::string> filter;      // the editor's filter (kinds with filterInEditor)
    std::optional<std::string> activeWhere; // the viewer's WHERE body (trimmed, none when empty)
    std::optional<BenfordTableInfo> benford{}; // Export to PNG: the viewed Benford results table
};

// The in-memory flow a hosted flow editor works on; nothing of it is stored.
struct AdhocEditorFlow {
    std::vector<AnalyticsTask> tasks;  // the source Open Table task, then the model task
    std::vector<TaskConnection> connections;
};

// The View Tables toolbar's tiles: the task palette's kinds in the toolbar's order, less those the
// mode hides (Python always).
class ViewTablesToolbarItems {
public:
    static std::vector<PaletteEntry> items(AppMode mode);
    // A gap goes before an item whose colour differs from the one before it.
    static bool isColorGroupStart(const std::vector<PaletteEntry>& items, size_t index);
};

// Builds the two-task mini flow of an ad-hoc run and the statements that run it.
class ViewTablesAdhoc {
public:
    // Ad-hoc scratch tables are hidden like flow intermediates but never share a flow output's name,
    // so an ad-hoc Count does not replace the results of a flow's Task001.
    static constexpr const char* kCountScratch = "Task000_Task001";
    static constexpr const char* kTotalScratch = "Task000_Task002";
    static constexpr const char* kStatisticsScratch = "Task000_Task003";
    // The viewed table's filtered rows, for kinds whose editor has no filter of its own.
    static constexpr const char* kFilteredSource = "vt_adhoc_filtered_rows";
    static constexpr const char* kLogSource = "View Tables ad-hoc";

    // "<type>" from View Tables is not available yet. ...
    static std::string notAvailableMessage(const std::string& displayName);
    // Export to PNG draws the picture of a Benford results table; other tables have none.
    static std::string pngNeedsBenfordMessage(const std::string& table);
    // The Export to PNG run's stand-in for the Benford Analysis task that made the viewed table.
    static constexpr const char* kPngBenfordId = "vt_src_benford_export_png";

    // The source task and the model task, in that order; the model task comes last. Export to PNG
    // reads the Benford results through the Benford Analysis task that made them: the source table,
    // that task, then the model task.
    static TaskModelList buildTasks(const AdhocRunRequest& request);
    // A table's Benford record (none when it holds no Benford results); opens the project for the
    // read when it is closed.
    static std::optional<BenfordTableInfo> benfordInfo(DuckDbManager& manager, const std::string& dbPath,
                                                       const std::string& table);
    // Reads an editor's captured values into the run, or returns the message of the first check that
    // fails. Output names are the dialog's own; this covers what the editor holds.
    static std::optional<std::string> applyCapture(AdhocRunRequest& run,
                                                   const std::map<std::string, std::string>& capture);
    // The dialog's checks in the kind's order: the typed output name (none: the kind asks none) and
    // the editor's capture. Fills the run, or returns the first refusal.
    static std::optional<std::string> prepareRun(AdhocRunRequest& run, const std::optional<std::string>& outputName,
                                                 const std::map<std::string, std::string>& capture);
    // What a flow editor saved into the mini flow's task, under the capture keys of the kind.
    static std::map<std::string, std::string> captureFromSavedTask(const AdhocTaskKind& kind,
                                                                   const AnalyticsTask& saved);
    // The mini flow a flow editor edits: an Open Table task for the viewed table with its fields,
    // then the task itself with the kind's starting values, connected.
    static AdhocEditorFlow editorFlow(const AdhocRunRequest& base);
    // The SQL the page's runner executes: the filtered source first when the kind needs one and the
    // viewer has a filter, then the task's own SQL.
    static std::string buildSql(const AdhocRunRequest& request, const std::string& taskSql);
    // The filtered rows' copy, once the run has read them (the runner's own housekeeping, which the
    // user SQL policy would refuse).
    static void dropFilteredSource(DuckDbManager& manager);
    // The table the source task reads: the filtered source or the viewed table.
    static std::string sourceTableFor(const AdhocRunRequest& request);

    // The Append dialog's mini flow: one source per table in the chosen order ("vt_app_<i>"), then the
    // model task "vt_append_main" reading them in that order.
    static TaskModelList buildAppendTasks(const std::vector<std::string>& order, const std::string& outputTable);
    // Table names for the Append and Join lists: ignoring case and surrounding blanks.
    static std::vector<std::string> sortedTableNames(std::vector<std::string> names);

    // The Join dialog's inputs, as the join editor's configuration names them.
    static constexpr const char* kJoinLeftId = "vt_join_left";
    static constexpr const char* kJoinRightId = "vt_join_right";
    static constexpr const char* kJoinModelId = "vt_join_main";
    // No keys, an inner join of the two inputs, no field selections.
    static constexpr const char* kJoinStartConfig = "||INNER|vt_join_left|vt_join_right||";
    // The two tables the Join dialog starts with: the viewed table on the left when listed, else the
    // first; on the right the first other name, else the second. `sorted` holds two names at least.
    static std::pair<std::string, std::string> initialJoinTables(const std::vector<std::string>& sorted,
                                                                 const std::string& viewedTable);
    // The task the Join dialog's editor opens on: "joined_result" with the starting configuration.
    static AnalyticsTask joinEditorTask();
    // The Join dialog's mini flow: the left and right sources, then the model task.
    static TaskModelList buildJoinTasks(const std::string& left, const std::string& right, const std::string& config,
                                        const std::string& outputTable);
    // A table's fields as the ad-hoc dialogs see them; opens the project for the read when it is closed.
    static std::vector<AclField> describeTableFields(DuckDbManager& manager, const std::string& dbPath,
                                                     const std::string& table);

    // The fields of a DESCRIBE result (names by lower-cased column name, else by position).
    static std::vector<AclField> fieldsFromDescribe(const DbRows& rows);
    static bool isBenfordNumericType(const std::string& type);

    // The command-log lines that show a scratch table's rows.
    static std::vector<std::string> resultLogLines(const std::string& label, const std::string& table,
                                                   const DbRows& rows, const std::optional<std::string>& readError);
    static std::string formatLogScalar(const DbValue& value);
    static std::vector<std::string> featuredVariableNames(const DbRows& rows, const std::string& label);
    // "-- <label> ad-hoc SQL (executed via View Tables)\n<sql>"
    static std::string resultLogSqlEntry(const std::string& label, const std::string& sql);
    // After a run that succeeded: writes the SQL entry, then one entry per result line, to the command
    // log under kLogSource, and returns the scratch rows (none when unreadable). Log failures only go
    // to `diagnostics`; the database is left open or closed as it was found.
    static DbRows logResults(DuckDbManager& manager, const std::string& dbPath, const std::string& sql,
                             const std::string& table, const std::string& label, std::ostream& diagnostics);
};

}  // namespace fernhollow
