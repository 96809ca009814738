#pragma once

// A user's crontab held in memory, answering `crontab -l` and `crontab -` as the program does, so
// no test reads or writes the real one. Safe to use from the scheduler's worker thread; `hold()`
// keeps every call waiting until `release()` (a listing that is still running).

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/scheduler/scheduler_service.h"

namespace fernhollow::testing {

class FakeCrontab : public CrontabProcess {
public:
    SchedulerProcessResult run(const std::vector<std::string>& arguments, const std::string& input) override {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !held_; });
        ++calls_;
        if (failWith_.exitCode != 0) return failWith_;
        if (arguments == std::vector<std::string>{"-l"}) {
            if (!text_) return {1, "", "no crontab for auditor\n"};
            return {0, *text_, ""};
        }
        if (arguments == std::vector<std::string>{"-"}) {
            text_ = input;
            ++writes_;
            return {0, "", ""};
        }
        return {2, "", "unexpected arguments"};
    }

    // None: the user has no crontab yet.
    std::optional<std::string> text() const {
        std::lock_guard lock(mutex_);
        return text_;
    }
    void setText(std::optional<std::string> text) {
        std::lock_guard lock(mutex_);
        text_ = std::move(text);
    }
    int writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    int calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Every following call fails with this result (exit code 0: none fails).
    void failWith(SchedulerProcessResult result) {
        std::lock_guard lock(mutex_);
        failWith_ = std::move(result);
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::optional<std::string> text_;
    SchedulerProcessResult failWith_{0, "", ""};
    int writes_ = 0;
    int calls_ = 0;
    bool held_ = false;
};

}  // namespace fernhollow::testing
