#include <gtest/gtest.h>

#include <iostream>

#include <sstream>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "core/importers/rest_api/rest_api_client.h"
#include "core/utils/console_log.h"
#include "../query_text.h"
#include "rest_api_fixture.h"

namespace fernhollow {
namespace {

using testing::RestApiProject;

constexpr const char* kKey = "k3y-Secret-77";

RestApiImportConfig configFor(const std::string& url, RestApiAuthMode mode = RestApiAuthMode::none,
                              std::optional<std::string> secret = std::nullopt) {
    auto config = RestApiImportConfig::make(url, mode, "items", {"id"}, {"numeric"}, {}, {"id"});
    config.secretName = std::move(secret);
    return config;
}

std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no failure)";
}

TEST(RestApiClientDumps, RequestDumpSortsHeadersAndMasksCredentials) {
    const RestApiHeaders headers{{"Accept", "application/json"},
                                 {"Authorization", "Bearer abc"},
                                 {"X-Tenant", "t1"},
                                 {"x-client-secret", "s"},
                                 {"Tenant-Code", "plain-but-carries-the-key"}};
    EXPECT_EQ(RestApiClient::formatSafeHttpRequestDump(headers, "https://h.test/a?k={{SECRET.V.API}}", "Tenant-Code"),
              "-- DEBUG: REST API HTTP request (secrets/placeholders not expanded)\n"
              "GET https://h.test/a?k={{SECRET.V.API}}\n"
              "Accept: application/json\n"
              "Authorization: ********\n"
              "Tenant-Code: ********\n"
              "X-Tenant: t1\n"
              "x-client-secret: ********");
    EXPECT_EQ(RestApiClient::formatSafeHttpRequestDump({}, "http://h.test"),
              "-- DEBUG: REST API HTTP request (secrets/placeholders not expanded)\nGET http://h.test\n(no headers)");
}

TEST(RestApiClientDumps, ResponseDumpCutsLongBodiesByCharacters) {
    RestApiHttpReply reply{404, " Not Found ", std::nullopt, ""};
    EXPECT_EQ(RestApiClient::formatHttpResponseDump(reply),
              "-- DEBUG: REST API HTTP response (temporary)\nHTTP 404 Not Found\nContent-Type: (none)\n"
              "Body length: 0 chars\nBody preview:");
    struct Case {
        std::string body;
        std::string preview;
    };
    const std::string exact = std::string(1999, 'a') + "é";  // 2000 characters, 2001 bytes
    const Case cases[] = {
        {exact, exact},
        {exact + "z", exact + "\n… (truncated)"},
    };
    for (const auto& c : cases) {
        reply = {200, "OK", "application/json", c.body};
        const std::string dump = RestApiClient::formatHttpResponseDump(reply);
        EXPECT_NE(dump.find("Content-Type: application/json\nBody length: " + std::to_string(c.body == exact ? 2000 : 2001) +
                            " chars\nBody preview:\n" + c.preview),
                  std::string::npos)
            << dump.substr(0, 200);
        EXPECT_EQ(dump.size() - dump.rfind(c.preview), c.preview.size());
    }
}

