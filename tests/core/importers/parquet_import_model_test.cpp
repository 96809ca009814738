/*
 * Checks how the choices for importing a Parquet file's columns are set up, restored and turned
 * into a statement. The fixture writes a small file through DuckDB, and each test reads its
 * preview and loads it into a fresh column model, with or without saved output fields. Choices
 * then flow out in two forms that must agree: the import specs behind the CREATE TABLE statement,
 * and the output fields a task stores. The project has to be open before the file is written or
 * previewed, since both go through the same manager.
 */
#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/importers/parquet/parquet_import_column_model.h"
#include "query_text.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using Ui = ParquetColumnUiType;

// A Parquet file written by DuckDB itself: an integer, a decimal, text, text dates, a date.
class ParquetModel : public ::testing::Test {
protected:
    // The NULL amount in row 2 exercises the preview's null flags. '31/01/2024' is a date only
    // when read day first, and '01/02/2024' read that way is 1 February, the same day as Booked in
    // its row.
    void SetUp() override {
        manager_.openProject((dir_ / "p.qxj").string());
        path_ = (dir_ / "ledger.parquet").string();
        manager_.execute("COPY (SELECT * FROM (VALUES (1, 12.3456::DECIMAL(18,4), 'Ann', '31/01/2024', DATE '2024-01-31'), "
                         "(2, NULL, 'Bo', '01/02/2024', DATE '2024-02-01')) t(Id, Amount, Name, Posted, Booked)) TO '" +
                         path_ + "' (FORMAT parquet)");
    }
    void TearDown() override { manager_.closeProject(); }
    std::string rows(const std::string& query) { return testing::queryText(manager_, query); }

    // Declared before the manager, so it is destroyed after it: the project file lies in this
    // directory.
    testing::TempDir dir_;
    DuckDbManager manager_;
    std::string path_;
};

TEST_F(ParquetModel, ColumnsStartAsTheFileHoldsThem) {
    ParquetImportColumnModel model;
    model.load(readParquetFilePreview(manager_, path_), {});
    EXPECT_EQ(model.columnNames(), (std::vector<std::string>{"Id", "Amount", "Name", "Posted", "Booked"}));
    EXPECT_EQ(model.columnTypes()[1], "DECIMAL(18,4)");
    ASSERT_EQ(model.preview().rows.size(), 2u);
    // A NULL cell has empty text in the preview, so only the null flag tells it from an empty
    // string.
    EXPECT_EQ(model.preview().rows[1][1], "");
    EXPECT_TRUE(model.preview().nulls[1][1]);
    struct Case {
        std::size_t column;
        int decimals;
    };
    // The decimals follow the file's type: none for the integer, 4 from DECIMAL(18,4), and 2 for a
    // text column, which has no scale of its own.
    for (const auto& c : std::vector<Case>{{0, 0}, {1, 4}, {2, 2}}) {
        EXPECT_EQ(model.choice(c.column), Ui::asFile);
        EXPECT_EQ(model.resolvedDecimals(c.column), c.decimals) << c.column;
    }
    // Nothing converted: the plain form of the statement.
    EXPECT_EQ(buildCreateOrReplaceTableFromParquetSql(model.buildImportSpecs(), path_, "T"),
              "CREATE OR REPLACE TABLE main.\"T\" AS SELECT * FROM read_parquet('" + path_ + "')");
    try {
        readParquetFilePreview(manager_, (dir_ / "nothing.parquet").string());
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("nothing.parquet"), std::string::npos) << e.what();
    }
}

