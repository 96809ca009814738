// The Visualization task's editor over a real flow and project: the chart goes into the task's
// configuration text (nothing into the project's store), the task's settings status follows, and
// the live preview draws a configuration from the project.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include "../editors/editor_test_flow.h"
#include "support/gtest_qtry.h"
#include "visualization_fixture.h"

#include "core/visualization/visualization_flow_task_config.h"
#include "ui/visualization/visualization_live_preview.h"

namespace fernhollow::ui {
namespace {

using fernhollow::testing::chooseField;
using fernhollow::testing::clickButton;
using fernhollow::testing::labelText;
using fernhollow::testing::shootViz;
using fernhollow::testing::shown;
using testing::EditorFlow;
using testing::EditorProject;

// Drives the Visualization task's editor and its live preview through their widgets. The editor
// tests open task t2, which takes its table from t1, find the CreateVisualizationDialog inside the
// dialog that comes back (editorOf gives null when there is none), work it by object names and
// then read the task's inputData. The live preview tests create the widget directly and follow the
// status texts it reports. Fields and rows arrive later than the call that asks for them, so the
// tests wait for isSettled() or for the end of isLoading() before they look.
CreateVisualizationDialog* editorOf(QDialog* dialog) { return dialog ? dialog->findChild<CreateVisualizationDialog*>() : nullptr; }

TEST(VisualizationTaskEditor, HandsTheChartBackIntoTheTaskAndKeepsItsIdOnTheNextSave) {
    EditorProject project;
    // Three rows but two vendors, so a chart by Vendor has two categories; that is the row count
    // the preview is waited for below.
    project.manager.execute("INSERT INTO Sales VALUES (10.5, 'Acme', DATE '2026-01-02'), (4, 'Bolt', DATE '2026-01-03'), "
                            "(6, 'Acme', DATE '2026-01-04')");
    EditorFlow flow("Visualization", "Chart task");
    // Marks the upstream task as run; otherwise the outdated banner would show, as the next test
    // expects.
    flow.setup("t1").status = TaskStatus::completed;
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow, project.worker.get(), project.path);
    CreateVisualizationDialog* editor = editorOf(dialog);
    ASSERT_NE(editor, nullptr);
    ASSERT_SOON(editor->isSettled());
    EXPECT_EQ(labelText(editor, "visualizationEditorTitle"), "Visualization Task");
    EXPECT_EQ(labelText(editor, "sourceTableText"), "Source: <b>Sales</b>");
    auto* name = shown<QLineEdit>(editor, "visualizationNameField");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Chart task");
    EXPECT_EQ(shown<QWidget>(editor, "dataOutdatedBanner"), nullptr);
    EXPECT_NE(shown<QWidget>(editor, "visualizationDelete"), nullptr);

    // A blank name is refused even with a title.
    name->clear();
    QTest::keyClicks(name, " ");
    clickButton(editor, "visualizationSave");
    EXPECT_TRUE(dialog->isVisible());
    name->clear();
    QTest::keyClicks(name, "Sales by vendor");
    QTest::mouseClick(shown<QAbstractButton>(editor, "chartTypeTile_column"), Qt::LeftButton);
    ASSERT_TRUE(chooseField(editor, "categoryDropdown", "Vendor"));
    ASSERT_TRUE(chooseField(editor, "valueDropdown", "Amount"));
    ASSERT_SOON(editor->isSettled() && editor->state().previewRows().size() == 2);
    shootViz(dialog, "task_editor_column");
    // The choices made so far live in the editor alone; the task's status changes once Save has
    // written them into it.
    EXPECT_EQ(flow.task("t2").settingsStatus, kStatusIncorrect);
    clickButton(editor, "visualizationSave");
    ASSERT_SOON(!dialog->isVisible());

    const AnalyticsTask& task = flow.task("t2");
    EXPECT_EQ(task.name, "Sales by vendor");
    EXPECT_EQ(task.settingsStatus, kStatusCorrect);
    const auto stored = VisualizationFlowTaskConfig::tryParse(task.inputData);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->version, 1);
    EXPECT_EQ(stored->visualizationName, "Sales by vendor");
    EXPECT_EQ(stored->config.chartType, VisualizationChartType::column);
    EXPECT_EQ(stored->config.sourceTable, "Sales");
    EXPECT_EQ(stored->config.categoryField, "Vendor");
    // A copy, because the reopened editor writes the task's text anew and the id then has to be
    // compared with the one from the first save.
    const std::string id = stored->visualizationId;
    EXPECT_FALSE(id.empty());
    // Nothing reached the project's store.
    EXPECT_EQ(dbValueText(project.manager.query("SELECT count(*) FROM qxj_meta.visualizations").front().value(0)), "0");

