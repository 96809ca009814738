/*
 * Runs the storage of visualization records against a real DuckDB project file, together with the
 * rename and duplicate operations that the sidebar uses. The fixture opens a new project in a
 * temporary directory for each test and adds one source table, so no test sees rows left by
 * another. Records go in through the repository and are checked by loading them back and, where
 * the stored row itself matters, by raw SQL through cell(). Some rows are written by raw SQL
 * instead, to plant old timestamps or JSON that the repository would have to cope with.
 */
#include "core/visualization/visualization_repository.h"

#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/visualization/visualization_item_operations.h"
#include "core/visualization/visualization_time.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using testing::TempDir;

class VisualizationRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_.openProject((dir_ / "store.qxj").string());
        // The schema alone is made here, not the visualizations table: a test's first listing,
        // insert or ensureSchema call has to create that.
        db_.execute("CREATE SCHEMA IF NOT EXISTS qxj_meta");
        db_.execute("CREATE TABLE \"Sales 2024\" (r VARCHAR, a DOUBLE)");
    }
    // TearDown runs before the fixture's members are destroyed, so the database is closed while
    // its directory still exists.
    void TearDown() override { db_.closeProject(); }

    // A column chart on the fixture's table, with r as category and a as value. The name is laid
    // over the finished record last, so tests can vary it freely, even to an empty one.
    static VisualizationRecord record(const std::string& id, const std::string& name) {
        const auto config =
            VisualizationConfig("x").copyWith({.chartType = VisualizationChartType::column, .categoryField = "r",
                                               .valueField = "a"});
        return VisualizationRecord::fromConfig(config, id, "Sales 2024", "Sales 2024",
                                               VisualizationCreationSource::manualSource())
            .copyWith({.name = name});
    }

    // First column of the first row, as text. The row is taken without a check, so the query has
    // to return at least one.
    std::string cell(const std::string& sql) { return dbValueText(db_.query(sql).front().value(0)); }

    // Declared before db_ and therefore destroyed after it.
    TempDir dir_;
    DuckDbManager db_;
};

TEST_F(VisualizationRepositoryTest, ListingCreatesTheTableAndInsertedRecordsLoadBack) {
    EXPECT_TRUE(VisualizationRepository::listSummaries(db_).empty());
    VisualizationRepository::insert(db_, record("v1", "O'Brien Sales"));
    VisualizationRepository::insert(db_, record("v2", "Other"));
    // The id is the key: a second v1 must throw although its name differs, and the count of 2
    // below shows that no row was added.
    EXPECT_THROW(VisualizationRepository::insert(db_, record("v1", "Again")), std::exception);

    const auto summaries = VisualizationRepository::listSummaries(db_);
    ASSERT_EQ(summaries.size(), 2u);
    // Both records are column charts, so this holds whichever of them is listed first.
    EXPECT_EQ(dbValueText(summaries[0].get("chart_type")), "column");
    EXPECT_FALSE(isNull(summaries[0].get("updated_at")));

    const auto loaded = VisualizationRepository::loadById(db_, "v1");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name, "O'Brien Sales");
    EXPECT_EQ(loaded->chartType, VisualizationChartType::column);
    EXPECT_EQ(loaded->toConfig().categoryField, "r");
    // The record carries no dates of its own: it takes the row's timestamps.
    ASSERT_TRUE(loaded->createdDate);
    ASSERT_TRUE(loaded->modifiedDate);
    // An unknown id is an empty result, not an exception.
    EXPECT_FALSE(VisualizationRepository::loadById(db_, "nope"));
    EXPECT_EQ(cell("SELECT json_extract_string(viz_json, '$.itemType') FROM qxj_meta.visualizations "
                   "WHERE visualization_id = 'v1'"),
              "visualization");
}

