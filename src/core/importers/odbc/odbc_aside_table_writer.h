#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/duckdb/import_conversion_check.h"
#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_typed_cells.h"

namespace fernhollow {

class DuckDbManager;

// Writes the rows of an ODBC query straight into a typed table built aside in the project, a data
// chunk at a time. A number the cursor read for a column of its kind, and a value whose text is
// plain (what drivers send for their own numbers, dates and timestamps), are stored as they are;
// any other value is kept aside as text in a temporary table and typed at the end by DuckDB's
// cast, which also tells what did not convert. Full chunks are appended on a thread of the
// writer's own while the next rows are read, a few chunks at the most. The table takes the
// target's place only in commit(); until then a failure leaves the old table as it was. Holds the
// gateway's statement lock for its whole life; a Stop of the gateway ends the import at the next
// chunk.
class OdbcAsideTableWriter {
public:
    OdbcAsideTableWriter(DuckDbManager& manager, std::vector<std::string> names, std::vector<OdbcColumnType> types);
    ~OdbcAsideTableWriter();  // drops what it built when commit() did not run
    OdbcAsideTableWriter(const OdbcAsideTableWriter&) = delete;
    OdbcAsideTableWriter& operator=(const OdbcAsideTableWriter&) = delete;

    void append(const OdbcCursor::Cells& cells);
    // Types the texts kept aside, puts the table in `target`'s place and gives the values that did
    // not convert or were rounded (rows counted from 1 in the source's order).
    ConversionCheck commit(const std::string& target);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace fernhollow
