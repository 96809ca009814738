/*
 * Runs a record stream on a worker thread that fills batches and passes them to the consumer
 * through a bounded queue. read() produces, hand() queues and next() takes; the queues and flags
 * are shared under mutex_, with one condition variable announcing changes to them. Batches the
 * consumer has finished with travel back through spent_.
 */
#include "core/importers/json/json_record_read_ahead.h"

namespace fernhollow {

JsonRecordReadAhead::JsonRecordReadAhead(RecordStream stream) {
    thread_ = std::thread([this, stream = std::move(stream)] { read(stream); });
}

JsonRecordReadAhead::~JsonRecordReadAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void JsonRecordReadAhead::read(const RecordStream& stream) {
    std::vector<JsonStreamRecord> batch;
    JsonRecordStreamResult result;
    std::exception_ptr failure;
    try {
        result = stream([&](JsonStreamRecord& record) {
            batch.push_back(std::move(record));
            if (batch.size() == kBatchRecords) hand(std::exchange(batch, {}));
        });
        if (!batch.empty()) hand(std::move(batch));
    } catch (const Stopped&) {
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Set after the last batch is queued; next() empties queued_ first, so records read before a
    // failure are still delivered before it is rethrown.
    std::lock_guard lock(mutex_);
    result_ = result;
    failure_ = failure;
    done_ = true;
    changed_.notify_all();
}

void JsonRecordReadAhead::hand(std::vector<JsonStreamRecord>&& batch) {
    std::deque<std::vector<JsonStreamRecord>> spent;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopping_ || queued_.size() < kQueuedBatches; });
        // Leaves the stream from inside its callback: the exception unwinds to read(), which
        // returns without setting done_.
        if (stopping_) throw Stopped{};
        queued_.push_back(std::move(batch));
        spent.swap(spent_);
        changed_.notify_all();
    }
    // Freed here, on the thread that allocated them: freeing them where they are read contends
    // for the allocator with this thread.
}

bool JsonRecordReadAhead::next(std::vector<JsonStreamRecord>& batch) {
    std::unique_lock lock(mutex_);
    if (!batch.empty()) spent_.push_back(std::move(batch));
    batch.clear();
    changed_.wait(lock, [this] { return done_ || !queued_.empty(); });
    if (!queued_.empty()) {
        batch = std::move(queued_.front());
        queued_.pop_front();
        changed_.notify_all();
        return true;
    }
    if (failure_) std::rethrow_exception(failure_);
    return false;
}

}  // namespace fernhollow
