/*
 * Follows an Import Data task from its editor into a web import wizard and back. The Settings
 * button opens the wizard that fits the task's inputData, the wizard's primary button returns the
 * settings to the editor, and the editor's own Save closes it, after which the task is checked.
 * The REST test starts from a finished configuration and only renames the table. The Google Sheets
 * test starts from nothing and loads its sheet from a local server that gives prepared answers.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/importers/google_sheets/google_sheets_import_config.h"
#include "core/importers/rest_api/loopback_server.h"
#include "core/importers/rest_api/rest_api_import_config.h"
#include "editor_test_flow.h"
#include "ui/importers/google_sheets_import_screen.h"
#include "ui/importers/rest_api_import_screen.h"

namespace fernhollow::ui::testing {
namespace {

const QString kWebImportSuite = "editors";

QString importSummaryOf(QDialog* dialog) { return child<QLabel>(dialog, "importSummary")->text(); }

// Joins name and type as "id:Numeric", so that one list comparison covers names, types and order.
QStringList outputFieldLines(const AnalyticsTask& task) {
    QStringList lines;
    for (const AclField& field : task.getOutputFields()) lines << QString::fromStdString(field.name + ":" + field.type);
    return lines;
}

TEST(ImportDataEditor, RestApiSettingsComeFromItsWizard) {
    EditorProject project;
    EditorFlow flow("Sort Data");
    // The task has to be in the flow before setup("t9") can look it up.
    flow.tasks.push_back(makeTask("Import Data", "t9", "Orders pull"));
    // The configuration is complete, with columns, types and table name, so the wizard can be
    // confirmed without fetching anything. Its types are translated on the way to the task:
    // numeric becomes Numeric and string becomes Character.
    auto saved = RestApiImportConfig::make("https://api.example.com/v1/orders", RestApiAuthMode::none, "orders",
                                           {"id", "total"}, {"numeric", "string"}, {"orders"}, {"id", "total"});
    flow.setup("t9").inputData = "REST_API";
    flow.setup("t9").restApiImportJson = saved.toJsonString();
    QDialog* dialog = flow.open("t9", AppMode::Fernhollow, project.worker.get(), project.path);
    QTest::mouseClick(child<QPushButton>(dialog, "importSettings"), Qt::LeftButton);
    RestApiImportScreen* wizard = nullptr;
    ASSERT_SOON((wizard = findVisible<RestApiImportScreen>("restImportScreen")) != nullptr);
    EXPECT_EQ(child<QLabel>(wizard, "restTitle")->text(), "Import REST API (Flow task)");
    ASSERT_TRUE(wizard->primaryButton()->isEnabled());
    auto* table = child<QLineEdit>(wizard, "restTableName");
    // Typing replaces the selected text; without the selection the new name would be mixed with
    // "orders".
    table->selectAll();
    QTest::keyClicks(table, "orders_in");
    QTest::mouseClick(wizard->primaryButton(), Qt::LeftButton);
    ASSERT_SOON(importSummaryOf(dialog) == "REST API configured (table: orders_in). Use Settings to change.");
    shoot(dialog, kWebImportSuite, "import_data_rest_api");
    QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& task = flow.task("t9");
    EXPECT_EQ(task.outputTableName, "orders_in");
    EXPECT_EQ(outputFieldLines(task), (QStringList{"id:Numeric", "total:Character"}));
    // The JSON is optional, so its presence is asserted before it is dereferenced below.
    ASSERT_TRUE(task.restApiImportJson);
    EXPECT_EQ(RestApiImportConfig::fromJsonString(*task.restApiImportJson).tableName, "orders_in");
}

TEST(ImportDataEditor, GoogleSheetsSettingsComeFromItsWizard) {
    fernhollow::testing::LoopbackServer server;
    ::setenv("FERNHOLLOW_GOOGLE_SHEETS_BASE_URL", server.url("").c_str(), 1);
    // The page title supplies the first part of the table name: "Vendors" ends up in
    // Vendors_Sheet_0.
    server.answer("/spreadsheets/d/G7/edit", 200, "<title>Vendors - Google Sheets</title>", "text/html");
    // The types come from the data: Acme makes vendor a Character field and 12 makes spend
    // Numeric.
    server.answer("/spreadsheets/d/G7/export", 200, "vendor,spend\nAcme,12\n", "text/csv");
    EditorFlow flow("Sort Data");
    flow.tasks.push_back(makeTask("Import Data", "t9", "Vendors"));
    flow.setup("t9").inputData = "GOOGLE_SHEETS";
    QDialog* dialog = flow.open("t9");
    QTest::mouseClick(child<QPushButton>(dialog, "importSettings"), Qt::LeftButton);
    GoogleSheetsImportScreen* wizard = nullptr;
    ASSERT_SOON((wizard = findVisible<GoogleSheetsImportScreen>("gsheetsImportScreen")) != nullptr);
    QTest::keyClicks(child<QLineEdit>(wizard, "gsheetsLink"), QString::fromStdString(server.url("/spreadsheets/d/G7/edit")));
    QTest::keyClick(child<QLineEdit>(wizard, "gsheetsLink"), Qt::Key_Return);
    // Both conditions are needed, since isLoading() may also be false when a load has ended
    // without a usable result.
    ASSERT_SOON(!wizard->isLoading() && wizard->primaryButton()->isEnabled());
    EXPECT_EQ(wizard->primaryButton()->text(), "Save");
    QTest::mouseClick(wizard->primaryButton(), Qt::LeftButton);
    ASSERT_SOON(importSummaryOf(dialog) == "Google Sheets configured (table: Vendors_Sheet_0). Use Settings to change.");
    shoot(dialog, kWebImportSuite, "import_data_google_sheets");
    QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
    ASSERT_SOON(!dialog->isVisible());
    const AnalyticsTask& task = flow.task("t9");
    EXPECT_EQ(task.outputTableName, "Vendors_Sheet_0");
    EXPECT_EQ(outputFieldLines(task), (QStringList{"vendor:Character", "spend:Numeric"}));
    ASSERT_TRUE(task.googleSheetsImportJson);
    // The id is cut out of the path of the link that was typed, between "/d/" and "/edit".
    EXPECT_EQ(GoogleSheetsImportConfig::fromJsonString(*task.googleSheetsImportJson).spreadsheetId, "G7");
    ::unsetenv("FERNHOLLOW_GOOGLE_SHEETS_BASE_URL");
}

}  // namespace
}  // namespace fernhollow::ui::testing
