/*
 * Checks the arithmetic that turns scrolling, single steps and slider positions into ranges of
 * records to load. The paging object holds the total, the records per screen and the start last
 * reported through rangeLoaded; the moves return the next range, or nothing at the end. Ranges
 * start at 0 and exclude their end, and the slider runs from 1.0 at the top to 0.0 at the bottom.
 */
#include "core/acl_data_viewer/virtual_data_paging.h"

#include <gtest/gtest.h>

namespace fernhollow {
namespace {

using Range = VirtualDataPaging::Range;

TEST(VirtualDataPaging, RecordsPerScreenFollowTheHeight) {
    EXPECT_EQ(VirtualDataPaging::calculateRecordsPerScreen(200), 3);
    EXPECT_EQ(VirtualDataPaging::calculateRecordsPerScreen(800), 20);
    EXPECT_EQ(VirtualDataPaging::calculateRecordsPerScreen(100000), 50);
    EXPECT_EQ(VirtualDataPaging::calculateRecordsPerScreen(0), 3);
}

// 45 records, 20 a screen.
VirtualDataPaging paging45(int64_t start) {
    VirtualDataPaging paging(45);
    paging.setRecordsPerScreen(20);
    paging.rangeLoaded(start);
    return paging;
}

TEST(VirtualDataPaging, PageStepsEndOnTheLastRecord) {
    EXPECT_EQ(paging45(0).scrollDown(), (Range{20, 40}));
    // A full page from 20 would start at 40, so it is pulled back to the highest start, 45 - 20 =
    // 25, to keep the screen full.
    EXPECT_EQ(paging45(20).scrollDown(), (Range{25, 45}));
    EXPECT_EQ(paging45(25).scrollDown(), std::nullopt);
    EXPECT_EQ(paging45(10).scrollUp(), (Range{0, 20}));
    EXPECT_EQ(paging45(0).scrollUp(), std::nullopt);
    EXPECT_DOUBLE_EQ(paging45(0).sliderForPage(25), 0.0);
    EXPECT_DOUBLE_EQ(paging45(0).sliderForPage(0), 1.0);
}

TEST(VirtualDataPaging, OneRecordSteps) {
    EXPECT_EQ(paging45(5).navigateUp(), (Range{4, 24}));
    EXPECT_EQ(paging45(0).navigateUp(), std::nullopt);
    // Single steps may pass that highest start, and then only the end is cut to 45.
    EXPECT_EQ(paging45(30).navigateDown(), (Range{31, 45}));
    EXPECT_EQ(paging45(44).navigateDown(), std::nullopt);
    EXPECT_DOUBLE_EQ(paging45(0).sliderForStep(5), 0.8);
    // Move down is off at the highest start.
    EXPECT_FALSE(paging45(25).canMoveDown());
    EXPECT_TRUE(paging45(24).canMoveDown());
}

TEST(VirtualDataPaging, SliderReleaseReadsTheScreenfulUnderIt) {
    EXPECT_EQ(paging45(0).sliderReleased(0.0), (Range{25, 45}));
    // The slider is inverted: (1 - 0.5) * 25 = 12.5, rounded to 13. The record number shown for it
    // is one higher, 14.
    EXPECT_EQ(paging45(0).sliderReleased(0.5), (Range{13, 33}));  // 12.5 rounds away from zero
    EXPECT_EQ(paging45(0).sliderReleased(1.0), (Range{0, 20}));
    EXPECT_EQ(paging45(0).recordNumberAt(0.5), 14);
}

TEST(VirtualDataPaging, SmallFilesFitOneScreen) {
    VirtualDataPaging paging(11);
    // The first range is not cut to the 11 records, but the footer is.
    EXPECT_EQ(paging.initialRange(), (Range{0, 50}));
    EXPECT_FALSE(paging.canMoveDown());
    EXPECT_FALSE(paging.canMoveUp());
    EXPECT_EQ(paging.footerText(), "Showing records 1-11 of 11");
    EXPECT_DOUBLE_EQ(paging.sliderForPage(0), 0.0);
    EXPECT_DOUBLE_EQ(paging.sliderForStep(0), 1.0);
}

TEST(VirtualDataPaging, RecordNumberColumnGrowsWithTheDigits) {
    // The huge total keeps start + 50 from being cut at the end of the file. Beyond 7 digits each
    // further digit adds 8: 19 digits give 80 + 12 * 8 = 176.
    VirtualDataPaging paging(int64_t{1} << 62);
    EXPECT_EQ(paging.recordNumberColumnWidth(false), 80);
    paging.rangeLoaded(99'999'900);  // + 50 has 8 digits
    EXPECT_EQ(paging.recordNumberColumnWidth(true), 88);
    paging.rangeLoaded(9'999'000 - 50);  // 7 digits
    EXPECT_EQ(paging.recordNumberColumnWidth(true), 80);
    paging.rangeLoaded(int64_t{1} << 61);  // 19 digits
    EXPECT_EQ(paging.recordNumberColumnWidth(true), 176);
    EXPECT_EQ(paging45(20).footerText(), "Showing records 21-40 of 45");
}

}  // namespace
}  // namespace fernhollow
