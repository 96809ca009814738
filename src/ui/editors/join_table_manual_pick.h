#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"

namespace fernhollow::ui {

// Two project tables picked by hand for the Join Table editor (View Tables): the editor offers
// `tableNames` on both sides, loads the picked tables' fields through `loadFields` and names its
// inputs `leftId` and `rightId`. Run hands the trimmed output name, the configuration and the two
// tables to `onManualRun`.
struct JoinTableManualPick {
    std::vector<std::string> tableNames;
    std::string leftTable;
    std::string rightTable;
    std::string leftId = "vt_join_left";
    std::string rightId = "vt_join_right";
    // Calls back exactly one of the two, on the UI thread, possibly later.
    std::function<void(const std::string& table, std::function<void(FieldList)> loaded,
                       std::function<void(const std::string& error)> failed)>
        loadFields;
    std::function<void(const std::string& output, const std::string& config, const std::string& left,
                       const std::string& right)>
        onManualRun;
};

}  // namespace fernhollow::ui
