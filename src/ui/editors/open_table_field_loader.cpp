#include "ui/editors/open_table_field_loader.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/shell/main_page_state.h"
#include "core/task_editors/open_table_fields.h"
#include "core/utils/config_text.h"
#include "ui/acl/imports/acl_project_reads.h"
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
    const MainPageState& page = window_.pageState();
    const auto& project = page.openProjectPath();
    if (!task || task->inputData.empty() || !project || project->empty()) return;
    const std::string table = task->inputData;
    if (page.mode() == AppMode::ACL_Analytics) {
        // The table's layout in the ACL project file.
        acl_project_reads::tableFields(this, *project, table, [this, taskId, table](AclProjectRead<FieldList> read) {
            if (!read.error.empty()) return warn(table, read.error);
            apply(taskId, table, std::move(read.values));
        });
        return;
    }
    // Runs after what was queued before it, a closing or switch of the project too.
    window_.databaseWorker().postRead<FieldList>(
        [table](DuckDbManager& manager) {
            // A table DESCRIBE cannot read is tried once more through the catalogue.
            return open_table_fields::loadTableFields([&manager](const std::string& sql) { return manager.query(sql); },
                                                      table);
        },
        this, [this, taskId, table](FieldList fields) { apply(taskId, table, std::move(fields)); },
        [this, table](const DatabaseError& error) { warn(table, error.message); });
}

void OpenTableFieldLoader::warn(const std::string& table, const std::string& error) {
    if (model_.hooks().notice) {
        model_.hooks().notice({NoticeLevel::warning, "The fields of table \"" + table + "\" could not be read: " + error, 6000});
    }
}

void OpenTableFieldLoader::apply(const std::string& taskId, const std::string& table, FieldList fields) {
    const AnalyticsTask* task = model_.task(taskId);
    // The task was deleted or pointed at another table while the layout was read.
    if (!task || task->inputData != table || fields.empty()) return;
    // The tasks below take the fields too, as after a save of the task's settings.
    model_.loadTaskFields(taskId, [&](AnalyticsTask& edited) {
        edited.outputFieldList = std::move(fields);
        edited.status = TaskStatus::completed;
        edited.updateFieldPropagationStatus();
    });
    emit tableConfigured(taskId);
}

void OpenTableFieldLoader::reloadMissing() {
    const MainPageState& page = window_.pageState();
    const auto& project = page.projectDbPath();
    if (page.mode() != AppMode::Fernhollow || !project || project->empty()) return;
    for (const AnalyticsTask& task : model_.tasks()) {
        if (task.type == "Open Table" && task.outputFieldList.empty() && !config_text::trim(task.inputData).empty())
            load(task.id);
    }
}

}  // namespace fernhollow::ui
