// The predicted output fields of every kind against the table its generated SQL creates: each
// fixture flow is loaded as the page loads a flow (Open Table fields read from the database, then
// the full reconcile), its script generated and run on DuckDB, and DESCRIBE of the table each
// checked task hands on downstream must list the predicted names in order (Append as a set).
#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/acl/acl_field_category.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/field_propagation/field_propagation_manager.h"
#include "core/models/analytics_task.h"
#include "core/models/analytics_task_model.h"
#include "core/models/app_settings.h"
#include "core/sql_executor/sql_executor.h"
#include "core/sql_generators/sql_generator.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/sql_quoting.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using Json = nlohmann::json;

// A real project: setup statements run directly, generated scripts through the script
// interpreter, so every kind's SQL must also pass the interpreter's policy.
class Database {
public:
    // The project must be open before the schema initializer runs, since the initializer works
    // through the same manager.
    Database() {
        manager_.openProject((dir_ / "Describe.qxj").string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager_);
    }
    // The destructor body runs before the members are destroyed, so the project is closed while
    // its temporary directory still exists.
    ~Database() { manager_.closeProject(true); }
    // Each object owns one open project and one directory; a copy would close the same project
    // twice.
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs the text (one or more statements); the error text, or empty on success.
    std::string run(const std::string& sql) {
        // An exception becomes its text, so a caller can compare with "" and have the database's
        // message printed on failure.
        try {
            manager_.execute(sql);
            return "";
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    // Runs a generated section as a flow run does; the first error, or empty on success.
    std::string interpret(const std::string& sql) {
        const SqlRunResult result = SqlExecutor::executeSqlWithOrderedLogging(sql, manager_, "Visual Flow");
        // A run flagged as failed without a first error still returns a non-empty text, because an
        // empty string means success to the caller.
        return result.hasError ? result.firstError.value_or("error") : "";
    }

    // (column name, column type) of DESCRIBE "<table>"; empty when the table does not exist.
    std::vector<std::pair<std::string, std::string>> describe(const std::string& table) {
        std::vector<std::pair<std::string, std::string>> columns;
        try {
            for (const auto& row : manager_.query("DESCRIBE " + quoteTableName(table))) {
                columns.emplace_back(dbValueText(row.value(0)), dbValueText(row.value(1)));
            }
        } catch (const std::exception&) {
            // Drops columns already collected if reading fails midway, so the result is either the
            // whole table or empty.
            columns.clear();
        }
        return columns;
    }

private:
    // Declared before the manager so that it is destroyed after it; members are destroyed in
    // reverse order.
    testing::TempDir dir_;
    DuckDbManager manager_;
};

// The page's Open Table loader: the table's columns as fields.
void loadOpenTableFields(Database& db, AnalyticsTask& task) {
    task.outputFieldList.clear();
    int position = 1;
    for (const auto& [name, type] : db.describe(task.inputData)) {
        // Cuts the type at its parenthesis, so DECIMAL(18,2) is normalized as DECIMAL. Without a
        // parenthesis find returns npos and substr keeps the whole type.
        std::string category = normalizeAclFieldCategory(type.substr(0, type.find('(')));
        // Every field gets length 20, so the start positions run 1, 21, 41 and so on. The test
        // compares names only, so these widths need not match the data.
        task.outputFieldList.emplace_back(name, category, position, 20);
        position += 20;
    }
}

std::vector<std::string> names(const FieldList& fields) {
    std::vector<std::string> out;
    for (const auto& field : fields) out.push_back(field.name);
    return out;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return "[" + text + "]";
}

// Runs the script section by section so that a failure names its task.
void runScript(Database& db, const std::string& script) {
    // Matches a comment line such as "-- --- Step 2 -- Sort A -- X" and captures "Sort A". The
    // capture is lazy, so it ends at the first following double dash set off by spaces.
    static const std::regex marker(R"(--\s*-+\s*Step\s+\d+\s+--\s+(.+?)\s+--\s+\S+)");
    std::vector<std::pair<std::string, std::string>> sections;
    // Text ahead of the first step marker is run too, under this name.
    std::string name = "(header)";
    std::string text;
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find('\n', start);
        // The last line may have no newline; it then ends at the end of the script.
        if (end == std::string::npos) end = script.size();
        // Must be a named string, because the match keeps iterators into it until the name is
        // copied out.
        const std::string line = script.substr(start, end - start);
        std::smatch match;
        if (std::regex_search(line, match, marker)) {
            // A marker closes the section before it, so the text gathered so far is stored under
            // the old name before the name changes. The marker line itself goes into neither
            // section.
            sections.emplace_back(name, text);
            name = match[1];
            text.clear();
        } else {
            text += line + "\n";
        }
        start = end + 1;
    }
    // No marker follows the last section, so it is stored here.
    sections.emplace_back(name, text);
    for (const auto& [task, sql] : sections) {
        // True for text that is empty or all whitespace. A section that holds comment lines does
        // not count as blank and is still sent to the interpreter.
        const bool onlyComments = std::all_of(sql.begin(), sql.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }) ||
                                  sql.find_first_not_of(" \n") == std::string::npos;
        if (onlyComments) continue;
        const std::string error = db.interpret(sql);
        // A fatal failure returns from this function only, which is why the caller has to check
        // for it afterwards.
        ASSERT_TRUE(error.empty()) << "section of " << task << " failed: " << error << "\n" << sql;
    }
}

