// The inline visualization editor in a real window: opening on a table, choosing the type and the
// fields, the preview after its delay, field warnings on a change of table, saving into
// qxj_meta.visualizations, reopening from the sidebar and the duplicate-name question.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

#include "visualization_fixture.h"

#include "core/visualization/png_metadata_chunk.h"
#include "core/visualization/visualization_record.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "support/wait_for_event.h"

namespace fernhollow {
namespace {

using testing::chooseField;
using testing::chooseText;
using testing::clickButton;
using testing::labelText;
using testing::shootViz;
using testing::visibleDialog;
using testing::shown;
using testing::vizScalar;

// A check box takes clicks on its box and label only.
void clickCheck(QCheckBox* box) {
    // A fatal assertion in a void helper returns from the helper alone, so a missing box is
    // recorded as a failure while the calling test runs on to its next checks.
    ASSERT_NE(box, nullptr);
    // The point lies 8 pixels in from the left edge at half height, on the indicator. Without it
    // mouseClick aims at the widget's centre, which can miss both box and label when the layout
    // stretches the check box.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Every test drives its own main window over a fresh project with the tables Ledger and Regions,
// so row counts in qxj_meta.visualizations start at zero. The database gateway is shared by the
// whole process, so tests cannot overlap: the window member opens the project before the test body
// and closes it afterwards. The usual path is openOn for a settled editor, configureBar for a
// previewed chart, then a save or an export through saveAsPng. Editor pointers belong to the
// window and must be fetched again after an editor is closed.
class VisualizationEditorTest : public ::testing::Test {
protected:
    // Built before the test body and destroyed after it. Its destructor resets the main window
    // first and then closes the project, so no widget outlives the database it reads.
    testing::VisualizationWindow w;

    // Save as PNG, answering its file dialog with `file`; the written file's metadata, none when
    // nothing was written.
    std::optional<nlohmann::json> saveAsPng(ui::CreateVisualizationDialog* editor, const std::filesystem::path& file) {
        // clickButton does nothing when the button is not shown, so a missing button surfaces as
        // the timeout below and an empty result, not as a crash.
        clickButton(editor, "visualizationSavePng");
        QFileDialog* chooser = nullptr;
        // The condition assigns chooser each time it is polled, so a successful wait also leaves
        // the pointer set for the lines that follow.
        if (!fernhollow::testing::waitForEvent([&] { return (chooser = visibleDialog<QFileDialog>("saveVisualizationPngDialog")); },
                             5000))
            return std::nullopt;
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Save Visualization as PNG"));
        chooser->selectFile(QString::fromStdString(file.string()));
        // QFileDialog narrows accept() to protected, while QDialog has it public. The cast makes
        // the call compile, and as accept() is virtual it still runs the file dialog's own
        // version.
        static_cast<QDialog*>(chooser)->accept();
        // Works out the name the export should end up with: "vendor spend" has no .png extension
        // and becomes "vendor spend.png", while "cost.PNG" matches regardless of case and stays as
        // it is.
        const bool named = QString::fromStdString(file.extension().string()).compare(".png", Qt::CaseInsensitive) == 0;
        const std::filesystem::path written = file.string() + (named ? "" : ".png");
        // Both conditions are needed: the file can exist while it is still being written, and the
        // saving flag alone says nothing about whether a file came out.
        if (!fernhollow::testing::waitForEvent([&] { return std::filesystem::exists(written) && !editor->state().isSavingPng(); }, 10000))
            return std::nullopt;
        std::ifstream in(written, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // The metadata is read back from the bytes on disk, not from the editor, so the tests
        // check what a reader of the file would find. A PNG without the text chunk gives an empty
        // result.
        const auto text = readPngItXtChunk(bytes);
        if (!text) return std::nullopt;
        const QString folder = QStringLiteral(FERNHOLLOW_BINARY_DIR "/screens/") + testing::kVizSuite;
        QDir().mkpath(folder);
        const QString copy = folder + "/editor_" + QString::fromStdString(written.stem().string()) + ".png";
        // QFile::copy refuses to overwrite, so a copy left by an earlier run has to go first or
        // the screens folder would keep showing the old picture.
        QFile::remove(copy);
        QFile::copy(QString::fromStdString(written.string()), copy);
        // Malformed JSON makes parse throw, which fails the test; it is not reported as an empty
        // result.
        return nlohmann::json::parse(*text);
    }

    // Opens a new editor on the table and waits until it is settled. The result may be null when
    // no editor came up, so callers assert on it before use; a timeout while settling is not
    // reported here.
    ui::CreateVisualizationDialog* openOn(const std::string& table) {
        // The spy has to exist before openCreator, because the signal may be emitted during that
        // call.
        QSignalSpy opened(w.charts, &ui::VisualizationWorkspaceView::editorOpened);
        w.charts->openCreator(table);
        // Waiting after the signal has already arrived would sit out the full five seconds for a
        // second one, hence the count check.
        if (opened.count() == 0) opened.wait(5000);
        ui::CreateVisualizationDialog* editor = w.editor();
        if (editor) (void)fernhollow::testing::waitForEvent([&] { return editor->isSettled(); }, 5000);
        return editor;
    }
    // Category vendor, value amount on a bar chart, then the preview.
    void configureBar(ui::CreateVisualizationDialog* editor) {
        QTest::mouseClick(shown<QAbstractButton>(editor, "chartTypeTile_bar"), Qt::LeftButton);
        // A failed assertion leaves this helper but not the calling test, which then goes on with
        // a half configured chart.
        ASSERT_TRUE(chooseField(editor, "categoryDropdown", "vendor"));
        ASSERT_TRUE(chooseField(editor, "valueDropdown", "amount"));
        // The vendor is 'V' followed by range % 9, so the 90 rows fall into V0 to V8 and the
        // grouped preview has 9 rows.
        QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled() && editor->state().previewRows().size() == 9, 5000);
    }
};

TEST_F(VisualizationEditorTest, OpensOnATableAndThePreviewFollowsTheFieldsAfterItsDelay) {
    ui::CreateVisualizationDialog* editor = openOn("Ledger");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(w.window->pageState().viewMode(), UiViewMode::ViewVisualization);
    EXPECT_EQ(labelText(editor, "visualizationEditorTitle"), "Create Visualization");
    auto* source = shown<QComboBox>(editor, "sourceTableSelector");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->currentText(), "Ledger");
    // Ledger's columns are id, vendor, amount and cost.
    EXPECT_EQ(editor->state().fields().size(), 4u);
    EXPECT_EQ(labelText(editor, "previewMessage"), "Select a category and value field to preview the chart.");
    shootViz(w.window.get(), "editor_new_on_ledger");

    QTest::mouseClick(shown<QAbstractButton>(editor, "chartTypeTile_bar"), Qt::LeftButton);
    EXPECT_EQ(labelText(editor, "settingsPanelTitle"), "Bar Chart");
    ASSERT_TRUE(chooseField(editor, "categoryDropdown", "vendor"));
    // Only numeric fields are offered as the value.
    auto* value = shown<QComboBox>(editor, "valueDropdown");
    ASSERT_NE(value, nullptr);
    // findData gives -1 for an entry that is not in the list; vendor is text and must be absent
    // here though the category list offers it.
    EXPECT_EQ(value->findData("vendor"), -1);
    EXPECT_GE(value->findData("amount"), 0);
    // Taken before the value is chosen, since that choice completes the pair of fields a preview
    // needs. Everything from here to the settled state should add exactly one to the count.
    const int before = editor->state().previewGeneration();
    ASSERT_TRUE(chooseField(editor, "valueDropdown", "amount"));
    // A burst of changes inside the delay runs one query.
    for (const char* aggregation : {"Count", "Average", "Sum"}) ASSERT_TRUE(chooseText(editor, "aggregationDropdown", aggregation));
    // The choose helpers emit the combo box signal directly and do not wait, so the delay has not
    // run out and no query may have been counted yet.
    EXPECT_EQ(editor->state().previewGeneration(), before);
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled() && !editor->state().previewRows().empty(), 5000);
    EXPECT_EQ(editor->state().previewGeneration(), before + 1);
    EXPECT_EQ(editor->state().previewRows().size(), 9u);
    // The burst ended on Sum, and a sum is titled without naming the aggregation.
    EXPECT_EQ(editor->state().titleText(), "amount by vendor");
    EXPECT_EQ(shown<QLineEdit>(editor, "chartTitleField")->text(), "amount by vendor");
    // The title follows the aggregation: a count is not titled as the amounts.
    ASSERT_TRUE(chooseText(editor, "aggregationDropdown", "Count"));
    EXPECT_EQ(shown<QLineEdit>(editor, "chartTitleField")->text(), "Count of amount by vendor");
    ASSERT_TRUE(chooseText(editor, "aggregationDropdown", "Sum"));
    // The change to Count and back to Sum has to finish before the screenshot and before the
    // generation is sampled below, or its query would be counted against the check boxes.
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled(), 5000);
    EXPECT_NE(shown<QWidget>(editor, "chartView"), nullptr);
    shootViz(w.window.get(), "editor_bar_preview");

