// The View Tables kinds whose dialog is the flow's own editor (Extract, Sort, Define Field, Set
// Variable, Flatten File, the exports, Cleanse Fields) and the two sampling forms, run ad hoc on
// the viewed table's filtered rows, on a real window.
#include "view_tables_fixture.h"

#include <fstream>

#include <QFileDialog>
#include <QImage>
#include <QPlainTextEdit>

#include "ui/editors/editor_frame.h"
#include "ui/editors/field_pick_lists.h"
#include "core/exports/export_registration.h"
#include "core/exports/png_export_surface.h"

namespace fernhollow {
namespace {

// The dialog a tile opened, whichever frame it is: its Run button, output name and last refusal.
struct Opened {
    QDialog* dialog = nullptr;
    QPushButton* run() const {
        if (auto* frame = qobject_cast<ui::EditorFrame*>(dialog)) return frame->saveButton();
        return qobject_cast<ui::AdhocTaskDialog*>(dialog)->runButton();
    }
    QLineEdit* output() const { return dialog->findChild<QLineEdit*>("adhocOutputName"); }
    QString refusal(QWidget* window) const {
        if (auto* frame = qobject_cast<ui::EditorFrame*>(dialog)) return frame->currentMessage();
        auto* bar = ui::MessageBar::current(window);
        return bar ? bar->text() : QString();
    }
};

class ViewTablesFlowEditorsTest : public ViewTablesTest {
protected:
    using ViewTablesTest::ViewTablesTest;
    Opened open(const char* tile) { return {tap<QDialog>(tile)}; }
    // Runs the dialog and waits for the run and its follow-up.
    bool run(const Opened& opened) {
        QSignalSpy finished(runner, &ui::ViewTablesAdhocRunner::runFinished);
        QTest::mouseClick(opened.run(), Qt::LeftButton);
        return (finished.count() > 0 || finished.wait(20000)) && finished.first().first().toBool();
    }
};

TEST_F(ViewTablesFlowEditorsTest, EachKindOpensItsEditorWithTheRunsStartingValuesAndRefusesABlankOutputName) {
    filterViewer("amount > 100");
    struct Case {
        const char* tile;
        const char* output;     // the suggested output name; nullptr: none asked
        const char* refusal;    // the refusal of a blank output name
        bool flowEditor;        // the flow's own editor frame (else the runner's dialog)
    };
    const Case cases[] = {
        {"Extract Data", "Ledger_extract", "Enter an output table name", true},
        {"Sort Data", "Ledger_sorted", "Enter an output table name", true},
        {"Define Field", nullptr, nullptr, true},
        {"Set Variable", nullptr, nullptr, true},
        {"Flatten File", "Ledger_flatten", "Enter a flatten output table name", true},
        {"Export to Excel", nullptr, nullptr, true},
        {"Export to Delimited", nullptr, nullptr, true},
        {"Cleanse Fields", nullptr, nullptr, true},
        {"Running Totals", "Ledger_running_totals", "Enter an output table name", false},
        {"Sample", "Ledger_sample", "Enter an extract table name", false},
    };
    for (const Case& c : cases) {
        const Opened opened = open(c.tile);
        ASSERT_TRUE(opened.dialog) << c.tile;
        EXPECT_EQ(qobject_cast<ui::EditorFrame*>(opened.dialog) != nullptr, c.flowEditor) << c.tile;
        EXPECT_EQ(opened.run()->text(), QStringLiteral("Run")) << c.tile;
        for (QPushButton* button : opened.dialog->findChildren<QPushButton*>()) {
            if (!button->isVisible()) continue;
            EXPECT_NE(button->text(), QStringLiteral("Save")) << c.tile;
            EXPECT_NE(button->text(), QStringLiteral("Delete")) << c.tile;
        }
        if (c.output) {
            ASSERT_TRUE(opened.output()) << c.tile;
            EXPECT_EQ(opened.output()->text(), QLatin1String(c.output)) << c.tile;
            EXPECT_EQ(opened.output()->placeholderText(),
                      QStringLiteral("F2 to insert variables (same as Edit \u2192 Display variables)"))
                << c.tile;
        } else {
            EXPECT_EQ(opened.output(), nullptr) << c.tile;
        }
        const QString name = QString::fromLatin1(c.tile).toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
        testing::saveScreenshot(opened.dialog, kSuite, QStringLiteral("adhoc_editor_") + name);
        if (c.output) {
            opened.output()->clear();
            QTest::mouseClick(opened.run(), Qt::LeftButton);
            EXPECT_EQ(opened.refusal(window.get()), QLatin1String(c.refusal)) << c.tile;
            EXPECT_TRUE(opened.dialog->isVisible()) << c.tile;
        }
        QPointer<QDialog> guard(opened.dialog);
        opened.dialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible(), 5000);
    }
}

TEST_F(ViewTablesFlowEditorsTest, ExtractAndSortRunOnTheFilteredRowsAndAskBeforeReplacingTheirTable) {
    filterViewer("amount > 100");
    const std::string filtered = scalar("SELECT count(*) FROM Ledger WHERE amount > 100");

    Opened extract = open("Extract Data");
    ASSERT_TRUE(extract.dialog);
    // The extract starts with the viewer's filter; the runner names the output, not the editor.
    auto* filter = extract.dialog->findChild<ui::FormulaExpressionField*>("filterExpression");
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->text(), QStringLiteral("amount > 100"));
    EXPECT_FALSE(extract.dialog->findChild<QWidget*>("outputSection")->isVisible());
    EXPECT_EQ(extract.dialog->findChild<QLabel*>("adhocSourceTable")->text(), QStringLiteral("Source table: Ledger"));
    ASSERT_TRUE(run(extract));
    EXPECT_EQ(scalar("SELECT count(*) FROM Ledger_extract"), filtered);
    EXPECT_EQ(scalar("SELECT count(*) FROM Ledger_extract WHERE amount <= 100"), "0");

