/*
 * Reads names and fields out of an ACL project file without holding up the caller. Each function
 * copies its arguments into a job, which readInBackground wraps so that an exception becomes the
 * error text of an AclProjectRead, and the outcome goes to done.
 */
#include "ui/acl/imports/acl_project_reads.h"

#include <algorithm>

#include "core/acl/acl_project_parser.h"
#include "core/task_editors/open_table_fields.h"
#include "ui/worker/background_task.h"

namespace fernhollow::ui::acl_project_reads {

namespace {

// Callers name T themselves because a lambda does not deduce std::function<T()>. T needs a default
// value for the failed case.
template <class T>
void readInBackground(QObject* context, std::function<T()> read, std::function<void(AclProjectRead<T>)> done) {
    runInBackground<AclProjectRead<T>>(
        context,
        [read = std::move(read)]() -> AclProjectRead<T> {
            // Caught on the worker so that done gets one answer either way: values with an empty
            // error, or default values with the message.
            try {
                return {read(), {}};
            } catch (const std::exception& error) {
                return {{}, error.what()};
            }
        },
        std::move(done));
}

}  // namespace

void tableNames(QObject* context, const std::string& projectPath,
                std::function<void(AclProjectRead<std::vector<std::string>>)> done) {
    readInBackground<std::vector<std::string>>(
        context,
        [projectPath] {
            // The filter runs on the worker too. An empty list without an error can mean that the
            // project holds hidden tables alone.
            std::vector<std::string> names = AclProjectParser::getTableNames(projectPath);
            std::erase_if(names, [](const std::string& name) { return open_table_fields::isHiddenAclTableName(name); });
            return names;
        },
        std::move(done));
}

void tableFields(QObject* context, const std::string& projectPath, const std::string& table,
                 std::function<void(AclProjectRead<std::vector<AclField>>)> done) {
    readInBackground<std::vector<AclField>>(
        context, [projectPath, table] { return AclProjectParser::getTableFields(projectPath, table); }, std::move(done));
}

void scriptNames(QObject* context, const std::string& projectPath,
                 std::function<void(AclProjectRead<std::vector<std::string>>)> done) {
    readInBackground<std::vector<std::string>>(
        context, [projectPath] { return AclProjectParser::getScriptNames(projectPath); }, std::move(done));
}

}  // namespace fernhollow::ui::acl_project_reads
