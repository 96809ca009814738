/*
 * Checks the texts a batch log and the startup sequence produce. One test compares timestamps
 * under a pinned time zone, one reads a log file back after three sinks have each been given a
 * record, and one drains the shared startup logger and compares its messages in order. The time
 * zone and the logger belong to the whole process, so a guard restores the first and the test
 * empties the second before using it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/cli/batch_log_sink.h"
#include "core/cli/startup_sequence.h"
#include "core/duckdb/startup_logger.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

// Pins the zone for the local-time texts and puts the previous one back.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        // The old value is copied into a string because the setenv below may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard() {
        // A TZ that was unset must be unset again, since an empty TZ is a setting of its own and
        // not the same as none.
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST(BatchLogSink, LocalTimestampsWithMillisecondsAndMicrosecondsWhenPresent) {
    ZoneGuard zone("UTC");
    using namespace std::chrono;
    const system_clock::time_point base{seconds{1714572189}};  // 2024-05-01 14:03:09 UTC
    EXPECT_EQ(BatchLogSink::localTimestamp(base + milliseconds{120}), "2024-05-01T14:03:09.120");
    EXPECT_EQ(BatchLogSink::localTimestamp(base + microseconds{120005}), "2024-05-01T14:03:09.120005");
    // Guards nest: this one is destroyed first and puts UTC back, then the outer one restores the
    // original zone. Berlin is two hours ahead in May, so 14:03 becomes 16:03.
    ZoneGuard berlin("Europe/Berlin");
    EXPECT_EQ(BatchLogSink::localTimestamp(base), "2024-05-01T16:03:09.000");
    // Colons become dashes and the fraction is dropped, while the date part stays as it is.
    EXPECT_EQ(StartupSequence::logFileName("2024-05-01T14:03:09.120"), "startup_2024-05-01T14-03-09.log");
}

TEST(BatchLogSink, AppendsRecordsAndSurvivesAnUnwritablePath) {
    testing::TempDir dir;
    const auto path = dir / "batch.log";
    testing::writeFile(path, "earlier\n");
    // The prefix goes once before the whole record, so the second line of the text has none.
    BatchLogSink(path.string()).writeln("first\nsecond line");
    BatchLogSink(std::string("   ")).writeln("nowhere");
    BatchLogSink((dir / "missing" / "x.log").string()).writeln("lost");  // a warning only
    const std::string text = testing::readFile(path);
    ASSERT_TRUE(text.starts_with("earlier\n["));
    EXPECT_TRUE(text.ends_with("] first\nsecond line\n"));
}

TEST(StartupSequence, LogsTheProjectPathOfAWindowStart) {
    auto& log = StartupLogger::instance();
    // Lines left by earlier code in this process would otherwise appear in the comparison below.
    log.takeRecentLines();
    EXPECT_TRUE(StartupSequence::logProjectPath({"A.QXJ"}, std::string("A.QXJ"), log));
    // The result tells whether the path is a project, not whether something was logged: flow.json
    // gives false but still adds its opening line.
    EXPECT_FALSE(StartupSequence::logProjectPath({"flow.json"}, std::string("flow.json"), log));
    EXPECT_FALSE(StartupSequence::logProjectPath({"--log", "x.txt"}, std::nullopt, log));
    EXPECT_FALSE(StartupSequence::logProjectPath({}, std::nullopt, log));
    std::vector<std::string> messages;
    for (const auto& line : log.takeRecentLines()) messages.push_back(line.substr(line.find("] ") + 2));
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Step 5: Opening file from command line: A.QXJ",
                            "Step 5: Detected .qxj file - will open as Fernhollow project",
                            "Step 5: Opening file from command line: flow.json",
                            "Step 5: Command line arguments present but no project path recognized",
                            "Step 5: No command line arguments"}));
}

}  // namespace
}  // namespace fernhollow
