#pragma once

#include <optional>
#include <string>

namespace fernhollow {

class DuckDbManager;

// DO calls, Do SCRIPT tasks, schedules and --run-script find a script by its name, so every way of
// storing a script under a name asks here first: a name names one script.
class SqlScriptNames {
public:
    // The trimmed name; throws with the user's message when it is blank or another script has it.
    static std::string checkedNewName(DuckDbManager& manager, const std::string& name,
                                      const std::optional<std::string>& exceptScriptId = std::nullopt);
    // How many scripts other than `exceptScriptId` carry exactly this name.
    static int othersNamed(DuckDbManager& manager, const std::string& name,
                           const std::optional<std::string>& exceptScriptId = std::nullopt);
};

}  // namespace fernhollow
