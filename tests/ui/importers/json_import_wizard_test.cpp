/*
 * Drives the JSON import screen with clicks and typing, over files written into a fresh project
 * folder or taken from the shared corpus, and compares what it shows with what lands in the
 * project. The usual path is to load a file, wait for the loading to end, change types or the
 * records path, press the primary button and answer the question a message box may ask. Loading,
 * importing and saving end later than the click that starts them, so results are waited for and
 * come back through a callback or signal into a local variable. In task mode the same button hands
 * back the settings as JSON instead of importing. Several tests compare numbers with Python's own
 * reading of the file, which does not pass through the importer.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <QAbstractButton>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/importers/json_import_config.h"
#include "core/importers/python_reading.h"
#include "core/importers/number_text_records.h"
#include "import_wizard_test_support.h"
#include "ui/importers/import_local_file_missing_panel.h"
#include "ui/importers/import_preview_table.h"
#include "ui/importers/import_wizard_openers.h"
#include "ui/importers/json_import_screen.h"
#include "ui/shell/message_bar.h"
#include "support/wait_for_event.h"

namespace fernhollow::ui::testing {
namespace {

// Nested records under data.items, a second array of plain values, a long integer.
const char* kOrders = R"({"data": {"items": [
  {"id": 1, "when": "2024-01-31", "amount": "1,234.5", "customer": {"name": "Ann"}, "ref": 123456789012345678901},
  {"id": 2, "when": "2024-02-01", "amount": "7", "customer": {"name": "Bo"}, "ref": 5},
  {"id": 3, "when": "2024-02-02", "amount": "-2.25", "customer": {"name": "Cy"}}
]}, "tags": ["a", "b"]})";

// The load goes on after the call that starts it, so a test calls this before reading anything the
// file fills in. When the 10 seconds run out the macro leaves this helper only; the calling test
// runs on.
void waitLoaded(JsonImportScreen* screen) { QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 10000); }

// Goes from an empty screen to a finished table, with a change in each pane on the way: another
// records path and back, an ignored column, a number of decimals, a number kept as text and a new
// table name. The last checks read the project, so those choices have to show in the table itself.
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
    // Made of the file's name without its extension and the records path, joined by underscores,
    // with the space turned into one too: "Orders 2024" and data.items give
    // Orders_2024_data_items.
    EXPECT_EQ(child<QLineEdit>(screen, "jsonTableName")->text(), "Orders_2024_data_items");
    EXPECT_TRUE(child<QPlainTextEdit>(screen, "jsonRawText")->toPlainText().contains("\"customer\""));
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    // id, when, amount, customer.name and ref: the nested object gives a column under its dotted
    // name, and ref counts although the third record has none.
    ASSERT_EQ(preview->columnCount(), 5);
    EXPECT_EQ(child<QLabel>(screen, "jsonPreviewCounts")->text(), "3 preview rows \u00b7 5 columns");
    EXPECT_EQ(preview->typePicker(1)->currentText(), "Date");
    EXPECT_EQ(preview->typePicker(2)->currentText(), "Numeric");
    // "1,234.5" loses its thousands comma and gains a zero, because the column shows the two
    // decimals that "-2.25" needs.
    EXPECT_EQ(preview->cellText(0, 2), "1234.50");
    shoot(screen, "json_loaded");

    choose(paths, 1);  // the plain values: a table of one column
    EXPECT_EQ(screen->recordsPath(), (std::vector<std::string>{"tags"}));
    EXPECT_EQ(child<QLineEdit>(screen, "jsonTableName")->text(), "Orders_2024_tags");
    shoot(screen, "json_other_path");
    choose(paths, 0);
    ASSERT_EQ(preview->columnCount(), 5);
    choose(preview->typePicker(3), 4);  // Ignore customer.name
    // Entry 3 gives amount three decimals: the project then holds DECIMAL(18,3), and 1,234.5 reads
    // back as 1234.500.
    choose(preview->settingPicker(2), 3);
    // At 21 digits the value fits neither DECIMAL(18,0) nor a 64-bit integer; as text it comes
    // back digit for digit below.
    choose(preview->typePicker(4), 0);  // the long integer as its text
    retype(child<QLineEdit>(screen, "jsonTableName"), "orders");
    EXPECT_EQ(preview->headerRowHeight(), 148);
    shoot(screen, "json_typed");

    QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "orders", 10000);
    EXPECT_EQ(result.rowCount, 3);
    EXPECT_EQ(project.columns("orders"), "id DECIMAL(18,0)\nwhen DATE\namount DECIMAL(18,3)\nref VARCHAR\n");
    // The third record has no ref, which comes in as NULL and not as an empty text.
    EXPECT_EQ(project.rows("SELECT * FROM orders ORDER BY id"),
              "1|2024-01-31|1234.500|123456789012345678901\n2|2024-02-01|7.000|5\n3|2024-02-02|-2.250|NULL\n");
    EXPECT_EQ(project.rows("SELECT source, status FROM qxj_meta.command_log"), "json_import|success\n");
}

// Opens the screen as a task does, on saved settings whose file is not there, then points it at a
// file in another place. The path, table name and types saved earlier have to win over what a
// fresh load would propose.
TEST(JsonImportWizard, TaskModeShowsTheMissingFileThenReappliesTheSavedPath) {
    WizardProject project;
    JsonImportConfig saved;
    // Never written, which is what brings up the panel for a missing file.
    saved.filePath = (project.dir / "gone.json").string();
    saved.recordsPath = {"data", "items"};
    saved.tableName = "Orders";
    saved.columnNames = {"id", "when"};
    saved.sourceKeys = {"id", "when"};
    // Both types differ from what the data suggests (id holds numbers, when holds dates), so
    // finding them again after the load shows that they came from the saved settings. The three
    // column lists go by position.
    saved.columnTypes = {"string", "ignore"};
    JsonImportScreenInputs inputs;
    inputs.mode = JsonImportScreenMode::visualFlowTaskOnly;
    inputs.savedConfigJson = saved.toJsonString();
    // Declared after project and so destroyed before it: the worker outlives the screen that holds
    // a pointer to it.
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
    // The saved settings name two columns, yet all five of the new file are handed on; an ignored
    // one stays in the list, with length 0.
    ASSERT_EQ(result.outputFields.size(), 5u);
    EXPECT_EQ(result.outputFields[1].type, "Ignore");
    EXPECT_EQ(result.outputFields[1].length, 0);
}

// Text cut off inside an array leaves nothing to import: the parser's message is shown behind the
// screen's own prefix, and the primary button stays disabled.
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

// The question a wizard asks before it makes anything, once it is shown.
QMessageBox* shownQuestion(QWidget* screen, const char* name) {
    // Assigned inside the condition, so after the wait it may point to a box that exists but is
    // still hidden; shown decides whether the caller gets it or null.
    QMessageBox* box = nullptr;
    const bool shown =
        fernhollow::testing::waitForEvent([&] { return (box = screen->findChild<QMessageBox*>(name)) != nullptr && box->isVisible(); }, 10000);
    return shown ? box : nullptr;
}

// Python's json module's reading of `key` in every record at `path` (keys from the root), as a
// decimal column prints it without trailing zeros, a line each; a null or missing value NULL.
std::string pythonNumbers(const std::string& file, const std::vector<std::string>& path, const std::string& key) {
    std::vector<std::string> args = {file, key};
    args.insert(args.end(), path.begin(), path.end());
    // The script takes the file, the key and then the path, in that order. parse_float=Decimal
    // keeps the digits as written instead of passing them through a binary double, and format 'f'
    // prints 0.0000001 without an exponent. A dotted key is followed step by step: properties.dmin
    // reads "properties" and then its "dmin". Zeros are cut only when there is a point, so 1.50
    // becomes 1.5 and 100 stays 100.
    return fernhollow::testing::pythonOutput(
        "import json, sys, decimal\n"
        "node = json.load(open(sys.argv[1]), parse_float=decimal.Decimal)\n"
        "for step in sys.argv[3:]: node = node[step]\n"
        "for r in node:\n"
        "    for part in sys.argv[2].split('.'): r = r.get(part) if isinstance(r, dict) else None\n"
        "    t = 'NULL' if r is None else format(decimal.Decimal(str(r)), 'f')\n"
        "    print(t.rstrip('0').rstrip('.') if '.' in t else t)\n",
        args);
}

// The project's side of the comparison with pythonNumbers: a line per row, in stored order, NULL
// for no value. The zeros are cut without looking for a point, so the column must have decimals:
// 2.1250 becomes 2.125, but a plain 100 would become 1.
std::string tableNumbers(const WizardProject& project, const std::string& table, const std::string& column) {
    return project.rows("SELECT coalesce(rtrim(rtrim(CAST(\"" + column + "\" AS VARCHAR), '0'), '.'), 'NULL') FROM \"" +
                        table + "\" ORDER BY rowid");
}

// Amounts of two decimals in the first 100 records, more in two later ones: Import (and a task's
// Save) names them before anything is made; each answer does what it says.
TEST(JsonImportWizard, LaterRecordsTheTypesWouldRoundAreNamedBeforeTheImport) {
    struct Case {
        // Object name of the button that answers the question.
        const char* answer;
        bool task;
        const char* table;   // what the project then holds ("" for nothing)
        const char* column;  // its amount column, "" for none
    };
    // Going back makes nothing, importing anyway rounds to two decimals, and applying widens to
    // the four that 0.0625 needs. In a task applying saves the settings, so no table is expected.
    const Case cases[] = {
        {"jsonContradictionsBack", false, "", ""},
        {"jsonContradictionsAnyway", false, "amounts", "amount DECIMAL(18,2)"},
        {"jsonContradictionsApply", false, "amounts", "amount DECIMAL(18,4)"},
        {"jsonContradictionsApply", true, "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.answer) + (k.task ? " (task)" : ""));
        // A project for each case, so that a table made by one answer is not there for the next.
        WizardProject project;
        std::string records;
        for (int row = 1; row <= 130; ++row) {
            // Row 1 is 1.25 and row 130 is 130.25; only rows 120 (three decimals) and 128 (four)
            // need more than two, and both lie beyond the records the proposal is made from.
            const std::string amount = row == 120 ? "2.125" : row == 128 ? "0.0625" : std::to_string(row) + ".25";
            records += std::string(records.empty() ? "" : ",\n") + "{\"id\": " + std::to_string(row) + ", \"amount\": " + amount + "}";
        }
        const std::string file = (project.dir / "amounts.json").string();
        writeFile(file, "{\"rows\": [" + records + "]}");
        JsonImportScreenInputs inputs;
        inputs.projectPath = project.path();
        if (k.task) inputs.mode = JsonImportScreenMode::visualFlowTaskOnly;
        JsonImportScreen screen(inputs, project.worker.get());
        std::optional<JsonImportResult> imported;
        std::optional<JsonImportWizardSaveResult> saved;
        QObject::connect(&screen, &JsonImportScreen::imported, [&](const JsonImportResult& r) { imported = r; });
        QObject::connect(&screen, &JsonImportScreen::saved, [&](const JsonImportWizardSaveResult& r) { saved = r; });
        screen.resize(1100, 700);
        screen.show();
        screen.loadPath(file);
        waitLoaded(&screen);
        auto* preview = child<ImportPreviewTable>(&screen, "importPreviewTable");
        ASSERT_EQ(preview->typePicker(1)->currentText(), "Numeric");
        // The question depends on this: had four decimals been proposed, no value would be rounded
        // and nothing asked.
        ASSERT_EQ(screen.settings().resolvedDecimals(1), 2);

        QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);
        QMessageBox* box = shownQuestion(&screen, "jsonContradictions");
        ASSERT_NE(box, nullptr);
        // Row 120 is the first value that would change, the 2 counts it and row 128, and the 4
        // comes from 0.0625, the longest.
        EXPECT_EQ(box->informativeText().toStdString(),
                  "amount, row 120: \"2.125\" would be rounded (2 values). Keeps every value: 4 decimals.");
        EXPECT_TRUE(box->text().contains(k.task ? "Nothing was saved." : "Nothing was imported.")) << box->text().toStdString();
        EXPECT_EQ(project.rows("SELECT count(*) FROM information_schema.tables WHERE table_name = 'amounts'"), "0\n");
        if (!k.task && std::string(k.answer) == "jsonContradictionsBack") shoot(box, "json_contradictions");
        QTest::mouseClick(child<QPushButton>(box, k.answer), Qt::LeftButton);

        if (k.task) {
            QTRY_VERIFY_WITH_TIMEOUT(saved.has_value(), 10000);
            const auto config = JsonImportConfig::fromJsonString(saved->configJson);
            // One entry per column: id stays at 0 and amount has the 4 that the answer applied.
            EXPECT_EQ(config.columnDecimals, (std::vector<int>{0, 4}));
            continue;
        }
        if (std::string(k.table).empty()) {
            QTRY_VERIFY_WITH_TIMEOUT(!screen.findChild<QMessageBox*>("jsonContradictions"), 10000);
            EXPECT_TRUE(screen.isVisible());
            EXPECT_EQ(screen.settings().resolvedDecimals(1), 2);  // the choices stand
            EXPECT_EQ(project.rows("SELECT count(*) FROM information_schema.tables WHERE table_name = 'amounts'"), "0\n");
            continue;
        }
        QTRY_VERIFY_WITH_TIMEOUT(imported.has_value(), 10000);
        EXPECT_EQ(imported->rowCount, 130);
        EXPECT_EQ(project.columns("amounts"), std::string("id DECIMAL(18,0)\n") + k.column + "\n");
        if (std::string(k.answer) == "jsonContradictionsAnyway") {
            // The same two values, counted again once the table is there.
            QMessageBox* after = shownQuestion(&screen, "jsonConversionCheck");
            ASSERT_NE(after, nullptr);
            EXPECT_TRUE(after->informativeText().contains("amount: 2 were rounded")) << after->informativeText().toStdString();
            QTest::mouseClick(child<QPushButton>(after, "jsonConversionKeep"), Qt::LeftButton);
        } else {
            EXPECT_EQ(tableNumbers(project, "amounts", "amount"), pythonNumbers(file, {"rows"}, "amount"));
        }
    }
}

// JSON strings written otherwise than their number ("1.0", "007") are proposed String, JSON
// numbers (1.0, 7) Numeric; a string column turned Numeric is named before the import.
TEST(JsonImportWizard, StringsWrittenOtherwiseThanTheirNumberAreProposedText) {
    WizardProject project;
    const std::string file = (project.dir / "versions.json").string();
    writeFile(file, fernhollow::testing::kNumberTextRecords);
    JsonImportScreenInputs inputs;
    inputs.projectPath = project.path();
    JsonImportScreen screen(inputs, project.worker.get());
    screen.resize(1100, 700);
    screen.show();
    screen.loadPath(file);
    waitLoaded(&screen);
    auto* preview = child<ImportPreviewTable>(&screen, "importPreviewTable");
    EXPECT_EQ(shownColumnTypes(preview), (std::vector<std::string>{"String", "String", "Numeric", "Numeric"}));
    choose(preview->typePicker(0), 1);
    ASSERT_EQ(preview->typePicker(0)->currentText(), "Numeric");
    QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);
    QMessageBox* box = shownQuestion(&screen, "jsonContradictions");
    ASSERT_NE(box, nullptr);
    // Read as a number "1.0" is 1, and the zero is part of the text, so the remedy offered is a
    // type and not a number of decimals as for the amounts.
    EXPECT_EQ(box->informativeText().toStdString(),
              "version, row 1: \"1.0\" would be cut of its trailing zero (2 values). Keeps every value: String.");
    shoot(box, "json_number_texts");
    QTest::mouseClick(child<QPushButton>(box, "jsonContradictionsBack"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.findChild<QMessageBox*>("jsonContradictions"), 10000);
    EXPECT_EQ(project.rows("SELECT count(*) FROM information_schema.tables WHERE table_name = 'versions'"), "0\n");
}

// The USGS feed of the shared corpus: dmin values past the preview hold a seventh decimal.
TEST(JsonImportWizard, CorpusEarthquakesKeepEveryDmin) {
    const std::filesystem::path file =
        fernhollow::testing::corpusFolder() / "json" / "vega_usgs_earthquakes_geojson_features.json";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "No corpus file " << file.string();
    WizardProject project;
    JsonImportScreenInputs inputs;
    inputs.projectPath = project.path();
    JsonImportScreen screen(inputs, project.worker.get());
    std::optional<JsonImportResult> imported;
    QObject::connect(&screen, &JsonImportScreen::imported, [&](const JsonImportResult& r) { imported = r; });
    screen.resize(1100, 700);
    screen.show();
    screen.loadPath(file.string());
    waitLoaded(&screen);
    ASSERT_EQ(screen.recordsPath(), (std::vector<std::string>{"features"}));
    QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);
    QMessageBox* box = shownQuestion(&screen, "jsonContradictions");
    ASSERT_NE(box, nullptr);
    // 0.0006674 has seven digits behind the point, which is where the 7 comes from.
    EXPECT_EQ(box->informativeText().toStdString(),
              "properties_dmin, row 512: \"0.0006674\" would be rounded (2 values). Keeps every value: 7 decimals.");
    QTest::mouseClick(child<QPushButton>(box, "jsonContradictionsApply"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(imported.has_value(), 30000);
    EXPECT_EQ(imported->rowCount, 1707);
    // The members of the nested object became columns joined by an underscore, while the Python
    // side walks the JSON with a dot.
    EXPECT_EQ(tableNumbers(project, imported->tableName, "properties_dmin"),
              pythonNumbers(file.string(), {"features"}, "properties.dmin"));
    EXPECT_EQ(tableNumbers(project, imported->tableName, "properties_mag"),
              pythonNumbers(file.string(), {"features"}, "properties.mag"));
}


// A file of many columns from the shared corpus (recorded GitHub search answers, their members flattened to columns): each
// question the import asks lies on the screen with its buttons, its list of columns scrolling
// inside it, and "Change column types" goes back to the wizard.
TEST(JsonImportWizard, CorpusQuestionsOverManyColumnsFitTheScreen) {
    const std::filesystem::path corpus = fernhollow::testing::corpusFolder() / "json";
    for (const char* name : {"octokit_search_issues_recorded_exchanges.json"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = corpus / name;
        if (!std::filesystem::exists(file)) GTEST_SKIP() << "No corpus file " << file.string();
        WizardProject project;
        JsonImportScreenInputs inputs;
        inputs.projectPath = project.path();
        JsonImportScreen screen(inputs, project.worker.get());
        screen.resize(1000, 600);
        screen.show();
        screen.loadPath(file.string());
        waitLoaded(&screen);
        ASSERT_GT(child<ImportPreviewTable>(&screen, "importPreviewTable")->columnCount(), 40);
        QTest::mouseClick(screen.primaryButton(), Qt::LeftButton);
        // The check of the whole file may ask first; its answer "Import anyway" goes on to the import.
        QMessageBox* box = nullptr;
        // Either question can be the first to appear. The assignments sit inside the condition,
        // which is evaluated again at each try, and || leaves box at the one that was found.
        QTRY_VERIFY_WITH_TIMEOUT((box = screen.findChild<QMessageBox*>("jsonContradictions")) ||
                                     (box = screen.findChild<QMessageBox*>("jsonConversionCheck")),
                                 60000);
        const bool checkedFirst = box->objectName() == QStringLiteral("jsonContradictions");
        for (const char* question : {"jsonContradictions", "jsonConversionCheck"}) {
            if (!checkedFirst && std::string(question) == "jsonContradictions") continue;
            box = shownQuestion(&screen, question);
            ASSERT_NE(box, nullptr) << question;
            const QRect room = box->screen()->availableGeometry();
            EXPECT_TRUE(room.contains(box->frameGeometry())) << question << " is " << box->frameGeometry().height() << " high";
            // The frame alone is not enough: a button could still be laid out beyond the screen's
            // edge, so the rectangle of each is checked in screen coordinates.
            for (QAbstractButton* button : box->buttons()) {
                const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
                EXPECT_TRUE(room.contains(onScreen)) << button->text().toStdString();
            }
            EXPECT_GT(box->informativeText().count(QLatin1Char('\n')), 10);
            shoot(box, (std::string("json_many_columns_") + question + "_" + name).c_str());
            // The first question has to be answered with the import, or the second would not come;
            // the second is answered by going back to the column types.
            const char* answer = std::string(question) == "jsonContradictions" ? "jsonContradictionsAnyway" : "jsonConversionChange";
            QTest::mouseClick(child<QPushButton>(box, answer), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!screen.findChild<QMessageBox*>("jsonConversionCheck"), 10000);
        EXPECT_TRUE(screen.isVisible());
    }
}

}  // namespace
}  // namespace fernhollow::ui::testing
