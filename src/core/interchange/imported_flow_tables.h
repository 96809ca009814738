#pragma once

#include <map>
#include <string>
#include <vector>

namespace fernhollow {

// A name an import from another project changed: a copied table, script or flow that took a free
// name, or a table a copied flow writes that got a free name because the project already held one
// of that name (`flow` then names the copied flow).
struct ImportRename {
    enum class Kind { table, script, flow, flowTable };
    Kind kind = Kind::table;
    std::string from;
    std::string to;
    std::string flow;
};

// Points copied flows and scripts at what the import brought and away from the project's own
// tables: an Open Table reads the copy of its table, a Do Script runs the copy of its script, a
// task that writes a table the project already held writes the copy of that table, or else a table
// of a free name, and the SQL in scripts, task filters and Set Variable values names the copies.
// A Count, Total or Statistics task keeps its results in a table of its own name that every flow of
// the project shares: where the project holds that table, the task takes a free name, and the
// flow's references to its variables ({{vCount.Task007}}) follow.
// Names are compared ignoring case, as the database does. The working tables of a flow (Task001
// and the like) are the flow's own and are left alone.
class ImportedFlowTables {
public:
    // `hostTables`: the project's tables before the import. `copiedTables`: source name -> name in
    // the project, for the tables this import copied.
    ImportedFlowTables(const std::vector<std::string>& hostTables,
                       const std::vector<std::pair<std::string, std::string>>& copiedTables);

    // The scripts this import copied: source name -> name in the project.
    void scriptsCopied(const std::map<std::string, std::string>& copiedScripts) { scripts_ = copiedScripts; }

    // SQL text naming the tables under their names in the project (see renameSqlTables).
    std::string retargetSql(const std::string& sql) const;

    // Takes free names for the project's tables that the flow writes; `flowName` is its name in the
    // project. Called for every copied flow before any is retargeted, so that a flow reading what
    // another writes follows it too.
    void reserve(const std::string& flowJson, const std::string& flowName);

    // The flow document pointed at the copies (unchanged when it names none, or is no document a
    // run could load); `flowName` as given to reserve. Throws when a task would still write one of
    // the project's tables.
    std::string retarget(const std::string& flowJson, const std::string& flowName = {}) const;

    // The tables given free names, in the order they were taken.
    const std::vector<ImportRename>& redirected() const { return redirected_; }

private:
    std::string mapped(const std::string& table) const;

    std::map<std::string, std::string> host_;        // lower-case name -> name
    std::map<std::string, std::string> tables_;      // lower-case source name -> name in the project
    std::map<std::string, std::string> scripts_;     // source name -> name in the project
    std::vector<std::string> taken_;                 // every table name in use after the import
    // flow name -> task id -> (old, new) task name of a Count, Total or Statistics task
    std::map<std::string, std::map<std::string, std::pair<std::string, std::string>>> renamedTasks_;
    std::vector<ImportRename> redirected_;
};

}  // namespace fernhollow
