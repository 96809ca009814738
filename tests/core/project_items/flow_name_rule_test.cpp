#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_project_lifecycle.h"
#include "core/duckdb/flow_document.h"
#include "core/duckdb/flow_names.h"
#include "core/duckdb/flow_storage.h"
#include "core/project_items/flow_item_store.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using testing::TempDir;

// Every way of storing a flow under a name, on a project whose "Twin" flows come from an older
// version and whose "review" differs from "Review" only in case (which the batch lookup tells apart).
class FlowNameRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        gateway().closeProject();
        path = FernhollowProjectCreator::createProject(dir.path().string(), "Audit");
        gateway().ensureOpen(path);
        gateway().execute(
            "INSERT INTO qxj_meta.flows (flow_id, name, flow_json, created_at, updated_at) VALUES "
            "('a', 'Review', '{\"tasks\":[],\"mark\":\"a\"}', TIMESTAMP '2024-01-01', TIMESTAMP '2024-01-01'),"
            "('b', 'Ledger', '{\"tasks\":[],\"mark\":\"b\"}', TIMESTAMP '2024-01-02', TIMESTAMP '2024-01-02'),"
            "('c', 'Twin', '{\"tasks\":[],\"mark\":\"c\"}', TIMESTAMP '2024-01-03', TIMESTAMP '2024-01-03'),"
            "('d', 'Twin', '{\"tasks\":[],\"mark\":\"d\"}', TIMESTAMP '2024-01-04', TIMESTAMP '2024-01-04'),"
            "('e', 'review', '{\"tasks\":[],\"mark\":\"e\"}', TIMESTAMP '2024-01-05', TIMESTAMP '2024-01-05')");
    }
    void TearDown() override { gateway().closeProject(); }
    static DuckDbManager& gateway() { return DuckDbManager::instance(); }

    // The project stays open on the process gateway, which the saves find open and leave so.
    // Every row as id=name:document, in id order.
    std::string rows() {
        const DbRows read = gateway().query(
            "SELECT string_agg(flow_id || '=' || name || ':' || flow_json, ' | ' ORDER BY flow_id) FROM qxj_meta.flows");
        return dbValueText(read.front().value(0));
    }
    std::vector<std::string> idsNamed(const std::string& name) { return FlowNames::idsNamed(gateway(), name); }
    // A window save: `flowId` none for a new row; the outcome's message, "" when it saved.
    std::string save(std::optional<std::string> flowId, const std::string& name,
                     std::vector<std::string> replaced = {}) {
        std::string error;
        FernhollowWorkflowSaver::Callbacks callbacks;
        callbacks.messages = [&error](UserMessageKind kind, const std::string& text) {
            if (kind == UserMessageKind::error) error = text;
        };
        nlohmann::ordered_json document = FlowDocument::emptyFlow("2026-01-01T00:00:00.000000");
        document["mark"] = "saved";
        const bool saved = FernhollowWorkflowSaver::saveWorkflowFernhollow(
            {path, std::move(flowId), name, document, std::move(replaced)}, callbacks);
        EXPECT_EQ(saved, error.empty()) << error;
        return error;
    }
    // A sidebar operation on the open project; its refusal's message, "" when it went through.
    std::string onProject(const std::function<void(DuckDbManager&)>& work) {
        std::string error;
        try {
            work(gateway());
        } catch (const FlowNameTaken& taken) {
            error = taken.what();
        }
        return error;
    }

    TempDir dir;
    std::string path;
};

std::string takenText(const std::string& name) {
    return "Another flow of this project is already named \"" + name +
           "\". Batch runs and the scheduler find a flow by its name, so two flows cannot share one: choose another "
           "name.";
}

TEST_F(FlowNameRuleTest, NoWayOfStoringAFlowTakesANameAnotherFlowHasAndARefusalChangesNothing) {
    struct Case {
        const char* what;
        std::function<std::string()> attempt;
        const char* takenName;
    };
    const Case cases[] = {
        {"save as a new flow", [&] { return save(std::nullopt, "Review"); }, "Review"},
        {"save as, the name padded", [&] { return save(std::nullopt, "  Review\t"); }, "Review"},
        {"save as one of the older twins' name", [&] { return save(std::nullopt, "Twin"); }, "Twin"},
        {"save of a stored flow under another's name", [&] { return save("b", "Review"); }, "Review"},
        {"save of a twin under the other's name, padded", [&] { return save("c", " Twin "); }, "Twin"},
        {"a save replacing only one of the twins", [&] { return save("b", "Twin", {"c"}); }, "Twin"},
        {"rename", [&] { return onProject([](DuckDbManager& m) { FlowItemStore::renameFlow(m, "b", " Review "); }); },
         "Review"},
        {"new empty flow",
         [&] {
             std::string error;
             try {
                 FernhollowWorkflowSaver::insertNewEmptyFlow("Ledger", path);
             } catch (const FlowNameTaken& taken) {
                 error = taken.what();
             }
             return error;
         },
         "Ledger"},
    };
    const std::string before = rows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.attempt(), takenText(c.takenName));
        EXPECT_EQ(rows(), before);
    }
}