TEST(RestApiClientAddress, ChecksSchemeAndHost) {
    struct Case {
        const char* url;
        const char* failure;  // empty: accepted
    };
    const Case cases[] = {
        {"  https://api.test/x  ", ""},
        {"HTTP://api.test", ""},
        {"   ", "REST API URL is required."},
        {"ftp://files.test/a", "REST API URL must use http or https."},
        {"api.test/items", "Invalid REST API URL: {{u}}"},
        {"https://", "Invalid REST API URL: {{u}}"},
        {"file:///etc/passwd", "Invalid REST API URL: {{u}}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { RestApiClient::parseUrl(c.url, "{{u}}"); }), *c.failure ? c.failure : "(no failure)")
            << c.url;
    }
}

TEST(RestApiClientBody, DecodesByTheCharsetOfTheReply) {
    struct Case {
        std::optional<std::string> contentType;
        std::string bytes;
        std::string text;  // empty: fails
    };
    const Case cases[] = {
        {"application/json", "[\"\xC3\xA9\"]", "[\"é\"]"},
        {"application/json; charset=\"ISO-8859-1\"", "[\"\xE9\"]", "[\"é\"]"},
        {"text/plain", "\xE9", "é"},
        {std::nullopt, "\xE9", "é"},
        {"application/json; charset=windows-1250", "\xE9", "é"},  // not one read here: Latin-1
        {"application/json", "[\"\xE9\"]", ""},
        {"text/json; charset=us-ascii", "\xC3\xA9", ""},
    };
    for (const auto& c : cases) {
        if (c.text.empty()) {
            EXPECT_ANY_THROW(RestApiClient::decodeBody(c.bytes, c.contentType)) << c.contentType.value_or("-");
        } else {
            EXPECT_EQ(RestApiClient::decodeBody(c.bytes, c.contentType), c.text) << c.contentType.value_or("-");
        }
    }
}

TEST_F(RestApiProject, EachModeSendsItsCredentialAndTheDumpsMaskIt) {
    server.answer("/items", 200, R"([{"id":1}])");
    addSecret("Vendor", kKey, std::string(" auditor "));
    struct Case {
        RestApiAuthMode mode;
        const char* header;
        std::string value;
    };
    const Case cases[] = {
        {RestApiAuthMode::none, "Authorization", ""},
        {RestApiAuthMode::apiKeyHeader, "Ledger-Access", kKey},
        {RestApiAuthMode::bearerToken, "Authorization", std::string("Bearer ") + kKey},
        // base64("auditor:k3y-Secret-77"): the user name trimmed, the password as stored
        {RestApiAuthMode::basicAuth, "Authorization", "Basic YXVkaXRvcjprM3ktU2VjcmV0LTc3"},
    };
    for (const auto& c : cases) {
        auto config = configFor(server.url("/items"), c.mode, "Vendor");
        config.apiKeyHeaderName = " Ledger-Access ";
        EXPECT_EQ(RestApiClient().fetchJsonBody(manager, config), R"([{"id":1}])");
        EXPECT_EQ(server.lastHeader(c.header), c.value) << c.header;
        EXPECT_EQ(server.lastHeader("Accept"), "application/json");
    }
    const std::string logged = testing::queryText(
        manager, "SELECT command_text FROM qxj_meta.command_log WHERE source = 'rest_api_http_debug' ORDER BY log_id");
    EXPECT_NE(logged.find("Ledger-Access: ********"), std::string::npos) << logged;
    EXPECT_NE(logged.find("HTTP 200 OK"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("k3y-Secret"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("YXVkaXRvcj"), std::string::npos) << logged;
}

TEST_F(RestApiProject, ASecretInTheAddressIsSentButNeverShown) {
    server.answer("/items", 200, R"([{"id":1}])");
    addSecret("Vendor", "a&b c");
    auto config = configFor(server.url("/items?q={{SECRET.Vendor.API}}"));
    RestApiClient().fetchJsonBody(manager, config);
    EXPECT_EQ(server.lastTarget(), "/items?q=a%26b%20c");
    const std::string logged = testing::queryText(manager, "SELECT command_text FROM qxj_meta.command_log");
    EXPECT_NE(logged.find("GET " + config.url), std::string::npos) << logged;
    EXPECT_EQ(logged.find("a%26b"), std::string::npos) << logged;

    // The failure names the configured address, not the resolved one.
    config.url = "http://127.0.0.1:1/items?q={{SECRET.Vendor.API}}";
    const std::string failure = failureOf([&] { RestApiClient().fetchJsonBody(manager, config); });
    EXPECT_EQ(failure.rfind("REST API request failed: ", 0), 0u) << failure;
    EXPECT_EQ(failure.find("a%26b"), std::string::npos) << failure;
    EXPECT_EQ(failure.find("a&b c"), std::string::npos) << failure;
}

// The console, even a verbose one, gets one line for the request and one for the reply: never
// the reply's body, and the address's secret placeholder masked whole.
TEST_F(RestApiProject, TheConsoleNeverShowsTheReplysBody) {
    server.answer("/items", 200, R"([{"id":1,"note":"body-only-text"}])");
    addSecret("Vendor", kKey);
    auto config = configFor(server.url("/items?key={{SECRET.Vendor.API}}"));
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        setVerboseConsole(verbose);
        std::ostringstream console;
        std::streambuf* before = std::clog.rdbuf(console.rdbuf());
        RestApiClient().fetchJsonBody(manager, config);
        std::clog.rdbuf(before);
        setVerboseConsole(false);
        const std::string printed = console.str();
        EXPECT_EQ(printed.find("body-only-text"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("DEBUG"), std::string::npos) << printed;
        EXPECT_EQ(printed.find(kKey), std::string::npos) << printed;
        EXPECT_EQ(printed.find("[REDACTED]}"), std::string::npos) << printed;
        EXPECT_EQ(printed.empty(), !verbose) << printed;
    }
    const std::string logged = testing::queryText(manager, "SELECT command_text FROM qxj_meta.command_log");
    EXPECT_NE(logged.find("key=[REDACTED]\n"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("[REDACTED]}"), std::string::npos) << logged;
}

TEST_F(RestApiProject, ASecretGoesOnlyToAHostItWasSavedForAndOverHttps) {
    server.answer("/items", 200, R"([{"id":1}])");
    addSecret("Vendor", kKey);
    const std::string elsewhere = "http://localhost:" + std::to_string(server.port()) + "/items";
    struct Case {
        std::string url;
        RestApiAuthMode mode;
        std::string failure;
    };
    const Case cases[] = {
        // A replayed configuration pointing the saved secret at a host it was not saved for.
        {elsewhere, RestApiAuthMode::bearerToken,
         "The saved secret \"Vendor\" was not saved for the host localhost. Use it once with this address in the REST "
         "API wizard to allow this host."},
        {"http://localhost:" + std::to_string(server.port()) + "/items?k={{SECRET.Vendor.API}}", RestApiAuthMode::none,
         "The saved secret \"Vendor\" was not saved for the host localhost. Use it once with this address in the REST "
         "API wizard to allow this host."},
        // Plain http beyond this machine carries no credential.
        {"http://ledger.example/items", RestApiAuthMode::apiKeyHeader,
         "A saved secret is sent only over https: http://ledger.example/items uses http."},
        {"http://ledger.example/items?k={{SECRET.Vendor.API}}", RestApiAuthMode::none,
         "A saved secret is sent only over https: http://ledger.example/items?k={{SECRET.Vendor.API}} uses http."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { RestApiClient().fetchJsonBody(manager, configFor(c.url, c.mode, "Vendor")); }), c.failure);
    }
    EXPECT_EQ(server.lastTarget(), "");
    EXPECT_EQ(testing::queryText(manager, "SELECT count(*) FROM qxj_meta.command_log"), "0\n");

    // Sent from the wizard, the host is saved for the secret; replays may then use it.
    auto config = configFor(elsewhere, RestApiAuthMode::bearerToken, "Vendor");
    EXPECT_EQ(RestApiClient(SecretHostPolicy::saveOnUse).fetchJsonBody(manager, config), R"([{"id":1}])");
    server.answer("/items", 200, R"([{"id":2}])");
    EXPECT_EQ(RestApiClient().fetchJsonBody(manager, config), R"([{"id":2}])");
    EXPECT_EQ(server.lastHeader("Authorization"), std::string("Bearer ") + kKey);
    // A secret deleted and saved again starts without hosts.
    SecretsRepository(DpapiSecretEncryption::instance()).deleteSecret(manager, "Vendor");
    SecretsRepository(DpapiSecretEncryption::instance())
        .addSecret(manager, "Vendor", QxjSecretType::password, kKey, std::nullopt, std::nullopt);
    EXPECT_NE(failureOf([&] { RestApiClient().fetchJsonBody(manager, config); }).find("was not saved for the host"),
              std::string::npos);
}

// A redirect is not followed, so the credential header never reaches the host it points at.
TEST_F(RestApiProject, ARedirectElsewhereCarriesNoCredential) {
    addSecret("Vendor", kKey);
    server.answer("/landing", 200, R"([{"id":1}])");
    server.redirect("/moved", "http://localhost:" + std::to_string(server.port()) + "/landing");
    const auto config = configFor(server.url("/moved"), RestApiAuthMode::bearerToken, "Vendor");
    EXPECT_EQ(failureOf([&] { RestApiClient().fetchJsonBody(manager, config); }), "REST API returned HTTP 302 (Found)");
    EXPECT_EQ(server.lastTarget(), "/moved");
}

TEST_F(RestApiProject, AReplyThatEchoesTheSecretIsLoggedMasked) {
    addSecret("Vendor", kKey);
    server.answer("/echo", 200, std::string(R"([{"seen":")") + kKey + R"("}])");
    RestApiClient().fetchJsonBody(manager, configFor(server.url("/echo"), RestApiAuthMode::bearerToken, "Vendor"));
    const std::string logged = testing::queryText(manager, "SELECT command_text FROM qxj_meta.command_log");
    EXPECT_NE(logged.find("Body preview:"), std::string::npos) << logged;
    EXPECT_EQ(logged.find(kKey), std::string::npos) << logged;
}

TEST_F(RestApiProject, CredentialFailuresComeBeforeAnyRequest) {
    server.answer("/items", 200, R"([{"id":1}])");
    addSecret("NoUser", kKey);
    struct Case {
        RestApiAuthMode mode;
        std::optional<std::string> secret;
        std::string failure;
    };
    const Case cases[] = {
        {RestApiAuthMode::bearerToken, std::nullopt,
         "Authentication requires a saved secret. Choose one in Secrets Manager."},
        {RestApiAuthMode::apiKeyHeader, std::string("  "),
         "Authentication requires a saved secret. Choose one in Secrets Manager."},
        {RestApiAuthMode::bearerToken, std::string("Missing"), "Secret not found: Missing"},
        {RestApiAuthMode::basicAuth, std::string("NoUser"),
         "Basic authentication requires a saved secret with a username and password. Edit the secret in Secrets "
         "Manager and set both fields."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { RestApiClient().fetchJsonBody(manager, configFor(server.url("/items"), c.mode, c.secret)); }),
                  c.failure);
    }
    EXPECT_EQ(server.lastTarget(), "");
    EXPECT_EQ(testing::queryText(manager, "SELECT count(*) FROM qxj_meta.command_log"), "0\n");
}

TEST_F(RestApiProject, RepliesThatBringNoBodyFail) {
    server.answer("/missing", 404, R"({"error":"no such list"})");
    server.answer("/nothing", 204, "", "");
    server.answer("/blank", 200, "  \n ");
    struct Case {
        const char* path;
        const char* failure;
    };
    const Case cases[] = {
        {"/missing", "REST API returned HTTP 404 (Not Found)"},
        {"/nothing", "REST API returned an empty response body."},
        {"/blank", "REST API returned an empty response body."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { RestApiClient().fetchJsonBody(manager, configFor(server.url(c.path))); }), c.failure);
    }
    // Both dumps of the 404 were written before it failed.
    EXPECT_NE(testing::queryText(manager, "SELECT command_text FROM qxj_meta.command_log").find("no such list"),
              std::string::npos);
}

TEST_F(RestApiProject, AnUnreachableHostFailsAsARequestFailure) {
    auto gone = std::make_unique<testing::LoopbackServer>();
    const std::string url = gone->url("/items");
    gone.reset();  // nothing listens on that port now
    const std::string failure = failureOf([&] { RestApiClient().fetchJsonBody(manager, configFor(url)); });
    EXPECT_EQ(failure.rfind("REST API request failed: ", 0), 0u) << failure;
}

// A certificate for 127.0.0.1 that no authority signed.
class SelfSignedCertificate {
public:
    SelfSignedCertificate() : key_(EVP_EC_gen("P-256")), certificate_(X509_new()) {
        ASN1_INTEGER_set(X509_get_serialNumber(certificate_), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate_), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate_), 3600);
        X509_set_pubkey(certificate_, key_);
        X509_NAME* name = X509_get_subject_name(certificate_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(certificate_, name);
        X509_sign(certificate_, key_, EVP_sha256());
    }
    ~SelfSignedCertificate() {
        X509_free(certificate_);
        EVP_PKEY_free(key_);
    }
    X509* certificate() const { return certificate_; }
    EVP_PKEY* key() const { return key_; }

private:
    EVP_PKEY* key_;
    X509* certificate_;
};

TEST_F(RestApiProject, AnHttpsPeerWithoutATrustedCertificateIsRefused) {
    const SelfSignedCertificate certificate;
    testing::LoopbackServer tls(std::make_unique<httplib::SSLServer>(certificate.certificate(), certificate.key()), "https");
    ASSERT_GT(tls.port(), 0);
    tls.answer("/items", 200, R"([{"id":1}])");
    const std::string failure = failureOf([&] { RestApiClient().fetchJsonBody(manager, configFor(tls.url("/items"))); });
    EXPECT_EQ(failure.rfind("REST API request failed: ", 0), 0u) << failure;
    EXPECT_EQ(tls.lastTarget(), "");  // the request never reached the peer
}

}  // namespace
}  // namespace fernhollow
