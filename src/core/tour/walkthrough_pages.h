#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/app_mode.h"

namespace fernhollow {

// One page of the paged first-time walkthrough: a heading, a text and the window region it
// outlines ("menu_bar", "sidebar", "main_area", "status_bar"), if any.
struct WalkthroughPage {
    std::string title;
    std::string text;
    std::optional<std::string> highlight;
};

struct WalkthroughRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WalkthroughRect&, const WalkthroughRect&) = default;
};

namespace WalkthroughPages {

// The own mode's 14 pages; ACL mode and the not-selected mode get the ACL list of 13.
const std::vector<WalkthroughPage>& forMode(AppMode mode);
// The region's frame in a W x H window: fixed proportions (a 44-high menu bar, a 180-wide
// sidebar, a 44-high status bar), not the real controls; none for an unknown region.
std::optional<WalkthroughRect> regionRect(const std::string& region, int width, int height);
// "3 / 14".
std::string counter(size_t index, size_t count);

}  // namespace WalkthroughPages
}  // namespace fernhollow