TEST_F(VisualizationRepositoryTest, NameChecksIgnoreCaseAndBlanksAndCanExcludeOneself) {
    VisualizationRepository::insert(db_, record("v1", "O'Brien Sales"));
    EXPECT_TRUE(VisualizationRepository::nameExists(db_, "  o'brien SALES "));
    // With v1 itself left out no other row has the name, which is what lets a visualization keep
    // its own name.
    EXPECT_FALSE(VisualizationRepository::nameExists(db_, "o'brien sales", std::string("v1")));
    // An empty id excludes nothing, so v1 still counts as a clash.
    EXPECT_TRUE(VisualizationRepository::nameExists(db_, "o'brien sales", std::string("")));
    // Part of a stored name is not a match.
    EXPECT_FALSE(VisualizationRepository::nameExists(db_, "Brien"));
}

TEST_F(VisualizationRepositoryTest, UpdateRenameAndDelete) {
    VisualizationRepository::insert(db_, record("v1", "First"));
    // Both times are pushed back to 2020, so that the rename below shows as a change without any
    // waiting: updated_at must move on and created_at must stay.
    db_.execute("UPDATE qxj_meta.visualizations SET created_at = TIMESTAMP '2020-01-01 00:00:00', "
                "updated_at = TIMESTAMP '2020-01-01 00:00:00'");
    VisualizationRepository::update(db_, record("ghost", "Nobody"));  // not stored: nothing happens
    EXPECT_EQ(cell("SELECT count(*) FROM qxj_meta.visualizations"), "1");

    VisualizationRepository::rename(db_, "  Renamed ", "v1");
    const auto renamed = VisualizationRepository::loadById(db_, "v1");
    ASSERT_TRUE(renamed);
    // One rename reaches three places: the record's name, its title and the row's name column,
    // each without the outer blanks.
    EXPECT_EQ(renamed->name, "Renamed");
    EXPECT_EQ(renamed->title, "Renamed");
    ASSERT_TRUE(renamed->modifiedDate);
    EXPECT_GT(renamed->modifiedDate->microsSinceEpoch, parseVisualizationTime("2021-01-01")->microsSinceEpoch);
    EXPECT_EQ(cell("SELECT name FROM qxj_meta.visualizations"), "Renamed");
    EXPECT_EQ(cell("SELECT created_at FROM qxj_meta.visualizations"), "2020-01-01 00:00:00");
    EXPECT_NE(cell("SELECT updated_at FROM qxj_meta.visualizations"), "2020-01-01 00:00:00");
    // Caught by hand rather than with EXPECT_THROW because the message is checked too.
    try {
        VisualizationRepository::rename(db_, "X", "ghost");
        ADD_FAILURE() << "renamed a visualization that is not stored";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Visualization not found.");
    }

    // Unlike rename, removing an id that is not stored passes quietly; an exception here would
    // fail the test.
    VisualizationRepository::remove(db_, "ghost");
    VisualizationRepository::remove(db_, "v1");
    EXPECT_TRUE(VisualizationRepository::listSummaries(db_).empty());
}

TEST_F(VisualizationRepositoryTest, LoadingABrokenRowFailsAndRowsWithoutJsonDatesTakeTheRowTimes) {
    VisualizationRepository::ensureSchema(db_);
    // Three rows the repository did not write: valid JSON without dates, text that is not JSON,
    // and valid JSON that is an array where an object is needed.
    db_.execute("INSERT INTO qxj_meta.visualizations (visualization_id, name, chart_type, viz_json, created_at) "
                "VALUES ('old', 'Old', 'bar', '{\"name\":\"Old\",\"chartType\":\"bar\"}', "
                "TIMESTAMP '2021-03-04 05:06:07'), ('bad', 'Bad', 'pie', '{not json', now()), "
                "('list', 'List', 'pie', '[1]', now())");
    const auto old = VisualizationRepository::loadById(db_, "old");
    ASSERT_TRUE(old);
    // The row's created_at is read as UTC: 05:06:07 comes back as 05:06:07.000Z.
    EXPECT_EQ(formatVisualizationTime(*old->createdDate), "2021-03-04T05:06:07.000Z");
    // Text that cannot be parsed throws, while JSON of the wrong shape counts as not found.
    EXPECT_THROW(VisualizationRepository::loadById(db_, "bad"), std::exception);
    EXPECT_FALSE(VisualizationRepository::loadById(db_, "list"));
}