TEST_F(ParquetModel, SavedFieldsRestoreChoicesByName) {
    const std::vector<AclField> saved = {
        AclField("Id", "Character", 1, 0),
        AclField("Id", "Numeric", 1, 0, 3),  // the later one of a name decides
        AclField("Amount", "Numeric", 2, 0, 2, std::string("parquet_keep:DECIMAL(18,4)")),
        AclField("Name", "Logical", 3, 0),
        AclField("Posted", "Date", 4, 0, std::nullopt, parquetDateFieldMark("eu_dmy_slash")),
        AclField("Gone", "Ignore", 9, 0, std::nullopt, std::string("parquet_ignore")),
    };
    ParquetImportColumnModel model;
    model.load(readParquetFilePreview(manager_, path_), saved);
    EXPECT_EQ(model.choice(0), Ui::numeric);
    EXPECT_EQ(model.resolvedDecimals(0), 3);
    // The parquet_keep mark outweighs the field's Numeric type and its 2 decimals.
    EXPECT_EQ(model.choice(1), Ui::asFile);
    // Logical without a mark matches no choice here, so the column stays as in the file.
    EXPECT_EQ(model.choice(2), Ui::asFile);
    EXPECT_EQ(model.choice(3), Ui::date);
    EXPECT_EQ(model.resolvedDateFormat(3), TextDateFormat::euDmySlash);
    // Booked has no saved field and keeps the default, while the saved "Gone" matches no column
    // and changes nothing.
    EXPECT_EQ(model.choice(4), Ui::asFile);
}

TEST_F(ParquetModel, OutputFieldsCarryWhatTheTaskImports) {
    ParquetImportColumnModel model;
    model.load(readParquetFilePreview(manager_, path_), {});
    model.onColumnTypeChanged(1, Ui::numeric);
    model.onDecimalsChanged(1, 3);
    model.onColumnTypeChanged(2, Ui::ignore);
    model.onColumnTypeChanged(3, Ui::date);
    model.onDateFormatChanged(3, TextDateFormat::euDmySlash);
    model.onColumnTypeChanged(1, Ui::date);
    model.onColumnTypeChanged(1, Ui::numeric);  // the decimals survive a round trip
    const auto fields = model.buildOutputFields();
    // The ignored column still yields a field, so the count stays that of the file.
    ASSERT_EQ(fields.size(), 5u);
    struct Expected {
        std::string type;
        std::optional<int> decimals;
        std::optional<std::string> mark;
    };
    // A column left as in the file carries its DuckDB type in the mark, whereas a chosen Numeric
    // has no mark and is described by its decimals alone.
    const std::vector<Expected> expected = {{"Numeric", 0, "parquet_keep:INTEGER"},
                                            {"Numeric", 3, std::nullopt},
                                            {"Ignore", std::nullopt, "parquet_ignore"},
                                            {"Date", std::nullopt, "parquet_date:eu_dmy_slash"},
                                            {"Date", std::nullopt, "parquet_keep:DATE"}};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].type, expected[i].type) << i;
        EXPECT_EQ(fields[i].decimals, expected[i].decimals) << i;
        EXPECT_EQ(fields[i].aclFieldType, expected[i].mark) << i;
        EXPECT_EQ(fields[i].startPosition, static_cast<int>(i) + 1);
        EXPECT_EQ(fields[i].length, 0);
        EXPECT_EQ(fields[i].sourceWidth, 5) << i;  // every column of the file, as a run tells new ones
    }
    manager_.execute(buildCreateOrReplaceTableFromParquetSql(model.buildImportSpecs(), path_, "T"));
    // Name is absent because it is ignored; 12.3456 at three decimals becomes 12.346, and the text
    // '01/02/2024' becomes 2024-02-01.
    EXPECT_EQ(rows("SELECT * FROM T ORDER BY Id"), "1|12.346|2024-01-31|2024-01-31\n2|NULL|2024-02-01|2024-02-01\n");

    // Backslashes separate folders on every platform, and only the last extension is dropped; a
    // leading dot does not start an extension.
    EXPECT_EQ(ParquetImportColumnModel::tableNameFromPath("C:\\data\\Sales 2024.parquet"), "Sales 2024");
    EXPECT_EQ(ParquetImportColumnModel::tableNameFromPath("/d/.hidden"), ".hidden");
}

}  // namespace
}  // namespace fernhollow
