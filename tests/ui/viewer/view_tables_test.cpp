// The View Tables toolbar over a viewed table and the ad-hoc runs it starts, on a real window.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/shell/main_page_state.h"
#include "core/table_viewer/benford_results.h"
#include "support/gtest_qtry.h"
#include "support/test_support.h"
#include "support/ui_screenshots.h"
#include "viewer_project.h"
#include "ui/editors/comments_editor.h"
#include "ui/editors/crosstab_editor.h"
#include "ui/editors/duplicates_editor.h"
#include "ui/editors/field_chooser_lists.h"
#include "ui/editors/filter_editors.h"
#include "ui/editors/numeric_field_editors.h"
#include "ui/editors/sampling_editors.h"
#include "ui/editors/summarize_editor.h"
#include "ui/formula/formula_expression_field.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/viewer/adhoc_append_dialog.h"
#include "ui/viewer/adhoc_task_dialog.h"
#include "ui/viewer/benford_results_viewer.h"
#include "ui/viewer/table_data_view.h"
#include "ui/viewer/unified_table_viewer.h"
#include "ui/viewer/view_tables_adhoc_runner.h"
#include "ui/viewer/view_tables_task_toolbar.h"

namespace fernhollow {
namespace {

const QString kSuite = QStringLiteral("viewer");

using testing::scalar;

class ViewTablesTest : public ::testing::Test {
protected:
    ViewTablesTest()
        : project("Adhoc.qxj",
                  "CREATE TABLE Ledger AS SELECT range + 1 AS id, ((range * 7919) % 1000 / 4.0)::DECIMAL(18,2) AS amount, "
                  "'V' || (range % 9) AS vendor FROM range(1000);"
                  "CREATE TABLE Task001 AS SELECT 'flow result' AS kept;"
                  "CREATE TABLE Benford_Ledger_id AS SELECT 1 AS old"),
          path(project.path), dir(project.dir.path()) {
        window = std::make_unique<ui::MainWindow>(DuckDbManager::instance());
        window->resize(1400, 860);
        sidebar = ui::SidebarController::install(*window);
        dataView = ui::TableDataView::install(*window);
        runner = ui::ViewTablesAdhocRunner::install(*window, *dataView, *sidebar);
        QSignalSpy reloaded(sidebar, &ui::SidebarController::reloaded);
        window->pageState().setProject(path);
        window->showMainPage();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(reloaded.count() > 0 || reloaded.wait(5000));
        window->pageState().setViewedTableName(std::string("Ledger"));
        window->pageState().setViewMode(UiViewMode::ViewData);
    }
    ~ViewTablesTest() override { window.reset(); }

    ui::UnifiedTableViewer* viewer() { return dataView->viewer(); }
    void filterViewer(const char* where) {
        QTRY_VERIFY_WITH_TIMEOUT(viewer() && !viewer()->state().isLoading(), 10000);
        auto* edit = viewer()->findChild<QLineEdit*>("filterEdit");
        edit->setText(QString::fromLatin1(where));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(viewer()->rowCountText().startsWith(QStringLiteral("Filtered")), 10000);
    }
    // Clicks a toolbar tile and returns the dialog it opened.
    ui::AdhocTaskDialog* tap(const char* kind) {
        QSignalSpy opened(runner, &ui::ViewTablesAdhocRunner::dialogOpened);
        QWidget* tile = runner->toolbar()->tile(kind);
        EXPECT_TRUE(tile && tile->isVisible()) << kind;
        if (!tile) return nullptr;
        QTest::mouseClick(tile, Qt::LeftButton);
        if (!opened.wait(5000)) return nullptr;
        return qobject_cast<ui::AdhocTaskDialog*>(opened.first().first().value<QDialog*>());
    }
    template <class W>
    W* shown(const char* name) {
        for (W* widget : window->findChildren<W*>(QLatin1String(name)))
            if (widget->isVisible()) return widget;
        return nullptr;
    }
    // Clicks the add button of the field's row in the editor's list of available fields.
    static void addField(QWidget* dialog, const char* list, const char* field) {
        auto* available = dialog->findChild<ui::AvailableFieldList*>(QLatin1String(list));
        ASSERT_TRUE(available) << list;
        for (int row = 0; row < available->count(); ++row) {
            if (!available->item(row)->text().startsWith(QLatin1String(field) + QLatin1Char(' '))) continue;
            auto* button = available->itemWidget(available->item(row))->findChild<QToolButton*>("addField");
            ASSERT_TRUE(button) << field;
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        FAIL() << field << " is not listed in " << list;
    }
    int64_t adhocLogEntries() {
        return std::stoll(scalar("SELECT count(*) FROM qxj_meta.command_log WHERE source = 'View Tables ad-hoc'"));
    }

    testing::ViewerProject project;
    std::string path;
    std::filesystem::path dir;
    std::unique_ptr<ui::MainWindow> window;
    ui::SidebarController* sidebar = nullptr;
    ui::TableDataView* dataView = nullptr;
    ui::ViewTablesAdhocRunner* runner = nullptr;
};

TEST_F(ViewTablesTest, AnAdhocCountRunsOnTheFilteredRowsLogsThemAndShowsItsVariable) {
    filterViewer("amount > 100");
    const std::string expected = scalar("SELECT count(*) FROM Ledger WHERE amount > 100");
    ASSERT_TRUE(runner->toolbar()->isVisible());
    testing::saveScreenshot(window.get(), kSuite, QStringLiteral("view_tables_toolbar"));

    auto* dialog = tap("Count");
    ASSERT_TRUE(dialog);
    auto* editor = dialog->findChild<ui::CountEditor*>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->filterSection()->text(), QStringLiteral("amount > 100"));
    EXPECT_TRUE(dialog->findChild<QLabel*>("adhocNote")->text().contains(QStringLiteral("Task000_Task001")));
    testing::saveScreenshot(dialog, kSuite, QStringLiteral("adhoc_count_dialog"));
    QSignalSpy finished(runner, &ui::ViewTablesAdhocRunner::runFinished);
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.first().first().toBool());