    // "Show legend" redraws without a query; "Sort by value" queries again.
    const int generation = editor->state().previewGeneration();
    clickCheck(shown<QCheckBox>(editor, "showLegend"));
    // One click turns the legend off, which also shows that a new chart starts with it on.
    EXPECT_FALSE(editor->state().config().showLegend);
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled(), 5000);
    EXPECT_EQ(editor->state().previewGeneration(), generation);
    clickCheck(shown<QCheckBox>(editor, "sortDescending"));
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled() && editor->state().previewGeneration() == generation + 1, 5000);
    // Unticking the descending order leaves the rows ascending, so the first vendor's total must
    // now be below the last one's.
    EXPECT_LT(editor->state().previewRows().front().value, editor->state().previewRows().back().value);

    // Line charts add the series, compare and line style controls; the compare list leaves out the value.
    QTest::mouseClick(shown<QAbstractButton>(editor, "chartTypeTile_line"), Qt::LeftButton);
    auto* compare = shown<QComboBox>(editor, "compareDropdown");
    ASSERT_NE(compare, nullptr);
    // Comparing the value field with itself would draw the same series twice, so amount is missing
    // while cost, the other numeric measure, is offered.
    EXPECT_EQ(compare->findData("amount"), -1);
    EXPECT_GE(compare->findData("cost"), 0);
    EXPECT_NE(shown<QWidget>(editor, "lineStyleHelp"), nullptr);
    // A line runs along its categories in order: no sort by value is offered.
    EXPECT_EQ(shown<QCheckBox>(editor, "sortDescending"), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled() && !editor->state().previewRows().empty(), 5000);
    const auto& lineRows = editor->state().previewRows();
    // The bar preview was last sorted by value, so this fails if the line chart keeps that order.
    // Vendor names differ in one digit, so comparing them as text gives V0, V1 and so on to V8.
    EXPECT_TRUE(std::is_sorted(lineRows.begin(), lineRows.end(),
                               [](const auto& a, const auto& b) { return a.category < b.category; }));
    shootViz(w.window.get(), "editor_line_settings");

    // Pie: the donut switch and the percentage box instead.
    QTest::mouseClick(shown<QAbstractButton>(editor, "chartTypeTile_pie"), Qt::LeftButton);
    // shown() returns null both for a control that was removed and for one that is merely hidden,
    // which matters because replaced panels linger until the event loop runs.
    EXPECT_EQ(shown<QComboBox>(editor, "compareDropdown"), nullptr);
    EXPECT_NE(shown<QCheckBox>(editor, "showPercentage"), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled() && !editor->state().previewRows().empty(), 5000);
    shootViz(w.window.get(), "editor_pie_preview");
}