TEST_F(VisualizationRepositoryTest, TableExistsOnlyForReadableTables) {
    EXPECT_TRUE(VisualizationRepository::tableExists(db_, "Sales 2024"));
    EXPECT_FALSE(VisualizationRepository::tableExists(db_, ""));
    EXPECT_FALSE(VisualizationRepository::tableExists(db_, "Missing"));
    // The quote inside the name must be escaped so that the whole text stays one table name; the
    // last check shows that the table is still there.
    EXPECT_FALSE(VisualizationRepository::tableExists(db_, "Sales 2024\" ; DROP TABLE \"Sales 2024"));
    EXPECT_TRUE(VisualizationRepository::tableExists(db_, "Sales 2024"));
}

// A chart saved on a table that has since gone by its id opens on its stored name when that table is
// there; otherwise the id wins, and with neither there the id as stored is what the editor reports missing.
TEST_F(VisualizationRepositoryTest, AChartOpensOnItsTableIdElseOnItsStoredNameWhenOnlyThatTableIsThere) {
    db_.execute("CREATE TABLE \"Sales 2023\" (r VARCHAR, a DOUBLE)");
    struct Case {
        const char* id;
        const char* name;
        const char* opensOn;
    };
    // Sales 2023 and Sales 2024 exist, the other names do not. The second pair shows that blanks
    // around both values are ignored, and the fifth that an empty id falls through to the name.
    for (const Case& c : {Case{"Gone", "Sales 2024", "Sales 2024"}, Case{" Gone ", " Sales 2024 ", "Sales 2024"},
                          Case{"Sales 2023", "Sales 2024", "Sales 2023"}, Case{"Gone", "Also gone", "Gone"},
                          Case{"", "Sales 2024", "Sales 2024"}, Case{"Gone", "", "Gone"},
                          Case{"Gone", "Gone", "Gone"}}) {
        SCOPED_TRACE(std::string(c.id) + " / " + c.name);
        VisualizationRecord stored = record("v1", "Spend");
        stored.sourceTableId = c.id;
        stored.sourceTableName = c.name;
        EXPECT_EQ(VisualizationRepository::sourceTableToOpen(db_, stored), c.opensOn);
    }
}

TEST_F(VisualizationRepositoryTest, SidebarRenameRefusesTakenNamesAndDuplicatesNumberTheirCopies) {
    // The trailing blank matters: the copies below are called "Spend v2", with one space before
    // the number.
    VisualizationRepository::insert(db_, record("v1", "Spend "));
    VisualizationRepository::insert(db_, record("v2", "Other"));
    try {
        VisualizationItemOperations::rename(db_, " other ", "v1");
        ADD_FAILURE() << "took another visualization's name";
    } catch (const VisualizationNameTaken& taken) {
        // The message quotes the name as asked for, trimmed but in its own case, not the stored
        // "Other".
        EXPECT_STREQ(taken.what(), "A visualization named \"other\" already exists.");
    }
    EXPECT_EQ(VisualizationItemOperations::rename(db_, "OTHER", "v2"), "OTHER");  // its own name, another case

    // The original counts as the first, so copies start at v2 and take the next free number.
    EXPECT_EQ(VisualizationItemOperations::duplicate(db_, "v1"), "Spend v2");
    EXPECT_EQ(VisualizationItemOperations::duplicate(db_, "v1"), "Spend v3");
    const std::string copyId = cell("SELECT visualization_id FROM qxj_meta.visualizations WHERE name = 'Spend v3'");
    // Copying "Spend v3" goes on counting from the base name and gives "Spend v4", not "Spend v3
    // v2".
    EXPECT_EQ(VisualizationItemOperations::duplicate(db_, copyId), "Spend v4");
    const auto copy = VisualizationRepository::loadById(db_, copyId);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->title, "Spend v3");
    EXPECT_EQ(copy->toConfig().categoryField, "r");
    EXPECT_EQ(copy->sourceTableName, "Sales 2024");
    EXPECT_THROW(VisualizationItemOperations::duplicate(db_, "ghost"), VisualizationNotReadable);

    VisualizationRepository::insert(db_, record("v9", ""));
    EXPECT_EQ(VisualizationItemOperations::duplicate(db_, "v9"), "Untitled v2");
}

}  // namespace
}  // namespace fernhollow