TEST_F(FlowNameRuleTest, NamesNoOtherFlowHasAndAFlowsOwnNameAreStored) {
    struct Case {
        const char* what;
        std::function<std::string()> attempt;
        const char* name;  // looked up afterwards: one flow
        const char* id;    // that flow; "" for a new row
    };
    const Case cases[] = {
        {"save as a name differing in case", [&] { return save(std::nullopt, "REVIEW"); }, "REVIEW", ""},
        {"save as, padded name stored trimmed", [&] { return save(std::nullopt, " Checks "); }, "Checks", ""},
        {"save of a flow under its own name", [&] { return save("b", "Ledger"); }, "Ledger", "b"},
        {"save of a flow under a free name", [&] { return save("b", "Ledger 2024"); }, "Ledger 2024", "b"},
        {"rename to a free name",
         [&] { return onProject([](DuckDbManager& m) { FlowItemStore::renameFlow(m, "a", "Review 2024"); }); },
         "Review 2024", "a"},
        {"new empty flow under a free name",
         [&] {
             FernhollowWorkflowSaver::insertNewEmptyFlow("Fresh", path);
             return std::string();
         },
         "Fresh", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.attempt(), "");
        const auto ids = idsNamed(c.name);
        ASSERT_EQ(ids.size(), 1u);
        if (*c.id) {
            EXPECT_EQ(ids.front(), c.id);
        }
    }
}

// A project of an older version keeps working: each twin saves and renames as before, and
// renaming one of them to a free name ends the ambiguity.
TEST_F(FlowNameRuleTest, FlowsSharingANameFromAnOlderVersionStillSaveAndOneRenameEndsTheSharing) {
    EXPECT_EQ(save("c", "Twin"), "");
    EXPECT_EQ(save("d", "Twin"), "");
    EXPECT_EQ(onProject([](DuckDbManager& m) { FlowItemStore::renameFlow(m, "d", " Twin "); }), "");
    EXPECT_EQ(idsNamed("Twin"), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(onProject([](DuckDbManager& m) { FlowItemStore::renameFlow(m, "d", "Twin B"); }), "");
    EXPECT_EQ(idsNamed("Twin"), std::vector<std::string>{"c"});
    EXPECT_EQ(idsNamed("Twin B"), std::vector<std::string>{"d"});
}

TEST_F(FlowNameRuleTest, ReplacingLeavesOneFlowOfTheNameHoldingWhatWasSaved) {
    // Save As "Review" from flow "Ledger", replacing the stored "Review": a new row; "Ledger" stays.
    EXPECT_EQ(save(std::nullopt, "Review", {"a"}), "");
    const auto review = idsNamed("Review");
    ASSERT_EQ(review.size(), 1u);
    EXPECT_NE(review.front(), "a");
    // Both older twins replaced by a save of "Ledger" under their name: "Ledger" is the one "Twin".
    EXPECT_EQ(save("b", "Twin", {"c", "d", "b"}), "");
    EXPECT_EQ(idsNamed("Twin"), std::vector<std::string>{"b"});
    auto document = FlowDocument::emptyFlow("2026-01-01T00:00:00.000000");
    document["mark"] = "saved";
    const std::string saved = FlowDocument::serialize(document);
    // Ids made by a save are clock digits, listed before the letters.
    EXPECT_EQ(rows(), review.front() + "=Review:" + saved + " | b=Twin:" + saved + " | e=review:{\"tasks\":[],\"mark\":\"e\"}");
}

// A copy takes the next version no flow has, counting names as the batch lookup does.
TEST_F(FlowNameRuleTest, ADuplicateNeverLandsOnANameAnotherFlowHas) {
    onProject([](DuckDbManager& m) {
        m.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('v', 'Review v2', '{}')");
    });
    std::string copy;
    EXPECT_EQ(onProject([&copy](DuckDbManager& m) { copy = FlowItemStore::duplicateFlow(m, "a", "Review"); }), "");
    EXPECT_EQ(copy, "Review v3");
    for (const char* name : {"Review", "Review v2", "Review v3"}) EXPECT_EQ(idsNamed(name).size(), 1u) << name;
}

}  // namespace
}  // namespace fernhollow
