#include "core/utils/config_regex.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

std::string groupsOf(const std::optional<ConfigRegex::Match>& match) {
    if (!match) return "no match";
    std::string out;
    for (const auto& group : match->groups) out += (group ? *group : std::string("-")) + "|";
    return out;
}

// Patterns of few and many groups used in turn on one thread each get all of their groups, a group
// that took no part stays none, and a failed match leaves nothing behind for the next.
TEST(ConfigRegex, EveryPatternGetsItsOwnGroupsWhateverRanBefore) {
    const ConfigRegex one("(\\d+)");
    const ConfigRegex five("(\\d{4})-(\\d{2})-(\\d{2})( (\\d{2}))?");
    const ConfigRegex none("^abc$");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(groupsOf(one.search("id 42")), "42|42|");
        EXPECT_EQ(groupsOf(five.matchWhole("2024-01-31 09")), "2024-01-31 09|2024|01|31| 09|09|");
        EXPECT_EQ(groupsOf(five.matchWhole("2024-01-31")), "2024-01-31|2024|01|31|-|-|");
        EXPECT_EQ(groupsOf(five.matchWhole("2024-01-3")), "no match");
        EXPECT_EQ(groupsOf(none.matchWhole("abc")), "abc|");
        EXPECT_EQ(groupsOf(one.search("no digits")), "no match");
    }
    EXPECT_EQ(one.replaceAll("a1b22c", "#"), "a#b#c");
}

// One compiled pattern serves several threads at once.
TEST(ConfigRegex, OnePatternMatchesOnSeveralThreadsAtOnce) {
    const ConfigRegex date("(\\d{4})-(\\d{2})-(\\d{2})");
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const std::string year = std::to_string(2000 + t);
                const auto match = date.matchWhole(year + "-0" + std::to_string(1 + i % 9) + "-15");
                if (!match || *match->group(1) != year || *match->group(3) != "15") ++wrong[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, (std::vector<int>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace fernhollow