    EXPECT_EQ(scalar("SELECT record_count FROM Task000_Task001"), expected);
    EXPECT_EQ(scalar("SELECT kept FROM Task001"), "flow result");
    EXPECT_EQ(scalar("SELECT command_text FROM qxj_meta.command_log WHERE source = 'View Tables ad-hoc' "
                     "ORDER BY log_id DESC LIMIT 1"),
              "--   record_count=" + expected);
    QDialog* variables = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((variables = shown<QDialog>("duckDbVariablesDialog")) != nullptr, 10000);
    auto* table = variables->findChild<QTableWidget*>();
    ASSERT_TRUE(table);
    bool listed = false;
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c + 1 < table->columnCount(); ++c)
            if (table->item(r, c) && table->item(r, c)->text() == QStringLiteral("vCount"))
                listed = listed || table->item(r, c + 1)->text().toStdString().find(expected) != std::string::npos;
    EXPECT_TRUE(listed);
    testing::saveScreenshot(variables, kSuite, QStringLiteral("adhoc_count_variables"));
    variables->close();
}

TEST_F(ViewTablesTest, AFailedRunHasNoFollowUpAndOtherKindsSayTheyAreNotAvailable) {
    auto* dialog = tap("Total");
    ASSERT_TRUE(dialog);
    // Run without a field is refused and the dialog stays.
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::MessageBar::current(window.get()));
    EXPECT_EQ(ui::MessageBar::current(window.get())->text(), QStringLiteral("Select at least one numeric field to total"));
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(dialog->findChild<ui::TotalEditor*>());
    addField(dialog, "totalAvailable", "amount");
    QTRY_COMPARE_WITH_TIMEOUT(dialog->findChild<ui::TotalEditor*>()->fieldConfig(), std::string("amount"), 5000);
    dialog->findChild<ui::TaskFilterExpressionSection*>()->field()->setText(QStringLiteral("no_such_column > 1"));
    const int64_t before = adhocLogEntries();
    QSignalSpy finished(runner, &ui::ViewTablesAdhocRunner::runFinished);
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    QDialog* failed = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((failed = shown<QDialog>("scriptFailedDialog")) != nullptr, 20000);
    failed->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(10000));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(adhocLogEntries(), before);
    EXPECT_EQ(shown<QDialog>("duckDbVariablesDialog"), nullptr);

    QTest::mouseClick(runner->toolbar()->tile("Export to PNG"), Qt::LeftButton);
    ASSERT_TRUE(ui::MessageBar::current(window.get()));
    EXPECT_EQ(ui::MessageBar::current(window.get())->text(),
              QStringLiteral("\"Export to PNG\" from View Tables is not available yet. Use the flow workspace to "
                             "configure and run this task type."));
}

