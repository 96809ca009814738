/*
 * Checks how the JSON-based task settings are read, written and turned into columns or SQL text.
 * Most tests parse a small text and look at single members, which shows how wrong types, older
 * keys and broken JSON are absorbed instead of raising an error. Others write a config back and
 * compare the text. The cleanse and date tests go further and compare predicted fields and
 * generated SQL with exact expectations, so a change in the wording of that SQL shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/models/cleanse_fields_config.h"
#include "core/models/find_replace_config.h"
#include "core/models/flexible_date_parse_spec.h"
#include "core/models/python_task_config.h"
#include "core/models/set_variable_config.h"

namespace fernhollow {
namespace {

using Names = std::vector<std::string>;
using Json = nlohmann::ordered_json;

TEST(JsonConfigs, WrittenTextsRoundTrip) {
    // roundTrip is a plain function pointer, so the lambdas in the table must not capture
    // anything.
    struct Case {
        std::string text;
        std::string (*roundTrip)(const std::string&);
    };
    const std::vector<Case> cases = {
        {R"({"v":1,"findTaskId":"T1","replaceTaskId":"T2","findWithinField":"Memo | Note","findValueField":"K\u00e9y \"1\"",)"
         R"("findMode":"anyPart","caseInsensitive":true,"matchWholeWord":false,"replaceMode":"append",)"
         R"("replaceWithField":"","replaceMultipleFound":false,"appendFields":["Name","Gr\u00f6\u00dfe"]})",
         [](const std::string& t) { return FindReplaceConfig::parse(t).encode(); }},
        // A converted workflow's task keeps its one pass through every edit.
        {R"({"v":1,"findTaskId":"T1","replaceTaskId":"T2","findWithinField":"Memo","findValueField":"Key",)"
         R"("findMode":"anyPart","caseInsensitive":false,"matchWholeWord":false,"replaceMode":"replaceText",)"
         R"("replaceWithField":"To","replaceMultipleFound":true,"replaceMultipleInOnePass":true,"appendFields":[]})",
         [](const std::string& t) { return FindReplaceConfig::parse(t).encode(); }},
        {R"({"taskType":"cleanseFields","configurationVersion":2,"removeNullRows":true,"removeNullColumns":false,)"
         R"("fields":[{"sourceFieldName":"Amt","outputFieldName":"Amount | Net","outputFieldType":{"type":"DECIMAL",)"
         R"("precision":12,"scale":4},"actions":[{"actionType":"convertType","enabled":true,"conversionMode":"tryCast",)"
         R"("targetType":{"type":"DECIMAL"}},{"actionType":"replaceNull","enabled":true,"replacementMode":"custom",)"
         R"("replacementValue":"0"}]},{"sourceFieldName":"Gone","outputFieldName":"Gone","outputFieldType":{"type":"VARCHAR"},)"
         R"("missingSource":true,"actions":[]}]})",
         [](const std::string& t) { return CleanseFieldsConfig::parse(t).serialize(); }},
        {R"([{"name":"vRate","value":"a || 'b'","dataType":"Text"},{"name":"vN","value":"5"}])",
         [](const std::string& t) { return serializeSetVariableConfig(parseSetVariableConfig(t)); }},
    };
    for (const auto& c : cases) {
        const std::string expected = Json::parse(c.text).dump();  // the writer keeps non-ASCII as it is
        EXPECT_EQ(c.roundTrip(c.text), expected);
    }
}

TEST(JsonConfigs, PythonTaskConfig) {
    // Text that is not JSON is taken as the plugin name. It lists no required inputs, so its
    // mappings count as complete.
    const auto bare = PythonTaskConfig::fromInputData("sentiment_v2");
    EXPECT_EQ(bare.plugin, "sentiment_v2");
    EXPECT_TRUE(bare.isConfigured());
    EXPECT_TRUE(bare.mappingsComplete());

    // The alternative key spellings are read too, and a mapping given as a single text becomes a
    // list of one.
    const auto aliases = PythonTaskConfig::fromInputData(
        R"({"pluginKey":"p","requiredInputs":["text"],"mappings":{"text":"Comment"},"params":{"k":1}})");
    EXPECT_EQ(aliases.plugin, "p");
    EXPECT_EQ(aliases.fieldMappings.at("text"), (Names{"Comment"}));
    EXPECT_TRUE(aliases.mappingsComplete());
    EXPECT_EQ(aliases.parameters.dump(), R"({"k":1})");

    // Input b has a mapping, but its list is empty, which counts as unmapped.
    const auto incomplete = PythonTaskConfig::fromInputData(
        R"({"plugin":"p","required_inputs":["a","b"],"field_mappings":{"a":["X"],"b":[]}})");
    EXPECT_FALSE(incomplete.mappingsComplete());

    // A null plugin does not hide the alternative key. Broken JSON is kept whole as the name, and
    // blank text leaves the task unconfigured.
    EXPECT_EQ(PythonTaskConfig::fromInputData(R"({"plugin":null,"pluginKey":"q"})").plugin, "q");
    EXPECT_EQ(PythonTaskConfig::fromInputData("{broken").plugin, "{broken");
    EXPECT_FALSE(PythonTaskConfig::fromInputData("  ").isConfigured());
}

TEST(JsonConfigs, FindReplaceReadingAndPorts) {
    const std::vector<std::pair<std::string, FindReplaceFindMode>> modes = {
        {"FindAny", FindReplaceFindMode::anyPart}, {"FINDANY", FindReplaceFindMode::anyPart},
        {"whole", FindReplaceFindMode::entire},    {" begin ", FindReplaceFindMode::beginning}};
    for (const auto& [text, mode] : modes) {
        // The mode is spliced into the JSON unescaped, so an entry in the table must not contain a
        // quote or a backslash.
        EXPECT_EQ(FindReplaceConfig::parse(R"({"findMode":")" + text + R"("})").findMode, mode) << text;
    }
    // The text "true" is not accepted as a flag and reads as false. Numbers are turned into text,
    // so 12 becomes "12", while null and blank list entries are dropped.
    const auto config =
        FindReplaceConfig::parse(R"({"caseInsensitive":"true","appendFields":[null," ",7],"findTaskId":12})");
    EXPECT_FALSE(config.caseInsensitive);
    EXPECT_EQ(config.appendFields, (Names{"7"}));
    EXPECT_EQ(config.findTaskId, "12");
    // Valid JSON of the wrong shape gives a default config that is not complete, not an error.
    EXPECT_FALSE(FindReplaceConfig::parse("[1]").isComplete());

    FindReplaceConfig stored;
    stored.findTaskId = "A";
    stored.replaceTaskId = "B";
    // A is no longer connected, but B is and keeps its replace role, so the newcomer C takes the
    // free find role. The returned order puts find first, which gives C,B although the connections
    // came as B,C.
    const auto [synced, order] = FindReplaceConfig::syncPortsToLiveConnections(stored, {"B", "C"});
    EXPECT_EQ(synced.findTaskId, "C");
    EXPECT_EQ(synced.replaceTaskId, "B");
    EXPECT_EQ(order, (Names{"C", "B"}));
    // A single connection goes to the find side and leaves the replace side empty.
    const auto lone = FindReplaceConfig::resolvePorts(FindReplaceConfig{}, {"X"});
    EXPECT_EQ(lone.first, "X");
    EXPECT_EQ(lone.second, "");
    EXPECT_EQ(FindReplaceConfig::fromAlteryxFindMode(std::nullopt), FindReplaceFindMode::anyPart);
}

TEST(JsonConfigs, CleanseFieldsReading) {
    // Blank text starts at version 2, while JSON that names no version is taken as version 1.
    EXPECT_EQ(CleanseFieldsConfig::parse("").configurationVersion, 2);
    EXPECT_EQ(CleanseFieldsConfig::parse(R"({"fields":[]})").configurationVersion, 1);
    // With the version written as 2.0, removeNullRows is read as false although the text says
    // true.
    EXPECT_EQ(CleanseFieldsConfig::parse(R"({"configurationVersion":2.0,"removeNullRows":true})").removeNullRows, false);
    // An entry whose source name is not text is dropped, and the config itself still loads.
    EXPECT_TRUE(CleanseFieldsConfig::parse(R"({"fields":[{"sourceFieldName":3}]})").fields.empty());

    // The older form has the type as plain text with the precision beside it. The absent scale
    // stays unset in memory, and the default 2 appears only when the entry is written.
    const auto older = CleanseFieldsConfig::parse(
        R"({"fields":[{"sourceFieldName":"A","outputFieldName":"B","outputFieldType":"decimal","decimalPrecision":12}]})");
    ASSERT_EQ(older.fields.size(), 1u);
    EXPECT_EQ(older.fields[0].outputFieldType, "DECIMAL");
    EXPECT_EQ(older.fields[0].decimalPrecision, std::optional<int>(12));
    EXPECT_EQ(older.fields[0].decimalScale, std::nullopt);
    EXPECT_EQ(older.fields[0].toJson()["outputFieldType"].dump(), R"({"type":"DECIMAL","precision":12,"scale":2})");

    // A disabled action does not count, so A with an unchanged name is a passthrough. A blank
    // output name makes B neither a passthrough nor a rename.
    const auto passthrough = CleanseFieldsConfig::parse(
        R"({"fields":[{"sourceFieldName":"A","outputFieldName":"A","actions":[{"actionType":"trim","enabled":false}]},)"
        R"({"sourceFieldName":"B","outputFieldName":" "}]})");
    EXPECT_TRUE(passthrough.fields[0].isPassthrough());
    EXPECT_FALSE(passthrough.fields[1].isPassthrough());
    EXPECT_FALSE(passthrough.fields[1].hasRename());
    // Only one of the two entries is written, so the saved list can be shorter than the one in
    // memory.
    EXPECT_EQ(Json::parse(passthrough.serialize())["fields"].size(), 1u);
}

TEST(JsonConfigs, CleanseFieldEditingSummaryAndBadges) {
    CleanseFieldConfig field;
    field.sourceFieldName = "A";
    field.outputFieldName = "A";
    // withAction returns a changed copy, so its result has to be assigned or the edit is lost.
    field = field.withAction("trim", true).withAction("changeCase", true, Json{{"caseMode", "upper"}});
    field.actions.push_back(field.actions[0]);
    // Switching an action off removes each of its copies: of trim, changeCase, trim only
    // changeCase is left.
    EXPECT_EQ(field.withAction("trim", false).actions.size(), 1u);
    // Switching on an action that is already there replaces its parameters at the same position,
    // so the order of steps is kept.
    const auto lower = field.withAction("changeCase", true, Json{{"caseMode", "lower"}});
    EXPECT_EQ(lower.actions[1].paramsWhenOn["caseMode"], "lower");
    EXPECT_EQ(lower.changeCaseMode(), std::optional<std::string>("lower"));
    // The doubled trim yields a single badge, and Proper with a capital letter is shown as UPPER.
    EXPECT_EQ(field.withAction("changeCase", true, Json{{"caseMode", "Proper"}}).badgeLabels(), (Names{"Trim", "UPPER"}));

    CleanseFieldsConfig config;
    CleanseFieldConfig rename;
    rename.sourceFieldName = "R";
    rename.outputFieldName = "R2";
    CleanseFieldConfig convert;
    convert.sourceFieldName = "C";
    convert.outputFieldName = "C";
    convert = convert.withAction("convertType", true);
    CleanseFieldConfig convert2 = convert;
    // Both names are set together, because a differing output name would add a second rename to
    // the summary.
    convert2.sourceFieldName = convert2.outputFieldName = "D";
    config.fields = {rename, convert, convert2};
    config.removeNullRows = true;
    // Counts are taken over all fields and choose singular or plural: one rename, but two
    // conversions. The table-wide option follows as plain words.
    EXPECT_EQ(config.summaryText(), "1 rename, 2 type conversions, Remove null rows");
    EXPECT_EQ(CleanseFieldsConfig{}.summaryText(), "No cleanse actions");
}

TEST(JsonConfigs, CleanseTypesOutputFieldsAndLiterals) {
    const std::vector<std::pair<std::string, std::string>> types = {
        {"Numeric", "DECIMAL"}, {"numeric(12,2)", "DECIMAL"}, {"Decimal", "DECIMAL"}, {"Datetime", "TIMESTAMP"},
        {"Logical", "BOOLEAN"}, {"Character", "VARCHAR"},     {"HUGEINT", "INTEGER"}, {"BIGINT", "BIGINT"},
    };
    // The size in parentheses is ignored, and HUGEINT is folded into INTEGER while BIGINT keeps
    // its own type.
    for (const auto& [type, expected] : types) EXPECT_EQ(normalizeAclTypeToCleanseType(type), expected) << type;

    const std::vector<AclField> input = {AclField("Amt", "Numeric", 1, 12, 3), AclField("Name", "Character", 13, 0),
                                         AclField("Gone", "Character", 13, 5)};
    auto entry = [](std::string source, std::string output) {
        CleanseFieldConfig e;
        e.sourceFieldName = std::move(source);
        e.outputFieldName = std::move(output);
        return e;
    };
    CleanseFieldsConfig config;
    config.fields = {entry("Amt", "Amount"), entry("Name", "Name").withAction("replaceNull", true), entry("Gone", "Gone")};
    // The flag alone decides: Gone exists in the input, yet the entry marked as missing adds no
    // column, so three entries give two.
    config.fields[2].missingSource = true;
    const auto out = config.calculateOutputFields(input);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name, "Amount");
    // Without a conversion the predicted size is 18 with 2 decimals, not the 12 and 3 of the
    // incoming Amt.
    EXPECT_EQ(out[0].length, 18);
    EXPECT_EQ(out[0].decimals, std::optional<int>(2));
    // The incoming length of Name is 0, and the prediction puts 255 in its place.
    EXPECT_EQ(out[1].length, 255);

    // With a conversion the entry's own precision and scale are used, so 12 and 4 come back as
    // length and decimals, and DECIMAL is reported as Numeric.
    CleanseFieldConfig decimal = entry("Amt", "Amt").withAction("convertType", true);
    decimal.outputFieldType = "DECIMAL";
    decimal.decimalPrecision = 12;
    decimal.decimalScale = 4;
    CleanseFieldsConfig converting;
    converting.fields = {decimal};
    const auto converted = converting.calculateOutputFields(input);
    EXPECT_EQ(converted[0].type, "Numeric");
    EXPECT_EQ(converted[0].length, 12);
    EXPECT_EQ(converted[0].decimals, std::optional<int>(4));

    // Upstream order leads and leftovers follow. A is new and gets an entry typed from its field,
    // B keeps its rename to B2, and C, no longer upstream, stays at the end marked as missing so
    // that its settings are not lost.
    const auto reconciled = CleanseFieldsConfig::reconcileWithUpstream(
        [&] {
            CleanseFieldsConfig old;
            old.fields = {entry("B", "B2"), entry("C", "C")};
            return old;
        }(),
        {AclField("A", "Numeric", 1, 10, 2), AclField("B", "Character", 1, 5)});
    ASSERT_EQ(reconciled.fields.size(), 3u);
    EXPECT_EQ(reconciled.fields[0].outputFieldType, "DECIMAL");
    EXPECT_EQ(reconciled.fields[0].decimalPrecision, std::optional<int>(10));
    EXPECT_EQ(reconciled.fields[1].outputFieldName, "B2");
    EXPECT_TRUE(reconciled.fields[2].missingSource);

    struct Literal {
        std::string value;
        std::string type;
        std::string sql;
    };
    // Each literal is shaped by its target type. A number is trimmed and left unquoted, other text
    // is quoted with inner quotes doubled, and a blank value becomes the type's default, such as 0
    // or 1900-01-01. For BOOLEAN, yes is not recognised and gives FALSE, while 1 gives TRUE.
    const std::vector<Literal> literals = {
        {" 5 ", "DECIMAL(18, 2)", "CAST(5 AS DECIMAL(18, 2))"},
        {"O'Brien", "VARCHAR", "'O''Brien'"},
        {"yes", "BOOLEAN", "CAST(FALSE AS BOOLEAN)"},
        {" 1 ", "BOOLEAN", "CAST(TRUE AS BOOLEAN)"},
        {"", "INTEGER", "CAST(0 AS INTEGER)"},
        {"2024-01-31", "DATE", "DATE '2024-01-31'"},
        {"", "TIMESTAMP", "TIMESTAMP '1900-01-01 00:00:00'"},
        // Values and types from a stored text never change what the statement does.
        {"1); DROP TABLE t; --", "INTEGER", "CAST('1); DROP TABLE t; --' AS INTEGER)"},
        {"5", "DECIMAL(18,2)); DROP TABLE t; --", "CAST(5 AS DECIMAL(18, 2))"},
    };
    for (const auto& l : literals) EXPECT_EQ(formatReplacementLiteral(l.value, l.type), l.sql) << l.value;
    // A type without a default of its own falls back to an empty SQL text.
    EXPECT_EQ(defaultNullReplacementSql("BLOB"), "''");
    EXPECT_EQ(defaultNullReplacementSql("DECIMAL(18, 2)"), "CAST(0 AS DECIMAL(18, 2))");
    CleanseFieldConfig odd = entry("A", "A");
    // The type name is reduced to the part that is recognised before it reaches the SQL.
    odd.outputFieldType = "VARCHAR; DROP TABLE t";
    EXPECT_EQ(odd.formattedOutputTypeSql(), "VARCHAR");
}

TEST(JsonConfigs, SetVariableConfig) {
    // The older form splits at the first bar only, so the value may contain bars itself. Without a
    // bar the whole text is the name, and the entry is incomplete.
    const auto older = parseSetVariableConfig("rate|a|b");
    ASSERT_EQ(older.size(), 1u);
    EXPECT_EQ(older[0].name, "rate");
    EXPECT_EQ(older[0].value, "a|b");
    EXPECT_FALSE(parseSetVariableConfig("rate")[0].isComplete());
    // List elements that are not objects are skipped, and a numeric value is kept as text.
    const auto mixed = parseSetVariableConfig(R"([1,{"name":"x","value":5}])");
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_EQ(mixed[0].value, "5");
    // Text that fails to parse as JSON is read as the older form, so all of it becomes the name.
    EXPECT_EQ(parseSetVariableConfig("[broken")[0].name, "[broken");
    // The data type is trimmed on writing, and a blank one is left out altogether.
    EXPECT_EQ(serializeSetVariableConfig({{"n", "1", std::string(" Integer ")}, {"m", "2", std::string(" ")}}),
              R"([{"name":"n","value":"1","dataType":"Integer"},{"name":"m","value":"2"}])");
    // A quoted date stays Text because of its quotes. 12. without digits after the point and a
    // function call get no guess, so the type remains open.
    const std::vector<std::pair<std::string, std::optional<std::string>>> guesses = {
        {"'2024-01-01'", "Text"}, {"-12", "Integer"}, {"3.50", "Decimal"}, {"TRUE", "Logical"},
        {"12.", std::nullopt},    {"getvariable('x')", std::nullopt}};
    for (const auto& [value, type] : guesses) EXPECT_EQ(guessPropagatedDataTypeFromLiteral(value), type) << value;
}

TEST(JsonConfigs, FlexibleDateParse) {
    // A blank pattern is dropped but the mode stays custom, and the SQL is then the same as for a
    // default spec.
    const auto blank = FlexibleDateParseSpec::custom("   ");
    EXPECT_EQ(blank.toJson().dump(), R"({"mode":"custom"})");
    EXPECT_EQ(FlexibleDateParse::toDateSql("\"d\"", blank), FlexibleDateParse::toDateSql("\"d\"", {}));
    // The value is cast to text and trimmed, and a tail of zeros after a point is cut, so a date
    // stored as the number 20240131.0 reads as 20240131.
    const std::string v = "regexp_replace(trim(CAST((\"d\") AS VARCHAR)), '\\.0+$', '')";
    EXPECT_EQ(FlexibleDateParse::toDateSql("\"d\"", FlexibleDateParseSpec::custom(" %d.%m.%Y ")),
              "try_strptime(" + v + ", '%d.%m.%Y')::DATE");
    // A four-digit year the text does not write in four digits is no date.
    const std::string compact = "try_strptime(trim(" + v + "), '%d%m%Y')::DATE";
    // If 010124 were parsed as the year 24, it would lie below 1000 and not match eight digits, so
    // the result is NULL; 01010024 matches and keeps its date. The parse expression therefore
    // appears twice, once for the test and once for the value.
    EXPECT_EQ(FlexibleDateParse::toTimestampSql("\"d\"", FlexibleDateParseSpec::preset("dmy_compact")),
              "CAST((CASE WHEN year(" + compact + ") < 1000 AND NOT regexp_full_match(trim(" + v +
                  "), '[0-9]{2}[0-9]{2}[0-9]{4}') THEN NULL ELSE " + compact + " END) AS TIMESTAMP)");
    // A quote in the pattern is doubled, since the pattern sits inside an SQL text literal.
    EXPECT_EQ(FlexibleDateParse::toDateSql("\"d\"", FlexibleDateParseSpec::custom("%d'%m")),
              "try_strptime(" + v + ", '%d''%m')::DATE");

    EXPECT_EQ(FlexibleDateParseSpec::fromJson(Json{{"mode", "PRESET"}, {"presetId", "iso_ymd"}}),
              FlexibleDateParseSpec::preset("iso_ymd"));
    // An unknown mode falls back to automatic, but the preset id is still carried along.
    const auto other = FlexibleDateParseSpec::fromJson(Json{{"mode", "other"}, {"presetId", "iso_ymd"}});
    EXPECT_EQ(other.mode, FlexibleDateParseMode::automatic);
    EXPECT_EQ(other.presetId, std::optional<std::string>("iso_ymd"));
    // Grouping commas and the zero decimals are removed, so a compact date formatted as a number
    // becomes 20240131 again. A sample with dashes is left as it is.
    EXPECT_EQ(FlexibleDateParse::normalizeSample(" 20,240,131.000 "), "20240131");
    EXPECT_EQ(FlexibleDateParse::normalizeSample("2024-01-31"), "2024-01-31");
    // The two samples are written in different forms, so no preset is suggested and the default
    // spec comes back.
    EXPECT_EQ(FlexibleDateParse::suggestTimestampSpec({"2024-01-31", "20240131"}), FlexibleDateParseSpec{});
    EXPECT_EQ(FlexibleDateParse::suggestTimestampSpec({"2024-01-31 10:00:00"}), FlexibleDateParseSpec::preset("iso_datetime"));
    // 31 and 15 cannot be months, which settles day before month. Blank samples in the next check
    // decide nothing and give the default spec.
    EXPECT_EQ(FlexibleDateParse::suggestDateSpec({"31/01/2024", "15/02/2024"}), FlexibleDateParseSpec::preset("eu_dmy_slash"));
    EXPECT_EQ(FlexibleDateParse::suggestDateSpec({" ", ""}), FlexibleDateParseSpec{});
}

}  // namespace
}  // namespace fernhollow
