#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

class DuckDbManager;

// Batch runs and schedules find a stored flow or script by its name: the name asked, trimmed, equal
// to the stored one, case and all. Checks that a name is free compare the same way, so a name they
// let through is one that lookup finds alone.
namespace stored_item_names {
// The SQL condition on the `name` column that finds `asked`.
std::string nameCondition(std::string_view asked);
}  // namespace stored_item_names

// A flow not stored because another flow has its name; the message is the user's whole text.
class FlowNameTaken : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// One name names one flow of a project: every way of storing a flow under a name asks here first.
class FlowNames {
public:
    // The ids of the stored flows that a lookup of `name` finds, oldest first.
    static std::vector<std::string> idsNamed(DuckDbManager& manager, std::string_view name);
    // The name to store for flow `self` (none for a new flow): `name` trimmed, or as it stands when
    // `self` has it stored already, so a project whose flows share a name from before this rule
    // still saves them. Throws FlowNameTaken when another flow has the name.
    static std::string checkedName(DuckDbManager& manager, std::string_view name,
                                   const std::optional<std::string>& self = std::nullopt);
};

}  // namespace fernhollow
