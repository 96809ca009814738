#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fernhollow {

// Runs a costly step over blocks of work on a few threads and hands the blocks on, on the thread
// that fills them, in the order they were filled. The blocks form a fixed ring, which bounds the
// memory: posting a block when the ring is full first waits for the oldest and hands it on.
// `Block` needs a clear(), called before a block is filled again. What the step throws comes
// out of the post() or finish() that hands its block on; the blocks after it are dropped.
template <class Block>
class OrderedBlockPool {
public:
    using Step = std::function<void(Block&)>;

    OrderedBlockPool(std::size_t threads, std::size_t blocksPerThread, Step work, Step handOn)
        : work_(std::move(work)), handOn_(std::move(handOn)) {
        threads = std::max<std::size_t>(threads, 1);
        for (std::size_t i = 0; i < threads * std::max<std::size_t>(blocksPerThread, 1); ++i)
            slots_.push_back(std::make_unique<Slot>());
        for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
    }
    ~OrderedBlockPool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        workFed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }
    OrderedBlockPool(const OrderedBlockPool&) = delete;
    OrderedBlockPool& operator=(const OrderedBlockPool&) = delete;

    // The block being filled on this thread.
    Block& filling() { return slots_[filling_]->block; }

    // Sends the block being filled to a thread; the next block of the ring becomes the one filled.
    void post() {
        Slot& slot = *slots_[filling_];
        {
            std::lock_guard lock(mutex_);
            slot.done = false;
            slot.error = nullptr;
            fed_.push_back(&slot);
        }
        inFlight_.push_back(filling_);
        workFed_.notify_one();
        filling_ = (filling_ + 1) % slots_.size();
        if (!inFlight_.empty() && inFlight_.front() == filling_) handOnOldest();
    }

    // Hands on every block posted so far.
    void finish() {
        while (!inFlight_.empty()) handOnOldest();
    }

    // Every block of the ring, for what they keep between uses; only while none is posted.
    template <class Visit>
    void forEachBlock(Visit visit) const {
        for (const auto& slot : slots_) visit(slot->block);
    }

private:
    struct Slot {
        Block block;
        bool done = false;
        std::exception_ptr error;
    };

    void handOnOldest() {
        Slot& slot = *slots_[inFlight_.front()];
        {
            std::unique_lock lock(mutex_);
            blockDone_.wait(lock, [&] { return slot.done; });
        }
        inFlight_.pop_front();
        if (slot.error) {
            dropInFlight();
            std::rethrow_exception(slot.error);
        }
        try {
            handOn_(slot.block);
        } catch (...) {
            slot.block.clear();
            dropInFlight();
            throw;
        }
        slot.block.clear();
    }

    // After a failure the blocks still in flight are waited for and emptied, never handed on.
    void dropInFlight() {
        while (!inFlight_.empty()) {
            Slot& slot = *slots_[inFlight_.front()];
            {
                std::unique_lock lock(mutex_);
                blockDone_.wait(lock, [&] { return slot.done; });
            }
            inFlight_.pop_front();
            slot.block.clear();
        }
        filling().clear();
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            workFed_.wait(lock, [&] { return stopping_ || !fed_.empty(); });
            if (stopping_) return;
            Slot& slot = *fed_.front();
            fed_.pop_front();
            lock.unlock();
            try {
                work_(slot.block);
            } catch (...) {
                slot.error = std::current_exception();
            }
            lock.lock();
            slot.done = true;
            blockDone_.notify_all();
        }
    }

    const Step work_;
    const Step handOn_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::size_t filling_ = 0;
    std::deque<std::size_t> inFlight_;  // posted, oldest first
    std::mutex mutex_;
    std::deque<Slot*> fed_;  // waiting for a thread
    std::condition_variable workFed_;
    std::condition_variable blockDone_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace fernhollow