TEST_F(ViewTablesTest, AppendStacksTheTablesInTheOrderChosen) {
    QSignalSpy opened(runner, &ui::ViewTablesAdhocRunner::dialogOpened);
    QTest::mouseClick(runner->toolbar()->tile("Append"), Qt::LeftButton);
    ASSERT_TRUE(opened.count() > 0 || opened.wait(5000));
    auto* dialog = qobject_cast<ui::AdhocAppendDialog*>(opened.first().first().value<QDialog*>());
    ASSERT_TRUE(dialog);
    QStringList available;
    for (int i = 0; i < dialog->available()->count(); ++i) available << dialog->available()->item(i)->text();
    EXPECT_EQ(available, (QStringList{"Benford_Ledger_id", "Ledger"}));
    dialog->add(1);  // Ledger
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::MessageBar::current(window.get()));
    EXPECT_EQ(ui::MessageBar::current(window.get())->text(),
              QStringLiteral("Move at least two tables to the right (append order)"));
    dialog->add(0);  // Benford_Ledger_id, after Ledger
    dialog->remove(0);
    EXPECT_EQ(dialog->available()->item(dialog->available()->count() - 1)->text(), QStringLiteral("Ledger"));
    dialog->add(dialog->available()->count() - 1);
    EXPECT_EQ(dialog->appendOrder(), (std::vector<std::string>{"Benford_Ledger_id", "Ledger"}));
    testing::saveScreenshot(dialog, kSuite, QStringLiteral("adhoc_append_dialog"));
    QSignalSpy finished(runner, &ui::ViewTablesAdhocRunner::runFinished);
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(scalar("SELECT count(*) FROM appended_result"), "1001");
    EXPECT_EQ(scalar("SELECT count(*) FROM appended_result WHERE old = 1 AND id IS NULL"), "1");
}

TEST_F(ViewTablesTest, ABenfordRunAsksBeforeReplacingATableThenShowsAndExportsItsResults) {
    auto* dialog = tap("Benford Analysis");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->outputNameField());
    // The first numeric field is id, 1 to 1,000: 112 values lead with 1 and 111 with each other digit.
    EXPECT_EQ(dialog->outputNameField()->text(), QStringLiteral("Benford_Ledger_id"));
    QSignalSpy asked(runner, &ui::ViewTablesAdhocRunner::dialogOpened);
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    ASSERT_TRUE(asked.count() > 0 || asked.wait(5000));
    auto* question = asked.first().first().value<QDialog*>();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->objectName(), QStringLiteral("adhocReplaceTableDialog"));
    testing::saveScreenshot(question, kSuite, QStringLiteral("adhoc_replace_question"));
    // Cancel: the table keeps its rows and the dialog its input.
    question->reject();
    EXPECT_EQ(scalar("SELECT old FROM Benford_Ledger_id"), "1");
    EXPECT_TRUE(dialog->isVisible());

    dialog->outputNameField()->setText(QStringLiteral("Benford_Check"));
    QSignalSpy finished(runner, &ui::ViewTablesAdhocRunner::runFinished);
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.first().first().toBool());
    for (int digit = 1; digit <= 9; ++digit) {
        const std::string d = std::to_string(digit);
        EXPECT_EQ(scalar("SELECT actual_count FROM Benford_Check WHERE digit = " + d),
                  scalar("SELECT count(*) FROM Ledger WHERE left(id::VARCHAR, 1) = '" + d + "'"))
            << digit;
    }
    const auto info = TableMetadataRegistry::benfordInfoForTable(DuckDbManager::instance(), "Benford_Check");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sourceTable, "Ledger");
    EXPECT_EQ(info->analyzedField, "id");
    EXPECT_EQ(info->leadingDigits, 1);
    EXPECT_EQ(scalar("SELECT created_source FROM qxj_meta.table_metadata WHERE table_name = 'Benford_Check'"),
              "View Tables ad-hoc");

    // The results viewer opens on the new table with the summary of independent counts.
    ui::BenfordResultsDialog* results = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((results = shown<ui::BenfordResultsDialog>("benfordResultsDialog")) != nullptr, 10000);
    const auto value = [results](int row) {
        return results->panel()->findChild<QLabel*>(QStringLiteral("benfordValue_") + QString::number(row))->text();
    };
    EXPECT_EQ(value(0), QStringLiteral("Ledger"));
    EXPECT_EQ(value(1), QStringLiteral("id"));
    EXPECT_EQ(value(3), QStringLiteral("1,000"));
    EXPECT_EQ(value(4), QStringLiteral("0"));
    EXPECT_EQ(value(7).toStdString(),
              scalar("SELECT CASE WHEN bool_or(risk_flag = 'High') THEN 'High' WHEN bool_or(risk_flag = 'Medium') "
                     "THEN 'Medium' ELSE 'Low' END FROM Benford_Check"));
    testing::saveScreenshot(results, kSuite, QStringLiteral("benford_results_viewer"));

    const BenfordResults loaded =
        BenfordResults::load(DuckDbManager::instance(), path, 1, "Benford_Check", "id", "Ledger");
    const std::string png = (dir / "benford.png").string();
    EXPECT_EQ(ui::BenfordResultsViewer::savePngToPath(loaded, png), std::nullopt);
    const QImage image(QString::fromStdString(png));
    EXPECT_EQ(image.width(), 1840);
    EXPECT_GT(image.height(), 600);
    image.save(QStringLiteral(FERNHOLLOW_BINARY_DIR "/screens/viewer/benford_export.png"));
    results->close();
}

