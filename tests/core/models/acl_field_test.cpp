/*
 * Pins down the JSON forms of an output field and how its type is normalised. The constructor maps
 * a given type to a category, and fromJson yields the same categories. The output of toJson is
 * compared as dumped text through an ordered JSON type, so key order and explicit nulls are part
 * of the contract, and fields already stored must read and write unchanged. Two further keys, for
 * a source name and a source width, appear only when set.
 */
#include <gtest/gtest.h>

#include "core/models/output_field_list_json.h"
#include "core/records/acl_field.h"
#include "core/utils/json_reading.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

TEST(AclField, ConstructionNormalisesTheType) {
    // Case and surrounding blanks do not matter, SQL type names map to a category, and an empty
    // type stays empty rather than getting a default.
    const std::pair<const char*, const char*> cases[] = {
        {"varchar", "Character"}, {" Date ", "Date"}, {"Ignore", "Ignore"}, {"", ""}, {"INTEGER", "Numeric"}};
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(AclField("F", given, 1, 10).type, expected) << given;
    }
}

TEST(AclField, ToJsonWritesAllSevenKeysInOrderWithNulls) {
    EXPECT_EQ(AclField("Amount", "Numeric", 1, 12).toJson().dump(),
              R"({"name":"Amount","type":"Numeric","startPosition":1,"length":12,"decimals":null,)"
              R"("aclFieldType":null,"computedFormula":null})");
    EXPECT_EQ(AclField("Amount", "Numeric", 3, 12, 2, "PRINT", "A*2").toJson().dump(),
              R"({"name":"Amount","type":"Numeric","startPosition":3,"length":12,"decimals":2,)"
              R"("aclFieldType":"PRINT","computedFormula":"A*2"})");
}

TEST(AclField, FromJsonReadsWhatToJsonWrote) {
    // The optional constructor values are all set, so comparing the two dumps covers all seven
    // keys at once.
    const AclField original("Net Amount", "Numeric", 5, 18, 4, "PACKED", "Gross - Tax");
    const AclField back = AclField::fromJson(original.toJson());
    EXPECT_EQ(back.toJson().dump(), original.toJson().dump());
}

// A renamed column's source name follows the seven keys, only when there is one: a field without
// it, as every field stored before it, reads and writes as it did.
TEST(AclField, ASourceNameIsKeptOnlyWhenTheFieldHasOne) {
    AclField renamed("Supplier", "Character", 2, 255);
    renamed.sourceName = "Vendor";
    EXPECT_EQ(renamed.toJson().dump(),
              R"({"name":"Supplier","type":"Character","startPosition":2,"length":255,"decimals":null,)"
              R"("aclFieldType":null,"computedFormula":null,"sourceName":"Vendor"})");
    EXPECT_EQ(AclField::fromJson(renamed.toJson()).sourceName, "Vendor");
    const Json stored = Json::parse(R"({"name":"Vendor","type":"Character","startPosition":2,"length":255,)"
                                    R"("decimals":null,"aclFieldType":null,"computedFormula":null})");
    const AclField before = AclField::fromJson(stored);
    EXPECT_EQ(before.sourceName, std::nullopt);
    EXPECT_EQ(before.toJson().dump(), stored.dump());
    // A missing type is allowed, so the number given as sourceName is what gets rejected.
    EXPECT_THROW(AclField::fromJson(Json::parse(R"({"name":"A","startPosition":1,"length":1,"sourceName":7})")),
                 JsonTypeError);
}

// The header's width a wizard saved its fields with comes back with them, only when it was saved.
TEST(AclField, ASourceWidthIsKeptOnlyWhenTheFieldHasOne) {
    AclField seen("Vendor", "Character", 2, 255);
    seen.sourceWidth = 3;
    EXPECT_EQ(seen.toJson().dump(),
              R"({"name":"Vendor","type":"Character","startPosition":2,"length":255,"decimals":null,)"
              R"("aclFieldType":null,"computedFormula":null,"sourceWidth":3})");
    EXPECT_EQ(AclField::fromJson(seen.toJson()).sourceWidth, 3);
    // The workflow list is a second written form, with elements in the order given. Reading takes
    // one element at a time, and the field without a width must leave the key out rather than
    // write null.
    const Json flowForm = serializeOutputFieldList({seen, AclField("Id", "Character", 1, 255)});
    EXPECT_EQ(outputFieldsFromWorkflowJson(flowForm[0]).sourceWidth, 3);
    EXPECT_FALSE(flowForm[1].contains("sourceWidth"));
    EXPECT_EQ(outputFieldsFromWorkflowJson(flowForm[1]).sourceWidth, std::nullopt);
}

TEST(AclField, FromJsonDefaultsMissingTypeToCharacter) {
    const AclField field = AclField::fromJson(Json::parse(R"({"name":"A","startPosition":1,"length":10})"));
    EXPECT_EQ(field.type, "Character");
    EXPECT_EQ(field.length, 10);
    EXPECT_FALSE(field.decimals.has_value());
    // An explicit null counts as missing, while a present type is still normalised, as bool to
    // Logical shows.
    EXPECT_EQ(AclField::fromJson(Json::parse(R"({"name":"A","type":null,"startPosition":1,"length":1})")).type,
              "Character");
    EXPECT_EQ(AclField::fromJson(Json::parse(R"({"name":"A","type":"bool","startPosition":1,"length":1})")).type,
              "Logical");
}

TEST(AclField, FromJsonRejectsMissingOrIllTypedRequiredValues) {
    // Required values must be present and of the exact kind: 1.0 is refused as a non-integer, "10"
    // is not converted, and 99999999999 lies beyond the 32-bit range, which ends at 2147483647.
    // Optional values may be missing but not ill-typed, and a field must be an object, not an
    // array.
    const char* cases[] = {
        R"({"startPosition":1,"length":10})",
        R"({"name":5,"startPosition":1,"length":10})",
        R"({"name":"A","startPosition":1,"length":"10"})",
        R"({"name":"A","startPosition":1.0,"length":10})",
        R"({"name":"A","startPosition":1})",
        R"({"name":"A","startPosition":1,"length":10,"decimals":"2"})",
        R"({"name":"A","startPosition":1,"length":10,"aclFieldType":3})",
        R"({"name":"A","startPosition":1,"length":99999999999})",
        R"(["A",1,10])",
    };
    for (const char* text : cases) {
        EXPECT_THROW(AclField::fromJson(Json::parse(text)), JsonTypeError) << text;
    }
}

TEST(AclField, ToStringShowsNameAndCategory) {
    EXPECT_EQ(AclField("Amount", "numeric", 1, 10).toString(), "Amount (Numeric)");
}

}  // namespace
}  // namespace fernhollow