TEST_F(VisualizationEditorTest, ScatterSettingsDriveThePointQueryAndItsStatistics) {
    ui::CreateVisualizationDialog* editor = openOn("Ledger");
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(shown<QAbstractButton>(editor, "chartTypeTile_scatter"), Qt::LeftButton);
    EXPECT_EQ(labelText(editor, "previewMessage"), "Select X-axis and Y-axis fields to preview the chart.");
    ASSERT_TRUE(chooseField(editor, "xAxisDropdown", "cost"));
    ASSERT_TRUE(chooseField(editor, "yAxisDropdown", "amount"));
    // A scatter chart plots rows, not groups: all 90 Ledger rows come back where the bar chart had
    // 9.
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled() && editor->state().scatterPoints().size() == 90, 5000);
    EXPECT_EQ(editor->state().titleText(), "amount vs cost");
    EXPECT_TRUE(editor->state().trendStats().has_value());
    // The prefix is enough here; the coefficient itself depends on the generated data.
    EXPECT_TRUE(labelText(editor, "trendStatsLine").startsWith("Current: r = "));

    // Size by field: the bubble controls replace the point size.
    ASSERT_TRUE(chooseText(editor, "pointStyleDropdown", "Size by Field (Bubble Chart)"));
    EXPECT_EQ(shown<QWidget>(editor, "pointSizeSlider"), nullptr);
    auto* maxSlider = shown<QSlider>(editor, "bubbleMaxSlider");
    ASSERT_NE(maxSlider, nullptr);
    maxSlider->setValue(1);  // 3, below the minimum of 4
    EXPECT_EQ(editor->state().config().bubbleMaxSize, 3.0);
    // The minimum follows the maximum down from 4 to 3, keeping the rule that the smallest bubble
    // is never larger than the largest.
    EXPECT_EQ(editor->state().config().bubbleMinSize, 3.0);
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled(), 5000);
    // Bubble style needs a third field, so the chart gives way to a prompt until one is chosen,
    // even though both axes are still set.
    EXPECT_EQ(labelText(editor, "previewMessage"), "Select X-axis, Y-axis, and a Bubble Size field to preview the chart.");

    // Axis limits: a lone minus keeps the limit, then -5 sets it.
    auto* yMin = shown<QLineEdit>(editor, "yAxisMinField");
    ASSERT_NE(yMin, nullptr);
    yMin->setFocus();
    QTest::keyClicks(yMin, "x-");
    // The letter is refused by the field and the minus is kept, as it may begin a negative number.
    EXPECT_EQ(yMin->text(), "-");
    EXPECT_FALSE(editor->state().config().yAxisMin.has_value());
    QTest::keyClicks(yMin, "5");
    // An empty optional never equals a number, so this one comparison proves both that the limit
    // is set and that it is -5.
    EXPECT_EQ(editor->state().config().yAxisMin, -5.0);
    // Fixed size drops the need for a bubble field, so the points must return with the same two
    // axes.
    ASSERT_TRUE(chooseText(editor, "pointStyleDropdown", "Fixed Size (Scatter Diagram)"));
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled() && !editor->state().scatterPoints().empty(), 5000);
    auto* scroll = shown<QScrollArea>(editor, "settingsScroll");
    ASSERT_NE(scroll, nullptr);
    shootViz(w.window.get(), "editor_scatter_preview");
    // The settings are taller than their panel; scrolling to the end brings the lower controls
    // into the second screenshot.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    shootViz(w.window.get(), "editor_scatter_settings_bottom");
}

