#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/acl/acl_data_file.h"
#include "core/records/acl_field.h"
#include "core/table_viewer/table_viewer_loader.h"

namespace fernhollow {

// Fields of the records read that did not read as numbers (the viewer shows 0 or "Error" there):
// a count per field and the first examples.
class AclUnreadValues {
public:
    void add(int64_t record, const std::string& field, const std::string& text);
    int64_t total() const;
    // Empty when every value read; else e.g. "2 values did not read as numbers and show as 0 or
    // Error in these records: Amount: 2 (record 4 "12a", record 9 "n/a")".
    std::string summary() const;

private:
    struct Field {
        std::string name;
        int64_t count = 0;
        std::vector<std::pair<int64_t, std::string>> examples;  // record number from 1, text
    };
    std::vector<Field> fields_;
};

// A full load of an ACL table for the table viewer: the rows as the viewer shows them, the file's
// layout (for number formats) and the data file that later windows read.
struct AclTableViewerSnapshot {
    TableViewerSnapshot data;
    std::vector<AclField> fields;
    std::string dataFilePath;
    std::string unreadNotice;  // AclUnreadValues::summary of the rows read
};

struct AclTableViewerWindow {
    DbRows rows;
    std::string unreadNotice;
};

// Reads an ACL table for the table viewer straight from its data file: the layout's fields as the
// columns, the file's record count as the total, a small table whole and a large one only through
// windows of records (never the whole file). Read-only: nothing filters or sorts an ACL table.
class AclTableViewerLoader {
public:
    // Throws FernhollowException with what failed and where (no data file for the table, a data
    // file that is missing or does not read with the table's layout).
    static AclTableViewerSnapshot load(const std::string& aclProjectPath, const std::string& table);
    // Records start..end-1 of the data file; throws when the file no longer reads.
    static AclTableViewerWindow loadWindow(const std::string& dataFilePath, const std::string& aclProjectPath,
                             const std::string& table, int64_t start, int64_t end);

    // "Computed" for a computed field, else "<category> (<length>)".
    static std::string columnType(const AclField& field);
    // The records as rows with one column per name, in order (null where a record has none).
    static DbRows rowsOf(const AclDataFile& file, const std::vector<std::string>& columnNames);
    static DbValue dbValueOf(const AclDataValue& value);
};

}  // namespace fernhollow
