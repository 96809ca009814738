#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace fernhollow {

// The arithmetic of the paged view of a large data file: N records in the file, P records per
// screen, S the first record held, and a slider from 1 (first record at the top) to 0 (the last
// screenful). Every move gives the range to read; nothing here reads.
class VirtualDataPaging {
public:
    static constexpr int kMinPerScreen = 3;
    static constexpr int kMaxPerScreen = 50;
    static constexpr int kRowHeight = 33;
    static constexpr int kHeaderAllowance = 100;
    static constexpr int kFooterHeight = 40;

    struct Range {
        int64_t start = 0;
        int64_t end = 0;  // one past the last
        bool operator==(const Range&) const = default;
    };

    explicit VirtualDataPaging(int64_t totalRecords) : total_(std::max<int64_t>(0, totalRecords)) {}

    int64_t totalRecords() const { return total_; }
    int recordsPerScreen() const { return perScreen_; }
    int64_t start() const { return start_; }
    double sliderValue() const { return slider_; }

    // P for a view `availableHeight` high.
    static int calculateRecordsPerScreen(int availableHeight);
    void setRecordsPerScreen(int perScreen);
    // H: the highest useful start.
    int64_t highestStart() const;

    Range initialRange() const { return {0, perScreen_}; }
    // Page and one-record moves: the range to read, or none when the move is not possible now.
    std::optional<Range> scrollUp() const;
    std::optional<Range> scrollDown() const;
    std::optional<Range> navigateUp() const;
    std::optional<Range> navigateDown() const;
    // The range a slider released at `value` reads.
    Range sliderReleased(double value) const;

    // A range arrived: S becomes its start.
    void rangeLoaded(int64_t start) { start_ = start; }
    void setSliderValue(double value) { slider_ = value; }
    // The slider after a page step to `start`, and after a one-record step.
    double sliderForPage(int64_t start) const;
    double sliderForStep(int64_t start) const;

    bool canMoveUp() const { return start_ >= 1; }
    bool canMoveDown() const { return start_ + perScreen_ < total_; }
    // The record number the drag bubble shows for a slider at `value`.
    int64_t recordNumberAt(double value) const;
    int recordNumberColumnWidth(bool holdsData) const;
    // "Showing records 1-50 of 200000"
    std::string footerText() const;

private:
    int64_t startAt(double value) const;

    int64_t total_;
    int perScreen_ = kMaxPerScreen;
    int64_t start_ = 0;
    double slider_ = 1.0;
};

}  // namespace fernhollow
