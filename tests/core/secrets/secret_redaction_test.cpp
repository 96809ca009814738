#include <gtest/gtest.h>

#include "core/secrets/secret_redaction.h"

namespace fernhollow {
namespace {

struct RedactionCase {
    const char* name;
    std::string text;
    std::string expected;
};

class SecretRedaction : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(SecretRedaction, MasksTheCredentialAndKeepsTheRest) { EXPECT_EQ(redactSecrets(GetParam().text), GetParam().expected); }

const RedactionCase kCases[] = {
    {"empty", "", ""},
    {"odbc_pairs", "DSN=acc;UID=bob;PWD=hunter22;PORT=5", "DSN=acc;UID=bob;PWD=[REDACTED];PORT=5"},
    {"braced_value", "Driver=x;PWD={a b;c}};d};Server=s", "Driver=x;PWD=[REDACTED];Server=s"},
    {"placeholder_value", "GET https://h.test/items?key={{SECRET.Vendor.API}}&page=2",
     "GET https://h.test/items?key=[REDACTED]&page=2"},
    {"blanks_around_equals", "password = abc123;next=1", "password=[REDACTED];next=1"},
    {"value_with_spaces", "Password=my secret pass;Database=ledger", "Password=[REDACTED];Database=ledger"},
    {"space_separated_pairs", "host=db password=s3cret dbname=gl", "host=db password=[REDACTED] dbname=gl"},
    {"prefixed_key", "DB_PASSWORD=abc", "DB_PASSWORD=[REDACTED]"},
    {"client_secret_and_key", "client_secret=zz99&key=k123&q=1", "client_secret=[REDACTED]&key=[REDACTED]&q=1"},
    {"quoted_value", "token='a b c' rest", "token=[REDACTED] rest"},
    {"json_members", R"({"user":"u","password":"p w","access_token":"t1","client_secret":"c\"s","n":1})",
     R"({"user":"u","password":"[REDACTED]","access_token":"[REDACTED]","client_secret":"[REDACTED]","n":1})"},
    {"json_api_key_any_case", R"({"APIKEY" : "abc"})", R"({"APIKEY" : "[REDACTED]"})"},
    {"json_non_string_stays", R"({"token": null})", R"({"token": null})"},
    {"bearer", "Authorization: Bearer eyJhbGciOi.J9x-y_z", "Authorization: Bearer [REDACTED]"},
    {"url_password", "fetch https://bob:pa55w0rd@api.example.test/x failed",
     "fetch https://bob:[REDACTED]@api.example.test/x failed"},
    {"protected_form_long", "encrypted_secret: " + std::string(60, 'A'), "encrypted_secret: [REDACTED]"},
    {"protected_form_short", "encrypted_secret: " + std::string(30, 'A'), "encrypted_secret: " + std::string(30, 'A')},
    {"plain_text_untouched", "Table Sales has 10 rows", "Table Sales has 10 rows"},
};

INSTANTIATE_TEST_SUITE_P(Texts, SecretRedaction, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResolvedSecretValues, AreMaskedWhereverTheyStand) {
    ResolvedSecretValues::remember("Xy9!long-value");
    EXPECT_EQ(redactSecrets("Parser Error: syntax error at or near \"Xy9!long-value\""),
              "Parser Error: syntax error at or near \"[REDACTED]\"");
    EXPECT_EQ(redactSecrets("prefixXy9!long-valuesuffix"), "prefix[REDACTED]suffix");
    ResolvedSecretValues::forgetAll();
    EXPECT_EQ(redactSecrets("Xy9!long-value"), "Xy9!long-value");
}

}  // namespace
}  // namespace fernhollow