struct DescribeCase {
    std::string label;
    Json spec;
};

// GoogleTest finds this overload by argument type and prints the label in place of the whole JSON
// spec.
void PrintTo(const DescribeCase& c, std::ostream* os) {
    *os << c.label;
}

// Called while the tests are being registered, before any of them runs. Each case keeps its own
// copy of its JSON, so nothing refers to the parsed document afterwards.
std::vector<DescribeCase> loadCases() {
    const Json all = Json::parse(testing::readFile(testing::testDataPath("field_propagation/describe_cases.json")));
    std::vector<DescribeCase> cases;
    for (const auto& spec : all.at("cases")) cases.push_back({spec.at("label").get<std::string>(), spec});
    return cases;
}

class PredictedFieldsMatchDescribe : public ::testing::TestWithParam<DescribeCase> {};

// Builds the canvas tasks from the spec, lets the reconcile predict their fields, runs the script
// generated from those same tasks, and then compares the two sides for the tasks listed under
// check.
TEST_P(PredictedFieldsMatchDescribe, InOrder) {
    const Json& spec = GetParam().spec;
    // The parameter carries only its own case; the setup statements are shared by all cases and
    // sit beside them in the file. Each test runs them in a new database, so cases cannot affect
    // each other.
    const Json fixture = Json::parse(testing::readFile(testing::testDataPath("field_propagation/describe_cases.json")));
    Database db;
    for (const auto& statement : fixture.at("setup")) ASSERT_EQ(db.run(statement.get<std::string>()), "");

    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> connections;
    tasks.reserve(spec.at("tasks").size());
    // Raised by 100 before each use, so the tasks stand in one column at y 100, 200, 300, in the
    // order of the fixture.
    double y = 0;
    for (const auto& t : spec.at("tasks")) {
        const std::string id = t.at("id");
        tasks.emplace_back(id, t.at("type").get<std::string>(), "icon", 0xFF000000u, t.at("name").get<std::string>(),
                           Point{100.0, y += 100.0});
        AnalyticsTask& task = tasks.back();
        task.inputData = t.value("inputData", "");
        task.filter = t.value("filter", "");
        // An Open Table hands on the existing table named in its input data. Other kinds use the
        // task name unless the fixture gives an output table.
        task.outputTableName = task.type == "Open Table" ? task.inputData : t.value("outputTableName", task.name);
    }
    // The id must belong to a task of this case, because the iterator is dereferenced without a
    // check for end.
    auto find = [&](const std::string& id) -> AnalyticsTask& {
        return *std::find_if(tasks.begin(), tasks.end(), [&](const AnalyticsTask& t) { return t.id == id; });
    };
    for (const auto& c : spec.at("connections")) {
        // A connection is kept in three places: the source's outputs, the target's inputs and the
        // connection list. All three must agree. The order of the fixture's connections sets the
        // order of a task's inputs.
        find(c[0]).outputConnections.push_back(c[1]);
        find(c[1]).inputConnections.push_back(c[0]);
        connections.emplace_back(c[0], c[1], 0xFF000000u);
    }

    // Has to come before the models are built, since they are made from the tasks as the reconcile
    // leaves them.
    FieldPropagationManager::reconcileWorkflowFieldPropagation(
        tasks, connections, [&](AnalyticsTask& task) { loadOpenTableFields(db, task); });

    TaskModelList models;
    for (const auto& task : tasks) {
        std::vector<TaskConnectionModel> outgoing;
        for (const auto& target : task.outputConnections) outgoing.emplace_back(target);
        models.push_back(AnalyticsTaskModel::fromCanvasTask(task, outgoing));
    }
    const std::string script = SqlGenerator::generateSqlCode(models, "Describe", AppSettings{}, std::nullopt,
                                                             std::nullopt, "");
    runScript(db, script);
    // Without this return the test would go on after a failed section and report missing tables
    // that only follow from that failure.
    if (::testing::Test::HasFatalFailure()) return;

    const bool asSet = spec.value("compareAsSet", false);
    for (const auto& checked : spec.at("check")) {
        const AnalyticsTask& task = find(checked.get<std::string>());
        const auto model = std::find_if(models.begin(), models.end(), [&](const auto& m) { return m.id == task.id; });
        const std::string table = handedOnTableName(*model, &models);
        std::vector<std::string> described;
        // Only the column name is kept; the types are not part of this comparison.
        for (const auto& column : db.describe(table)) described.push_back(column.first);
        std::vector<std::string> predicted = names(task.getOutputFields());
        // A missing table also gives an empty list, so it is reported here with the script rather
        // than as a mismatch of names.
        ASSERT_FALSE(described.empty()) << task.type << " " << task.name << ": no table " << table << "\n" << script;
        if (asSet) {
            // Sorting both sides ignores order but still counts repeats: a, a, b does not equal a,
            // b.
            std::sort(described.begin(), described.end());
            std::sort(predicted.begin(), predicted.end());
        }
        EXPECT_EQ(predicted, described) << task.type << " " << task.name << " (table " << table
                                        << "): predicted " << joined(predicted) << ", DESCRIBE " << joined(described);
    }
}

// The labels become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, PredictedFieldsMatchDescribe, ::testing::ValuesIn(loadCases()),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace fernhollow
