#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <duckdb.h>

namespace fernhollow {

// Runs the appends of an import on a thread of its own, in the order they were posted, so that
// DuckDB's writing (the appender's flushes, their commits and checkpoints) goes on while the next
// rows are read and converted. Chunks come from pools, one per appender: the filling side waits
// for a free one while the pool holds its most chunks or bytes waiting, which bounds the memory
// the rows take. Between the first post and drain() only this thread uses the connection.
class ChunkAppendThread {
public:
    ChunkAppendThread() = default;
    ~ChunkAppendThread() { stop(); }
    ChunkAppendThread(const ChunkAppendThread&) = delete;
    ChunkAppendThread& operator=(const ChunkAppendThread&) = delete;

    // The chunks of one appender: all it made (destroyed with it), those free to fill, and the
    // bytes of those waiting for their append.
    struct Pool {
        std::vector<duckdb_logical_type> types;
        std::size_t depth = 1;
        std::size_t maxBytes = 0;
        std::size_t heldBytes = 0;
        std::vector<duckdb_data_chunk> made;
        std::vector<duckdb_data_chunk> free;
        Pool() = default;
        Pool(const Pool&) = delete;
        Pool& operator=(const Pool&) = delete;
        ~Pool() {
            for (auto& chunk : made) duckdb_destroy_data_chunk(&chunk);
        }
    };

    // A free chunk of `pool`, a new one while it has fewer than its depth; else, or while the
    // chunks waiting hold more than its bytes, waits for one given back. Rethrows the failure of a
    // job.
    duckdb_data_chunk take(Pool& pool) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
            return failure_ || (pool.heldBytes <= pool.maxBytes && (!pool.free.empty() || pool.made.size() < pool.depth));
        });
        if (failure_) std::rethrow_exception(failure_);
        if (!pool.free.empty()) {
            duckdb_data_chunk chunk = pool.free.back();
            pool.free.pop_back();
            return chunk;
        }
        pool.made.push_back(duckdb_create_data_chunk(pool.types.data(), pool.types.size()));
        return pool.made.back();
    }
    // Runs `job` after those posted before it, then gives `chunk` of about `bytes` back to `pool`
    // (when given). Rethrows the failure of an earlier job.
    void post(std::function<void()> job, Pool* pool = nullptr, duckdb_data_chunk chunk = nullptr, std::size_t bytes = 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure_) std::rethrow_exception(failure_);
        if (pool) pool->heldBytes += bytes;
        jobs_.push_back({std::move(job), pool, chunk, bytes});
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        changed_.notify_all();
    }
    // Waits until every job posted has run; rethrows the first failure.
    void drain() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return failure_ || (jobs_.empty() && !busy_); });
        if (failure_) std::rethrow_exception(failure_);
    }
    // Ends the thread after the job it is running; the others are dropped.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    struct Job {
        std::function<void()> work;
        Pool* pool;
        duckdb_data_chunk chunk;
        std::size_t bytes;
    };

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_ || failure_) return;
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            lock.unlock();
            std::exception_ptr failure;
            try {
                job.work();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            busy_ = false;
            if (failure) {
                failure_ = failure;
                jobs_.clear();
            } else if (job.pool) {
                job.pool->free.push_back(job.chunk);
                job.pool->heldBytes -= job.bytes;
            }
            changed_.notify_all();
            if (failure_) return;
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace fernhollow
