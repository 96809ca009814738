// The View Tables toolbar over a viewed table and the ad-hoc runs it starts, on a real window.
#include <QApplication>
#include <QComboBox>

#include "ui/formula/field_variable_picker_dialog.h"
#include "support/visible_top_level.h"
#include "view_tables_fixture.h"

namespace fernhollow {
namespace {

// Runs analyses from the View Tables toolbar on the fixture's Ledger table and compares each
// outcome with a query of its own through scalar. A test usually opens a tile's dialog with tap,
// fills in its editor, clicks Run and waits for the runner's runFinished signal, whose first
// argument tells success. Questions that the runner raises on the way arrive through dialogOpened,
// so spies on both signals are set up before the click that may trigger them. Follow-up windows
// open on their own afterwards and are polled for. Dialogs that are not run to the end are
// rejected, so that they do not stay open over the next step.
TEST_F(ViewTablesTest, AnAdhocCountRunsOnTheFilteredRowsLogsThemAndShowsItsVariable) {
    filterViewer("amount > 100");
    const std::string expected = scalar("SELECT count(*) FROM Ledger WHERE amount > 100");
    ASSERT_TRUE(runner->toolbar()->isVisible());
    testing::saveScreenshot(window.get(), kSuite, QStringLiteral("view_tables_toolbar"));

    auto* dialog = tap("Count");
    ASSERT_TRUE(dialog);
    auto* editor = dialog->findChild<ui::CountEditor*>();
    ASSERT_TRUE(editor);
    // The viewer's filter must arrive in the editor as typed, because the run counts the rows that
    // this text selects.
    EXPECT_EQ(editor->filterSection()->text(), QStringLiteral("amount > 100"));
    EXPECT_TRUE(dialog->findChild<QLabel*>("adhocNote")->text().contains(QStringLiteral("Task000_Task001")));
    testing::saveScreenshot(dialog, kSuite, QStringLiteral("adhoc_count_dialog"));
    QSignalSpy finished(runner, &ui::ViewTablesAdhocRunner::runFinished);
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.first().first().toBool());

    // The ad-hoc result goes to a table with a name of its own, and the next check shows that
    // Task001, which holds the flow's result, was not overwritten.
    EXPECT_EQ(scalar("SELECT record_count FROM Task000_Task001"), expected);
    EXPECT_EQ(scalar("SELECT kept FROM Task001"), "flow result");
    // The highest log_id is the newest entry, so this reads the line that the run just logged.
    EXPECT_EQ(scalar("SELECT command_text FROM qxj_meta.command_log WHERE source = 'View Tables ad-hoc' "
                     "ORDER BY log_id DESC LIMIT 1"),
              "--   record_count=" + expected);
    QDialog* variables = nullptr;
    // The variables window follows the run and may open after runFinished, so it is polled for.
    // The assignment sits inside the condition so that every poll looks again.
    QTRY_VERIFY_WITH_TIMEOUT((variables = shown<QDialog>("duckDbVariablesDialog")) != nullptr, 10000);
    auto* table = variables->findChild<QTableWidget*>();
    ASSERT_TRUE(table);
    bool listed = false;
    // Finds a cell reading vCount and looks for the expected count in the cell to its right. The
    // column loop stops one short so that c + 1 stays in range, and empty cells may have no item
    // at all.
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c + 1 < table->columnCount(); ++c)
            if (table->item(r, c) && table->item(r, c)->text() == QStringLiteral("vCount"))
                listed = listed || table->item(r, c + 1)->text().toStdString().find(expected) != std::string::npos;
    EXPECT_TRUE(listed);
    testing::saveScreenshot(variables, kSuite, QStringLiteral("adhoc_count_variables"));
    variables->close();
}