TEST_F(VisualizationEditorTest, ChangingToATableWithoutTheFieldsAsksAndWarns) {
    ui::CreateVisualizationDialog* editor = openOn("Ledger");
    ASSERT_NE(editor, nullptr);
    // Choosing vendor is what provokes the question, as Regions has just region and amount.
    configureBar(editor);
    editor->selectSourceTable("Regions");
    ui::ChoiceDialog* question = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((question = visibleDialog("fieldsMismatchDialog")) != nullptr, 5000);
    EXPECT_TRUE(question->findChild<QLabel*>() != nullptr);
    shootViz(question, "fields_mismatch_question");
    clickButton(question, "fieldsMismatchCancel");
    // The source table reads Ledger during the pending change too, so the checks below mean
    // something only once the change has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!editor->state().isChangingSourceTable(), 5000);
    EXPECT_EQ(editor->state().sourceTable(), "Ledger");
    // The selector has to fall back along with the state, or it would name a table the chart does
    // not use.
    EXPECT_EQ(shown<QComboBox>(editor, "sourceTableSelector")->currentText(), "Ledger");

    editor->selectSourceTable("Regions");
    QTRY_VERIFY_WITH_TIMEOUT((question = visibleDialog("fieldsMismatchDialog")) != nullptr, 5000);
    clickButton(question, "fieldsMismatchContinue");
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled() && editor->state().sourceTable() == "Regions", 5000);
    // Regions also has an amount column, so the value field survives and the category alone is
    // reported.
    EXPECT_EQ(labelText(editor, "fieldWarnings"), "The category field vendor is not available in the selected table.");
    EXPECT_EQ(editor->state().sourceTableId(), "Regions");
    shootViz(w.window.get(), "editor_field_warnings");

    // A table that is gone is refused with a red message.
    DuckDbManager::instance().execute("DROP TABLE Ledger");
    editor->selectSourceTable("Ledger");
    QTRY_COMPARE_WITH_TIMEOUT(w.messageText(), QStringLiteral("Table \"Ledger\" is not available."), 5000);
    EXPECT_EQ(editor->state().sourceTable(), "Regions");
}

