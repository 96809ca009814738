#pragma once

#include <string>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

class DuckDbManager;

// A stored flow that cannot be copied; its message is the user's whole text.
class FlowNotCopyable : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// The sidebar's operations on the own-mode flows in qxj_meta.flows, on an open project. Batch runs
// and schedules find a flow by its name, so none of them stores a name another flow has
// (FlowNames). Properties and descriptions go through MetaItemRows with kFlowItems.
class FlowItemStore {
public:
    // Returns the trimmed new name; an empty one, or one another flow has (FlowNameTaken), is refused.
    static std::string renameFlow(DuckDbManager& manager, const std::string& flowId, const std::string& newName);
    // Only the row goes: the flow's task tables and command-log rows stay.
    static void deleteFlow(DuckDbManager& manager, const std::string& flowId);
    // Copies the stored flow document unchanged under "<name> v<n>" and a new id; returns the name.
    // Throws FlowNotCopyable for a missing row or a flow with no saved data.
    static std::string duplicateFlow(DuckDbManager& manager, const std::string& flowId, const std::string& displayName);
};

}  // namespace fernhollow
