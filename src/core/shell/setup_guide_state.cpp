/*
 * Derives the setup checklist from the settings on each call and keeps no state of its own. The
 * rows function decides what each feature still needs, and the other functions only summarise its
 * rows, so a new row counts in all of them.
 */
#include "core/shell/setup_guide_state.h"

namespace fernhollow {
namespace {
bool blank(const std::optional<std::string>& text) {
    return !text || text->find_first_not_of(" \t\r\n") == std::string::npos;
}
}  // namespace

// Done requires the feature to be enabled, so a row is never both done and not needed.
std::vector<SetupGuideState::Row> SetupGuideState::rows(const AppSettings& s) {
    return {
        {RowKind::aiSettings, "AI Settings", !s.aiEnabled, s.aiEnabled && s.isActiveAiProviderConfigured()},
        {RowKind::aclSettings, "ACL Settings", !s.aclAnalyticsEnabled, s.aclAnalyticsEnabled && !blank(s.aclExecutablePath)},
    };
}

bool SetupGuideState::allResolved(const AppSettings& settings) {
    for (const auto& row : rows(settings)) {
        if (!row.resolved()) return false;
    }
    return true;
}

// Stricter than allResolved: a switched-off feature counts there but not here.
bool SetupGuideState::allDone(const AppSettings& settings) {
    for (const auto& row : rows(settings)) {
        if (!row.done) return false;
    }
    return true;
}

double SetupGuideState::progress(const AppSettings& settings) {
    const auto all = rows(settings);
    int resolved = 0;
    for (const auto& row : all) resolved += row.resolved() ? 1 : 0;
    // With AI enabled but unconfigured and ACL off, this gives 1 / 2 = 0.5.
    return all.empty() ? 1.0 : static_cast<double>(resolved) / static_cast<double>(all.size());
}

}  // namespace fernhollow