    // Reopened: "Edit Visualization Task", the stored settings, and the id kept on the next save.
    dialog = flow.open("t2", AppMode::Fernhollow, project.worker.get(), project.path);
    editor = editorOf(dialog);
    ASSERT_NE(editor, nullptr);
    ASSERT_SOON(editor->isSettled() && !editor->state().previewRows().empty());
    EXPECT_EQ(labelText(editor, "visualizationEditorTitle"), "Edit Visualization Task");
    EXPECT_FALSE(editor->hasUnsavedChanges());
    EXPECT_EQ(editor->state().chartType(), VisualizationChartType::column);
    // A real change of setting, so that the second save writes a different configuration; the id
    // has to survive that as well.
    ASSERT_TRUE(chooseField(editor, "categoryDropdown", "Posted"));
    clickButton(editor, "visualizationSave");
    ASSERT_SOON(!dialog->isVisible());
    const auto again = VisualizationFlowTaskConfig::tryParse(flow.task("t2").inputData);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->visualizationId, id);
    EXPECT_EQ(again->config.categoryField, "Posted");
}

TEST(VisualizationTaskEditor, AnUnrunUpstreamShowsTheOutdatedBannerAndCancelChangesNothing) {
    EditorProject project;
    EditorFlow flow("Visualization", "Chart task");
    // This text is no configuration, so the editor opens as for a new chart; Cancel must leave
    // even such text as it was.
    flow.setup("t2").inputData = "not json";
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow, project.worker.get(), project.path);
    CreateVisualizationDialog* editor = editorOf(dialog);
    ASSERT_NE(editor, nullptr);
    ASSERT_SOON(editor->isSettled());
    // The upstream Open Table has not run but its table exists.
    EXPECT_SOON(shown<QWidget>(editor, "dataOutdatedBanner") != nullptr);
    EXPECT_EQ(editor->state().nameText(), "Chart task");  // unreadable text: no record, the task's name
    shootViz(dialog, "task_editor_outdated");
    clickButton(editor, "visualizationCancel");
    ASSERT_SOON(!dialog->isVisible());
    EXPECT_EQ(flow.task("t2").inputData, "not json");
    EXPECT_EQ(flow.task("t2").name, "Chart task");
}

TEST(VisualizationTaskEditor, WithoutAnUpstreamTableTheExpectedFieldsServe) {
    EditorProject project;
    EditorFlow flow("Visualization", "Chart task");
    // With neither a table chosen nor an output name in t1, the source falls back to that task's
    // name, and the editor offers the three expected fields instead of fields read from a table.
    flow.setup("t1").inputData = "";
    flow.setup("t1").outputTableName = "";
    flow.setup("t1").name = "Missing";
    QDialog* dialog = flow.open("t2", AppMode::Fernhollow, project.worker.get(), project.path);
    CreateVisualizationDialog* editor = editorOf(dialog);
    ASSERT_NE(editor, nullptr);
    ASSERT_SOON(editor->isSettled());
    EXPECT_EQ(editor->state().sourceTable(), "Missing");
    EXPECT_EQ(editor->state().fields().size(), 3u);
    EXPECT_TRUE(editor->state().usingExpectedFields());
    EXPECT_EQ(editor->state().previewMessage(),
              "No data has been generated yet. Configure the chart using expected fields.");
    dialog->reject();
}

TEST(VisualizationTaskEditor, OnlyTheOwnModeOpensIt) {
    EditorFlow flow("Visualization", "Chart task");
    // No project is passed: the mode alone has to turn the request down, with no dialog as the
    // answer.
    EXPECT_EQ(flow.open("t2", AppMode::ACL_Analytics), nullptr);
}

// ---- the live preview ----