TEST_F(VisualizationEditorTest, SavingStoresTheVisualizationAndTheSidebarOpensItAgain) {
    ui::CreateVisualizationDialog* editor = openOn("Ledger");
    ASSERT_NE(editor, nullptr);
    configureBar(editor);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    clickButton(editor, "visualizationSave");
    QTRY_COMPARE_WITH_TIMEOUT(w.messageText(), QStringLiteral("Saved visualization \"amount by vendor\""), 5000);
    EXPECT_FALSE(editor->hasUnsavedChanges());
    // vizScalar returns text, so counts are compared with strings.
    EXPECT_EQ(vizScalar("SELECT count(*) FROM qxj_meta.visualizations"), "1");
    EXPECT_EQ(vizScalar("SELECT name FROM qxj_meta.visualizations"), "amount by vendor");
    EXPECT_EQ(vizScalar("SELECT chart_type FROM qxj_meta.visualizations"), "bar");
    // Kept to prove after reopening that the editor holds this very record and not a new one.
    const std::string id = vizScalar("SELECT visualization_id FROM qxj_meta.visualizations");
    // The sidebar's list is awaited separately from the message, and front() below needs a list
    // that is not empty.
    QTRY_VERIFY_WITH_TIMEOUT(!w.sidebar->contents().visualizations.empty(), 5000);
    EXPECT_EQ(w.sidebar->contents().visualizations.front().name, "amount by vendor");
    EXPECT_EQ(shown<QPushButton>(editor, "visualizationSave")->text(), "Save Changes");

    // A second save updates the same row.
    shown<QLineEdit>(editor, "chartSubtitleField")->setFocus();
    QTest::keyClicks(shown<QLineEdit>(editor, "chartSubtitleField"), "FY2026");
    EXPECT_TRUE(editor->hasUnsavedChanges());
    clickButton(editor, "visualizationSave");
    // A later save has its own wording, so this wait cannot be satisfied by the message left over
    // from the first save.
    QTRY_COMPARE_WITH_TIMEOUT(w.messageText(), QStringLiteral("Visualization saved"), 5000);
    EXPECT_EQ(vizScalar("SELECT count(*) FROM qxj_meta.visualizations"), "1");
    EXPECT_NE(vizScalar("SELECT viz_json FROM qxj_meta.visualizations").find("FY2026"), std::string::npos);

    // Closing goes blank; the sidebar's Open brings it back unchanged and clean.
    QTest::mouseClick(shown<QAbstractButton>(editor, "visualizationEditorClose"), Qt::LeftButton);
    EXPECT_EQ(w.window->pageState().viewMode(), UiViewMode::Blank);
    // A fresh spy counts from zero, so a count of one can come from the reopening alone. The
    // closed editor's pointer is not used again; it is replaced once the signal has arrived.
    QSignalSpy opened(w.charts, &ui::VisualizationWorkspaceView::editorOpened);
    w.sidebar->openItem(w.sidebar->contents().visualizations.front());
    QTRY_VERIFY_WITH_TIMEOUT(opened.count() == 1, 5000);
    editor = w.editor();
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled() && !editor->state().previewRows().empty(), 5000);
    EXPECT_EQ(labelText(editor, "visualizationEditorTitle"), "Edit Visualization");
    EXPECT_EQ(editor->state().params().existingRecord->visualizationId, id);
    EXPECT_EQ(shown<QComboBox>(editor, "categoryDropdown")->currentData().toString(), "vendor");
    EXPECT_EQ(shown<QLineEdit>(editor, "chartSubtitleField")->text(), "FY2026");
    // Filling the controls from the stored record must not be taken for edits by the user.
    EXPECT_FALSE(editor->hasUnsavedChanges());
    EXPECT_EQ(w.window->pageState().viewMode(), UiViewMode::ViewVisualization);
    shootViz(w.window.get(), "editor_reopened_from_sidebar");
}

