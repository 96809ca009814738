#pragma once

#include <memory>

#include <duckdb.h>

#include "core/duckdb/db_row_block.h"
#include "core/records/db_value.h"

namespace fernhollow {

struct DuckDbResultLayout;

// Turns the chunks of one DuckDB result into blocks read in place. Built once per result from its columns.
class DuckDbChunkReader {
public:
    explicit DuckDbChunkReader(duckdb_result& result);
    ~DuckDbChunkReader();

    const DbRow::Columns& columns() const;
    // Takes ownership of the chunk (from duckdb_fetch_chunk).
    DbRowBlock block(duckdb_data_chunk chunk) const;

private:
    std::shared_ptr<const DuckDbResultLayout> layout_;
};

}  // namespace fernhollow
