/*
 * Lets the caller fill one data chunk while a worker thread appends the earlier ones. A fixed set
 * of chunks circulates from current_ through the queue and the worker back to the free list, under
 * one mutex and one condition variable. A worker error is stored and thrown on the caller's thread
 * by handOff or finish, so finish must be called before destruction to be sure the queued rows
 * were appended.
 */
#include "core/importers/background_chunk_appender.h"

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/import_aside_tables.h"

namespace fernhollow {

BackgroundChunkAppender::BackgroundChunkAppender(duckdb_appender appender,
                                                 const std::vector<duckdb_logical_type>& types)
    : appender_(appender) {
    auto* typeList = const_cast<duckdb_logical_type*>(types.data());
    for (int i = 0; i < kChunks; ++i) chunks_.push_back(duckdb_create_data_chunk(typeList, types.size()));
    current_ = chunks_.front();
    free_.assign(chunks_.begin() + 1, chunks_.end());
    // The thread starts last because it uses the members set up above.
    thread_ = std::thread([this] { run(); });
}

BackgroundChunkAppender::~BackgroundChunkAppender() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Chunks still queued are discarded, but an append already running completes before join
        // returns; only then may the chunks be destroyed.
        queued_.clear();
    }
    changed_.notify_all();
    thread_.join();
    for (duckdb_data_chunk& chunk : chunks_) duckdb_destroy_data_chunk(&chunk);
}

void BackgroundChunkAppender::handOff(idx_t rows) {
    std::unique_lock lock(mutex_);
    throwIfFailed();
    queued_.emplace_back(current_, rows);
    changed_.notify_all();
    // Blocks while no chunk is free, which limits how far the caller can run ahead of the worker.
    // The error test keeps it from waiting on after a failure.
    changed_.wait(lock, [this] { return !free_.empty() || error_; });
    throwIfFailed();
    current_ = free_.back();
    free_.pop_back();
}

void BackgroundChunkAppender::finish() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, since the worker removes a chunk before appending it;
    // appending_ covers that gap.
    changed_.wait(lock, [this] { return (queued_.empty() && !appending_) || error_; });
    throwIfFailed();
}

void BackgroundChunkAppender::throwIfFailed() {
    if (error_) throw DuckDbException(*error_);
}

void BackgroundChunkAppender::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
        if (stopping_) return;
        const auto [chunk, rows] = queued_.front();
        queued_.pop_front();
        appending_ = true;
        // The append runs without the lock, so the caller can queue chunks meanwhile.
        lock.unlock();
        std::optional<std::string> failure;
        try {
            appendChunkAside(appender_, chunk, rows);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        lock.lock();
        appending_ = false;
        // Keeps the first error; the chunk returns to the free list either way.
        if (failure && !error_) error_ = std::move(failure);
        free_.push_back(chunk);
        changed_.notify_all();
    }
}

}  // namespace fernhollow
