// Start-up time of the window: from process start to the start screen painted, read from the
// start-up log's time stamps. Runs the built application offscreen with a private
// application-support folder, waits for the "Start screen painted" line, then ends the process.
//   build/Release/bench/startup_window_bench
// The reported time is the log's (first line to the painted line); "spawn_ms" adds the process
// start before the first line. BM_BatchJobStart times a whole headless run, spawn to exit, of a
// batch job whose project is missing: what every cron run pays before its work begins.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// "[2026-12-15T08:01:02.123456] message" -> seconds since midnight.
std::optional<double> stampSeconds(const std::string& line) {
    const auto t = line.find('T');
    if (line.size() < 20 || line[0] != '[' || t == std::string::npos) return std::nullopt;
    const int h = std::stoi(line.substr(t + 1, 2));
    const int m = std::stoi(line.substr(t + 4, 2));
    const double s = std::stod(line.substr(t + 7, line.find(']') - t - 7));
    return h * 3600.0 + m * 60.0 + s;
}

struct Run {
    double logMs;   // first log line to "Start screen painted"
    double wallMs;  // spawn to the line seen in the file
};

std::optional<Run> runOnce(const std::string& app) {
    const fs::path home = fs::temp_directory_path() / ("fernhollow_startup_bench_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "XDG_DATA_HOME=" + home.string(),
                                    "HOME=" + home.string(), "TZ=UTC"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = app;
    char* argv[] = {arg0.data(), nullptr};
    const auto started = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, app.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return std::nullopt;
    std::optional<Run> result;
    const auto logs = home / "fernhollow" / "logs";
    while (Clock::now() - started < std::chrono::seconds(30) && !result) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::error_code ec;
        if (!fs::exists(logs, ec)) continue;
        for (const auto& entry : fs::directory_iterator(logs, ec)) {
            std::ifstream in(entry.path());
            std::string line;
            std::optional<double> first;
            while (std::getline(in, line)) {
                const auto stamp = stampSeconds(line);
                if (stamp && !first) first = stamp;
                if (line.find("] Start screen painted") != std::string::npos && first && stamp) {
                    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                    result = Run{(*stamp - *first) * 1000.0, wall};
                }
            }
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    fs::remove_all(home);
    return result;
}

}  // namespace

void BM_StartScreenPainted(benchmark::State& state) {
    double wall = 0;
    for (auto _ : state) {
        const auto run = runOnce(FERNHOLLOW_APP_PATH);
        if (!run) {
            state.SkipWithError("the start screen was not painted within 30 s");
            return;
        }
        state.SetIterationTime(run->logMs / 1000.0);
        wall += run->wallMs;
    }
    state.counters["spawn_ms"] = benchmark::Counter(wall / static_cast<double>(state.iterations()));
}
void BM_BatchJobStart(benchmark::State& state) {
    const fs::path home = fs::temp_directory_path() / ("fernhollow_batch_start_bench_" + std::to_string(::getpid()));
    fs::create_directories(home);
    std::vector<std::string> env = {"XDG_DATA_HOME=" + home.string(), "HOME=" + home.string(), "TZ=UTC"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {FERNHOLLOW_APP_PATH, (home / "missing.qxj").string(), "--batch", "--run-flow", "x"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        const auto started = Clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
            state.SkipWithError("the application could not be started");
            break;
        }
        waitpid(pid, nullptr, 0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    }
    fs::remove_all(home);
}
BENCHMARK(BM_BatchJobStart)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StartScreenPainted)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
