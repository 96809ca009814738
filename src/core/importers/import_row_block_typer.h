#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/importers/import_table_writer.h"
#include "core/utils/ordered_block_pool.h"

namespace fernhollow {

// The threads that type an import's cells: half the machine's cores, at least two, at most eight.
std::size_t importTypingThreads();

// Types rows of cell texts in blocks on a few threads and hands the typed rows on in the order
// they were added, so that typing, a costly step per cell, leaves the thread that reads and
// appends. The blocks (of at most 1024 rows or about 1 MB of text) form a fixed ring, which
// bounds the memory: adding to a block still being typed first waits for it and hands its rows
// on. onRow runs on the adding thread (within add() and finish()); what it throws comes out.
class ImportRowBlockTyper {
public:
    using RowSink = std::function<void(const ImportTypedCell*)>;
    ImportRowBlockTyper(const std::vector<ImportColumn>& columns, std::size_t threads, RowSink onRow);
    ~ImportRowBlockTyper();  // rows not handed on are dropped
    ImportRowBlockTyper(const ImportRowBlockTyper&) = delete;
    ImportRowBlockTyper& operator=(const ImportRowBlockTyper&) = delete;

    // A row of one cell per column, copied; a cell without data (a default string_view) stays so.
    void add(const std::string_view* cells);
    // Hands on every row added so far.
    void finish();

private:
    static constexpr std::size_t kRowsPerBlock = 1024;
    static constexpr std::size_t kBlockTextBytes = 1 << 20;  // a block of long texts goes early
    static constexpr std::size_t kBlocksPerThread = 3;
    struct Block {
        std::string texts;               // the cells' characters, one after another
        std::vector<std::size_t> ends;   // where each cell's characters end
        std::vector<char> hasData;
        std::vector<std::string_view> views;
        std::vector<ImportTypedCell> typed;  // width per row, viewing `texts`
        std::size_t rows = 0;
        void clear();
    };

    void type(Block& block) const;
    void handOn(const Block& block) const;

    const ImportCellTyper typer_;
    const std::size_t width_;
    const RowSink onRow_;
    OrderedBlockPool<Block> pool_;
};

}  // namespace fernhollow
