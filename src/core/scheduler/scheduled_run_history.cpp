/*
 * Keeps the last run of each scheduled task in a JSON file that several processes may write at
 * once. Changes go through one locked read, change and replace cycle, while lookups read without
 * the lock. A run is recorded in two steps: its start replaces the task's entry, and its end adds
 * to that same entry. Times are stored as text and turned back into clock fields on reading.
 */
#include "core/scheduler/scheduled_run_history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "core/scheduler/scheduler_service.h"

namespace fernhollow {
namespace scheduled_run_history_detail {

// Only an absolute value of the variable counts. With XDG_STATE_HOME unset or relative and
// HOME=/home/u, the fallback ".local/state" gives /home/u/.local/state; an unset or empty HOME
// puts it under /tmp.
std::filesystem::path homeFolder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && *value == '/') return value;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / fallback;
}

std::string stampOf(const ScheduleClockTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.date.year, t.date.month, t.date.day,
                  t.time.hour, t.time.minute, t.second);
    return text;
}

std::optional<ScheduleClockTime> timeOf(const nlohmann::json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) return std::nullopt;
    int y, mo, d, h, mi, s;
    // All six fields must be read, so "2025-03-01 08:05" without seconds stops at five and gives
    // none.
    if (std::sscanf(it->get<std::string>().c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6)
        return std::nullopt;
    return ScheduleClockTime{{y, mo, d}, {h, mi}, s};
}

std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The history as stored; an unreadable file is kept aside (never overwritten) and counts as empty.
nlohmann::json readHistory(const std::filesystem::path& file, bool keepAsideWhenUnreadable) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return nlohmann::json::object();
    // With exceptions off, broken JSON comes back as a discarded value, which fails the object
    // test just as a valid array or number does.
    auto parsed = nlohmann::json::parse(readWhole(file), nullptr, false);
    if (parsed.is_object()) return parsed;
    // Only update asks for this, because it is about to replace the file; a plain lookup leaves
    // the file where it is.
    if (keepAsideWhenUnreadable) std::filesystem::rename(file, file.string() + ".unreadable", error);
    return nlohmann::json::object();
}

}  // namespace scheduled_run_history_detail

SchedulerFiles SchedulerFiles::forUser() {
    namespace d = scheduled_run_history_detail;
    return {d::homeFolder("XDG_STATE_HOME", ".local/state") / "fernhollow" / "scheduled_runs.json",
            d::homeFolder("XDG_CONFIG_HOME", ".config") / "autostart"};
}

std::optional<ScheduledRunRecord> ScheduledRunHistory::find(const std::string& taskId) const {
    namespace d = scheduled_run_history_detail;
    // No lock is needed to read: update swaps the file by rename, so a reader gets either the old
    // text or the new one, not a half-written mix.
    const nlohmann::json history = d::readHistory(file_, false);
    const auto it = history.find(taskId);
    if (it == history.end() || !it->is_object()) return std::nullopt;
    ScheduledRunRecord record;
    record.startedAt = d::timeOf(*it, "startedAt");
    record.endedAt = d::timeOf(*it, "endedAt");
    if (const auto code = it->find("exitCode"); code != it->end() && code->is_number_integer())
        record.exitCode = code->get<int>();
    if (const auto failure = it->find("failure"); failure != it->end() && failure->is_string())
        record.failure = failure->get<std::string>();
    return record;
}

template <class Change>
void ScheduledRunHistory::update(Change change) {
    namespace d = scheduled_run_history_detail;
    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    // The lock sits on a file of its own because the history file is replaced by each update. A
    // lock on the replaced file would not hold back a process that opens the new one.
    const std::string lockPath = file_.string() + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) throw QxjSchedulerException("Could not open the run history " + lockPath + ".");
    // A signal can interrupt the wait for the lock, so the call is repeated.
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    // Must come after the lock is taken, or a change made by another process in between would be
    // lost.
    nlohmann::json history = d::readHistory(file_, true);
    change(history);
    // Being in the same folder keeps the rename on one file system, and the held lock lets the
    // name be fixed.
    const std::string temporary = file_.string() + ".new";
    bool written = false;
    {
        // The block closes the stream before the rename, and the flush shows a full disk while the
        // old history is still in place.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << history.dump(2) << "\n";
        written = static_cast<bool>(out.flush());
    }
    if (written) std::filesystem::rename(temporary, file_, error);
    ::close(lock);
    // The rename resets the error code, so an earlier failure to create the folder does not count
    // here.
    if (!written || error) throw QxjSchedulerException("Could not write the run history " + file_.string() + ".");
}

void ScheduledRunHistory::recordStart(const std::string& taskId, const ScheduleClockTime& at) {
    update([&](nlohmann::json& history) {
        // Replacing the whole entry drops the previous run's end, exit code and failure, so the
        // task reads as still running until recordEnd.
        history[taskId] = {{"startedAt", scheduled_run_history_detail::stampOf(at)}};
    });
}

void ScheduledRunHistory::recordEnd(const std::string& taskId, const ScheduleClockTime& at, int exitCode,
                                    const std::string& failure) {
    update([&](nlohmann::json& history) {
        auto& entry = history[taskId];
        // A missing entry comes up as null, for instance when the task was forgotten during its
        // run; the record then has an end but no start.
        if (!entry.is_object()) entry = nlohmann::json::object();
        entry["endedAt"] = scheduled_run_history_detail::stampOf(at);
        entry["exitCode"] = exitCode;
        if (failure.empty())
            entry.erase("failure");
        else
            entry["failure"] = failure;
    });
}

void ScheduledRunHistory::forget(const std::string& taskId) {
    // Looking first avoids creating the folder, lock and history file for a task that has no
    // record.
    if (!find(taskId)) return;
    update([&](nlohmann::json& history) { history.erase(taskId); });
}

}  // namespace fernhollow
