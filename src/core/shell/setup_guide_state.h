#pragma once

#include <string>
#include <vector>

#include "core/models/app_settings.h"

namespace fernhollow {

// The first-run setup checklist: one row per optional feature that may need configuring.
class SetupGuideState {
public:
    enum class RowKind { aiSettings, aclSettings };
    struct Row {
        RowKind kind;
        std::string label;  // "AI Settings", "ACL Settings"
        bool notNeeded;     // the feature is switched off
        bool done;          // switched on and configured
        bool resolved() const { return notNeeded || done; }
    };

    static std::vector<Row> rows(const AppSettings& settings);
    static bool allResolved(const AppSettings& settings);
    // Every feature switched on and configured: nothing left to set up.
    static bool allDone(const AppSettings& settings);
    // Resolved rows over all rows, 0..1.
    static double progress(const AppSettings& settings);
    // The guide shows until it was closed for good.
    static bool isShown(const AppSettings& settings) { return !settings.startupSetupGuideDismissed; }
};

}  // namespace fernhollow