    // A second run names an existing table: it asks, and Cancel keeps the dialog and the table.
    scalar("CREATE OR REPLACE TABLE Ledger_sorted AS SELECT 'older' AS kept");
    ASSERT_TRUE(QMetaObject::invokeMethod(sidebar, [this] { sidebar->reload(); }));
    QSignalSpy reloaded(sidebar, &ui::SidebarController::reloaded);
    ASSERT_TRUE(reloaded.wait(5000));
    Opened sort = open("Sort Data");
    ASSERT_TRUE(sort.dialog);
    EXPECT_TRUE(sort.dialog->findChild<QLabel*>("adhocSourceTable"));
    QSignalSpy asked(runner, &ui::ViewTablesAdhocRunner::dialogOpened);
    QTest::mouseClick(sort.run(), Qt::LeftButton);
    ASSERT_TRUE(asked.count() > 0 || asked.wait(5000));
    auto* question = asked.first().first().value<QDialog*>();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->objectName(), QStringLiteral("adhocReplaceTableDialog"));
    question->reject();
    EXPECT_EQ(scalar("SELECT kept FROM Ledger_sorted"), "older");
    ASSERT_TRUE(sort.dialog->isVisible());

    // The sort starts on the first field, ascending; the filtered rows come out in id order.
    sort.output()->setText(QStringLiteral("Ledger_by_id"));
    ASSERT_TRUE(run(sort));
    EXPECT_EQ(scalar("SELECT count(*) FROM Ledger_by_id"), filtered);
    EXPECT_EQ(scalar("SELECT string_agg(id::VARCHAR, ',') FROM Ledger_by_id"),
              scalar("SELECT string_agg(id::VARCHAR, ',' ORDER BY id) FROM Ledger WHERE amount > 100"));
    EXPECT_EQ(scalar("SELECT kept FROM Task001"), "flow result");
    EXPECT_EQ(scalar("SELECT count(*) FROM duckdb_tables() WHERE table_name LIKE 'vt\\_%' ESCAPE '\\'"), "0");
}

