#pragma once

#include <cstdint>
#include <optional>

namespace fernhollow {

// The window arithmetic of a large table: how many records fit the grid, which window the up and down
// buttons and the slider ask for. The slider runs from 1.0 (first record) to 0.0 (last window).
class TableViewerNavigator {
public:
    static constexpr int kHeaderHeight = 56;
    static constexpr int kRowHeight = 36;
    static constexpr int kMinRecordsPerScreen = 3;
    static constexpr int kMaxRecordsPerScreen = 200;

    struct Window {
        int64_t start = 0;
        int64_t end = 0;  // exclusive
        bool operator==(const Window&) const = default;
    };

    // Records per screen for a grid of this height; none when the height is not a positive number.
    static std::optional<int> recordsPerScreen(double gridHeight);
    // The largest window start: total - per screen, within 0..total.
    static int64_t maxStart(int64_t total, int perScreen);

    static bool canMoveUp(int64_t windowStart) { return windowStart >= 1; }
    static bool canMoveDown(int64_t windowStart, int perScreen, int64_t total) {
        return windowStart + perScreen < total;
    }
    static std::optional<Window> up(int64_t windowStart, int perScreen, int64_t total);
    static std::optional<Window> down(int64_t windowStart, int perScreen, int64_t total);

    // Slider position of a window start.
    static double sliderValue(int64_t start, int64_t total, int perScreen);
    // The record number the slider points at while dragged (1-based).
    static int64_t recordNumberAt(double slider, int64_t total, int perScreen);
    // The window loaded when the slider is released.
    static Window releaseAt(double slider, int64_t total, int perScreen);
};

}  // namespace fernhollow