TEST_F(ViewTablesTest, EachKindOpensItsOwnEditorWithTheStartingValuesOfTheRun) {
    filterViewer("amount > 100");
    // Only the counting kinds start with the viewer's filter; the table kinds suggest "<table><suffix>".
    struct Case {
        const char* tile;
        const char* editor;
        const char* output;  // nullptr: no output-name field
    };
    const Case cases[] = {
        {"Count", "fernhollow::ui::CountEditor", nullptr},
        {"Total", "fernhollow::ui::TotalEditor", nullptr},
        {"Statistics", "fernhollow::ui::StatisticsEditor", nullptr},
        {"Benford Analysis", "fernhollow::ui::BenfordAnalysisEditor", "Benford_Ledger_id"},
        {"Duplicates", "fernhollow::ui::DuplicatesEditor", "Ledger_duplicates"},
        {"Summarize", "fernhollow::ui::SummarizeEditor", "Ledger_summary"},
        {"Sequence", "fernhollow::ui::SequenceEditor", "Ledger_sequence"},
        {"Crosstab", "fernhollow::ui::CrosstabEditor", "Ledger_crosstab"},
        {"Comments", "fernhollow::ui::CommentsEditor", nullptr},
    };
    for (const Case& c : cases) {
        auto* dialog = tap(c.tile);
        ASSERT_TRUE(dialog) << c.tile;
        QWidget* editor = nullptr;
        for (QWidget* child : dialog->findChildren<QWidget*>())
            if (QLatin1String(child->metaObject()->className()) == QLatin1String(c.editor)) editor = child;
        EXPECT_TRUE(editor && editor->isVisible()) << c.tile;
        if (c.output) {
            ASSERT_TRUE(dialog->outputNameField()) << c.tile;
            EXPECT_EQ(dialog->outputNameField()->text(), QLatin1String(c.output)) << c.tile;
        } else {
            EXPECT_EQ(dialog->outputNameField(), nullptr) << c.tile;
        }
        // The editors' own buttons are not shown: the dialog's Run is the one action.
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->isVisible() && button->text() == QStringLiteral("Save")) ADD_FAILURE() << c.tile << " shows Save";
        for (auto* section : dialog->findChildren<ui::TaskFilterExpressionSection*>())
            EXPECT_EQ(section->text(), QStringLiteral("amount > 100")) << c.tile;
        const QString name = QString::fromLatin1(c.tile).toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
        testing::saveScreenshot(dialog, kSuite, QStringLiteral("adhoc_editor_") + name);
        dialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(dialog == nullptr || !dialog->isVisible(), 5000);
    }
}

TEST_F(ViewTablesTest, AnAdhocSummarizeFromItsEditorGroupsTheFilteredRows) {
    filterViewer("amount > 100");
    auto* dialog = tap("Summarize");
    ASSERT_TRUE(dialog);
    QSignalSpy finished(runner, &ui::ViewTablesAdhocRunner::runFinished);
    addField(dialog, "groupAvailable", "vendor");
    addField(dialog, "subtotalAvailable", "amount");
    auto* editor = dialog->findChild<ui::SummarizeEditor*>();
    ASSERT_TRUE(editor);
    QTRY_VERIFY_WITH_TIMEOUT(editor->fieldConfig().rfind("vendor|amount|", 0) == 0, 5000);
    testing::saveScreenshot(dialog, kSuite, QStringLiteral("adhoc_summarize_configured"));
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(scalar("SELECT count(*) FROM Ledger_summary"),
              scalar("SELECT count(DISTINCT vendor) FROM Ledger WHERE amount > 100"));
    EXPECT_EQ(scalar("SELECT amount FROM Ledger_summary WHERE vendor = 'V3'"),
              scalar("SELECT sum(amount) FROM Ledger WHERE amount > 100 AND vendor = 'V3'"));
}

}  // namespace
}  // namespace fernhollow
