#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <duckdb.h>

namespace fernhollow {

// Appends filled data chunks through an appender on a thread of its own, so that DuckDB's
// writing of one chunk overlaps the reading and converting of the next. The caller fills
// current(), hands it off and gets a free chunk back; only this class's thread touches the
// appender until finish() returns.
class BackgroundChunkAppender {
public:
    BackgroundChunkAppender(duckdb_appender appender, const std::vector<duckdb_logical_type>& types);
    ~BackgroundChunkAppender();  // stops the thread; chunks not yet appended are dropped
    BackgroundChunkAppender(const BackgroundChunkAppender&) = delete;
    BackgroundChunkAppender& operator=(const BackgroundChunkAppender&) = delete;

    duckdb_data_chunk current() const { return current_; }
    // Queues current() with its first `rows` rows and makes a free chunk current. Throws
    // DuckDbException when an earlier append failed.
    void handOff(idx_t rows);
    // Waits until every handed-off chunk is appended; throws DuckDbException when one failed.
    void finish();

private:
    static constexpr int kChunks = 3;  // one filled, one appended, one waiting

    void run();
    void throwIfFailed();

    duckdb_appender appender_;
    std::vector<duckdb_data_chunk> chunks_;
    duckdb_data_chunk current_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<duckdb_data_chunk, idx_t>> queued_;
    std::vector<duckdb_data_chunk> free_;
    bool appending_ = false;
    bool stopping_ = false;
    std::optional<std::string> error_;
    std::thread thread_;
};

}  // namespace fernhollow
