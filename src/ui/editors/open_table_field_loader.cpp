#include "ui/editors/open_table_field_loader.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/shell/main_page_state.h"
#include "core/task_editors/open_table_fields.h"
#include "ui/worker/database_worker.h"
#include "ui/shell/main_window.h"

namespace fernhollow::ui {

OpenTableFieldLoader* OpenTableFieldLoader::install(MainWindow& window, FlowModel& model) {
    return new OpenTableFieldLoader(window, model);
}

OpenTableFieldLoader::OpenTableFieldLoader(MainWindow& window, FlowModel& model)
    : QObject(&window), window_(window), model_(model) {
    model_.hooks().openTableConfigured = [this](const std::string& taskId) { load(taskId); };
}

OpenTableFieldLoader::~OpenTableFieldLoader() { model_.hooks().openTableConfigured = nullptr; }

void OpenTableFieldLoader::load(const std::string& taskId) {
    const AnalyticsTask* task = model_.task(taskId);
    const auto& project = window_.pageState().projectDbPath();
    // The ACL mode's editor reads its fields from the project file itself.
    if (!task || task->inputData.empty() || !project || project->empty() ||
        window_.pageState().mode() != AppMode::Fernhollow) {
        return;
    }
    const std::string table = task->inputData;
    // Runs after what was queued before it, a closing or switch of the project too.
    window_.databaseWorker().postRead<FieldList>(
        [table](DuckDbManager& manager) {
            return open_table_fields::fieldsFromDescribeRows(manager.query(open_table_fields::describeSql(table)));
        },
        this, [this, taskId, table](FieldList fields) { apply(taskId, table, std::move(fields)); },
        [this, taskId, table](const DatabaseError& error) {
            if (model_.hooks().notice) {
                model_.hooks().notice(
                    {NoticeLevel::warning, "The fields of table \"" + table + "\" could not be read: " + error.message,
                     6000});
            }
        });
}

void OpenTableFieldLoader::apply(const std::string& taskId, const std::string& table, FieldList fields) {
    const AnalyticsTask* task = model_.task(taskId);
    // The task was deleted or pointed at another table while the layout was read.
    if (!task || task->inputData != table || fields.empty()) return;
    model_.editTask(taskId, [&](AnalyticsTask& edited) {
        edited.outputFieldList = std::move(fields);
        edited.status = TaskStatus::completed;
        edited.updateFieldPropagationStatus();
    });
}

}  // namespace fernhollow::ui
