/*
 * Moves the typing of cells off the thread that adds them. add() packs cells into the block being
 * filled, type() runs on a pool thread over a posted block, and handOn() passes its typed rows to
 * the sink one at a time. Callers end with finish(), since a partly filled block is posted only
 * there.
 */
#include "core/importers/import_row_block_typer.h"

#include <algorithm>

#include "core/utils/usable_cores.h"

namespace fernhollow {

std::size_t importTypingThreads() { return std::clamp<std::size_t>(usableCores() / 2, 2, 8); }

ImportRowBlockTyper::ImportRowBlockTyper(const std::vector<ImportColumn>& columns, std::size_t threads, RowSink onRow)
    : typer_(columns),
      width_(columns.size()),
      onRow_(std::move(onRow)),
      pool_(threads, kBlocksPerThread, [this](Block& block) { type(block); },
            [this](Block& block) { handOn(block); }) {}

ImportRowBlockTyper::~ImportRowBlockTyper() = default;

void ImportRowBlockTyper::Block::clear() {
    texts.clear();
    ends.clear();
    hasData.clear();
    rows = 0;
}

void ImportRowBlockTyper::add(const std::string_view* cells) {
    Block& block = pool_.filling();
    for (std::size_t c = 0; c < width_; ++c) {
        block.texts.append(cells[c]);
        // End offsets are stored instead of views because the string can move as it grows; type()
        // builds the views once the block is posted. Cells "ab", "" and "c" give ends 2, 2 and 3.
        block.ends.push_back(block.texts.size());
        // An empty cell and one without data both have length zero, so only this flag tells them
        // apart.
        block.hasData.push_back(cells[c].data() != nullptr);
    }
    if (++block.rows < kRowsPerBlock && block.texts.size() < kBlockTextBytes) return;
    pool_.post();
}

void ImportRowBlockTyper::finish() {
    if (pool_.filling().rows > 0) pool_.post();
    pool_.finish();
}

void ImportRowBlockTyper::handOn(const Block& block) const {
    for (std::size_t r = 0; r < block.rows; ++r) onRow_(&block.typed[r * width_]);
}

void ImportRowBlockTyper::type(Block& block) const {
    const std::size_t cells = block.rows * width_;
    block.views.resize(cells);
    block.typed.resize(cells);
    std::size_t start = 0;
    for (std::size_t i = 0; i < cells; ++i) {
        block.views[i] = block.hasData[i] ? std::string_view(block.texts).substr(start, block.ends[i] - start)
                                          : std::string_view();
        start = block.ends[i];
    }
    for (std::size_t r = 0; r < block.rows; ++r) typer_.type(&block.views[r * width_], width_, &block.typed[r * width_]);
}

}  // namespace fernhollow
