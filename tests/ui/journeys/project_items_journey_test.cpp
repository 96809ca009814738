// Journeys over the project's items: a chart whose table is gone by its id.

#include "journey_fixture.h"

#include "ui/visualization/create_visualization_dialog.h"

namespace fernhollow::ui {
namespace {

// A chart whose table id has gone opens on its stored table name when that table is there: the
// editor reads that table's fields and its preview matches DuckDB's own sums. With neither table
// there the editor names the id as the table no longer available.
TEST_F(JourneyTest, AChartWhoseTableIdHasGoneOpensOnItsStoredTableName) {
    bool stored = false;
    app->window().databaseWorker().post(
        [](DuckDbManager& manager) {
            const VisualizationConfig chart = VisualizationConfig("Ledger").copyWith(
                {.chartType = VisualizationChartType::bar, .categoryField = "account", .valueField = "amount"});
            const auto add = [&](const char* id, const char* tableId, const char* tableName, const char* name) {
                VisualizationRecord record = VisualizationRecord::fromConfig(chart, id, tableId, tableName,
                                                                             VisualizationCreationSource::manualSource());
                record.name = name;
                VisualizationRepository::insert(manager, record);
            };
            add("911", "Ledger 2023", "Ledger", "Spend by account");
            add("912", "Ledger 2022", "Ledger 2021", "Spend long gone");
        },
        &app->window(), [&stored] { stored = true; });
    QTRY_VERIFY(stored);
    app->sidebar().reload();
    QTRY_VERIFY_WITH_TIMEOUT(row(SidebarItemKind::visualization, "Spend long gone") >= 0, 10000);
    auto* charts = app->window().findChild<VisualizationWorkspaceView*>();
    ASSERT_NE(charts, nullptr);
    const auto open = [&](const std::string& name) -> CreateVisualizationDialog* {
        QSignalSpy opened(charts, &VisualizationWorkspaceView::editorOpened);
        auto* items = list(SidebarItemKind::visualization);
        QTest::mouseDClick(items->viewport(), Qt::LeftButton, {}, items->tileRect(row(SidebarItemKind::visualization, name)).center());
        if (!QTest::qWaitFor([&] { return opened.count() == 1; }, 10000)) return nullptr;
        return charts->editor();
    };

    CreateVisualizationDialog* editor = open("Spend by account");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->state().sourceTable(), "Ledger");
    EXPECT_EQ(editor->state().sourceTableId(), "Ledger 2023");
    QTRY_COMPARE_WITH_TIMEOUT(names(editor->state().fields()), (std::vector<std::string>{"id", "account", "amount"}), 10000);
    EXPECT_FALSE(editor->state().sourceError());
    QTRY_VERIFY_WITH_TIMEOUT(!editor->state().isPreviewLoading() && !editor->state().previewRows().empty(), 10000);
    std::map<std::string, double> shown;
    for (const ChartResultRow& r : editor->state().previewRows()) shown[r.category] = r.value;
    std::map<std::string, double> sums;
    for (const char* account : {"ACC-0", "ACC-1", "ACC-2"})
        sums[account] = std::stod(scalar(std::string("SELECT SUM(amount) FROM Ledger WHERE account = '") + account + "'"));
    EXPECT_EQ(shown, sums);
    shot("chart_table_id_gone_01_opened_on_name");

    editor = open("Spend long gone");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->state().sourceTable(), "Ledger 2022");
    QTRY_VERIFY_WITH_TIMEOUT(editor->state().sourceError().has_value(), 10000);
    EXPECT_NE(editor->state().sourceError()->find("\"Ledger 2022\" is no longer available"), std::string::npos)
        << *editor->state().sourceError();
    shot("chart_table_id_gone_02_neither_there");
}

}  // namespace
}  // namespace fernhollow::ui
