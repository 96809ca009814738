#pragma once

#include <string>
#include <vector>

namespace fernhollow {

// An Append task's ordered input task ids and its SOURCETABLE option.
struct AppendInputResolution {
    std::vector<std::string> orderedInputTaskIds;
    bool includeSourceTable = false;
};

// "<id>,<id>,...|SOURCETABLE": ids only with at least two parts and a non-empty first part.
AppendInputResolution parseAppendInputData(const std::string& inputData);

// The stored ids still connected (each once), then the other connected ids in the given order.
AppendInputResolution resolveAppendInputs(const std::string& inputData, const std::vector<std::string>& connectedIds);

// The ids joined by ",", then "|", then "SOURCETABLE" when the flag is set.
std::string formatAppendInputData(const AppendInputResolution& resolution);
// The stored order re-resolved against the live inputs, formatted.
std::string syncedAppendInputData(const std::string& inputData, const std::vector<std::string>& connectedIds);

}  // namespace fernhollow
