#pragma once

#include <memory>
#include <string>
#include <vector>

#include <duckdb.h>

#include "core/records/db_value.h"

namespace fernhollow {

// Turns the columns of DuckDB data chunks into DbValues. Built once per result from its column types.
class DuckDbChunkReader {
public:
    explicit DuckDbChunkReader(duckdb_result& result);
    ~DuckDbChunkReader();

    const DbRow::Columns& columns() const { return columns_; }
    // Reads every row of the chunk, calling `emit` with each row's values (moved out afterwards).
    template <class Emit>
    void readChunk(duckdb_data_chunk chunk, Emit&& emit) {
        const idx_t rows = duckdb_data_chunk_get_size(chunk);
        bind(chunk);
        for (idx_t r = 0; r < rows; ++r) {
            std::vector<DbValue> values;
            values.reserve(columnCount_);
            for (idx_t c = 0; c < columnCount_; ++c) values.push_back(valueAt(c, r));
            emit(std::move(values));
        }
    }

private:
    struct Column;
    void bind(duckdb_data_chunk chunk);
    DbValue valueAt(idx_t column, idx_t row) const;

    DbRow::Columns columns_;
    idx_t columnCount_ = 0;
    std::vector<std::unique_ptr<Column>> readers_;
};

}  // namespace fernhollow