// Save as PNG writes the previewed chart with its footer; a scatter chart reads its points again.
TEST_F(VisualizationEditorTest, SaveAsPngWritesThePreviewedChartWithItsFooterAndMetadata) {
    ui::CreateVisualizationDialog* editor = openOn("Ledger");
    ASSERT_NE(editor, nullptr);
    auto* png = shown<QPushButton>(editor, "visualizationSavePng");
    ASSERT_NE(png, nullptr);
    EXPECT_FALSE(png->isEnabled());  // nothing previewed yet
    configureBar(editor);
    EXPECT_TRUE(png->isEnabled());
    // The name is given without an extension, so this export also covers the appended .png.
    const auto bar = saveAsPng(editor, w.dir.path() / "vendor spend");
    ASSERT_TRUE(bar);
    EXPECT_EQ((*bar)["visualizationType"], "bar");
    // For a grouped chart the record count is the number of categories, not the 90 source rows.
    EXPECT_EQ((*bar)["recordCount"], 9);
    EXPECT_EQ((*bar)["sourceTable"], "Ledger");
    const QImage image(QString::fromStdString((w.dir.path() / "vendor spend.png").string()));
    // The export has its own fixed size, independent of the preview, which sits in a window of
    // 1400 by 900.
    EXPECT_EQ(image.width(), 1920);
    EXPECT_EQ(image.height(), 1680);  // the footer is always drawn from the editor
    QTRY_COMPARE_WITH_TIMEOUT(w.messageText(),
                              QStringLiteral("PNG saved to ") +
                                  QString::fromStdString((w.dir.path() / "vendor spend.png").string()),
                              5000);
    EXPECT_TRUE(png->isEnabled());
    EXPECT_EQ(png->text(), QStringLiteral("Save as PNG"));
    // Exporting stores nothing and leaves the change tracking alone.
    EXPECT_EQ(vizScalar("SELECT count(*) FROM qxj_meta.visualizations"), "0");
    EXPECT_TRUE(editor->hasUnsavedChanges());

    QTest::mouseClick(shown<QAbstractButton>(editor, "chartTypeTile_scatter"), Qt::LeftButton);
    ASSERT_TRUE(chooseField(editor, "xAxisDropdown", "cost"));
    ASSERT_TRUE(chooseField(editor, "yAxisDropdown", "amount"));
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled() && editor->state().scatterPoints().size() == 90, 5000);
    // A row added after the preview reaches the export, which reads the points again.
    DuckDbManager::instance().execute("INSERT INTO Ledger VALUES (91, 'V1', 20.00, 3.0)");
    const auto scatter = saveAsPng(editor, w.dir.path() / "cost.PNG");
    ASSERT_TRUE(scatter);
    EXPECT_EQ((*scatter)["visualizationType"], "scatter");
    EXPECT_EQ((*scatter)["recordCount"], 91);

    // Cancelling the file dialog writes nothing and shows nothing.
    clickButton(editor, "visualizationSavePng");
    QFileDialog* chooser = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((chooser = visibleDialog<QFileDialog>("saveVisualizationPngDialog")) != nullptr, 5000);
    chooser->reject();
    // A cancelled dialog has to end the saving state as well, or the button would stay disabled.
    QTRY_VERIFY_WITH_TIMEOUT(!editor->state().isSavingPng(), 5000);
    EXPECT_TRUE(png->isEnabled());
}

