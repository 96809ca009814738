// View Tables' Join: two project tables picked in the flow's Join Table editor, joined ad hoc on a
// real window, checked against DuckDB's own join of the same tables.
#include "view_tables_fixture.h"

#include <QComboBox>
#include <QScrollArea>

#include "ui/editors/editor_frame.h"

namespace fernhollow {
namespace {

// Names that need quoting: a blank, a double quote, a dollar sign.
const char* kJoinTables =
    "CREATE TABLE \"Order Lines\" AS SELECT * FROM (VALUES (1, 1, 10.5), (2, 2, 20.0), (3, 2, 7.25), (4, 3, 1.0), "
    "(5, 9, 99.0), (6, 1, 3.0)) t(id, cust_id, amount);"
    "CREATE TABLE \"Cust \"\"Book\"\"\" AS SELECT * FROM (VALUES (1, 'Ann'), (2, 'Bo'), (3, 'Cy'), (5, 'Di')) "
    "t(cust_id, name);"
    "CREATE TABLE old_result AS SELECT 1 AS old";
const QString kCustomers = QStringLiteral("Cust \"Book\"");
// This name sorts after old_result only when case is ignored; a case-sensitive sort would put the
// capital O first. The expected table list in the first test rests on that.
const QString kOrders = QStringLiteral("Order Lines");

// Opens the Join Table editor over "Order Lines" and drives it as a user would. Tests pick tables
// and fields with choose and start the join with run. Widgets are looked up by object name through
// visible, so a test asks again after a reload instead of keeping an old pointer. Results are
// checked with difference against a join written by hand over the same tables.
class ViewTablesJoinTest : public ViewTablesTest {
protected:
    ViewTablesJoinTest() : ViewTablesTest("Join.qxj", kJoinTables, "Order Lines") {}

