#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/importers/json_import_config.h"
#include "import_wizard_test_support.h"
#include "ui/importers/import_local_file_missing_panel.h"
#include "ui/importers/import_preview_table.h"
#include "ui/importers/import_wizard_openers.h"
#include "ui/importers/json_import_screen.h"
#include "ui/shell/message_bar.h"

namespace fernhollow::ui::testing {
namespace {

// Nested records under data.items, a second array of plain values, a long integer.
const char* kOrders = R"({"data": {"items": [
  {"id": 1, "when": "2024-01-31", "amount": "1,234.5", "customer": {"name": "Ann"}, "ref": 123456789012345678901},
  {"id": 2, "when": "2024-02-01", "amount": "7", "customer": {"name": "Bo"}, "ref": 5},
  {"id": 3, "when": "2024-02-02", "amount": "-2.25", "customer": {"name": "Cy"}}
]}, "tags": ["a", "b"]})";

void waitLoaded(JsonImportScreen* screen) { QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 10000); }

TEST(JsonImportWizard, ImportsTheChosenRecordsThroughEveryPane) {
    WizardProject project;
    const std::string file = (project.dir / "Orders 2024.json").string();
    writeFile(file, kOrders);
    JsonImportResult result;
    auto* screen = openJsonImportWizard(nullptr, *project.worker, project.path(),
                                        [&](const JsonImportResult& r) { result = r; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    EXPECT_EQ(child<QLabel>(screen, "jsonFolderName")->text(), "Choose a .json file to begin.");
    EXPECT_FALSE(screen->primaryButton()->isEnabled());
    shoot(screen, "json_empty");

    QTest::mouseClick(child<QToolButton>(screen, "jsonFileFolder"), Qt::LeftButton);
    pickInChooser("jsonFileChooser", file);
    waitLoaded(screen);
    auto* paths = child<QComboBox>(screen, "jsonRecordsPath");
    ASSERT_EQ(paths->count(), 2);
    EXPECT_EQ(screen->recordsPath(), (std::vector<std::string>{"data", "items"}));
    EXPECT_EQ(child<QLineEdit>(screen, "jsonTableName")->text(), "Orders_2024_data_items");
    EXPECT_TRUE(child<QPlainTextEdit>(screen, "jsonRawText")->toPlainText().contains("\"customer\""));
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 5);
    EXPECT_EQ(child<QLabel>(screen, "jsonPreviewCounts")->text(), "3 preview rows \u00b7 5 columns");
    EXPECT_EQ(preview->typePicker(1)->currentText(), "Date");
    EXPECT_EQ(preview->typePicker(2)->currentText(), "Numeric");
    EXPECT_EQ(preview->cellText(0, 2), "1234.50");
    shoot(screen, "json_loaded");

    choose(paths, 1);  // the plain values: a table of one column
    EXPECT_EQ(screen->recordsPath(), (std::vector<std::string>{"tags"}));
    EXPECT_EQ(child<QLineEdit>(screen, "jsonTableName")->text(), "Orders_2024_tags");
    shoot(screen, "json_other_path");
    choose(paths, 0);
    ASSERT_EQ(preview->columnCount(), 5);
    choose(preview->typePicker(3), 4);  // Ignore customer.name
    choose(preview->settingPicker(2), 3);
    choose(preview->typePicker(4), 0);  // the long integer as its text
    retype(child<QLineEdit>(screen, "jsonTableName"), "orders");
    EXPECT_EQ(preview->headerRowHeight(), 148);
    shoot(screen, "json_typed");

    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "orders", 10000);
    EXPECT_EQ(result.rowCount, 3);
    EXPECT_EQ(project.columns("orders"), "id DECIMAL(18,0)\nwhen DATE\namount DECIMAL(18,3)\nref VARCHAR\n");
    EXPECT_EQ(project.rows("SELECT * FROM orders ORDER BY id"),
              "1|2024-01-31|1234.500|123456789012345678901\n2|2024-02-01|7.000|5\n3|2024-02-02|-2.250|NULL\n");
    EXPECT_EQ(project.rows("SELECT source, status FROM qxj_meta.command_log"), "json_import|success\n");
}

TEST(JsonImportWizard, TaskModeShowsTheMissingFileThenReappliesTheSavedPath) {
    WizardProject project;
    JsonImportConfig saved;
    saved.filePath = (project.dir / "gone.json").string();
    saved.recordsPath = {"data", "items"};
    saved.tableName = "Orders";
    saved.columnNames = {"id", "when"};
    saved.sourceKeys = {"id", "when"};
    saved.columnTypes = {"string", "ignore"};
    JsonImportScreenInputs inputs;
    inputs.mode = JsonImportScreenMode::visualFlowTaskOnly;
    inputs.savedConfigJson = saved.toJsonString();
    JsonImportScreen screen(inputs, project.worker.get());
    screen.resize(1100, 700);
    screen.show();
    waitLoaded(&screen);
    auto* panel = screen.findChild<ImportLocalFileMissingPanel*>();
    ASSERT_NE(panel, nullptr);
    const QStringList details = missingPanelDetails(panel);
    EXPECT_TRUE(details.contains("Records path=data / items")) << details.join(", ").toStdString();
    EXPECT_TRUE(details.contains("Output table=Orders")) << details.join(", ").toStdString();
    shoot(&screen, "json_missing_file");

    const std::string replacement = (project.dir / "orders.json").string();
    writeFile(replacement, kOrders);
    QTest::mouseClick(child<QPushButton>(panel, "importFileMissingChoose"), Qt::LeftButton);
    pickInChooser("jsonFileChooser", replacement);
    waitLoaded(&screen);
    EXPECT_EQ(screen.recordsPath(), (std::vector<std::string>{"data", "items"}));
    EXPECT_EQ(child<QLineEdit>(&screen, "jsonTableName")->text(), "Orders");
    auto* preview = child<ImportPreviewTable>(&screen, "importPreviewTable");
    EXPECT_EQ(preview->typePicker(0)->currentText(), "String");
    EXPECT_EQ(preview->typePicker(1)->currentText(), "Ignore");

    JsonImportWizardSaveResult result;
    QObject::connect(&screen, &JsonImportScreen::saved, [&](const JsonImportWizardSaveResult& r) { result = r; });
    QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);  // saved once every record is read
    QTRY_VERIFY_WITH_TIMEOUT(!result.configJson.empty(), 10000);
    const auto config = JsonImportConfig::fromJsonString(result.configJson);
    EXPECT_EQ(config.filePath, replacement);
    EXPECT_EQ(config.tableName, "Orders");
    ASSERT_EQ(result.outputFields.size(), 5u);
    EXPECT_EQ(result.outputFields[1].type, "Ignore");
    EXPECT_EQ(result.outputFields[1].length, 0);
}

TEST(JsonImportWizard, ShowsWhatTheParserRefuses) {
    WizardProject project;
    const std::string file = (project.dir / "broken.json").string();
    writeFile(file, "{\"a\": [1, 2");
    JsonImportScreen screen(JsonImportScreenInputs{}, project.worker.get());
    screen.show();
    screen.loadPath(file);
    waitLoaded(&screen);
    EXPECT_TRUE(screen.errorText().startsWith("Invalid JSON: ")) << screen.errorText().toStdString();
    EXPECT_TRUE(child<QLabel>(&screen, "jsonError")->isVisible());
    EXPECT_FALSE(screen.primaryButton()->isEnabled());
    shoot(&screen, "json_invalid");
}

}  // namespace
}  // namespace fernhollow::ui::testing
