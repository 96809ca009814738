#pragma once

#include <string>
#include <vector>

namespace fernhollow {

class DuckDbManager;

// The flows and scripts a schedule may run, read from a project's metadata.
struct QxjSchedulerProjectNames {
    std::vector<std::string> flows;
    std::vector<std::string> scripts;
};

class QxjSchedulerProjectCatalog {
public:
    // Opens the project when it is not the open one and closes it again (a different open project
    // stays open); an open error propagates. A list whose query fails stays empty. Names are
    // trimmed, empty ones dropped, sorted ignoring case.
    static QxjSchedulerProjectNames loadNames(DuckDbManager& manager, const std::string& projectPath);
};

}  // namespace fernhollow