    // Opens the Join dialog and waits until both tables' fields are shown.
    ui::EditorFrame* openJoin() {
        auto* frame = tap<ui::EditorFrame>("Join Table");
        // When no editor opened, the message bar's text usually tells why, so it goes into the
        // failure. The caller still gets null and has to assert on it.
        if (auto* bar = ui::MessageBar::current(window.get()); !frame && bar) ADD_FAILURE() << bar->text().toStdString();
        if (frame) waitLoaded(frame);
        return frame;
    }
    void waitLoaded(QWidget* dialog) {
        // Loaded means that the left table's box and a condition row are both on screen. Both can
        // already hold before a reload starts, so a test that needs the new state waits for
        // something specific to it first.
        QTRY_VERIFY_WITH_TIMEOUT(visible<QComboBox>(dialog, "joinLeftTable") &&
                                     visible<QWidget>(dialog, "joinConditionRow"),
                                 10000);
    }
    template <class W>
    static W* visible(QWidget* root, const char* name) {
        // Hidden widgets of the same name are skipped and the first one on screen wins. Null means
        // that none is shown, which the tests also use to prove absence.
        for (W* widget : root->findChildren<W*>(QLatin1String(name)))
            if (widget->isVisible()) return widget;
        return nullptr;
    }
    static void choose(QComboBox* box, const QString& text) {
        ASSERT_TRUE(box);
        // The whole text must match, case included; findText gives -1 when nothing does, and the
        // next assertion stops there with the missing text.
        const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // Changing the index from code does not emit activated, which QComboBox sends for a user's
        // choice only. It is emitted by hand so that handlers listening for the user run too.
        emit box->activated(index);
        QApplication::processEvents();
    }
    void joinOnCustomerId(QWidget* dialog) {
        QWidget* row = visible<QWidget>(dialog, "joinConditionRow");
        ASSERT_TRUE(row);
        choose(row->findChild<QComboBox*>("leftField"), "cust_id");
        choose(row->findChild<QComboBox*>("rightField"), "cust_id");
    }
    bool run(ui::EditorFrame* frame) {
        // The spy must exist before the click: a run that ends within the click is then already
        // counted, and wait is only entered when nothing has arrived. A timeout makes the left
        // side false, so first() is not called on an empty spy.
        QSignalSpy finished(runner, &ui::ViewTablesAdhocRunner::runFinished);
        QTest::mouseClick(frame->saveButton(), Qt::LeftButton);
        return (finished.count() > 0 || finished.wait(20000)) && finished.first().first().toBool();
    }
    // Rows in one query and not in the other, both ways (duplicates counted).
    static std::string difference(const std::string& a, const std::string& b) {
        // EXCEPT ALL keeps counts: a row that is twice in a and once in b leaves one row the first
        // way and none the second, giving "1". Only "0" means equal content; row order is not
        // compared. Columns are matched by position, so both select lists must line up, and NULLs
        // count as equal.
        return scalar("SELECT (SELECT count(*) FROM (" + a + " EXCEPT ALL " + b + ")) + (SELECT count(*) FROM (" + b +
                      " EXCEPT ALL " + a + "))");
    }
};

TEST_F(ViewTablesJoinTest, JoinsTwoPickedTablesWithQuotedNamesAsDuckDbDoes) {
    ui::EditorFrame* frame = openJoin();
    ASSERT_TRUE(frame);
    // The viewed table on the left, the first other table on the right; the one project list on both.
    auto* left = visible<QComboBox>(frame, "joinLeftTable");
    auto* right = visible<QComboBox>(frame, "joinRightTable");
    EXPECT_EQ(left->currentText(), kOrders);
    EXPECT_EQ(right->currentText(), kCustomers);
    QStringList listed;
    for (int i = 0; i < left->count(); ++i) listed << left->itemText(i);
    EXPECT_EQ(listed, (QStringList{kCustomers, "old_result", kOrders}));
    EXPECT_EQ(frame->saveButton()->text(), QStringLiteral("Run"));
    // Having no delete button and having a hidden one both pass.
    EXPECT_FALSE(frame->deleteButton() && frame->deleteButton()->isVisible());
    auto* output = visible<QLineEdit>(frame, "joinOutputName");
    ASSERT_TRUE(output);
    EXPECT_EQ(output->text(), QStringLiteral("joined_result"));
    // Every field of both tables starts ticked.
    for (const char* column : {"primaryColumn", "secondaryColumn"}) {
        // Both columns hold a list named outputFields, so the search starts from the column and
        // not from the frame.
        auto* fields = visible<QWidget>(frame, column)->findChild<QListWidget*>("outputFields");
        ASSERT_TRUE(fields);
        for (int i = 0; i < fields->count(); ++i) EXPECT_EQ(fields->item(i)->checkState(), Qt::Checked) << column;
    }

    // The same table twice is refused before anything else.
    choose(right, kOrders);
    // No condition is filled yet either, so the message below also shows that the table check
    // comes before the condition check.
    waitLoaded(frame);
    QTest::mouseClick(frame->saveButton(), Qt::LeftButton);
    EXPECT_EQ(frame->currentMessage(), QStringLiteral("Choose two different tables"));
    choose(visible<QComboBox>(frame, "joinRightTable"), kCustomers);
    waitLoaded(frame);
    QTest::mouseClick(frame->saveButton(), Qt::LeftButton);
    EXPECT_EQ(frame->currentMessage(), QStringLiteral("Add at least one join condition with both sides filled"));
    joinOnCustomerId(frame);
    // The field is looked up again because the tables were reloaded twice since it was first
    // found.
    output = visible<QLineEdit>(frame, "joinOutputName");
    // Blanks alone count as no name. With the tables and the condition now valid, this is the last
    // of the three refusals.
    output->setText(QStringLiteral("   "));
    QTest::mouseClick(frame->saveButton(), Qt::LeftButton);
    EXPECT_EQ(frame->currentMessage(), QStringLiteral("Enter an output table name"));
    EXPECT_TRUE(frame->isVisible());
    // None of the refused clicks may have created the table under the name first suggested.
    EXPECT_EQ(scalar("SELECT count(*) FROM duckdb_tables() WHERE table_name = 'joined_result'"), "0");

    // The outer blanks are trimmed, so the table becomes Joined "Sales" $1. The quotes have to be
    // doubled in SQL, and $1 would read as a parameter outside a quoted name.
    output->setText(QStringLiteral("  Joined \"Sales\" $1 "));
    testing::saveScreenshot(frame, kSuite, QStringLiteral("adhoc_join_dialog"));
    frame->findChild<QScrollArea*>()->ensureWidgetVisible(output);
    testing::saveScreenshot(frame, kSuite, QStringLiteral("adhoc_join_output_name"));
    // A successful run may close the frame or delete it. QPointer turns null on deletion, so the
    // check below covers both cases without touching a dead object.
    QPointer<QDialog> guard(frame);
    ASSERT_TRUE(run(frame));
    EXPECT_TRUE(!guard || !guard->isVisible());
    const std::string independent =
        "SELECT o.id, o.cust_id, o.amount, c.cust_id, c.name FROM \"Order Lines\" o "
        "JOIN \"Cust \"\"Book\"\"\" c ON o.cust_id = c.cust_id";
    // Orders 1, 2, 3, 4 and 6 find a customer. Order 5 names customer 9, who does not exist, and
    // Di has no order, so an inner join leaves five rows.
    EXPECT_EQ(scalar("SELECT count(*) FROM \"Joined \"\"Sales\"\" $1\""), "5");
    // Both tables bring a cust_id; the right one is stored as cust_id2, since a table cannot hold
    // two columns of one name.
    EXPECT_EQ(difference("SELECT id, cust_id, amount, cust_id2, name FROM \"Joined \"\"Sales\"\" $1\"", independent), "0");
    // The underscore is escaped because LIKE takes it for any character. No table starting with
    // vt_ may be left once the run is over.
    EXPECT_EQ(scalar("SELECT count(*) FROM duckdb_tables() WHERE table_name LIKE 'vt\\_%' ESCAPE '\\'"), "0");
}

TEST_F(ViewTablesJoinTest, AReplacedTableIsAskedForAndSwitchedTablesJoinTheOtherWay) {
    ui::EditorFrame* frame = openJoin();
    ASSERT_TRUE(frame);
    joinOnCustomerId(frame);
    // Switch: the customers on the left, loaded again with every field ticked; the condition stays.
    QTest::mouseClick(visible<QPushButton>(frame, "switchTables"), Qt::LeftButton);
    // The old widgets would satisfy waitLoaded at once, so the wait is first for the customers to
    // appear on the left.
    QTRY_VERIFY_WITH_TIMEOUT(visible<QComboBox>(frame, "joinLeftTable") &&
                                 visible<QComboBox>(frame, "joinLeftTable")->currentText() == kCustomers,
                             10000);
    waitLoaded(frame);
    EXPECT_EQ(visible<QComboBox>(frame, "joinRightTable")->currentText(), kOrders);
    QTest::mouseClick(visible<QAbstractButton>(frame, "joinTypeLEFT"), Qt::LeftButton);
    visible<QLineEdit>(frame, "joinOutputName")->setText(QStringLiteral("old_result"));
    testing::saveScreenshot(frame, kSuite, QStringLiteral("adhoc_join_switched"));

    QSignalSpy asked(runner, &ui::ViewTablesAdhocRunner::dialogOpened);
    QTest::mouseClick(frame->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(asked.count() > 0 || asked.wait(5000));
    auto* question = asked.first().first().value<QDialog*>();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->objectName(), QStringLiteral("adhocReplaceTableDialog"));
    // Declining must leave both sides as they were: old_result keeps its single row and the join
    // dialog stays open for another try.
    question->reject();
    EXPECT_EQ(scalar("SELECT old FROM old_result"), "1");
    EXPECT_TRUE(frame->isVisible());

    // A second spy is needed because the first already holds the declined question, which would be
    // taken for the new one.
    QSignalSpy again(runner, &ui::ViewTablesAdhocRunner::dialogOpened);
    QSignalSpy finished(runner, &ui::ViewTablesAdhocRunner::runFinished);
    QTest::mouseClick(frame->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(again.count() > 0 || again.wait(5000));
    again.first().first().value<QDialog*>()->accept();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
    EXPECT_TRUE(finished.first().first().toBool());
    // Every customer, matched orders or none: Di has no order.
    EXPECT_EQ(difference("SELECT cust_id, name, id, cust_id2, amount FROM old_result",
                         "SELECT c.cust_id, c.name, o.id, o.cust_id, o.amount FROM \"Cust \"\"Book\"\"\" c "
                         "LEFT JOIN \"Order Lines\" o ON c.cust_id = o.cust_id"),
              "0");
    // The left join gives six rows: two each for Ann and Bo, one for Cy, and one for Di with NULL
    // in the order columns.
    EXPECT_EQ(scalar("SELECT count(*) FROM old_result WHERE name = 'Di' AND id IS NULL"), "1");
}

TEST_F(ViewTablesJoinTest, AFailedFieldLoadShowsItsErrorAndRetryLoadsAgain) {
    // The table is renamed from outside the viewer. The error is expected to contain Book, so the
    // dialog must still ask for the table under its former name.
    DuckDbManager::instance().execute("ALTER TABLE \"Cust \"\"Book\"\"\" RENAME TO cust_away");
    // openJoin would wait for a condition row that cannot appear while the load fails, so the tile
    // is tapped directly.
    auto* frame = tap<ui::EditorFrame>("Join Table");
    ASSERT_TRUE(frame);
    QLabel* error = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((error = visible<QLabel>(frame, "joinManualLoadError")) != nullptr, 10000);
    EXPECT_TRUE(error->text().contains("Book")) << error->text().toStdString();
    EXPECT_EQ(visible<QWidget>(frame, "primaryColumn"), nullptr);
    // The frame grows to the error once the layout has settled.
    auto* scroll = frame->findChild<QScrollArea*>();
    QTRY_VERIFY_WITH_TIMEOUT(scroll->viewport()->height() >= scroll->widget()->sizeHint().height(), 5000);
    testing::saveScreenshot(frame, kSuite, QStringLiteral("adhoc_join_load_failed"));
    // Run stays usable after a failed load and is refused for the missing condition.
    QTest::mouseClick(frame->saveButton(), Qt::LeftButton);
    EXPECT_EQ(frame->currentMessage(), QStringLiteral("Add at least one join condition with both sides filled"));

    DuckDbManager::instance().execute("ALTER TABLE cust_away RENAME TO \"Cust \"\"Book\"\"\"");
    // With the name restored, the same dialog has to recover without being reopened.
    QTest::mouseClick(visible<QPushButton>(frame, "joinManualRetry"), Qt::LeftButton);
    waitLoaded(frame);
    EXPECT_EQ(visible<QLabel>(frame, "joinManualLoadError"), nullptr);
    frame->reject();
}

// A project whose only table is the one being viewed, so there is no second table to join with.
class ViewTablesJoinOneTableTest : public ViewTablesTest {
protected:
    ViewTablesJoinOneTableTest() : ViewTablesTest("Single.qxj", "CREATE TABLE Solo AS SELECT 1 AS id", "Solo") {}
};

TEST_F(ViewTablesJoinOneTableTest, OneTableIsNotEnoughToJoin) {
    QSignalSpy opened(runner, &ui::ViewTablesAdhocRunner::dialogOpened);
    // No dialog is expected, so the tile is clicked directly and the spy only has to stay empty.
    // The message is read without waiting, which means the refusal must come within the click.
    QTest::mouseClick(runner->toolbar()->tile("Join Table"), Qt::LeftButton);
    ASSERT_TRUE(ui::MessageBar::current(window.get()));
    EXPECT_EQ(ui::MessageBar::current(window.get())->text(),
              QStringLiteral("Need at least two tables in the project to join"));
    EXPECT_EQ(opened.count(), 0);
}

}  // namespace
}  // namespace fernhollow