TEST_F(ViewTablesFlowEditorsTest, DefineFieldChangesTheViewedTableAndSetVariableSetsASessionVariable) {
    Opened define = open("Define Field");
    ASSERT_TRUE(define.dialog);
    EXPECT_TRUE(define.dialog->findChild<QLabel*>("adhocNote")->text().startsWith(
        QStringLiteral("The new column is added to this table")));
    // Run with nothing entered: the editor's own check refuses and the dialog stays.
    QTest::mouseClick(define.run(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!define.refusal(window.get()).isEmpty(), 5000);
    EXPECT_TRUE(define.dialog->isVisible());
    QTest::keyClicks(define.dialog->findChild<QLineEdit*>("fieldName"), "double_amount");
    QPlainTextEdit* formula = define.dialog->findChild<ui::FormulaExpressionField*>("formula")->textWidget();
    formula->setFocus();
    QTest::keyClicks(formula, "amount * 2");
    testing::saveScreenshot(define.dialog, kSuite, QStringLiteral("adhoc_define_field_configured"));
    ASSERT_TRUE(run(define));
    EXPECT_EQ(scalar("SELECT count(*) FROM Ledger WHERE double_amount = amount * 2"), "1000");

    Opened variable = open("Set Variable");
    ASSERT_TRUE(variable.dialog);
    QTest::keyClicks(variable.dialog->findChildren<QLineEdit*>("variableName").front(), "vLimit");
    QTest::keyClicks(variable.dialog->findChildren<QLineEdit*>("variableValue").front(), "42");
    ASSERT_TRUE(run(variable));
    EXPECT_EQ(scalar("SELECT getvariable('vLimit')"), "42");
}

TEST_F(ViewTablesFlowEditorsTest, AnExportSampleAndRunningTotalsTakeTheFilteredRows) {
    filterViewer("amount > 100");
    const std::string filtered = scalar("SELECT count(*) FROM Ledger WHERE amount > 100");

    Opened exported = open("Export to Delimited");
    ASSERT_TRUE(exported.dialog);
    // Run without a path is refused.
    auto* path = exported.dialog->findChild<QLineEdit*>("delimitedPath");
    path->clear();
    QTest::mouseClick(exported.run(), Qt::LeftButton);
    EXPECT_EQ(exported.refusal(window.get()), QStringLiteral("Enter an export file path"));
    const std::string base = (dir / "ledger_out").string();
    path->setText(QString::fromStdString(base));
    ASSERT_TRUE(run(exported));
    std::ifstream file(base + ".csv");
    ASSERT_TRUE(file.is_open());
    int lines = 0;
    for (std::string line; std::getline(file, line);) ++lines;
    EXPECT_EQ(lines, std::stoi(filtered) + 1);  // the header line and the filtered rows

    Opened sample = open("Sample");
    ASSERT_TRUE(sample.dialog);
    ASSERT_TRUE(run(sample));  // "Random Rows|100|"
    EXPECT_EQ(scalar("SELECT count(*) FROM Ledger_sample"), "100");
    EXPECT_EQ(scalar("SELECT count(*) FROM Ledger_sample WHERE amount <= 100"), "0");

    Opened totals = open("Running Totals");
    ASSERT_TRUE(totals.dialog);
    QTest::mouseClick(totals.run(), Qt::LeftButton);
    EXPECT_EQ(totals.refusal(window.get()), QStringLiteral("Select at least one total field"));
    addField(totals.dialog, "totalAvailable", "amount");
    auto* editor = totals.dialog->findChild<ui::RunningTotalsEditor*>();
    ASSERT_TRUE(editor);
    QTRY_VERIFY_WITH_TIMEOUT(editor->fieldConfig().rfind("fields:amount;", 0) == 0, 5000);
    ASSERT_TRUE(run(totals));
    // The totals run in the filtered rows' order.
    EXPECT_EQ(scalar("SELECT count(*) FROM Ledger_running_totals"), filtered);
    EXPECT_EQ(scalar("SELECT max(RunningTotal_amount) FROM Ledger_running_totals"),
              scalar("SELECT sum(amount) FROM Ledger WHERE amount > 100"));
    EXPECT_EQ(scalar("SELECT count(*) FROM duckdb_tables() WHERE table_name = 'vt_adhoc_filtered_rows'"), "0");
}

// A project whose Benford results table Ledger_digits (of Ledger's id) is on view.
class ViewTablesBenfordPngTest : public ViewTablesFlowEditorsTest {
protected:
    ViewTablesBenfordPngTest()
        : ViewTablesFlowEditorsTest(
              "AdhocPng.qxj",
              "CREATE TABLE Ledger AS SELECT range + 1 AS id FROM range(1000);"
              "CREATE TABLE Ledger_digits AS WITH c AS (SELECT left(id::VARCHAR, 1)::INTEGER AS digit, count(*) AS n "
              "FROM Ledger GROUP BY 1) SELECT digit, n AS actual_count, (n / 10.0)::DOUBLE AS actual_percent, "
              "(log10(1 + 1.0 / digit) * 100)::DOUBLE AS expected_percent, (n / 10.0 - log10(1 + 1.0 / digit) * "
              "100)::DOUBLE AS difference_percent, 0.0::DOUBLE AS chi_square_component, 'Low' AS risk_flag FROM c;"
              "INSERT INTO qxj_meta.table_metadata (table_name, created_source, creation_sql, table_kind, "
              "benford_source_table, benford_analyzed_field, benford_leading_digits) VALUES ('Ledger_digits', "
              "'View Tables ad-hoc', 'CREATE TABLE Ledger_digits', 'benford_analysis', 'Ledger', 'id', 1)",
              "Ledger_digits") {}
};

// Export to PNG on a Benford results table: the flow's Export to PNG editor, with Run, writes the
// results chart the Benford viewer draws into the chosen folder and name.
TEST_F(ViewTablesBenfordPngTest, ExportToPngDrawsTheViewedBenfordResultsIntoTheChosenFile) {
    registerFileExports();
    filterViewer("digit > 3");  // the picture shows the whole results table all the same
    Opened png = open("Export to PNG");
    ASSERT_TRUE(png.dialog);
    EXPECT_EQ(png.run()->text(), QStringLiteral("Run"));
    auto* name = png.dialog->findChild<QLineEdit*>("pngFileName");
    ASSERT_TRUE(name);
    name->selectAll();
    QTest::keyClicks(name, "ledger digits");
    const std::filesystem::path folder = dir / "pngs";
    std::filesystem::create_directories(folder);
    QTest::mouseClick(png.dialog->findChild<QWidget*>("browseFolder"), Qt::LeftButton);
    QFileDialog* chooser = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((chooser = window->findChild<QFileDialog*>("selectExportFolder")) != nullptr, 5000);
    chooser->setDirectory(QString::fromStdString(folder.string()));
    chooser->selectFile(QString::fromStdString(folder.string()));
    static_cast<QDialog*>(chooser)->accept();
    QTRY_COMPARE_WITH_TIMEOUT(png.dialog->findChild<QLabel*>("exportFolder")->toolTip().toStdString(), folder.string(),
                              5000);
    testing::saveScreenshot(png.dialog, kSuite, QStringLiteral("adhoc_export_png_dialog"));
    ASSERT_TRUE(run(png));
    const std::filesystem::path file = folder / "ledger digits.png";
    ASSERT_TRUE(std::filesystem::exists(file));
    const QImage image(QString::fromStdString(file.string()));
    EXPECT_EQ(image.width(), 1840);
    EXPECT_GT(image.height(), 600);
    image.save(QStringLiteral(FERNHOLLOW_BINARY_DIR "/screens/viewer/adhoc_export_png_file.png"));
    // The run was the window's: no surface is left behind for a later batch-like run.
    const PngExportSurfaceProvider provider = exportToPngUiContextProvider();
    EXPECT_TRUE(!provider || !provider());
}

}  // namespace
}  // namespace fernhollow
