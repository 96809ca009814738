// The paged walkthrough's pages by mode and the regions it outlines.
#include <gtest/gtest.h>

#include "core/tour/walkthrough_pages.h"

namespace fernhollow {
namespace {

TEST(WalkthroughPages, ListsByMode) {
    const auto& own = WalkthroughPages::forMode(AppMode::Fernhollow);
    const auto& acl = WalkthroughPages::forMode(AppMode::ACL_Analytics);
    // The sizes are asserted because fixed positions in both lists are read further down.
    ASSERT_EQ(own.size(), 14u);
    ASSERT_EQ(acl.size(), 13u);
    // Compares addresses: without a chosen mode the caller gets the very same list as for
    // ACL_Analytics, not a copy.
    EXPECT_EQ(&WalkthroughPages::forMode(AppMode::NotSelected), &acl);
    EXPECT_EQ(own.front().title, "Welcome to Fernhollow");
    EXPECT_FALSE(own.front().highlight);
    EXPECT_EQ(own[4].text, acl[4].text);  // the Help menu page is shared
    EXPECT_NE(acl[8].text.find("next to \"Flows\" to create"), std::string::npos);
    EXPECT_EQ(own.back().highlight, "status_bar");
    // The index counts from 0 and the text from 1, so index 12 of 13 pages reads "13 / 13".
    EXPECT_EQ(WalkthroughPages::counter(0, own.size()), "1 / 14");
    EXPECT_EQ(WalkthroughPages::counter(12, acl.size()), "13 / 13");
}

TEST(WalkthroughPages, RegionsAreFixedProportionsOfTheWindow) {
    using R = WalkthroughRect;
    // The four regions tile the window without gaps: 44 + 712 + 44 = 800 down and 180 + 1100 =
    // 1280 across. An unknown region has no rectangle.
    const std::pair<const char*, std::optional<R>> cases[] = {
        {"menu_bar", R{0, 0, 1280, 44}},
        {"sidebar", R{0, 44, 180, 712}},
        {"main_area", R{180, 44, 1100, 712}},
        {"status_bar", R{0, 756, 1280, 44}},
        {"toolbar", std::nullopt},
    };
    for (const auto& [region, expected] : cases) {
        EXPECT_EQ(WalkthroughPages::regionRect(region, 1280, 800), expected) << region;
    }
}

}  // namespace
}  // namespace fernhollow