TEST_F(ViewTablesTest, AFailedRunHasNoFollowUpAndExportToPngAsksForBenfordResults) {
    auto* dialog = tap("Total");
    ASSERT_TRUE(dialog);
    // Run without a field is refused and the dialog stays.
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::MessageBar::current(window.get()));
    EXPECT_EQ(ui::MessageBar::current(window.get())->text(), QStringLiteral("Select at least one numeric field to total"));
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(dialog->findChild<ui::TotalEditor*>());
    addField(dialog, "totalAvailable", "amount");
    // The moved field may reach the configuration later than the click, and running before that
    // would be refused again for lack of a field.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->findChild<ui::TotalEditor*>()->fieldConfig(), std::string("amount"), 5000);
    // The dialog accepts this filter, since the column's absence only shows when the script runs.
    // That takes the test to the failure path and not to another refusal.
    dialog->findChild<ui::TaskFilterExpressionSection*>()->field()->setText(QStringLiteral("no_such_column > 1"));
    // Taken before the run so that the comparison at the end shows a failed run logs nothing.
    const int64_t before = adhocLogEntries();
    QSignalSpy finished(runner, &ui::ViewTablesAdhocRunner::runFinished);
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    QDialog* failed = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((failed = shown<QDialog>("scriptFailedDialog")) != nullptr, 20000);
    // The failure dialog is confirmed first; runFinished may come during that click or after it,
    // so the next line accepts both.
    failed->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(10000));
    EXPECT_FALSE(finished.first().first().toBool());
    // Back in the task dialog with the filter as typed, to mend it.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 5000);
    EXPECT_EQ(dialog->findChild<ui::TaskFilterExpressionSection*>()->field()->text(), QStringLiteral("no_such_column > 1"));
    testing::saveScreenshot(dialog, kSuite, QStringLiteral("adhoc_failed_filter_kept"));
    dialog->reject();
    EXPECT_EQ(adhocLogEntries(), before);
    EXPECT_EQ(shown<QDialog>("duckDbVariablesDialog"), nullptr);

    // Export to PNG draws Benford results; Ledger holds none.
    QTest::mouseClick(runner->toolbar()->tile("Export to PNG"), Qt::LeftButton);
    // Waits for the text and not just for a bar, because a message from an earlier step may still
    // be showing.
    QTRY_VERIFY_WITH_TIMEOUT(ui::MessageBar::current(window.get()) &&
                                 ui::MessageBar::current(window.get())->text() ==
                                     QString::fromStdString(ViewTablesAdhoc::pngNeedsBenfordMessage("Ledger")),
                             5000);
}

TEST_F(ViewTablesTest, AppendStacksTheTablesInTheOrderChosen) {
    QSignalSpy opened(runner, &ui::ViewTablesAdhocRunner::dialogOpened);
    QTest::mouseClick(runner->toolbar()->tile("Append"), Qt::LeftButton);
    ASSERT_TRUE(opened.count() > 0 || opened.wait(5000));
    // The signal carries a plain QDialog pointer. The cast gives null for any other kind of
    // dialog, which the next line catches.
    auto* dialog = qobject_cast<ui::AdhocAppendDialog*>(opened.first().first().value<QDialog*>());
    ASSERT_TRUE(dialog);
    QStringList available;
    for (int i = 0; i < dialog->available()->count(); ++i) available << dialog->available()->item(i)->text();
    // Task001 is also in the project but is not offered.
    EXPECT_EQ(available, (QStringList{"Benford_Ledger_id", "Ledger"}));
    // Adding moves the table over to the right, so a single choice leaves only one table to append
    // and Run has to refuse it.
    dialog->add(1);  // Ledger
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::MessageBar::current(window.get()));
    EXPECT_EQ(ui::MessageBar::current(window.get())->text(),
              QStringLiteral("Move at least two tables to the right (append order)"));
    dialog->add(0);  // Benford_Ledger_id, after Ledger
    // The order was Ledger, Benford_Ledger_id. Taking out position 0 sends Ledger back to the end
    // of the available list, and adding that last entry again puts it second.
    dialog->remove(0);
    EXPECT_EQ(dialog->available()->item(dialog->available()->count() - 1)->text(), QStringLiteral("Ledger"));
    dialog->add(dialog->available()->count() - 1);
    EXPECT_EQ(dialog->appendOrder(), (std::vector<std::string>{"Benford_Ledger_id", "Ledger"}));
    testing::saveScreenshot(dialog, kSuite, QStringLiteral("adhoc_append_dialog"));
    QSignalSpy finished(runner, &ui::ViewTablesAdhocRunner::runFinished);
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.first().first().toBool());
    // Ledger's 1,000 rows and the single row of Benford_Ledger_id.
    EXPECT_EQ(scalar("SELECT count(*) FROM appended_result"), "1001");
    // Columns are matched by name: the Benford row has old but no id, so its id is NULL in the
    // stacked table.
    EXPECT_EQ(scalar("SELECT count(*) FROM appended_result WHERE old = 1 AND id IS NULL"), "1");
}

