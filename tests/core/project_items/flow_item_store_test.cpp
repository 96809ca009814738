/*
 * Checks renaming, duplicating and deleting saved flows, and reading and editing their properties,
 * against a real project database. SetUp seeds five flows whose names, descriptions and documents
 * cover the edge cases, and the tests call the store and then query the flows table directly, so
 * both the returned value and the stored row are compared.
 */
#include <gtest/gtest.h>

#include "../duckdb/project_fixture.h"
#include "core/duckdb/flow_names.h"
#include "core/project_items/flow_item_store.h"
#include "core/project_items/meta_item_rows.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

using testing::ProjectFixture;

class FlowItemStoreTest : public ProjectFixture {
protected:
    // An override replaces the base SetUp, so that one has to be called here. Flow 1 carries a
    // fixed old timestamp, which makes a later change of updated_at visible, and a quote inside
    // its JSON. Flow 4 has no name and flow 5 no document. Task001 is there to show that deleting
    // a flow leaves tables alone.
    void SetUp() override {
        ProjectFixture::SetUp();
        manager.execute(
            "INSERT INTO qxj_meta.flows (flow_id, name, description, flow_json, created_at, updated_at) VALUES "
            "('1', 'Sales check', 'Quarter end', '{\"tasks\":[{\"name\":\"It''s\"}]}', TIMESTAMP '2024-01-01 09:00', "
            "TIMESTAMP '2024-01-01 09:00'),"
            "('2', 'Sales check v2', NULL, '{}', now(), now()), ('3', 'Sales check v3', '', '{\"tasks\":[]}', now(), "
            "now()), ('4', '', NULL, '{}', now(), now()), ('5', 'Draft', NULL, '', now(), now());"
            "CREATE TABLE Task001 AS SELECT 1 AS x");
    }
    // The name is quoted as a literal, but the column goes into the SQL as it stands, so a caller
    // may pass an expression such as a CAST.
    std::string flowOf(const std::string& name, const std::string& column) {
        return scalar("SELECT " + column + " FROM qxj_meta.flows WHERE name = " + duckDbSqlStringLiteral(name));
    }
};

TEST_F(FlowItemStoreTest, RenameStoresTheTrimmedNameQuotesAndAllAndRefusesABlankOne) {
    EXPECT_EQ(FlowItemStore::renameFlow(manager, "1", "  Year's end "), "Year's end");
    EXPECT_EQ(flowOf("Year's end", "flow_id"), "1");
    EXPECT_NE(flowOf("Year's end", "CAST(updated_at AS VARCHAR)"), "2024-01-01 09:00:00");
    EXPECT_THROW(FlowItemStore::renameFlow(manager, "2", "   "), FernhollowException);
    EXPECT_EQ(flowOf("Sales check v2", "flow_id"), "2");
    // Batch runs find a flow by its name: a second flow may not take it.
    EXPECT_THROW(FlowItemStore::renameFlow(manager, "2", "Year's end"), FlowNameTaken);
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.flows WHERE name = 'Year''s end'"), "1");
    EXPECT_EQ(flowOf("Sales check v2", "flow_id"), "2");
}

TEST_F(FlowItemStoreTest, DuplicateCopiesTheDocumentUnderTheNextFreeVersion) {
    // The version suffix is taken off before counting: v2 and v3 exist, so the copy of v3 becomes
    // v4, and the later copy of the plain name becomes v5. The empty description of flow 3 is
    // stored as NULL in the copy.
    EXPECT_EQ(FlowItemStore::duplicateFlow(manager, "3", "Sales check v3"), "Sales check v4");
    EXPECT_TRUE(scalarIsNull("SELECT description FROM qxj_meta.flows WHERE name = 'Sales check v4'"));
    EXPECT_EQ(FlowItemStore::duplicateFlow(manager, "1", " Sales check "), "Sales check v5");
    EXPECT_EQ(flowOf("Sales check v5", "flow_json"), "{\"tasks\":[{\"name\":\"It's\"}]}");
    EXPECT_EQ(flowOf("Sales check v5", "description"), "Quarter end");
    EXPECT_NE(flowOf("Sales check v5", "flow_id"), "1");
    EXPECT_EQ(FlowItemStore::duplicateFlow(manager, "4", ""), "Untitled v2");
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.flows"), "8");
    // An empty document is refused, while the "{}" of flow 4 was copied. The messages use the name
    // passed in, since id 404 has no row to take one from.
    const std::vector<std::pair<std::string, std::string>> failures = {{"5", "Flow \"Draft\" has no saved data"},
                                                                       {"404", "Could not read flow \"Gone\""}};
    for (const auto& [id, message] : failures) {
        try {
            FlowItemStore::duplicateFlow(manager, id, id == "5" ? "Draft" : "Gone");
            ADD_FAILURE() << id;
        } catch (const FernhollowException& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.flows"), "8");
}

TEST_F(FlowItemStoreTest, DeleteRemovesOnlyTheRowAndPropertiesKeepAnEmptyDescriptionAsNull) {
    FlowItemStore::deleteFlow(manager, "2");
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.flows WHERE flow_id = '2'"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM Task001"), "1");

    const auto before = MetaItemRows::loadProperties(manager, kFlowItems, "1");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->name, "Sales check");
    EXPECT_EQ(before->description, std::optional<std::string>("Quarter end"));
    // Returns the new updated_at, which must differ from the one loaded before. A description of
    // spaces alone counts as empty.
    const DbValue updated = MetaItemRows::saveDescription(manager, kFlowItems, "1", "   ");
    EXPECT_TRUE(scalarIsNull("SELECT description FROM qxj_meta.flows WHERE flow_id = '1'"));
    EXPECT_NE(dbValueText(updated), dbValueText(before->updatedAt));
    EXPECT_FALSE(MetaItemRows::loadProperties(manager, kFlowItems, "404"));
}

}  // namespace
}  // namespace fernhollow
