// Flow documents: a stored flow (JSON) through the loader and the SQL generator, as a batch run
// takes it. A document may be refused with an exception; it must never crash, and the generated
// script must cut into exactly one section per task, in order, under the task's own name.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "core/cli/batch_workflow_loader.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/models/app_settings.h"
#include "core/sql_executor/sql_task_tracker.h"
#include "core/sql_executor/task_disable_state.h"
#include "core/sql_executor/visual_flow_sql_runner.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/sql_generator.h"
#include "core/sql_executor/sql_text.h"
#include "fuzz_support.h"

using namespace fernhollow;

namespace {

// One project for the whole run, with a table the seed flows open.
DuckDbManager& project() {
    static DuckDbManager* manager = [] {
        const std::filesystem::path folder = fernhollow::fuzz::makeScratchFolder("fernhollow-fuzz");
        auto* made = new DuckDbManager();
        made->openProject((folder / "Fuzz.qxj").string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(*made);
        // One thread: no worker reaches our code while an input runs, so runs repeat exactly.
        made->execute("SET threads TO 1");
        made->execute("CREATE TABLE IF NOT EXISTS Sales (Region VARCHAR, Amount DOUBLE, Booked DATE)");
        return made;
    }();
    return *manager;
}

void checkSections(const std::vector<AnalyticsTaskModel>& models, const std::string& script) {
    const auto ordered = SqlGenerator::_sortTasksTopologically(models);
    const ParsedFlowScript parsed = SqlTaskTracker::parseSqlCodeByTasks(script);
    if (parsed.sections.size() != ordered.size()) {
        fernhollow::fuzz::fail("the script has not one section per task", std::to_string(ordered.size()),
                               std::to_string(parsed.sections.size()));
    }
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const std::string name = sql_text::trim(withoutLineBreaks(ordered[i]->name));
        const auto& section = parsed.sections[i];
        if (section.stepNumber != static_cast<int>(i) + 1 || section.taskName != name) {
            fernhollow::fuzz::fail("a section does not carry its task's step and name", name, section.taskName);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto document = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return 0;
    try {
        auto loaded = BatchWorkflowLoader::loadFromFlowJson(project(), document);
        const auto runnable = TaskDisableState::filterRunnable(loaded.tasks, loaded.connections);
        const auto models = VisualFlowSqlRunner::buildModelTasks(runnable, loaded.connections);
        const std::string script =
            SqlGenerator::generateSqlCode(models, "Fuzz", AppSettings{}, std::nullopt, std::string("Fuzz flow"),
                                          "/tmp/Fuzz.qxj", std::time_t{0});
        checkSections(models, script);
    } catch (const std::exception&) {
        // A refused document: the batch run reports it as an error.
    }
    return 0;
}
