/*
 * Checks how the column settings of a JSON import are proposed from sample rows, changed by hand,
 * taken over from a saved configuration and turned into a new one. setPreview supplies the keys
 * and sample cells, and the resolved getters read back the decimals and formats that follow from
 * them. Two of the tests carry one settings object through several steps, so later expectations
 * depend on the earlier calls and their order. The table name checks need no such object, since
 * they call static functions.
 */
#include <gtest/gtest.h>

#include "core/importers/json/json_import_column_settings.h"

namespace fernhollow {
namespace {

using Settings = JsonImportColumnSettings;
using JsonType = Settings::ColumnType;

Settings settingsOf(std::vector<std::string> keys, std::vector<std::vector<std::string>> rows) {
    Settings settings;
    settings.setPreview(std::move(keys), std::move(rows));
    return settings;
}

TEST(JsonImportColumnSettings, ProposesAndKeepsWhatTheUserChose) {
    auto s = settingsOf({"id", "amount", "when", "note"},
                        {{"1", "1,234.50", "2024-01-31", ""}, {"2", "7", "2024-02-01", ""}});
    EXPECT_EQ(s.columnType(0), JsonType::numeric);
    // 1,234.50 has the value 1234.5, which needs one decimal, so 1 is expected rather than the two
    // digits written.
    EXPECT_EQ(s.resolvedDecimals(1), 1);
    EXPECT_EQ(s.columnType(2), JsonType::date);
    EXPECT_EQ(s.columnType(3), JsonType::stringType);  // blank samples only
    // A blank column set by hand gets the defaults of its type.
    s.onColumnTypeChanged(3, JsonType::numeric);
    EXPECT_EQ(s.resolvedDecimals(3), 2);
    s.onColumnTypeChanged(3, JsonType::date);
    EXPECT_EQ(s.resolvedDateFormat(3), TextDateFormat::isoYmd);
    s.onColumnTypeChanged(3, JsonType::dateTime);
    EXPECT_EQ(s.resolvedDateTimeFormat(3), TextDateTimeFormat::isoDateTime);
    // Leaving numeric drops the decimals to 0. Coming back yields 1 from the samples again, not
    // the 2 that a blank column gets.
    s.onColumnTypeChanged(1, JsonType::stringType);
    EXPECT_EQ(s.resolvedDecimals(1), 0);
    s.onColumnTypeChanged(1, JsonType::numeric);
    EXPECT_EQ(s.resolvedDecimals(1), 1);
    s.onDateFormatChanged(2, TextDateFormat::ymdCompact);
    s.onColumnTypeChanged(2, JsonType::date);  // Date again: the format is inferred afresh
    EXPECT_EQ(s.resolvedDateFormat(2), TextDateFormat::isoYmd);

    // Another records path with the same width keeps the choices; a narrower one keeps them by position.
    s.onDecimalsChanged(1, 5);
    // Column 0 was never set by hand, so "x" turns it from numeric to text. Columns 1 and 3 keep
    // their chosen types, although "z" is no date and time.
    s.setPreview({"a", "b", "c", "d"}, {{"x", "1", "y", "z"}});
    EXPECT_EQ(s.columnType(0), JsonType::stringType);
    EXPECT_EQ(s.resolvedDecimals(1), 5);
    EXPECT_EQ(s.columnType(3), JsonType::dateTime);
    // Column 1 stays numeric despite the sample "x", while column 0 is proposed anew from "5".
    s.setPreview({"a", "b"}, {{"5", "x"}});
    EXPECT_EQ(s.columnType(0), JsonType::numeric);
    EXPECT_EQ(s.columnType(1), JsonType::numeric);
    s.setPreview({}, {});
    EXPECT_FALSE(s.tryBuildConfig("/d/a.json", {}, "T").has_value());
}

// Amounts written as text are numbers where every one reads so; codes with a leading zero stay text.
TEST(JsonImportColumnSettings, WrittenAmountsAreNumbersAndZeroPaddedCodesText) {
    // Cells are read down a column: one padded "01" or "094001" makes its whole column text, and
    // so does a single "TBC" among amounts.
    auto s = settingsOf({"amount", "state", "code", "mixed"}, {{"(45.00)", "01", "094001", "(45.00)"},
                                                                 {"$1,200.50", "19", "104", "TBC"},
                                                                 {"R$ 1.234", "56", "2", "12"}});
    EXPECT_EQ(s.columnType(0), JsonType::numeric);
    EXPECT_EQ(s.resolvedDecimals(0), 2);
    EXPECT_EQ(s.columnType(1), JsonType::stringType);
    EXPECT_EQ(s.columnType(2), JsonType::stringType);
    EXPECT_EQ(s.columnType(3), JsonType::stringType);
}

TEST(JsonImportColumnSettings, SavedConfigurationAndTheConfigurationBuilt) {
    JsonImportConfig saved = JsonImportConfig::fromJsonString(
        R"({"filePath":"/d/o.json","recordsPath":["data"],"tableName":"Orders","columnNames":["id","stamp","total"],)"
        R"("sourceKeys":["id","stamp","total"],"columnTypes":["ignore","datetime","numeric"],)"
        R"("columnDateTimeFormats":["","iso_datetime_seconds",""]})");
    auto s = settingsOf({"id", "stamp", "total"}, {{"1", "2024-01-31 10:00:00", "3.125"}});
    // The returned list describes differences in the keys; it is empty here because the saved keys
    // match those of the preview.
    EXPECT_EQ(s.applyColumnTypesFromConfig(saved), std::vector<std::string>{});
    // Keys the records hold beside those saved: new to a configuration of every key the wizard saw
    // only; one that lists only what it reads is asked nothing.
    auto wider = settingsOf({"id", "stamp", "total", "memo"}, {{"1", "2024-01-31 10:00:00", "3.125", "m"}});
    EXPECT_EQ(wider.applyColumnTypesFromConfig(saved), std::vector<std::string>{});
    JsonImportConfig everyKey = saved;
    everyKey.everyKeyListed = true;
    EXPECT_EQ(wider.applyColumnTypesFromConfig(everyKey), std::vector<std::string>{"new \"memo\""});
    EXPECT_EQ(s.columnType(0), JsonType::ignore);
    EXPECT_EQ(s.resolvedDateTimeFormat(1), TextDateTimeFormat::isoDateTime);
    EXPECT_EQ(s.resolvedDecimals(2), 2);  // no stored decimals: not chosen, so a parse guesses again
    // Setting the same preview again triggers a new guess: 3.125 now gives 3 decimals, where
    // applying the configuration had left 2.
    s.setPreview(s.columnKeys(), s.previewDataRows());
    EXPECT_EQ(s.resolvedDecimals(2), 3);

    const auto config = s.tryBuildConfig("/d/o.json", {"data"}, " Orders ");
    // An assertion that stops the test is needed here, as the lines below dereference the
    // optional.
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->tableName, "Orders");
    EXPECT_EQ(config->columnTypes, (std::vector<std::string>{"ignore", "datetime", "numeric"}));
    // The lists run parallel to the columns, with an empty format or 0 decimals where the type has
    // none. The saved iso_datetime_seconds is written back as iso_datetime.
    EXPECT_EQ(config->columnDateTimeFormats, (std::vector<std::string>{"", "iso_datetime", ""}));
    EXPECT_EQ(config->columnDecimals, (std::vector<int>{0, 0, 3}));
    const auto fields = Settings::aclFieldsForConfig(*config);
    // An ignored column still gets a field, so positions match the configuration; the size is
    // asserted before indexing.
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].type, "Ignore");
    EXPECT_EQ(fields[0].length, 0);
    EXPECT_EQ(fields[2].decimals, 3);
}

TEST(JsonImportColumnSettings, TableNameSuggestions) {
    struct Case {
        std::string path;
        std::size_t options;
        std::vector<std::string> records;
        std::string expected;
    };
    // The records path is appended from two options on, with "root" for an empty path; a single
    // option leaves it out. A leading digit gets the prefix t_, and a part with no usable
    // characters, such as "--", adds nothing.
    for (const auto& c : std::vector<Case>{{"/d/Orders 2024.json", 2, {"data", "items"}, "Orders_2024_data_items"},
                                           {"/d/Orders 2024.json", 1, {"data"}, "Orders_2024"},
                                           {"/d/Orders 2024.json", 3, {}, "Orders_2024_root"},
                                           {"C:\\d\\2024.json", 1, {}, "t_2024"},
                                           {"/d/---.json", 1, {}, "imported_json"},
                                           {"/d/a.json", 2, {"--"}, "a"}}) {
        EXPECT_EQ(Settings::suggestTableName(c.path, c.options, c.records), c.expected) << c.path;
    }
    EXPECT_EQ(Settings::sanitizeTableNameToken("", true, "rest_api"), "rest_api");
}

}  // namespace
}  // namespace fernhollow