struct LivePreviewProject {
    EditorProject project;
    std::vector<std::string> statuses;
    LivePreviewProject() {
        project.manager.execute("INSERT INTO Sales VALUES (10.5, 'Acme', DATE '2026-01-02'), (4, 'Bolt', DATE '2026-01-03')");
    }
    // The callback keeps a pointer to this object, so it must neither move nor go before the
    // preview does. The tests declare it first, and locals are destroyed in reverse order.
    std::unique_ptr<VisualizationLivePreview> preview(const VisualizationConfig& config) {
        return std::make_unique<VisualizationLivePreview>(*project.worker, project.path, config,
                                                          [this](const std::string& s) { statuses.push_back(s); });
    }
};

TEST(VisualizationLivePreviewTest, DrawsTheChartAndReportsWhatItDrew) {
    LivePreviewProject p;
    const VisualizationConfig bar =
        VisualizationConfig("Sales").copyWith({.chartType = VisualizationChartType::bar, .categoryField = "Vendor", .valueField = "Amount"});
    auto view = p.preview(bar);
    view->resize(600, 360);
    view->show();
    // Both conditions are needed: back() on an empty list of statuses would be undefined
    // behaviour.
    ASSERT_SOON(!view->isLoading() && !p.statuses.empty());
    EXPECT_EQ(p.statuses.back(), "2 categories");
    EXPECT_EQ(view->rows().size(), 2u);
    fernhollow::testing::shootViz(view.get(), "live_preview_bar");

    // The same settings again: no new query; a new setting: one.
    const int loads = view->loadCount();
    view->setParameters(p.project.path, bar);
    EXPECT_EQ(view->loadCount(), loads);
    // Amount on both axes gives one point per row, so the two rows make 2 points.
    view->setParameters(p.project.path, bar.copyWith({.chartType = VisualizationChartType::scatter, .xAxisField = "Amount",
                                                      .yAxisField = "Amount"}));
    ASSERT_SOON(!view->isLoading() && p.statuses.back() == "2 points");
    EXPECT_EQ(view->loadCount(), loads + 1);

    // A table that does not exist: the load fails, an empty status replaces the last one, and the
    // text gives the error after a fixed first line.
    view->setParameters(p.project.path, bar.copyWith({.sourceTable = "Gone"}));
    ASSERT_SOON(!view->isLoading() && view->error().has_value());
    EXPECT_EQ(p.statuses.back(), "");
    EXPECT_TRUE(labelText(view.get(), "livePreviewText").startsWith("Could not load visualization:\n"));
    fernhollow::testing::shootViz(view.get(), "live_preview_error");
}

TEST(VisualizationLivePreviewTest, NoticesWithoutAQuery) {
    LivePreviewProject p;
    // A category without a value cannot be queried, so the message and the empty status are there
    // at once and nothing has to be waited for.
    auto view = p.preview(VisualizationConfig("Sales").copyWith({.categoryField = "Vendor"}));
    EXPECT_EQ(view->loadCount(), 0);
    EXPECT_EQ(view->message(), "Select a category and value field to preview the chart.");
    EXPECT_EQ(p.statuses.back(), "");
    // Both fields are set here; a table name of blanks alone is enough to hold the query back.
    view->setParameters(p.project.path, VisualizationConfig("  ").copyWith({.categoryField = "Vendor", .valueField = "Amount"}));
    EXPECT_EQ(view->message(), "Connect this Visualization to an upstream table and run the flow.");
    view->setParameters(p.project.path, VisualizationConfig("Sales").copyWith({.categoryField = "Vendor", .valueField = "Amount",
                                                                               .excludeBlankCategories = true})
                                            .copyWith({.sourceTable = "Sales"}));
    ASSERT_SOON(!view->isLoading());
    // The first load has to be over before the rows go. The next call picks another category, so
    // the changed settings cause a new query, now over an empty table.
    p.project.manager.execute("DELETE FROM Sales");
    view->setParameters(p.project.path, VisualizationConfig("Sales").copyWith({.categoryField = "Posted", .valueField = "Amount"}));
    ASSERT_SOON(!view->isLoading() && view->message().has_value());
    EXPECT_EQ(view->message(), "No data is available for the selected fields.");
    EXPECT_EQ(p.statuses.back(), "");
    // The two incomplete configurations cost no query: one load ran over the filled table and one
    // over the emptied one.
    EXPECT_EQ(view->loadCount(), 2);
}

}  // namespace
}  // namespace fernhollow::ui
