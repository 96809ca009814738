#pragma once

// The crontab program of the test tree first on PATH, its table in a temporary file, and the run
// history, autostart and data folders in the same temporary folder: nothing of the real
// user's is read or written. Restores the environment when it goes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/scheduler/scheduled_run_history.h"
#include "support/test_support.h"

namespace fernhollow::testing {

class CrontabStandIn {
public:
    CrontabStandIn() {
        const std::string bin = std::string(FERNHOLLOW_TEST_DATA_DIR) + "/scheduler/bin";
        const char* path = std::getenv("PATH");
        set("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
        set("FERNHOLLOW_TEST_CRONTAB", table().string());
        set("XDG_STATE_HOME", (dir_.path() / "state").string());
        set("XDG_CONFIG_HOME", (dir_.path() / "config").string());
        set("XDG_DATA_HOME", (dir_.path() / "data").string());  // the batch runs' start-up logs
    }
    ~CrontabStandIn() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }
    CrontabStandIn(const CrontabStandIn&) = delete;
    CrontabStandIn& operator=(const CrontabStandIn&) = delete;

    std::filesystem::path table() const { return dir_.path() / "crontab.txt"; }
    // None: the user has no crontab yet.
    std::optional<std::string> text() const {
        std::ifstream in(table(), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void setText(const std::string& text) const { std::ofstream(table(), std::ios::binary) << text; }
    SchedulerFiles files() const { return SchedulerFiles::forUser(); }
    const std::filesystem::path& folder() const { return dir_.path(); }

private:
    void set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }

    TempDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace fernhollow::testing