// A stored chart given another title and saved as PNG is named in the PNG as it is shown now,
// not under the name it was stored with.
TEST_F(VisualizationEditorTest, APngNamesTheChartAsItIsShownNotAsItWasStored) {
    ui::CreateVisualizationDialog* editor = openOn("Ledger");
    ASSERT_NE(editor, nullptr);
    configureBar(editor);
    clickButton(editor, "visualizationSave");
    QTRY_VERIFY_WITH_TIMEOUT(vizScalar("SELECT count(*) FROM qxj_meta.visualizations") == "1", 5000);
    const std::string stored = vizScalar("SELECT name FROM qxj_meta.visualizations");
    // The row can be seen in the database before the editor has taken over the record. Waiting for
    // it ensures that the export starts from a stored chart, the case under test.
    QTRY_VERIFY_WITH_TIMEOUT(editor->state().params().existingRecord.has_value(), 5000);
    auto* title = shown<QLineEdit>(editor, "chartTitleField");
    ASSERT_NE(title, nullptr);
    // Selecting everything first makes the typed text replace the title instead of being inserted
    // into it.
    title->selectAll();
    QTest::keyClicks(title, "Spend per vendor");
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled(), 5000);
    const auto png = saveAsPng(editor, w.dir.path() / "renamed chart");
    ASSERT_TRUE(png);
    // Were the stored name equal to the new title, the check after this one would pass whichever
    // of the two was exported.
    EXPECT_NE(stored, "Spend per vendor");
    EXPECT_EQ((*png)["visualizationName"], "Spend per vendor");
}

TEST_F(VisualizationEditorTest, ADuplicateNameAsksAndReplaceKeepsOneRow) {
    ui::CreateVisualizationDialog* first = openOn("Ledger");
    ASSERT_NE(first, nullptr);
    configureBar(first);
    clickButton(first, "visualizationSave");
    QTRY_VERIFY_WITH_TIMEOUT(vizScalar("SELECT count(*) FROM qxj_meta.visualizations") == "1", 5000);
    const std::string firstId = vizScalar("SELECT visualization_id FROM qxj_meta.visualizations");

    ui::CreateVisualizationDialog* second = openOn("Ledger");
    ASSERT_NE(second, nullptr);
    // The second creator must bring up a new editor without a stored record; saving again from the
    // first would update its own row and ask nothing.
    ASSERT_NE(second, first);
    configureBar(second);
    auto* title = second->findChild<QLineEdit*>("chartTitleField");
    title->selectAll();
    // Differs from the stored "amount by vendor" in case alone, so the question appears only if
    // names are compared without regard to case.
    QTest::keyClicks(title, "AMOUNT BY VENDOR");
    clickButton(second, "visualizationSave");
    ui::ChoiceDialog* question = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((question = visibleDialog("duplicateNameDialog")) != nullptr, 5000);
    shootViz(question, "duplicate_name_question");
    clickButton(question, "duplicateDifferentTitle");
    // Asking for another title ends the save without writing: the single row remains and the
    // second chart still counts as unsaved.
    QTRY_VERIFY_WITH_TIMEOUT(!second->state().isSaving(), 5000);
    EXPECT_EQ(vizScalar("SELECT count(*) FROM qxj_meta.visualizations"), "1");
    EXPECT_TRUE(second->hasUnsavedChanges());

    clickButton(second, "visualizationSave");
    QTRY_VERIFY_WITH_TIMEOUT((question = visibleDialog("duplicateNameDialog")) != nullptr, 5000);
    clickButton(question, "duplicateReplace");
    QTRY_COMPARE_WITH_TIMEOUT(w.messageText(), QStringLiteral("Saved visualization \"AMOUNT BY VENDOR\""), 5000);
    EXPECT_EQ(vizScalar("SELECT count(*) FROM qxj_meta.visualizations"), "1");
    EXPECT_EQ(vizScalar("SELECT name FROM qxj_meta.visualizations"), "AMOUNT BY VENDOR");
    // Replace removes the old row and stores the chart under its own id. One row with the new name
    // but the old id would mean an update in place.
    EXPECT_NE(vizScalar("SELECT visualization_id FROM qxj_meta.visualizations"), firstId);
}

