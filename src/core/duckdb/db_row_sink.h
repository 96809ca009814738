#pragma once

#include <cstddef>
#include <utility>

#include "core/duckdb/db_row_block.h"
#include "core/records/db_value.h"

namespace fernhollow {

// Receives the rows of a statement chunk by chunk while they stream (used for hashing and counting
// without a second pass). Called with the gateway's lock held: do not call back into the gateway.
class DbRowSink {
public:
    virtual ~DbRowSink() = default;
    virtual void begin(const DbRow::Columns& columns) = 0;
    virtual void row(DbRow&& row) = 0;
    // One chunk as DuckDB delivered it; by default its rows one by one. Keeping a copy keeps the chunk.
    virtual void block(const DbRowBlock& block) {
        for (size_t r = 0; r < block.rowCount(); ++r) row(block.row(r));
    }
};

// Keeps every row of a statement.
class DbRowCollector : public DbRowSink {
public:
    void begin(const DbRow::Columns&) override {}
    void row(DbRow&& row) override { rows.push_back(std::move(row)); }
    DbRows rows;
};

}  // namespace fernhollow
