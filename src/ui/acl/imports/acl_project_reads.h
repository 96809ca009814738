#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/records/acl_field.h"

class QObject;

namespace fernhollow::ui {

// What a read of the open ACL project gave: the values, or the reason it failed.
template <class T>
struct AclProjectRead {
    T values;
    std::string error;  // empty: the read worked
};

// Reads of an ACL project for the task editors, each on a pool thread; `done` runs on the UI
// thread unless `context` is gone by then.
namespace acl_project_reads {

// The tables a flow may start from: the flows' own and the temporary ones are left out.
void tableNames(QObject* context, const std::string& projectPath,
                std::function<void(AclProjectRead<std::vector<std::string>>)> done);
void tableFields(QObject* context, const std::string& projectPath, const std::string& table,
                 std::function<void(AclProjectRead<std::vector<AclField>>)> done);
void scriptNames(QObject* context, const std::string& projectPath,
                 std::function<void(AclProjectRead<std::vector<std::string>>)> done);

}  // namespace acl_project_reads
}  // namespace fernhollow::ui
