#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/records/db_value.h"

namespace fernhollow {

class DuckDbManager;

// SQL pieces shared by the project import and export.
namespace interchange_sql {

// The name bare when it is a plain identifier (letters, digits, underscore, not starting with a digit,
// not a reserved word); otherwise in double quotes with inner double quotes doubled. "" stays "".
std::string safeSqlIdentifier(const std::string& name);

// The path normalised with forward slashes, as the ATTACH statement names it.
std::string attachPath(const std::string& path);

// The flow's intermediate tables Task001 .. Task999 (any case) and the metadata schema's names.
bool isExportableTableName(const std::string& name);
// The exportable names in ascending character-code order.
std::vector<std::string> exportableTableNames(std::vector<std::string> names);

// An integer read from a result cell: integers as they are, big integers clamped, reals rounded
// half away from zero, other values by their text, 0 when nothing fits.
int64_t toInt(const DbValue& value);

// The name itself when free, else the first free "<name>_2", "<name>_3", ... (from
// "<name>_<firstSuffix>"). Table names are compared ignoring case, as the database does.
std::string resolveNameConflict(const std::string& name, const std::vector<std::string>& takenNames,
                                bool ignoreCase = false, int firstSuffix = 2);

// Milliseconds since the epoch (the ids of copied scripts and flows).
int64_t epochMillis();

// The name of the open project's own database (its catalog).
std::string currentDatabase(DuckDbManager& manager);
// The table and view names of a database's main schema.
std::vector<std::string> mainTableNames(DuckDbManager& manager, const std::string& database);
// Whether the database has this table in its metadata schema.
bool hasMetaTable(DuckDbManager& manager, const std::string& database, const std::string& table);
// Rows of a metadata table keyed by their non-empty name (the row read last wins), giving the id.
std::map<std::string, std::string> idsByName(DuckDbManager& manager, const std::string& database,
                                             const std::string& idColumn, const std::string& table);

// How a script or flow row is copied from an attached project under a new id and name; the other
// columns come over as stored, with the defaults of the metadata schema for missing values.
struct MetaRowCopy {
    const char* table;
    const char* idColumn;
    const char* columns;      // of the insert, id and name first
    const char* otherValues;  // the select's values after the id and name
    const char* documentColumn;  // what an import may rewrite: a script's SQL, a flow's document
};
const MetaRowCopy& scriptRowCopy();
const MetaRowCopy& flowRowCopy();
void copyMetaRow(DuckDbManager& manager, const MetaRowCopy& copy, const std::string& database, const std::string& newId,
                 const std::string& newName, const std::string& sourceId);

// Gives each copied table's metadata row what the table is (its kind and the Benford tags) as the
// attached `database` records it for the source table. `copies` are (source name, copy's name); a
// Benford source that was copied under another name is named by its copy. A source whose metadata
// predates these columns leaves the rows as they are.
void copyTableKinds(DuckDbManager& manager, const std::string& database,
                    const std::vector<std::pair<std::string, std::string>>& copies);

// Names, on each copied table's metadata row, the copies of the flow and script that made the
// source table, as the attached `database` records them. `copies` are (source name, copy's name);
// `flows` and `scripts` give source id -> the copy's id. A maker that was not copied leaves the
// row as it is.
void linkCopiedMakers(DuckDbManager& manager, const std::string& database,
                      const std::vector<std::pair<std::string, std::string>>& copies,
                      const std::map<std::string, std::string>& flows, const std::map<std::string, std::string>& scripts);

// The places each secret of the attached `database` may be sent to (data sources and web hosts),
// for the secrets the open project holds as the same stored secret: a secret of the same name
// that is another one keeps its own places only.
void copySecretAllowances(DuckDbManager& manager, const std::string& database);

// Runs `read` with the database name of the project at `path`: the open project directly, another
// one attached read-only as src_qxj for the duration. Throws when no project is open.
void readProject(DuckDbManager& manager, const std::string& path, const std::function<void(const std::string&)>& read);

}  // namespace interchange_sql

// The project file at `path` attached to the open project read-only under `alias` for as long as
// this lives. A stale attachment of that alias is dropped first; a failed DETACH is ignored.
class AttachedProject {
public:
    AttachedProject(DuckDbManager& manager, const std::string& path, std::string alias, bool readOnly = true);
    ~AttachedProject();
    AttachedProject(const AttachedProject&) = delete;
    AttachedProject& operator=(const AttachedProject&) = delete;

    const std::string& alias() const { return alias_; }
    // Detaches now; a failure here is passed on (the destructor ignores it).
    void detach();

private:
    DuckDbManager& manager_;
    std::string alias_;
    bool attached_ = false;
};

}  // namespace fernhollow
