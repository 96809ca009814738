/*
 * Drives the REST API import wizard with simulated keys and clicks against a loopback HTTP server,
 * then checks its widgets, the request that arrived, the saved task config and the rows in the
 * project database. The tests share a fixture whose project, stored secret and server are set up
 * anew for each test. Control mostly runs from typing an address through a fetch to the preview,
 * and from there to an import or a save. Fetching and importing finish asynchronously, so the
 * tests wait on signals or result values before they check anything that depends on them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "core/importers/rest_api/loopback_server.h"
#include "core/importers/rest_api/rest_api_import_config.h"
#include "core/secrets/secrets_repository.h"
#include "core/utils/data_protection.h"
#include "core/importers/number_text_records.h"
#include "import_wizard_test_support.h"
#include "ui/importers/import_preview_table.h"
#include "ui/importers/import_wizard_openers.h"
#include "ui/importers/rest_api_import_screen.h"
#include "ui/secrets/import_secrets_manager_link.h"
#include "ui/secrets/secret_aware_variable_f2_scope.h"
#include "ui/secrets/secret_name_picker.h"
#include "ui/shell/message_bar.h"

namespace fernhollow::ui::testing {
namespace {

// Must stay a distinctive string: the tests search for it as a substring in the shown reply, the
// command log and the saved config, so a common word could match by chance.
constexpr const char* kRestToken = "tok-Wizard-55";

// A project holding the saved secret "Ledger" beside a loopback service whose records sit under
// data.items.
class RestApiWizard : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture's members are built before SetUp runs, so the project already exists when
        // the secret is written through the shared DuckDbManager instance.
        SecretsRepository(DpapiSecretEncryption::instance())
            .addSecret(DuckDbManager::instance(), "Ledger", QxjSecretType::apiToken, kRestToken, std::nullopt, std::nullopt);
        // The reply holds two arrays, and meta.tags comes before data.items, so a wizard that
        // simply took the first array would pick the wrong records. The string "1,200.5" also
        // makes the import cope with a thousands separator.
        server.answer("/v1/data", 200,
                      R"({"meta":{"tags":["a"]},"data":{"items":[{"id":1,"total":"1,200.5","booked":"2024-03-31"},)"
                      R"({"id":2,"total":"80","booked":"2024-04-30"}]}})");
    }
    // Types the address of `target` and fetches it, waiting for the reply.
    void fetch(RestApiImportScreen& screen, const std::string& target) {
        // keyClicks adds to what the field already holds, so the address field must be empty when
        // this helper is called.
        QTest::keyClicks(child<QLineEdit>(&screen, "restUrl"), QString::fromStdString(server.url(target)));
        // The spy has to exist before the click, or a quick reply could be missed and the wait
        // below would time out.
        QSignalSpy fetched(&screen, &RestApiImportScreen::fetchFinished);
        QTest::mouseClick(child<QPushButton>(&screen, "restFetch"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(fetched.count() == 1, 10000);
    }
    static void waitForPicker(SecretNamePicker* picker) {
        // Entry 0 is the manual choice, so a count above 1 means that at least one saved secret
        // has been loaded. Choosing entry 1 before that would have nothing to select.
        QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible() && !picker->isLoading() && picker->comboBox()->count() > 1, 10000);
    }

    WizardProject project;
    // The screens that tests put on the stack are destroyed when the test body ends, before these
    // members, so the worker and the server outlive them.
    fernhollow::testing::LoopbackServer server;
};

// Walks the whole import path on one screen: no address, cancelled variable picker, fetch with a
// secret, change of records path, second fetch, import. The steps build on each other, since later
// checks count fetches from a single spy and rely on the address and secret entered earlier.
TEST_F(RestApiWizard, FetchesWithASavedSecretPicksTheRecordsAndImports) {
    // Declared ahead of the wizard because the callback writes to it by reference when the import
    // completes.
    RestApiImportResult result;
    auto* screen = openRestApiImportWizard(nullptr, *project.worker, project.path(),
                                           [&](const RestApiImportResult& r) { result = r; });
    screen->resize(1180, 760);
    // isVisible is true only once the ancestors are shown too, so the visibility checks below need
    // the window to be up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    EXPECT_EQ(child<QLabel>(screen, "restTitle")->text(), "Import REST API");
    EXPECT_TRUE(child<ImportSecretsManagerLink>(screen, "restSecrets")->isVisible());
    EXPECT_TRUE(child<ImportSecretsManagerLink>(screen, "restTitleSecrets")->isVisible());
    EXPECT_FALSE(child<SecretNamePicker>(screen, "restSecret")->isVisible());
    EXPECT_EQ(screen->primaryButton()->text(), "Import all rows");
    EXPECT_FALSE(screen->primaryButton()->isEnabled());
    QTest::mouseClick(child<QPushButton>(screen, "restFetch"), Qt::LeftButton);  // no address: nothing is sent
    EXPECT_EQ(server.lastTarget(), "");
    ASSERT_NE(MessageBar::current(screen), nullptr);
    EXPECT_EQ(MessageBar::current(screen)->text(), "Enter a REST API URL.");
    shoot(screen, "rest_empty");

    auto* url = child<QLineEdit>(screen, "restUrl");
    QTest::keyClicks(url, QString::fromStdString(server.url("/v1/data")));
    // F2 offers the variables and secrets; a cancelled pick leaves the address as typed.
    auto* scope = url->findChild<SecretAwareVariableF2Scope*>();
    ASSERT_NE(scope, nullptr);
    QSignalSpy opened(scope, &SecretAwareVariableF2Scope::pickerOpened);
    // The picker must open without blocking: a nested event loop inside this key press would not
    // return, and the cancel click below would never be reached.
    QTest::keyClick(url, Qt::Key_F2);
    QTRY_COMPARE(opened.count(), 1);
    QWidget* picker = nullptr;
    // The condition is evaluated again on every try, so the assignment inside it picks up the
    // dialog as soon as it appears. The wizard itself is ruled out because it can be the active
    // modal widget as well.
    QTRY_VERIFY((picker = QApplication::activeModalWidget()) != nullptr && picker != screen);
    shoot(picker, "rest_variable_picker");
    QTest::mouseClick(child<QPushButton>(picker, "cancelButton"), Qt::LeftButton);
    QTRY_VERIFY(QApplication::activeModalWidget() != picker);
    EXPECT_EQ(url->text().toStdString(), server.url("/v1/data"));

    choose(child<QComboBox>(screen, "restAuth"), 2);  // Bearer token
    auto* secret = child<SecretNamePicker>(screen, "restSecret");
    waitForPicker(secret);
    EXPECT_EQ(secret->comboBox()->itemText(0), "None \u2014 enter password manually");
    // Entry 0 means typing the password by hand, so entry 1 is the secret stored in SetUp. The
    // Authorization header checked after the fetch confirms it.
    choose(secret->comboBox(), 1);
    EXPECT_FALSE(screen->primaryButton()->isEnabled());  // nothing fetched yet

    QSignalSpy fetched(screen, &RestApiImportScreen::fetchFinished);
    QTest::mouseClick(child<QPushButton>(screen, "restFetch"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(fetched.count() == 1, 10000);
    ASSERT_TRUE(screen->fetchError().isEmpty()) << screen->fetchError().toStdString();
    EXPECT_EQ(server.lastHeader("Authorization"), std::string("Bearer ") + kRestToken);
    EXPECT_FALSE(MessageBar::current(screen)->isVisible());  // the address is there now
    EXPECT_EQ(child<QComboBox>(screen, "restRecordsPath")->currentText(), "$.data.items");
    EXPECT_EQ(child<QLineEdit>(screen, "restTableName")->text(), "t_127_0_0_1_data_items");
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 3);
    EXPECT_EQ(preview->typePicker(1)->currentText(), "Numeric");
    EXPECT_EQ(preview->typePicker(2)->currentText(), "Date");
    EXPECT_FALSE(child<QPlainTextEdit>(screen, "restRawText")->toPlainText().contains(kRestToken));
    shoot(screen, "rest_fetched");

    // Another records path parses the same reply again, without a request.
    choose(child<QComboBox>(screen, "restRecordsPath"), 1);
    EXPECT_EQ(child<QComboBox>(screen, "restRecordsPath")->currentText(), "$.meta.tags");
    EXPECT_EQ(child<QLineEdit>(screen, "restTableName")->text(), "t_127_0_0_1_meta_tags");
    choose(child<QComboBox>(screen, "restRecordsPath"), 0);
    EXPECT_EQ(child<QLineEdit>(screen, "restTableName")->text(), "t_127_0_0_1_data_items");
    // The count is still 1 after two changes of path, which shows that neither of them fetched
    // again.
    EXPECT_EQ(fetched.count(), 1);

    // A typed name stays through another fetch and another records path.
    retype(child<QLineEdit>(screen, "restTableName"), "ledger_api");
    QTest::mouseClick(child<QPushButton>(screen, "restFetch"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(fetched.count() == 2, 10000);
    EXPECT_EQ(child<QLineEdit>(screen, "restTableName")->text(), "ledger_api");
    choose(child<QComboBox>(screen, "restRecordsPath"), 1);
    choose(child<QComboBox>(screen, "restRecordsPath"), 0);
    EXPECT_EQ(child<QLineEdit>(screen, "restTableName")->text(), "ledger_api");
    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    // The import runs after the click returns, so the test waits until the callback has filled in
    // the result.
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "ledger_api", 10000);
    EXPECT_EQ(result.rowCount, 2);
    // The total column gets one decimal from "1,200.5", which is why "80" comes back as 80.0.
    EXPECT_EQ(project.rows("SELECT * FROM ledger_api ORDER BY id"), "1|1200.5|2024-03-31\n2|80.0|2024-04-30\n");
    EXPECT_EQ(project.rows("SELECT count(*) FROM qxj_meta.command_log WHERE command_text LIKE '%" + std::string(kRestToken) +
                           "%' OR result_summary LIKE '%" + kRestToken + "%'"),
              "0\n");
    // Finding the import's own row here shows that the log was written, so the zero matches for
    // the token above don't merely come from an empty log.
    EXPECT_EQ(project.rows("SELECT count(*) FROM qxj_meta.command_log WHERE source = 'rest_api_import' AND status = 'success'"),
              "1\n");
}

// Covers two different failures at one address: an HTTP error status, then a successful reply
// whose body is not JSON. Both must leave the import button disabled.
TEST_F(RestApiWizard, AFailedFetchSaysWhyAndEmptiesThePreview) {
    server.answer("/v1/down", 503, R"({"error":"maintenance"})");
    RestApiImportScreenInputs inputs;
    inputs.projectPath = project.path();
    RestApiImportScreen screen(inputs, *project.worker);
    screen.resize(1000, 680);
    screen.show();
    QTest::keyClicks(child<QLineEdit>(&screen, "restUrl"), QString::fromStdString(server.url("/v1/down")));
    QSignalSpy fetched(&screen, &RestApiImportScreen::fetchFinished);
    QTest::mouseClick(child<QPushButton>(&screen, "restFetch"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(fetched.count() == 1, 10000);
    EXPECT_EQ(screen.fetchError(), "Exception: REST API returned HTTP 503 (Service Unavailable)");
    EXPECT_TRUE(child<QLabel>(&screen, "restFetchError")->isVisible());
    EXPECT_FALSE(screen.primaryButton()->isEnabled());

    // Replaces the earlier answer for the same target. The address is still in the field, so
    // clicking fetch again is enough.
    server.answer("/v1/down", 200, "not json", "application/json");
    QTest::mouseClick(child<QPushButton>(&screen, "restFetch"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(fetched.count() == 2, 10000);
    // A 200 reply counts as a successful fetch even when its body can't be read, so the problem is
    // reported through parseError and fetchError is empty again.
    EXPECT_TRUE(screen.fetchError().isEmpty());
    EXPECT_TRUE(screen.parseError().startsWith("Invalid JSON")) << screen.parseError().toStdString();
    EXPECT_FALSE(screen.primaryButton()->isEnabled());
    shoot(&screen, "rest_parse_error");
}

// Opens the screen from a stored config, as a flow task does, and saves it back. The preview
// columns and the enabled button must come from the config alone, since no fetch takes place.
TEST_F(RestApiWizard, TaskModeRestoresTheSavedRequestAndSavesWithoutFetching) {
    auto saved = RestApiImportConfig::make(server.url("/v1/data"), RestApiAuthMode::apiKeyHeader, "Ledger rows",
                                           {"id", "total"}, {"numeric", "ignore"}, {"data", "items"}, {"id", "total"});
    saved.apiKeyHeaderName = "X-Ledger-Key";
    saved.secretName = "Ledger";
    RestApiImportScreenInputs inputs;
    inputs.mode = RestApiImportScreenMode::visualFlowTaskOnly;
    inputs.projectPath = project.path();
    inputs.initialConfigJson = saved.toJsonString();
    RestApiImportScreen screen(inputs, *project.worker);
    RestApiImportWizardSaveResult result;
    QObject::connect(&screen, &RestApiImportScreen::saved, [&](const RestApiImportWizardSaveResult& r) { result = r; });
    screen.resize(1180, 760);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    EXPECT_EQ(child<QLabel>(&screen, "restTitle")->text(), "Import REST API (Flow task)");
    EXPECT_EQ(child<QComboBox>(&screen, "restAuth")->currentText(), "API key (header)");
    EXPECT_EQ(child<QLineEdit>(&screen, "restHeaderName")->text(), "X-Ledger-Key");
    auto* secret = child<SecretNamePicker>(&screen, "restSecret");
    waitForPicker(secret);
    EXPECT_EQ(secret->comboBox()->currentText(), "Ledger");
    // Both saved columns are shown, including total, whose type is "ignore".
    EXPECT_EQ(child<ImportPreviewTable>(&screen, "importPreviewTable")->columnCount(), 2);
    EXPECT_EQ(screen.primaryButton()->text(), "Save");
    ASSERT_TRUE(screen.primaryButton()->isEnabled());
    shoot(&screen, "rest_task_mode");

    QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);
    // There is no wait here, so the saved signal has to be emitted before the click returns.
    ASSERT_FALSE(result.configJson.empty());
    EXPECT_EQ(server.lastTarget(), "");  // saved without a request
    // The config refers to the secret by name and must not carry its value.
    EXPECT_EQ(result.configJson.find(kRestToken), std::string::npos);
    const auto config = RestApiImportConfig::fromJsonString(result.configJson);
    EXPECT_EQ(config.secretName.value_or(""), "Ledger");
    EXPECT_EQ(config.recordsPath, (std::vector<std::string>{"data", "items"}));
    EXPECT_EQ(config.columnTypes, (std::vector<std::string>{"numeric", "ignore"}));
    EXPECT_EQ(result.tableName, "Ledger rows");
    // An ignored column is not dropped from the output fields; it stays in place with the type
    // "Ignore".
    ASSERT_EQ(result.outputFields.size(), 2u);
    EXPECT_EQ(result.outputFields[1].type, "Ignore");
}

// Amounts of one decimal in the 50 records the preview shows, two in a later one: the reply at
// hand is read whole before the table is made, and the choice that keeps every value imports it.
TEST_F(RestApiWizard, ALaterRecordTheTypesWouldRoundIsNamedBeforeTheImport) {
    std::string items;
    std::string expected;
    for (int id = 1; id <= 60; ++id) {
        // Record 55 lies beyond the 50 previewed ones and alone has two decimals. The expected
        // rows use the final scale of two, so id 1 gives "1|1.50" and id 55 gives "55|7.25".
        const std::string total = id == 55 ? "7.25" : std::to_string(id) + ".5";
        items += std::string(items.empty() ? "" : ",") + "{\"id\":" + std::to_string(id) + ",\"total\":" + total + "}";
        expected += std::to_string(id) + "|" + (id == 55 ? "7.25" : std::to_string(id) + ".50") + "\n";
    }
    server.answer("/v1/many", 200, "{\"items\":[" + items + "]}");
    RestApiImportScreenInputs inputs;
    inputs.projectPath = project.path();
    RestApiImportScreen screen(inputs, *project.worker);
    std::optional<RestApiImportResult> imported;
    QObject::connect(&screen, &RestApiImportScreen::imported, [&](const RestApiImportResult& r) { imported = r; });
    screen.resize(1180, 760);
    screen.show();
    fetch(screen, "/v1/many");
    // Column 1 is total. One decimal is what the previewed records call for, and the warning below
    // depends on the screen having settled on it.
    ASSERT_EQ(screen.settings().resolvedDecimals(1), 1);
    retype(child<QLineEdit>(&screen, "restTableName"), "totals");

    QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);
    QMessageBox* box = nullptr;
    // The lookup is repeated on each try because the box appears only after the reply has been
    // read in full.
    QTRY_VERIFY_WITH_TIMEOUT((box = screen.findChild<QMessageBox*>("restContradictions")) && box->isVisible(), 10000);
    EXPECT_TRUE(box->text().startsWith("The whole reply was read against the column types")) << box->text().toStdString();
    EXPECT_EQ(box->informativeText().toStdString(),
              "total, row 55: \"7.25\" would be rounded. Keeps every value: 2 decimals.");
    // While the question is open the table must not exist yet, so backing out at this point would
    // leave nothing behind.
    EXPECT_EQ(project.rows("SELECT count(*) FROM information_schema.tables WHERE table_name = 'totals'"), "0\n");
    // Applying the proposal switches total to two decimals and carries on with the import, without
    // a second click on the primary button.
    QTest::mouseClick(child<QPushButton>(box, "restContradictionsApply"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(imported.has_value(), 10000);
    EXPECT_EQ(imported->rowCount, 60);
    EXPECT_EQ(project.rows("SELECT * FROM totals ORDER BY id"), expected);
}

// A reply's strings written otherwise than their number ("1.0", "007") are proposed String, its
// numbers (1.0, 7) Numeric.
TEST_F(RestApiWizard, StringsWrittenOtherwiseThanTheirNumberAreProposedText) {
    server.answer("/v1/versions", 200, fernhollow::testing::kNumberTextRecords);
    RestApiImportScreenInputs inputs;
    inputs.projectPath = project.path();
    RestApiImportScreen screen(inputs, *project.worker);
    screen.resize(1180, 760);
    screen.show();
    fetch(screen, "/v1/versions");
    // Reading "007" as a number would lose its leading zeros, so the two string columns stay
    // String while the two holding JSON numbers become Numeric.
    EXPECT_EQ(shownColumnTypes(child<ImportPreviewTable>(&screen, "importPreviewTable")),
              (std::vector<std::string>{"String", "String", "Numeric", "Numeric"}));
}

}  // namespace
}  // namespace fernhollow::ui::testing
