// The tour panels' sizes and places, and the sample file the tour imports.
#include <gtest/gtest.h>

#include "core/tour/ftx_panel_geometry.h"
#include "core/tour/ftx_sample_data.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

namespace G = FtxPanelGeometry;

TEST(FtxPanelGeometry, FirstPlaceAndClamping) {
    // Centred across the window: (1280 - 360) / 2 = 460.
    EXPECT_EQ(G::stepPanelFirstPosition({1280, 800}, 360), (G::Point{460, 230}));
    const G::Size layer{1000, 700};
    const G::Size panel{360, 300};
    // Clamping keeps a margin of 8 on every side. At the far corner that gives 1000 - 360 - 8 =
    // 632 and 700 - 300 - 8 = 392.
    EXPECT_EQ(G::clamp({-50, -20}, layer, panel), (G::Point{8, 8}));
    EXPECT_EQ(G::clamp({900, 650}, layer, panel), (G::Point{632, 392}));
    EXPECT_EQ(G::clamp({300, 200}, {200, 150}, panel), (G::Point{8, 8}));  // too small: top left
    // Half of what is left over: (1000 - 500) / 2 = 250 and (700 - 280) / 2 = 210.
    EXPECT_EQ(G::centred({1000, 700}, {500, 280}), (G::Point{250, 210}));
}

// The step panel as it first stands at 1280x800 with a clip, beside the setup guide's card.
TEST(FtxPanelGeometry, APanelMovesTheLeastWayToKeepClearOfAnotherCard) {
    // With the margin of 8, this panel's corner can go no further than 1280 - 640 - 8 = 632 across
    // and 800 - 550 - 8 = 242 down, which rules out some ways round a card.
    const G::Size layer{1280, 800};
    const G::Size panel{640, 550};
    struct Case {
        const char* what;
        G::Point at;
        G::Rect other;
        G::Point expected;
    };
    // The new place leaves a gap of 8. In the first case left means 1018 - 8 - 640 = 370, a move
    // of 90, while up would take 166. For the card under the foot, up means 770 - 8 - 550 = 212, a
    // move of only 18. Where left is blocked, right means 10 + 40 + 8 = 58.
    const Case cases[] = {
        {"the guide's card in the bottom-right corner: left", {460, 230}, {1018, 622, 250, 128}, {370, 230}},
        {"already 8 apart", {370, 230}, {1018, 622, 250, 128}, {370, 230}},
        {"closer than 8 counts as touching", {371, 230}, {1018, 622, 250, 128}, {370, 230}},
        {"a card under the panel's foot: up is shorter", {300, 230}, {400, 770, 120, 22}, {300, 212}},
        {"no room on the left: right", {20, 100}, {10, 100, 40, 600}, {58, 100}},
        {"a card nothing can avoid: stays", {320, 125}, {0, 0, 1280, 800}, {320, 125}},
        {"a hidden card has no size", {460, 230}, {0, 0, 0, 0}, {460, 230}},
    };
    for (const auto& c : cases) EXPECT_EQ(G::keepClearOf(c.at, panel, c.other, layer), c.expected) << c.what;
}

TEST(FtxPanelGeometry, AClipIsFittedWithoutEnlargingAndSizesThePanel) {
    struct Case {
        G::Size clip;
        G::Size fitted;
    };
    // One scale serves both sides and is never above 1. 1280x720 is bound by the width: 612 / 1280
    // x 720 = 344.25. 400x2000 is bound by the height: 480 / 2000 x 400 = 96. A clip without a
    // width gets a box of 612x140.
    const Case cases[] = {{{1280, 720}, {612, 344.25}}, {{320, 240}, {320, 240}}, {{0, 720}, {612, 140}},
                          {{400, 2000}, {96, 480}}};
    for (const auto& c : cases) {
        const G::Size fitted = G::fitMediaBox(c.clip, 612, 480);
        EXPECT_NEAR(fitted.width, c.fitted.width, 1e-9) << c.clip.width;
        EXPECT_NEAR(fitted.height, c.fitted.height, 1e-9) << c.clip.width;
    }
    // The width stops at 640 and the height at 480; a window 500 wide leaves 452 for the clip.
    const G::Size wide = G::mediaLimits({1200, 800});
    EXPECT_EQ(wide.width, 640);
    EXPECT_NEAR(wide.height, 440, 1e-9);
    EXPECT_EQ(G::mediaLimits({500, 1000}), (G::Size{452, 480}));
    // The panel is never narrower than 360, even without a clip. A clip of 500 gives 528, 28 more
    // than itself, and the second argument is the upper limit.
    EXPECT_EQ(G::stepPanelWidth({0, 0}, 612), 360);
    EXPECT_EQ(G::stepPanelWidth({200, 100}, 612), 360);
    EXPECT_EQ(G::stepPanelWidth({500, 300}, 612), 528);
    EXPECT_EQ(G::stepPanelWidth({612, 140}, 612), 612);  // a failed clip
}

TEST(FtxPanelGeometry, CoachWidthStaysBetween420And520) {
    // The width is 42 percent of the window's, held within the limits: 1100 gives 462, 800 would
    // give 336 and is raised, 2000 would give 840 and is cut.
    EXPECT_DOUBLE_EQ(G::coachWidth(800), 420);
    EXPECT_DOUBLE_EQ(G::coachWidth(1100), 462);
    EXPECT_DOUBLE_EQ(G::coachWidth(2000), 520);
}

TEST(FtxSampleData, WritesTheSampleIntoItsFolderReplacingAnOldCopy) {
    testing::TempDir dir;
    testing::writeFile(dir / "ftx", "");  // a file where the folder belongs: refused
    // A folder that cannot be made is reported as no path, not as an exception.
    EXPECT_EQ(FtxSampleData::prepareSampleCsvFile(dir.path()), std::nullopt);
    std::filesystem::remove(dir / "ftx");
    std::filesystem::create_directories(dir / "ftx");
    // The old content must be gone afterwards, which the header check at position 0 shows.
    testing::writeFile(dir / "ftx" / "Sample_Employees.csv", "old");
    const auto path = FtxSampleData::prepareSampleCsvFile(dir.path());
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, dir / "ftx" / "Sample_Employees.csv");
    const std::string text = testing::readFile(*path);
    EXPECT_EQ(text.rfind("EmployeeID,FirstName,LastName,Department,JobTitle,HireDate,Salary\n", 0), 0u);
    EXPECT_NE(text.find(",128900\n"), std::string::npos);  // salaries above 80000
    EXPECT_NE(text.find(",42750\n"), std::string::npos);   // and below
}

}  // namespace
}  // namespace fernhollow