// The suggested output name follows the chosen field until the user types a name of their own.
TEST_F(ViewTablesTest, TheBenfordOutputNameFollowsTheFieldUntilTyped) {
    auto* dialog = tap("Benford Analysis");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->outputNameField());
    auto* field = dialog->findChild<QComboBox*>(QStringLiteral("benfordField"));
    ASSERT_TRUE(field);
    // The item's data holds the bare field name, so the checks do not depend on how the entry is
    // worded.
    ASSERT_EQ(field->currentData().toString(), QStringLiteral("id"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_EQ(field->currentData().toString(), QStringLiteral("amount"));
    EXPECT_EQ(dialog->outputNameField()->text(), QStringLiteral("Benford_Ledger_amount"));
    dialog->outputNameField()->clear();
    // Key events count as typing: QLineEdit emits textEdited for them but not for setText. From
    // here on the name belongs to the user and must survive a change of field.
    QTest::keyClicks(dialog->outputNameField(), QStringLiteral("Mine"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Up);
    ASSERT_EQ(field->currentData().toString(), QStringLiteral("id"));
    EXPECT_EQ(dialog->outputNameField()->text(), QStringLiteral("Mine"));
    EXPECT_EQ(dialog->outputNameField()->placeholderText(), QStringLiteral("e.g. Benford_Ledger_Amount"));

    // F2 in the output name offers the project's session variables.
    DuckDbManager::instance().execute("SET VARIABLE run_label = 'q4'");
    dialog->outputNameField()->setFocus();
    QTest::keyClick(dialog->outputNameField(), Qt::Key_F2);
    auto* picker = testing::waitForVisibleTopLevel<ui::FieldVariablePickerDialog>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Insert variable"));
    // The variables may be listed after the picker has opened, so its rows are waited for before
    // one is picked by its position among those shown.
    QTRY_VERIFY_WITH_TIMEOUT(picker->shownInsertTexts().contains(QStringLiteral("{{run_label}}")), 5000);
    picker->pickShown(static_cast<int>(picker->shownInsertTexts().indexOf(QStringLiteral("{{run_label}}"))));
    // The variable goes in at the cursor, behind the typed name, as a placeholder and not as its
    // value q4.
    EXPECT_EQ(dialog->outputNameField()->text(), QStringLiteral("Mine{{run_label}}"));
    dialog->reject();
}

TEST_F(ViewTablesTest, ABenfordRunAsksBeforeReplacingATableThenShowsAndExportsItsResults) {
    auto* dialog = tap("Benford Analysis");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->outputNameField());
    // The first numeric field is id, 1 to 1,000: 112 values lead with 1 and 111 with each other digit.
    EXPECT_EQ(dialog->outputNameField()->text(), QStringLiteral("Benford_Ledger_id"));
    // The suggested name belongs to a table that the fixture already made, so Run has to ask
    // before it replaces it.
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

    // No table has this name yet, so the run goes ahead without a question.
    dialog->outputNameField()->setText(QStringLiteral("Benford_Check"));
    QSignalSpy finished(runner, &ui::ViewTablesAdhocRunner::runFinished);
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.first().first().toBool());
    // Each digit's count is checked against the first character of the ids as text. For 1 these
    // are 1, 10 to 19, 100 to 199 and 1000: 1 + 10 + 100 + 1 = 112.
    for (int digit = 1; digit <= 9; ++digit) {
        const std::string d = std::to_string(digit);
        EXPECT_EQ(scalar("SELECT actual_count FROM Benford_Check WHERE digit = " + d),
                  scalar("SELECT count(*) FROM Ledger WHERE left(id::VARCHAR, 1) = '" + d + "'"))
            << digit;
    }
    // The registry must know the new table as a Benford result, together with the table and field
    // it came from.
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
    // The labels are numbered by row, so the checks below read the summary by position; a new row
    // further up would shift them.
    const auto value = [results](int row) {
        return results->panel()->findChild<QLabel*>(QStringLiteral("benfordValue_") + QString::number(row))->text();
    };
    EXPECT_EQ(value(0), QStringLiteral("Ledger"));
    EXPECT_EQ(value(1), QStringLiteral("id"));
    EXPECT_EQ(results->panel()->findChild<QLabel*>(QStringLiteral("benfordDetailNote")), nullptr)
        << "an ad-hoc run has no task to view the data on";
    EXPECT_EQ(value(3), QStringLiteral("1,000"));
    EXPECT_EQ(value(4), QStringLiteral("0"));
    // The overall risk is the worst of the digits' flags: one High is enough, then one Medium,
    // otherwise Low. The same rule is written here in SQL so that the label is checked
    // independently.
    EXPECT_EQ(value(7).toStdString(),
              scalar("SELECT CASE WHEN bool_or(risk_flag = 'High') THEN 'High' WHEN bool_or(risk_flag = 'Medium') "
                     "THEN 'Medium' ELSE 'Low' END FROM Benford_Check"));
    testing::saveScreenshot(results, kSuite, QStringLiteral("benford_results_viewer"));

    const BenfordResults loaded =
        BenfordResults::load(DuckDbManager::instance(), path, 1, "Benford_Check", "id", "Ledger");
    const std::string png = (dir / "benford.png").string();
    // The call returns an error text or nothing, so nullopt is the success.
    EXPECT_EQ(ui::BenfordResultsViewer::savePngToPath(loaded, png), std::nullopt);
    // The file is read back from disk, so the checks are on what was really written.
    const QImage image(QString::fromStdString(png));
    EXPECT_EQ(image.width(), 1840);
    EXPECT_GT(image.height(), 600);
    image.save(QStringLiteral(FERNHOLLOW_BINARY_DIR "/screens/viewer/benford_export.png"));
    // A panel built from the same results with both flags false does carry the note that the
    // ad-hoc viewer leaves out, so its absence above is down to the kind of run and not to the
    // data.
    const ui::BenfordResultsPanel ofTask(loaded, false, false);
    EXPECT_NE(ofTask.findChild<QLabel*>(QStringLiteral("benfordDetailNote")), nullptr);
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
        // The case names its editor as text, so the children are compared by their meta-object's
        // class name, which includes the namespaces.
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
        // Kinds without a filter section pass through this loop unchecked; those that have one
        // must start with the viewer's filter.
        for (auto* section : dialog->findChildren<ui::TaskFilterExpressionSection*>())
            EXPECT_EQ(section->text(), QStringLiteral("amount > 100")) << c.tile;
        // The tile's name becomes a file name: "Benford Analysis" gives
        // adhoc_editor_benford_analysis.
        const QString name = QString::fromLatin1(c.tile).toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
        testing::saveScreenshot(dialog, kSuite, QStringLiteral("adhoc_editor_") + name);
        dialog->reject();
        // The next tile is clicked only once this dialog is gone, so that two dialogs are not open
        // together.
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
    // rfind at position 0 is a starts-with test. Only the group and subtotal fields are fixed
    // here; whatever follows the second bar is left open.
    QTRY_VERIFY_WITH_TIMEOUT(editor->fieldConfig().rfind("vendor|amount|", 0) == 0, 5000);
    testing::saveScreenshot(dialog, kSuite, QStringLiteral("adhoc_summarize_configured"));
    QTest::mouseClick(dialog->runButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
    EXPECT_TRUE(finished.first().first().toBool());
    // One row per vendor with an amount above 100. A vendor whose amounts are all 100 or less must
    // not appear.
    EXPECT_EQ(scalar("SELECT count(*) FROM Ledger_summary"),
              scalar("SELECT count(DISTINCT vendor) FROM Ledger WHERE amount > 100"));
    // One group's sum is checked as well, since the number of groups could be right with
    // unfiltered amounts added in.
    EXPECT_EQ(scalar("SELECT amount FROM Ledger_summary WHERE vendor = 'V3'"),
              scalar("SELECT sum(amount) FROM Ledger WHERE amount > 100 AND vendor = 'V3'"));
}

}  // namespace
}  // namespace fernhollow