TEST_F(VisualizationEditorTest, ANewEditorWithoutATableAsksForOneAndRefusesToSave) {
    QSignalSpy opened(w.charts, &ui::VisualizationWorkspaceView::editorOpened);
    w.charts->openCreator(std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(opened.count() == 1, 5000);
    ui::CreateVisualizationDialog* editor = w.editor();
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled(), 5000);
    auto* source = shown<QComboBox>(editor, "sourceTableSelector");
    EXPECT_TRUE(editor->state().needsSourceTable());
    // No entry is preselected, so the editor does not settle on a table the user never picked.
    EXPECT_EQ(source->currentIndex(), -1);
    EXPECT_EQ(source->count(), 2);  // Ledger and Regions
    EXPECT_EQ(labelText(editor, "sourceTableHelp"), "Select a source table to begin.");
    EXPECT_EQ(labelText(editor, "previewMessage"), "Select a source table to configure this visualization.");
    // Searched with findChild because shown() skips hidden widgets and the note is expected to be
    // hidden at this point.
    auto* note = editor->findChild<QLabel*>("previewNote");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible()) << "no table to name yet: " << note->text().toStdString();
    // The editor's focus goes to the selector (hasFocus() also needs the window active, which a
    // loaded machine does not always grant an offscreen window in time).
    QTRY_VERIFY_WITH_TIMEOUT(source->window()->focusWidget() == source, 5000);
    shootViz(w.window.get(), "editor_needs_source_table");
    clickButton(editor, "visualizationSave");
    // Read without waiting: the refusal must appear during the click itself, before any save is
    // started.
    EXPECT_EQ(w.messageText(), "Select a source table before saving.");
    EXPECT_EQ(vizScalar("SELECT count(*) FROM qxj_meta.visualizations"), "0");

    // Choosing one loads its fields; the prompt goes.
    source->setCurrentIndex(source->findText("Ledger"));
    // setCurrentIndex does not emit activated(), which Qt reserves for choices made by the user,
    // so the signal is sent by hand.
    emit source->activated(source->currentIndex());
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled() && editor->state().sourceTable() == "Ledger", 5000);
    EXPECT_FALSE(editor->state().needsSourceTable());
    EXPECT_EQ(editor->state().fields().size(), 4u);
    // The same label found earlier becomes visible once there is a table for it to name.
    QTRY_VERIFY_WITH_TIMEOUT(note->isVisible(), 5000);
    EXPECT_EQ(note->text(), "Preview uses the current contents of Ledger. The source table is not modified.");
}

TEST_F(VisualizationEditorTest, TheViewTablesTileOpensTheEditorOnTheViewedTable) {
    auto& state = w.window->pageState();
    // The tile takes its table from the page state, so both the table and the data view mode are
    // set before the task is opened.
    state.setViewedTableName(std::string("Ledger"));
    state.setViewMode(UiViewMode::ViewData);
    QSignalSpy opened(w.charts, &ui::VisualizationWorkspaceView::editorOpened);
    // The runner passes the viewed table to the creator callback that the fixture installed, which
    // calls openCreator on the visualization view. The spy above is in place first in case that
    // happens within this call.
    w.runner->openTask("Visualization");
    QTRY_VERIFY_WITH_TIMEOUT(opened.count() == 1, 5000);
    EXPECT_EQ(state.viewMode(), UiViewMode::ViewVisualization);
    ui::CreateVisualizationDialog* editor = w.editor();
    QTRY_VERIFY_WITH_TIMEOUT(editor->isSettled(), 5000);
    EXPECT_EQ(editor->state().sourceTable(), "Ledger");
    // The table came along with the request, so the editor must not ask for one as it does when
    // opened without.
    EXPECT_FALSE(editor->state().needsSourceTable());

}

}  // namespace
}  // namespace fernhollow
