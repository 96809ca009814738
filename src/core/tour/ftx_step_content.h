#pragma once

#include <optional>
#include <string>

#include "core/tour/ftx_step.h"

namespace fernhollow {

// The fixed content of one tour step: what the step panel shows while the user works and once
// the action is done, the region left undimmed while it waits, and its demonstration clip.
struct FtxStepContent {
    FtxStepId id;
    std::string title;
    std::string instruction;
    std::optional<std::string> successText;
    std::optional<FtxHighlightTarget> highlightTarget;
    std::optional<std::string> videoAsset;  // "assets/ftx/<clip>.mp4"

    static const FtxStepContent& of(FtxStepId step);
};

}  // namespace fernhollow
