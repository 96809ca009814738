/*
 * Works out which records a paged view should read and where its slider stands. Moves are const
 * and return a range; the start changes when the caller reports the loaded range through
 * rangeLoaded. The slider value is likewise set by the caller, from sliderForPage or
 * sliderForStep.
 */
#include "core/acl_data_viewer/virtual_data_paging.h"

#include <algorithm>
#include <cmath>

namespace fernhollow {

int VirtualDataPaging::calculateRecordsPerScreen(int availableHeight) {
    // A height of 800 gives (800 - 100 - 40) / 33 = 20 rows; a height too small or negative ends
    // at the minimum.
    const int rows = static_cast<int>(std::floor((availableHeight - kHeaderAllowance - kFooterHeight) /
                                                 static_cast<double>(kRowHeight)));
    return std::clamp(rows, kMinPerScreen, kMaxPerScreen);
}

void VirtualDataPaging::setRecordsPerScreen(int perScreen) { perScreen_ = std::clamp(perScreen, kMinPerScreen, kMaxPerScreen); }

int64_t VirtualDataPaging::highestStart() const { return std::clamp<int64_t>(total_ - perScreen_, 0, total_); }

std::optional<VirtualDataPaging::Range> VirtualDataPaging::scrollUp() const {
    if (start_ <= 0) return std::nullopt;
    const int64_t s = std::clamp<int64_t>(start_ - perScreen_, 0, total_);
    return Range{s, s + perScreen_};
}

std::optional<VirtualDataPaging::Range> VirtualDataPaging::scrollDown() const {
    if (start_ + perScreen_ >= total_) return std::nullopt;
    // The last page is kept full by overlapping: with 200000 records, 50 per screen and start
    // 199920, the next start is 199950, not 199970.
    const int64_t s = std::clamp<int64_t>(start_ + perScreen_, 0, std::max<int64_t>(0, total_ - perScreen_));
    return Range{s, s + perScreen_};
}

std::optional<VirtualDataPaging::Range> VirtualDataPaging::navigateUp() const {
    if (start_ <= 0) return std::nullopt;
    const int64_t s = start_ - 1;
    return Range{s, s + perScreen_};
}

std::optional<VirtualDataPaging::Range> VirtualDataPaging::navigateDown() const {
    if (start_ >= total_ - 1) return std::nullopt;
    const int64_t s = start_ + 1;
    // Single steps may pass highestStart, so the range shrinks at the end: from start 98 of 100 it
    // is 99 to 100.
    return Range{s, std::clamp<int64_t>(s + perScreen_, s + 1, total_)};
}

int64_t VirtualDataPaging::startAt(double value) const {
    // The slider runs downwards: with a highest start of 199950, value 0.5 gives 99975.
    return static_cast<int64_t>(std::round((1.0 - value) * static_cast<double>(highestStart())));
}

VirtualDataPaging::Range VirtualDataPaging::sliderReleased(double value) const {
    const int64_t s = startAt(value);
    if (s + perScreen_ < total_) return {s, s + perScreen_};
    return {highestStart(), total_};
}

double VirtualDataPaging::sliderForPage(int64_t start) const {
    // Also keeps the divisor below above zero.
    if (perScreen_ >= total_) return 0.0;
    return 1.0 - static_cast<double>(start) / static_cast<double>(total_ - perScreen_);
}

double VirtualDataPaging::sliderForStep(int64_t start) const {
    const int64_t h = highestStart();
    return h >= 1 ? 1.0 - static_cast<double>(start) / static_cast<double>(h) : 1.0;
}

int64_t VirtualDataPaging::recordNumberAt(double value) const { return startAt(value) + 1; }

int VirtualDataPaging::recordNumberColumnWidth(bool holdsData) const {
    if (!holdsData) return 80;
    const std::string digits = std::to_string(start_ + perScreen_);
    return std::clamp(static_cast<int>(digits.size()) * 8 + 24, 80, 200);
}

std::string VirtualDataPaging::footerText() const {
    // The lower bound drops to 0 for an empty file, as std::clamp needs bounds in order.
    const int64_t last = std::clamp<int64_t>(start_ + perScreen_, std::min<int64_t>(1, total_), total_);
    return "Showing records " + std::to_string(start_ + 1) + "-" + std::to_string(last) + " of " + std::to_string(total_);
}

}  // namespace fernhollow
