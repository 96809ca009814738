#include "core/importers/import_row_block_typer.h"

#include <algorithm>

namespace fernhollow {

std::size_t importTypingThreads() { return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 2, 8); }

ImportRowBlockTyper::ImportRowBlockTyper(const std::vector<ImportColumn>& columns, std::size_t threads, RowSink onRow)
    : typer_(columns), width_(columns.size()), onRow_(std::move(onRow)) {
    threads = std::max<std::size_t>(threads, 1);
    for (std::size_t i = 0; i < threads * kBlocksPerThread; ++i) blocks_.push_back(std::make_unique<Block>());
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ImportRowBlockTyper::~ImportRowBlockTyper() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workFed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void ImportRowBlockTyper::add(const std::string_view* cells) {
    Block& block = *blocks_[filling_];
    if (block.rows == 0) {
        block.texts.clear();
        block.ends.clear();
        block.hasData.clear();
    }
    for (std::size_t c = 0; c < width_; ++c) {
        block.texts.append(cells[c]);
        block.ends.push_back(block.texts.size());
        block.hasData.push_back(cells[c].data() != nullptr);
    }
    if (++block.rows < kRowsPerBlock && block.texts.size() < kBlockTextBytes) return;
    post(filling_);
    filling_ = (filling_ + 1) % blocks_.size();
    if (!inFlight_.empty() && inFlight_.front() == filling_) handOnOldest();
}

void ImportRowBlockTyper::finish() {
    if (blocks_[filling_]->rows > 0) {
        post(filling_);
        filling_ = (filling_ + 1) % blocks_.size();
    }
    while (!inFlight_.empty()) handOnOldest();
}

void ImportRowBlockTyper::post(std::size_t index) {
    Block& block = *blocks_[index];
    {
        std::lock_guard lock(mutex_);
        block.done = false;
        fed_.push_back(&block);
    }
    inFlight_.push_back(index);
    workFed_.notify_one();
}

void ImportRowBlockTyper::handOnOldest() {
    Block& block = *blocks_[inFlight_.front()];
    {
        std::unique_lock lock(mutex_);
        blockTyped_.wait(lock, [&] { return block.done; });
    }
    inFlight_.pop_front();
    const std::size_t rows = block.rows;
    block.rows = 0;  // free again, whatever onRow throws
    for (std::size_t r = 0; r < rows; ++r) onRow_(&block.typed[r * width_]);
}

void ImportRowBlockTyper::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workFed_.wait(lock, [&] { return stopping_ || !fed_.empty(); });
        if (stopping_) return;
        Block& block = *fed_.front();
        fed_.pop_front();
        lock.unlock();
        typeBlock(block, typer_, width_);
        lock.lock();
        block.done = true;
        blockTyped_.notify_one();
    }
}

void ImportRowBlockTyper::typeBlock(Block& block, const ImportCellTyper& typer, std::size_t width) {
    const std::size_t cells = block.rows * width;
    block.views.resize(cells);
    block.typed.resize(cells);
    std::size_t start = 0;
    for (std::size_t i = 0; i < cells; ++i) {
        block.views[i] = block.hasData[i] ? std::string_view(block.texts).substr(start, block.ends[i] - start)
                                          : std::string_view();
        start = block.ends[i];
    }
    for (std::size_t r = 0; r < block.rows; ++r) typer.type(&block.views[r * width], width, &block.typed[r * width]);
}

}  // namespace fernhollow
