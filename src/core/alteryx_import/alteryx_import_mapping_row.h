#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// What became of one Alteryx tool in an import. The order is the order of the counts, the pie
// slices and the legend.
enum class AlteryxImportOutcome { mappedDirect, needsAttention, ignored, cannotMap };

struct AlteryxImportOutcomeInfo {
    AlteryxImportOutcome outcome;
    std::string_view label;
    std::string_view shortLabel;
    std::uint32_t rgb;  // opaque 0xRRGGBB
};

// One entry per outcome, in the outcome's order.
inline constexpr std::array<AlteryxImportOutcomeInfo, 4> kAlteryxImportOutcomes{{
    {AlteryxImportOutcome::mappedDirect, "Mapped directly", "Direct", 0x2E7D32},
    {AlteryxImportOutcome::needsAttention, "Needs manual intervention", "Manual", 0xEF6C00},
    {AlteryxImportOutcome::ignored, "Ignored", "Ignored", 0x78909C},
    {AlteryxImportOutcome::cannotMap, "Cannot map", "Cannot map", 0xC62828},
}};

inline const AlteryxImportOutcomeInfo& alteryxImportOutcomeInfo(AlteryxImportOutcome outcome) {
    return kAlteryxImportOutcomes[static_cast<std::size_t>(outcome)];
}
inline std::string_view alteryxImportOutcomeLabel(AlteryxImportOutcome outcome) {
    return alteryxImportOutcomeInfo(outcome).label;
}
inline std::string_view alteryxImportOutcomeShortLabel(AlteryxImportOutcome outcome) {
    return alteryxImportOutcomeInfo(outcome).shortLabel;
}
inline std::uint32_t alteryxImportOutcomeRgb(AlteryxImportOutcome outcome) {
    return alteryxImportOutcomeInfo(outcome).rgb;
}

// One review row per Alteryx tool; the ToolID is the row's identity within one import.
struct AlteryxImportMappingRow {
    std::string toolId;
    std::string toolLabel;              // e.g. "Tool 12 Formula — Add tax"
    std::string taskLabel;              // "<task id> · <task type>", or "— (not placed)"
    std::optional<std::string> taskId;  // none when the tool was not placed
    AlteryxImportOutcome outcome = AlteryxImportOutcome::cannotMap;
    std::string note;

    // Anything but a direct mapping asks the user to look at it.
    bool needsReview() const { return outcome != AlteryxImportOutcome::mappedDirect; }

    bool operator==(const AlteryxImportMappingRow&) const = default;
};

// The counts of a row list; the four counts add up to `total`.
struct AlteryxImportSummaryStats {
    std::size_t total = 0;
    std::size_t mappedDirectCount = 0;
    std::size_t needsAttentionCount = 0;
    std::size_t ignoredCount = 0;
    std::size_t cannotMapCount = 0;

    static AlteryxImportSummaryStats fromRows(const std::vector<AlteryxImportMappingRow>& rows);

    std::size_t countOf(AlteryxImportOutcome outcome) const;
    // Rows whose outcome is anything but a direct mapping.
    std::size_t reviewCount() const { return total - mappedDirectCount; }
};

}  // namespace fernhollow
