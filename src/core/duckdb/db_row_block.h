#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include <duckdb.h>

#include "core/records/db_value.h"

namespace fernhollow {

// One DuckDB data chunk of a result, kept as DuckDB delivered it (columnar) and read in place.
// Copies share the chunk; it stays valid after its result and connection have moved on.
class DbRowBlock {
public:
    DbRowBlock() = default;

    size_t rowCount() const;
    size_t columnCount() const;
    const DbRow::Columns& columns() const;
    DbValue value(size_t column, size_t row) const;
    DbRow row(size_t row) const;

    // Typed access for callers that read a column in bulk (hashing, paging): the column's DuckDB type id,
    // its vector data (DuckDB's layout for that type) and whether a value is present.
    duckdb_type columnTypeId(size_t column) const;
    const void* columnData(size_t column) const;
    bool isValid(size_t column, size_t row) const;
    // The column's validity bits (bit r % 64 of word r / 64 set: present), or null when every value is.
    const uint64_t* columnValidity(size_t column) const;
    // The text of a VARCHAR value in place (valid while the block lives).
    std::string_view varcharAt(size_t column, size_t row) const;
    // The same read from a VARCHAR column's vector data (columnData): the C API's string layout, short
    // strings inlined, read here without a call into DuckDB per value.
    static std::string_view varcharIn(const void* values, size_t row) {
        const auto& value = static_cast<const duckdb_string_t*>(values)[row];
        const uint32_t length = value.value.inlined.length;
        return {length <= sizeof value.value.inlined.inlined ? value.value.inlined.inlined : value.value.pointer.ptr,
                length};
    }
    // The exact text of a present DECIMAL value, appended.
    void appendDecimal(size_t column, size_t row, std::string& out) const;
    // DuckDB's own chunk, owned by the block.
    duckdb_data_chunk chunk() const;

    struct Data;

private:
    friend class DuckDbChunkReader;
    explicit DbRowBlock(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
    std::shared_ptr<const Data> data_;
};

// The rows of a result as its blocks, with a row view for callers that need every row.
class DbBlockRows {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = DbRow;
        using difference_type = std::ptrdiff_t;
        using reference = DbRow;
        using pointer = void;
        const_iterator(const std::vector<DbRowBlock>* blocks, size_t block) : blocks_(blocks), block_(block) {}
        DbRow operator*() const { return (*blocks_)[block_].row(row_); }
        const_iterator& operator++();
        bool operator==(const const_iterator& other) const { return block_ == other.block_ && row_ == other.row_; }

    private:
        const std::vector<DbRowBlock>* blocks_;
        size_t block_;
        size_t row_ = 0;
    };

    // Blocks without rows are left out.
    void append(DbRowBlock block);
    size_t size() const { return ends_.empty() ? 0 : ends_.back(); }
    bool empty() const { return size() == 0; }
    DbRow at(size_t index) const;  // throws std::out_of_range
    DbRow operator[](size_t index) const { return at(index); }
    const_iterator begin() const { return {&blocks_, 0}; }
    const_iterator end() const { return {&blocks_, blocks_.size()}; }
    const std::vector<DbRowBlock>& blocks() const { return blocks_; }
    // Every row copied out as a DbRow.
    DbRows toRows() const;

private:
    std::vector<DbRowBlock> blocks_;
    std::vector<size_t> ends_;  // running row count after each block
};

}  // namespace fernhollow
