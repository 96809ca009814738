#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/importers/json/json_document_reader.h"

namespace fernhollow {

// Streams the records of a document (streamJsonRecords or streamJsonFileRecords) on a thread of
// its own and hands them over a batch at a time, so that reading and decoding the next records
// overlaps writing the last ones.
class JsonRecordReadAhead {
public:
    using RecordSink = std::function<void(JsonStreamRecord&)>;
    using RecordStream = std::function<JsonRecordStreamResult(const RecordSink&)>;
    explicit JsonRecordReadAhead(RecordStream stream);
    ~JsonRecordReadAhead();  // stops the reading thread, whether or not every batch was taken
    JsonRecordReadAhead(const JsonRecordReadAhead&) = delete;
    JsonRecordReadAhead& operator=(const JsonRecordReadAhead&) = delete;

    // The next records, in document order, into `batch` (whose last records go back to be freed);
    // false once the document is read. Then
    // rethrows what the reading threw (JsonSyntaxError, JsonRecordStreamRepeatedKey ...).
    bool next(std::vector<JsonStreamRecord>& batch);
    // What the stream found; valid after next() returned false.
    const JsonRecordStreamResult& result() const { return result_; }

private:
    static constexpr std::size_t kBatchRecords = 1024;
    static constexpr std::size_t kQueuedBatches = 4;  // bounds the records held ahead
    struct Stopped {};

    void read(const RecordStream& stream);
    void hand(std::vector<JsonStreamRecord>&& batch);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<JsonStreamRecord>> queued_;
    std::deque<std::vector<JsonStreamRecord>> spent_;
    bool done_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    JsonRecordStreamResult result_;
    std::thread thread_;
};

}  // namespace fernhollow
