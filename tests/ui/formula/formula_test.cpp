/*
 * Drives the formula widgets and dialogs as a user would, with key presses and clicks, and checks
 * the texts, signals and windows that come of it. Most tests put a widget into a small Host
 * window; those that need session variables also make an EditorProject, whose worker answers
 * later, so they wait for the result instead of reading it at once. The last test queues project
 * moves ahead of such reads and checks that nothing comes back from them. Several checks depend on
 * the state left by the steps before them, so the order within a test matters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "../editors/editor_test_flow.h"
#include "support/queued_project_moves.h"
#include "ui/formula/field_variable_picker_dialog.h"
#include "ui/formula/formula_expression_field.h"
#include "ui/formula/formula_rich_field.h"
#include "ui/formula/date_format_picker_panel.h"
#include "ui/formula/define_field_condition_dialog.h"
#include "ui/formula/duckdb_variables_dialogs.h"
#include "ui/formula/formula_help_dialog.h"
#include "ui/formula/overflow_label.h"
#include "ui/formula/parse_to_date_dialog.h"
#include "ui/editors/running_totals_panel.h"
#include "ui/editors/sort_fields_panel.h"
#include "ui/formula/task_settings_panels.h"
#include "ui/formula/text_field_access.h"
#include "ui/shell/message_bar.h"
#include "support/wait_for_event.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>

namespace fernhollow::ui::testing {
namespace {

const QString kFormulaSuite = "formula";

// A scope with two fields and one propagated variable, enough to tell the kinds apart in a picker.
// Without arguments it has neither project nor worker, so no session variables can join the list.
FieldVariableContext scope(DatabaseWorker* worker = nullptr, std::optional<std::string> path = std::nullopt) {
    TaskScalarVariable count;
    count.baseVariableName = "vCount";
    count.qualifiedName = "vCount.Task003";
    count.sourceTaskId = "Task003";
    count.dataType = "Integer";
    return {{AclField("Amount", "Numeric", 1, 10, 2), AclField("Vendor", "Character", 11, 30)}, {count}, path, false, worker};
}

// A shown window with a vertical layout. The window is declared before the layout because the
// layout's initializer takes its address. Widgets added to the layout become children of the
// window and are deleted with it, so tests create them with new and do not delete them.
struct Host {
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    Host() {
        window.resize(640, 360);
        window.show();
    }
};

// Polls for up to five seconds until a picker is visible. The result of the wait is dropped
// because the pointer already tells it: it stays null on a timeout, so callers must assert on it
// before use.
FieldVariablePickerDialog* openPicker() {
    FieldVariablePickerDialog* picker = nullptr;
    static_cast<void>(fernhollow::testing::waitForEvent([&] { return (picker = findVisible<FieldVariablePickerDialog>()) != nullptr; }, 5000));
    return picker;
}

TEST(BraceTrigger, TwoOpeningBracesOfferTheVariablesInScopeAndInsertAtTheCursor) {
    EditorProject project;
    Host host;
    auto* field = new QLineEdit("a > ");
    host.layout->addWidget(field);
    new FieldVariableF2Scope(field, scope(project.worker.get(), project.path), false, true);
    field->setFocus();
    // Puts the caret behind the text without selecting anything; a selection would be replaced by
    // the insertion.
    field->end(false);
    QTest::keyClick(field, '{');
    QTest::keyClick(field, '{');
    FieldVariablePickerDialog* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), "Insert variable");
    EXPECT_EQ(field->text(), "a > ");  // neither brace is typed
    // The propagated variable and the project's session variable; no fields.
    ASSERT_SOON(picker->shownInsertTexts() == (QStringList{"{{vCount.Task003}}", "{{rate}}"}));
    shoot(picker, kFormulaSuite, "insert_variable_picker");
    // The filter works on the texts already listed: "rat" is part of "rate" but not of
    // "vCount.Task003".
    QTest::keyClicks(picker->searchField(), "rat");
    EXPECT_EQ(picker->shownInsertTexts(), QStringList{"{{rate}}"});
    // The index counts the rows left by the filter, so 0 is "rate" here although it was second in
    // the full list.
    picker->pickShown(0);
    EXPECT_EQ(field->text(), "a > {{rate}}");
    // The caret ends behind the inserted text: 4 characters were there and "{{rate}}" adds 8,
    // which makes 12.
    EXPECT_EQ(field->cursorPosition(), field->text().size());
}

TEST(BraceTrigger, CancellingLeavesNeitherBraceAndOtherBracesAreTyped) {
    Host host;
    auto* field = new QLineEdit("x");
    host.layout->addWidget(field);
    new FieldVariableF2Scope(field, scope(), false, true);
    field->setFocus();
    field->end(false);
    QTest::keyClick(field, '{');
    // The "y" parts the first brace from the next one, so the two do not count as a pair and both
    // stay in the text.
    QTest::keyClick(field, 'y');
    QTest::keyClick(field, '{');
    EXPECT_EQ(field->text(), "x{y{");
    // This brace follows another directly and so opens the picker. The one before it, already
    // typed, is taken out again, which is why "x{y{" ends as "x{y" after the cancel.
    QTest::keyClick(field, '{');
    FieldVariablePickerDialog* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    picker->reject();
    EXPECT_EQ(field->text(), "x{y");
}

TEST(F2Picker, InsertsAFieldAtTheCursorReplacingTheSelection) {
    Host host;
    auto* field = new QPlainTextEdit("SUM() > 0");
    host.layout->addWidget(field);
    new FieldVariableF2Scope(field, scope(), false, true);
    field->setFocus();
    QTextCursor caret = field->textCursor();
    // Position 4 lies between the two parentheses of "SUM()", where an argument belongs.
    caret.setPosition(4);
    field->setTextCursor(caret);
    QTest::keyClick(field, Qt::Key_F2);
    FieldVariablePickerDialog* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), "Insert field or variable");
    // Fields are inserted under their bare names, variables within double braces; the fields come
    // first.
    EXPECT_EQ(picker->shownInsertTexts(), (QStringList{"Amount", "Vendor", "{{vCount.Task003}}"}));
    shoot(picker, kFormulaSuite, "field_variable_picker");
    QTest::keyClicks(picker->searchField(), "numeric");  // fields are found by their type too
    EXPECT_EQ(picker->shownInsertTexts(), QStringList{"Amount"});
    picker->pickShown(0);
    EXPECT_EQ(field->toPlainText(), "SUM(Amount) > 0");
    // "Amount" adds 6 characters at position 4, so the caret stands at 10, before the closing
    // parenthesis.
    EXPECT_EQ(field->textCursor().position(), 10);

    // The same insertion without the picker, now over a selection. Positions 4 to 10 cover
    // "Amount", which "Vendor" replaces instead of being put beside it.
    TextFieldAccess access(field);
    access.select(4, 10);
    insertAtCursor(access, "Vendor");
    EXPECT_EQ(field->toPlainText(), "SUM(Vendor) > 0");
}

TEST(F2Picker, NothingMatchesSaysSo) {
    Host host;
    // A default context has no fields, variables or worker, so the list is empty before anything
    // is searched for.
    FieldVariableContext none;
    auto* picker = new FieldVariablePickerDialog(none, true, &host.window);
    picker->open();
    EXPECT_EQ(picker->findChild<QLabel*>("pickerEmpty")->text(), "No variables.");
    // The message depends on the search text: an empty list reads "No variables." until something
    // is typed, and then "No matches."
    QTest::keyClicks(picker->searchField(), "zz");
    EXPECT_EQ(picker->findChild<QLabel*>("pickerEmpty")->text(), "No matches.");
    picker->reject();
}

TEST(PlaceholderPills, APillDeletesAsOneUnit) {
    Host host;
    auto* rich = new FormulaRichField(scope(), {});
    host.layout->addWidget(rich);
    FormulaTextEdit* edit = rich->editor();
    edit->setFocus();
    rich->setText("UPPER(stringToConvert) || LOWER('stringToConvert')");
    ASSERT_EQ(edit->placeholderRanges().size(), 1u);  // the quoted word is plain text
    shoot(&host.window, kFormulaSuite, "formula_pills");
    // textCursor() returns a copy, so moving it has no effect on the editor until setTextCursor
    // hands it back.
    QTextCursor caret = edit->textCursor();
    // "UPPER(" takes 6 characters and the placeholder 15, so 21 is the end of the pill; one
    // Backspace there removes all 15.
    caret.setPosition(21);  // just after the word
    edit->setTextCursor(caret);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(rich->text(), "UPPER() || LOWER('stringToConvert')");

    rich->setText("TRIM(stringToConvert)");
    caret = edit->textCursor();
    // Position 5 is the start of the pill, right after "TRIM(", so this covers the forward
    // direction with Delete.
    caret.setPosition(5);
    edit->setTextCursor(caret);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(rich->text(), "TRIM()");
    // The caret is still at 5 and the pill is gone, so Backspace takes just the opening
    // parenthesis before it.
    QTest::keyClick(edit, Qt::Key_Backspace);  // no pill: one character
    EXPECT_EQ(rich->text(), "TRIM)");
}

TEST(PlaceholderPills, AClickSelectsTheWholeWordSoTypingReplacesIt) {
    Host host;
    auto* rich = new FormulaRichField(scope(), {});
    host.layout->addWidget(rich);
    FormulaTextEdit* edit = rich->editor();
    rich->setText("LENGTH(stringToMeasure)");
    // The text has to be laid out before cursorRect can give the place of a character.
    QApplication::processEvents();
    // A second cursor on the same document, used only to find a point on the word; the editor's
    // own caret stays put, so the selection checked below comes from the click.
    QTextCursor inside(edit->document());
    // The word runs from 7 to 22, so 10 is well inside it and not at an edge.
    inside.setPosition(10);
    const QPoint point = edit->cursorRect(inside).center();
    // The click goes to the viewport because a scroll area receives its mouse events there, and
    // cursorRect is given in viewport coordinates.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(edit->textCursor().selectedText(), "stringToMeasure");
    // The first key replaces the selected word and the others follow it, so no part of the
    // placeholder is left.
    QTest::keyClicks(edit, "Vendor");
    EXPECT_EQ(rich->text(), "LENGTH(Vendor)");
}

TEST(FormulaRichField, SuggestionsFollowTheWordBeforeTheCaretAndTabInserts) {
    Host host;
    auto* rich = new FormulaRichField(scope(), {});
    host.layout->addWidget(rich);
    FormulaTextEdit* edit = rich->editor();
    edit->setFocus();
    // Lower case on purpose: "amo" must find the field "Amount".
    QTest::keyClicks(edit, "amo");
    ASSERT_TRUE(rich->panelVisible());
    // Kept for its size, which the wrap check below needs to work out the last index.
    const auto shown = rich->shownSuggestions();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& s) { return s.insertText == "Amount"; }));
    shoot(&host.window, kFormulaSuite, "formula_suggestions");
    // Arrow up from the first entry wraps to the last.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(rich->highlight(), static_cast<int>(shown.size()) - 1);
    // From the last entry Down wraps as well, back to the first.
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(rich->highlight(), 0);
    rich->setText("");
    // One letter short of the name, so that Tab still has something to complete.
    QTest::keyClicks(edit, "Vendo");
    ASSERT_TRUE(rich->panelVisible());
    QTest::keyClick(edit, Qt::Key_Tab);
    // The suggestion replaces the five letters typed; if it were added to them the text would read
    // "VendoVendor".
    EXPECT_EQ(rich->text(), "Vendor");
    EXPECT_FALSE(rich->panelVisible());  // a complete name closes the panel
    // A number is no name: typing one offers nothing (function templates hold digits too).
    for (const char* number : {"1000", "12.5", "0"}) {
        // Sets the text afresh for each number, so every one is typed after the same operator,
        // where a name could stand as well.
        rich->setText("Amount >= ");
        QTest::keyClicks(edit, number);
        EXPECT_FALSE(rich->panelVisible()) << number;
    }
}

// The card floats over the window: the button under the field stays where it was, the card shows
// whole inside the window, and a click on the button closes it.
// The session variables are read on the database worker; a read that runs after the project was
// closed must not open it again and keep it open.
TEST(FormulaRichField, ReadingSessionVariablesAfterTheProjectClosedLeavesItClosed) {
    EditorProject project;
    // Posted before the field exists, so the close is in the worker's queue ahead of the read that
    // the field starts.
    project.worker->post([](DuckDbManager& db) { db.closeProject(); }, nullptr);
    Host host;
    auto* rich = new FormulaRichField(scope(project.worker.get(), project.path), {});
    host.layout->addWidget(rich);
    // Empty until the worker answers, which keeps "no answer yet" apart from the answer false.
    std::optional<bool> open;
    // Posted last, so the answer describes the project after the close and after the field's read.
    project.worker->post<bool>([](DuckDbManager& db) { return db.isOpen(); }, &host.window,
                               [&open](bool isOpen) { open = isOpen; });
    ASSERT_SOON(open.has_value());
    EXPECT_FALSE(*open);
}

TEST(FormulaRichField, TheSuggestionCardMovesNothingAndClosesOnAClickElsewhere) {
    Host host;
    auto* rich = new FormulaRichField(scope(), {});
    host.layout->addWidget(rich);
    auto* save = new QPushButton("Save");
    host.layout->addWidget(save);
    // The stretch takes the spare height below the button; the button would then have room to be
    // pushed down if the card took part in the layout.
    host.layout->addStretch(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    QApplication::processEvents();
    // Taken before the card opens, as the position to compare with afterwards.
    const QPoint saveAt = save->mapTo(&host.window, QPoint(0, 0));
    FormulaTextEdit* edit = rich->editor();
    edit->setFocus();
    QTest::keyClicks(edit, "amo");
    ASSERT_TRUE(rich->panelVisible());
    QApplication::processEvents();
    QWidget* card = rich->suggestionPanel();
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(save->mapTo(&host.window, QPoint(0, 0)), saveAt);
    // The card is mapped into the window's coordinates, and its whole rectangle has to lie in the
    // window, not just its corner.
    EXPECT_TRUE(host.window.rect().contains(QRect(card->mapTo(&host.window, QPoint(0, 0)), card->size())));
    shoot(&host.window, kFormulaSuite, "formula_card_floats");
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_FALSE(rich->panelVisible());
    EXPECT_FALSE(card->isVisible());
}

// Whether the field is rich depends on the project path alone here, as none of the three sections
// has a worker. A path of blanks counts as no path.
TEST(TaskFilterExpressionSection, RichWithAProjectPlainWithoutAndRefusesTwoStatements) {
    Host host;
    auto* plain = new TaskFilterExpressionSection("Filter (optional):", "", scope());
    auto* rich = new TaskFilterExpressionSection("Filter Expression:", "", scope(nullptr, std::string("/p.qxj")));
    auto* blank = new TaskFilterExpressionSection("Filter:", "", scope(nullptr, std::string("  ")));
    // Only two of the sections go into the layout. The blank one gets no parent, so the test
    // deletes it itself at the end.
    host.layout->addWidget(plain);
    host.layout->addWidget(rich);
    EXPECT_FALSE(plain->field()->isRich());
    EXPECT_TRUE(rich->field()->isRich());
    EXPECT_FALSE(blank->field()->isRich());
    EXPECT_EQ(plain->field()->textWidget()->placeholderText(),
              "Enter a filter expression (e.g., AMOUNT > 1000). Press F2 to insert fields or variables.");
    shoot(&host.window, kFormulaSuite, "filter_sections");
    // The position in the message counts from one: "Amount > 0" has 10 characters, so the
    // semicolon is the 11th.
    plain->field()->setText("Amount > 0; DROP TABLE Sales");
    EXPECT_EQ(plain->problem(),
              std::optional<std::string>("The filter must be one expression: \";\" would end the statement (at position 11)."));
    // Inside quotes a semicolon is part of a text value and does not end the statement, so
    // searching for the character alone would not do.
    plain->field()->setText("Amount > 0 AND Vendor = 'a;b'");
    EXPECT_FALSE(plain->problem().has_value());
    delete blank;
}


TEST(DefineFieldConditionDialog, RefusesBlankTextsAndReturnsTheTrimmedPair) {
    Host host;
    auto* dialog = new DefineFieldConditionDialog(std::nullopt, scope(), false, &host.window);
    dialog->open();
    EXPECT_EQ(dialog->windowTitle(), "Add a Condition and Value");
    // The spy must be connected before the first confirm, so that a signal sent by the refused
    // attempt would be counted too.
    QSignalSpy confirmed(dialog, &DefineFieldConditionDialog::confirmed);
    dialog->conditionField()->setText("  Amount > 1000 ");
    // Blanks alone count as an empty value, although the condition above is already valid.
    dialog->valueField()->setText("   ");
    EXPECT_FALSE(dialog->confirm());
    dialog->valueField()->setText(" 'High value' ");
    shoot(dialog, kFormulaSuite, "define_field_condition");
    EXPECT_TRUE(dialog->confirm());
    // One signal after two attempts: the refused one sent none.
    ASSERT_EQ(confirmed.count(), 1);
    const auto pair = confirmed.at(0).at(0).value<FieldCondition>();
    EXPECT_EQ(pair.condition, "Amount > 1000");
    // Trimming takes the outer blanks only; the quotes and the blank between the two words belong
    // to the value.
    EXPECT_EQ(pair.value, "'High value'");
}

TEST(DateFormatPickerPanel, CustomStartsFromTheDefaultPatternAndSuggestedIsMarked) {
    Host host;
    DateFormatPickerPanel::Options options;
    options.suggestedKey = "iso_ymd";
    options.statusText = "Suggested: YYYY-MM-DD";
    // A callback that does nothing: the test sets the suggestion through the options and never
    // asks for a new one.
    options.onSuggest = [] {};
    auto* panel = new DateFormatPickerPanel(FlexibleDateParseSpec{}, options);
    host.layout->addWidget(panel);
    QSignalSpy changed(panel, &DateFormatPickerPanel::specChanged);
    // Choosing "custom" reports a change at once, with a usable pattern already in the spec, so no
    // spec without a pattern is handed on in between.
    panel->applyKey("custom");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(panel->spec().customPattern, std::optional<std::string>("%Y-%m-%d"));
    EXPECT_EQ(panel->customField()->text(), "%Y-%m-%d");
    shoot(&host.window, kFormulaSuite, "date_format_picker");
    // A preset has no pattern of its own, so the text left by "custom" must go from the field.
    panel->setSpec(FlexibleDateParseSpec::preset("iso_ymd"));
    EXPECT_TRUE(panel->customField()->text().isEmpty());
    EXPECT_EQ(DateFormatPickerPanel::optionsFor(false).size(), 14u);  // D-Mon-YY among them
    EXPECT_EQ(DateFormatPickerPanel::optionsFor(true).size(), 10u);  // DD-MM-YYYY HH:mm:ss among them
}

TEST(FormulaHelpDialog, FiltersByTextAndCategoryAndReturnsTheSpacedTemplate) {
    Host host;
    auto* help = new FormulaHelpDialog(&host.window);
    help->open();
    // Set up before any key press, so the count below would also show a pick made by searching or
    // moving the highlight.
    QSignalSpy picked(help, &FormulaHelpDialog::picked);
    QTest::keyClicks(help->searchField(), "upper");
    EXPECT_EQ(help->table()->rowCount(), 1);
    shoot(help, kFormulaSuite, "formula_help");
    // The search text is cleared first so that the row count below comes from the category alone.
    help->searchField()->clear();
    help->setCategory("Multi-row");
    EXPECT_EQ(help->table()->rowCount(), 1);
    // An empty category lifts the filter, so the wrap is checked over the full table.
    help->setCategory("");
    // The arrow is pressed in the search field but moves the highlight of the table: Up from the
    // first row lands on the last, rowCount() - 1.
    QTest::keyClick(help->searchField(), Qt::Key_Up);
    EXPECT_EQ(help->highlight(), help->table()->rowCount() - 1);
    help->setCategory("String");
    // Return picks the highlighted row. Choosing a category has put the highlight back on the
    // first one, so this yields the first String template and not the last row reached above.
    QTest::keyClick(help->searchField(), Qt::Key_Return);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), "UPPER( stringToConvert )");
}

TEST(ParseToDateDialog, SuggestsFromSamplesAndPreviewsTheExpression) {
    EditorProject project;
    // Two sample values, both written year first; "31" as the last part also rules out reading it
    // as a month.
    project.manager.execute("CREATE TABLE Dates AS SELECT '2024-01-31' AS d UNION ALL SELECT '2023-12-01'");
    Host host;
    auto* dialog = new ParseToDateDialog({AclField("d", "Character", 1, 10)}, project.worker.get(), project.path,
                                         std::string("Dates"), &host.window);
    dialog->open();
    // The samples are read on the worker, so the suggestion arrives some time after the dialog has
    // opened.
    ASSERT_SOON(dialog->statusText() == QString("Suggested: YYYY-MM-DD (\u2192). Select it or choose another format."));
    // A suggestion alone does not choose a format; the key has to be applied, after which the
    // status changes and the insert button is enabled.
    dialog->panel()->applyKey("iso_ymd");
    EXPECT_EQ(dialog->statusText(), "Using suggested format.");
    EXPECT_TRUE(dialog->insertButton()->isEnabled());
    // The column name appears in double quotes, as DuckDB writes an identifier.
    EXPECT_TRUE(dialog->preview().contains("\"d\""));
    shoot(dialog, kFormulaSuite, "parse_to_date");
    dialog->reject();
}

TEST(DuckDbVariables, InsertPickerAndDialogListPlainSessionVariables) {
    EditorProject project;
    // A dotted name of the kind that flow variables carry. The pickers must leave it out, so just
    // the project's own "rate" remains in the lists below.
    project.manager.execute("SET VARIABLE \"vAvg.Task002\" = 3");
    Host host;
    auto* field = new QLineEdit;
    host.layout->addWidget(field);
    new DuckDbVariableF2Scope(field, project.worker.get(), project.path);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_F2);
    DuckDbVariableInsertPicker* picker = nullptr;
    // Two waits in a row: first for the window, then for its rows, which come later from the
    // worker.
    ASSERT_SOON((picker = findVisible<DuckDbVariableInsertPicker>()) != nullptr);
    ASSERT_SOON(picker->list()->count() == 1);  // rate; the flow name is left out
    shoot(picker, kFormulaSuite, "duckdb_variable_insert_picker");
    picker->pickRow(0);
    EXPECT_EQ(field->text(), "{{rate}}");

    showDuckDbVariablesDialog(&host.window, *project.worker, project.path);
    DuckDbVariablesDialog* dialog = nullptr;
    ASSERT_SOON((dialog = findVisible<DuckDbVariablesDialog>()) != nullptr);
    EXPECT_EQ(dialog->windowTitle(), "System variables");
    ASSERT_NE(dialog->table(), nullptr);
    // One row again: the dialog leaves the flow variable out in the same way as the picker.
    EXPECT_EQ(dialog->table()->rowCount(), 1);
    shoot(dialog, kFormulaSuite, "duckdb_variables");
    dialog->resetAll();
    // The reset goes through the worker, so the label that replaces the rows has to be waited for.
    ASSERT_SOON(dialog->findChild<QLabel*>("noVariables") != nullptr);
    dialog->accept();
}

// The hint names "Show all session variables" only when that button is there.
TEST(DuckDbVariables, TheRunsHintNamesOnlyTheButtonsItShows) {
    // A string, not a one-character literal: GCC 12 at -O3 takes its assignment for an
    // overlapping copy (a false positive).
    using namespace std::string_literals;
    EditorProject project;
    Host host;
    // Builds a row twice over: as the named members and as the parallel lists of columns and
    // values, which must have the same length and order.
    const auto row = [](const std::string& name) {
        session_variables::DisplayRow r;
        r.name = name;
        r.value = "1"s;
        r.type = "INTEGER";
        r.columns = {"name", "value", "type"};
        r.values = {name, "1", "INTEGER"};
        return r;
    };
    struct Case {
        std::vector<std::string> names;
        bool expandable;
    };
    // "vTotal" is the featured variable in both cases. With "vOther" beside it there is something
    // left to show, so the button appears; alone it leaves nothing to expand.
    const std::vector<Case> cases = {{{"vTotal", "vOther"}, true}, {{"vTotal"}, false}};
    for (const auto& c : cases) {
        std::vector<session_variables::DisplayRow> rows;
        for (const auto& name : c.names) rows.push_back(row(name));
        DuckDbVariablesDialog::Options options;
        options.featured = {"vTotal"};
        // Starts the dialog with the featured rows only, which is the state in which the button
        // has a use.
        options.preferFeaturedOnly = true;
        options.contextHint = "Total (View Tables ad-hoc)";
        auto* dialog = new DuckDbVariablesDialog(*project.worker, project.path, rows, options, &host.window);
        dialog->show();
        const QString hint = dialog->findChild<QLabel*>("variablesHint")->text();
        // The button and the words in the hint are checked against the same flag, so neither can
        // appear without the other.
        EXPECT_EQ(dialog->findChild<QPushButton*>("showAllVariables") != nullptr, c.expandable);
        EXPECT_EQ(hint.contains("Show all session variables"), c.expandable) << hint.toStdString();
        if (!c.expandable) shoot(dialog, kFormulaSuite, "duckdb_variables_of_a_run");
        dialog->close();
    }
}

// Each name and value cell has its copy button; the value copied is the unformatted text, and a
// row of other keys is shown with its own columns.
TEST(DuckDbVariables, CopyButtonsCopyTheRawTextAndColumnsFollowTheRowsKeys) {
    EditorProject project;
    project.manager.execute("SET VARIABLE vTotal = 1234567");
    project.manager.execute("SET VARIABLE vEmpty = ''");
    Host host;
    showDuckDbVariablesDialog(&host.window, *project.worker, project.path);
    DuckDbVariablesDialog* dialog = nullptr;
    ASSERT_SOON((dialog = findVisible<DuckDbVariablesDialog>()) != nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QTableWidget* table = dialog->table();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Variable");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Value");
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "Data Type");
    // The rows are looked up by name because the project has a variable of its own and the order
    // is not part of this test; -1 means not found and fails the checks after the loop.
    int total = -1, empty = -1;
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 0)->text() == "vTotal") total = r;
        if (table->item(r, 0)->text() == "vEmpty") empty = r;
    }
    ASSERT_GE(total, 0);
    ASSERT_GE(empty, 0);
    // The table shows the number with separators, while the copy button below must give "1234567".
    EXPECT_EQ(table->item(total, 1)->text(), "1,234,567");
    // An empty value has no copy button; its name has.
    EXPECT_EQ(table->cellWidget(empty, 1)->findChild<QToolButton*>("copyVariableValue"), nullptr);
    EXPECT_NE(table->cellWidget(empty, 0)->findChild<QToolButton*>("copyVariableName"), nullptr);
    // Searching without an object name finds a tool button of any name, so this excludes every
    // copy button in the type column.
    EXPECT_EQ(table->cellWidget(total, 2)->findChild<QToolButton*>(), nullptr);  // the type has none
    struct Case {
        int column;
        const char* button;
        QString tooltip, copied, said;
    };
    // The name and the value of the same row in turn: column, button, tooltip, text copied and
    // message shown.
    for (const Case& c : std::vector<Case>{{0, "copyVariableName", "Copy variable name", "vTotal", "Copied variable name"},
                                           {1, "copyVariableValue", "Copy value", "1234567", "Copied value"}}) {
        auto* button = table->cellWidget(total, c.column)->findChild<QToolButton*>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        ASSERT_TRUE(button->isVisible()) << c.button;
        EXPECT_EQ(button->toolTip(), c.tooltip);
        // Emptied before each click, so a text left from the step before cannot pass for a fresh
        // copy.
        QApplication::clipboard()->clear();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text(), c.copied) << c.button;
        // Fetched again after each click, since the message of the first copy says something else
        // than that of the second.
        auto* bar = MessageBar::current(dialog);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->text(), c.said);
    }
    shoot(dialog, kFormulaSuite, "duckdb_variables_copy_buttons");
    dialog->accept();

    // Rows without the three keys: every key in order, headed by position.
    session_variables::DisplayRow row;
    row.columns = {"scope", "name", "setting", "origin"};
    row.values = {"session", "vOdd", "on", "user"};
    row.name = "vOdd";
    // This dialog is built directly from one row of four keys, as the session variables read from
    // the project have the usual three.
    auto* odd = new DuckDbVariablesDialog(*project.worker, project.path, {row}, {}, &host.window);
    odd->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(odd));
    ASSERT_EQ(odd->table()->columnCount(), 4);
    QStringList headings, cells;
    // The fourth heading falls back to its position, "Column 4", because only three headings have
    // names; the cells keep the order of the row's keys.
    for (int c = 0; c < 4; ++c) {
        headings << odd->table()->horizontalHeaderItem(c)->text();
        cells << odd->table()->item(0, c)->text();
    }
    EXPECT_EQ(headings, (QStringList{"Variable", "Value", "Data Type", "Column 4"}));
    EXPECT_EQ(cells, (QStringList{"session", "vOdd", "on", "user"}));
    // The name button sits on the "name" key's column; the value, with no such key, is the second.
    EXPECT_NE(odd->table()->cellWidget(0, 1)->findChild<QToolButton*>("copyVariableName"), nullptr);
    EXPECT_EQ(odd->table()->cellWidget(0, 0)->findChild<QToolButton*>("copyVariableName"), nullptr);
    shoot(odd, kFormulaSuite, "duckdb_variables_other_keys");
    odd->close();
}

// The running-total panel: the numeric output fields in "Field to Sum", starting at the stored one.
TEST(SettingsPanels, TheRunningTotalPanelOffersTheNumericFieldsToSum) {
    Host host;
    AnalyticsTask task("1", "Running Totals", "", 0, "Task001", Point{0, 0});
    // NET has its type in lower case, so both spellings must count as numeric; REGION and SKIP
    // must stay out, which leaves two entries.
    task.setOutputFields({AclField("REGION", "Character", 1, 5), AclField("AMOUNT", "Numeric", 6, 10),
                          AclField("NET", "numeric", 16, 10), AclField("SKIP", "Ignore", 26, 2)});
    // Collects each report of the panel, so that a needless one while it is built would show as
    // well.
    QStringList chosen;
    QWidget* panel = buildRunningTotalsUI(task, "NET", [&chosen](const QString& field) { chosen << field; });
    host.layout->addWidget(panel);
    auto* toSum = panel->findChild<QComboBox*>("fieldToSum");
    ASSERT_NE(toSum, nullptr);
    EXPECT_EQ(toSum->count(), 2);
    EXPECT_EQ(toSum->itemText(0), "AMOUNT");
    EXPECT_EQ(toSum->currentText(), "NET");
    EXPECT_TRUE(chosen.isEmpty());  // opening reports nothing
    QList<QLabel*> labels = panel->findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* label : labels) texts << label->text();
    EXPECT_TRUE(texts.contains("Running Total Configuration:") && texts.contains("Select Numeric Field:") &&
                texts.contains("Field to Sum"));
    shoot(&host.window, kFormulaSuite, "running_total_panel");
    toSum->setFocus();
    // The list stands on NET, the second entry, so Up moves to AMOUNT and the callback reports it
    // exactly once.
    QTest::keyClick(toSum, Qt::Key_Up);
    EXPECT_EQ(chosen, QStringList{"AMOUNT"});

    // No numeric field: an empty drop-down; no field at all: "No fields available".
    task.setOutputFields({AclField("REGION", "Character", 1, 5)});
    // The callback is empty here because these panels are only looked at and no choice is made in
    // them.
    QWidget* none = buildRunningTotalsUI(task, "", {});
    EXPECT_EQ(none->findChild<QComboBox*>("fieldToSum")->count(), 0);
    // This panel was never put into a layout and has no parent, so the test has to delete it.
    delete none;
    task.setOutputFields({});
    // A stored field does not bring the drop-down back: with no fields at all the panel shows only
    // its message, in italics.
    QWidget* empty = buildRunningTotalsUI(task, "AMOUNT", {});
    EXPECT_EQ(empty->findChild<QComboBox*>("fieldToSum"), nullptr);
    ASSERT_NE(empty->findChild<QLabel*>("runningTotalNoFields"), nullptr);
    EXPECT_TRUE(empty->findChild<QLabel*>("runningTotalNoFields")->font().italic());
    delete empty;
}

TEST(SettingsPanels, SortAndRunningTotalReportTheirTexts) {
    Host host;
    const std::vector<AclField> fields{AclField("REGION", "Character", 1, 5), AclField("AMOUNT", "Numeric", 6, 10)};
    // The stored text names no direction; the first change reports it as "AMOUNT ASC", so
    // ascending is the default.
    auto* sort = new SortFieldsPanel(fields, "AMOUNT");
    // A configuration with the fields alone. The panel reads it and writes it back in full, with
    // an empty break and presort set to 1.
    auto* total = new RunningTotalsPanel("fields:AMOUNT", fields);
    host.layout->addWidget(sort);
    host.layout->addWidget(total);
    host.layout->addWidget(buildFieldSection("Matching fields (2)", fields, QColor("#E8F5E9"), QColor("#2E7D32"), "check_circle"));
    auto* label = new OverflowLabel("A very long table name that does not fit in a narrow sidebar");
    // Far too narrow for the text, so the label has to shorten it, and the full text must then be
    // found in the tooltip.
    label->setFixedWidth(120);
    host.layout->addWidget(label);
    QSignalSpy changed(sort, &SortFieldsPanel::changed);
    sort->add("REGION", "DESC");
    sort->add("REGION", "ASC");  // a field is sorted on once
    // The second add names a field already in the list, so it neither changes its direction nor
    // sends a signal.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toString(), "AMOUNT ASC,REGION DESC");
    // Moves REGION from index 1 to the front; the order of the text is the order of sorting.
    sort->move(1, 0);
    EXPECT_EQ(changed.last().at(0).toString(), "REGION DESC,AMOUNT ASC");
    sort->move(0, 1);  // the gap before itself: nothing moves
    // Two signals so far, one for the add and one for the move; the calls that changed nothing
    // sent none.
    EXPECT_EQ(changed.count(), 2);
    shoot(&host.window, kFormulaSuite, "settings_panels");
    // After the first removal AMOUNT moves up to index 0, so the same index removes both, and the
    // last report is an empty text.
    sort->remove(0);
    sort->remove(0);
    EXPECT_EQ(changed.last().at(0).toString(), "");
    EXPECT_EQ(total->findChild<QListWidget*>("totalAvailable")->count(), 1);  // the numeric field only
    EXPECT_EQ(total->config(), "fields:AMOUNT;break:;presort:1");
    EXPECT_TRUE(label->isElided());
    EXPECT_EQ(label->toolTip(), label->fullText());
}

// The formula screens read the user's project on the database worker: the session variables of
// the picker, the suggestions and the variables dialogs, and the samples of parse-to-date. A read
// that finds the project closed or switched before it ran reads nothing, opens nothing and closes
// nothing.
using fernhollow::testing::kQueuedMoves;
using fernhollow::testing::QueuedProjectMove;

// A scope with a worker and a project, so that the pickers have session variables to read. The
// field is named "moved" too, but it would be inserted without braces, so "{{moved}}" in a list
// points to a variable.
FieldVariableContext sessionScope(EditorProject& project) {
    return {{AclField("moved", "Numeric", 1, 10)}, {}, project.path, false, project.worker.get()};
}

// Starts the read; the probe then tells whether anything of a project came back.
struct FormulaRead {
    const char* name;
    // Two functions in one: the outer call creates the widget and so posts the read, and the
    // function it returns is called later to tell whether something was delivered. True means that
    // the read got through, which the test counts as a failure.
    std::function<std::function<bool()>(EditorProject&, Host&)> start;
};

TEST(FormulaProjectReads, AReadQueuedBehindACloseOrASwitchReadsNothingAndMovesNoProject) {
    const FormulaRead reads[] = {
        {"field and variable picker",
         [](EditorProject& project, Host& host) -> std::function<bool()> {
             auto* field = new QLineEdit;
             host.layout->addWidget(field);
             auto* scope = new FieldVariableF2Scope(field, sessionScope(project), true, false);
             // QPointer turns null when the dialog is deleted. The probe then returns true, so a
             // picker that vanished fails the test and is never read through a dangling pointer.
             QPointer<FieldVariablePickerDialog> picker = scope->openPicker(true);
             return [picker] { return !picker || picker->shownInsertTexts().contains("{{moved}}"); };
         }},
        {"formula suggestions",
         [](EditorProject& project, Host& host) -> std::function<bool()> {
             auto* rich = new FormulaRichField(sessionScope(project), {});
             host.layout->addWidget(rich);
             return [] { return false; };  // nothing of its own to show; the project's state tells
         }},
        {"parse to date",
         [](EditorProject& project, Host& host) -> std::function<bool()> {
             auto* dialog = new ParseToDateDialog({AclField("moved", "Character", 1, 10)}, project.worker.get(),
                                                  project.path, std::string("moved"), &host.window);
             dialog->open();
             // The status while sampling is the baseline: any other text later means that an
             // answer, and with it a suggestion, has arrived.
             const QString sampling = dialog->statusText();
             return [dialog = QPointer<ParseToDateDialog>(dialog), sampling] {
                 return !dialog || dialog->statusText() != sampling;
             };
         }},
        {"DuckDB variables dialog",
         [](EditorProject& project, Host& host) -> std::function<bool()> {
             showDuckDbVariablesDialog(&host.window, *project.worker, project.path);
             // This call gives back no dialog to hold, so the probe looks for a visible one; with
             // nothing read, none may appear.
             return [] { return findVisible<DuckDbVariablesDialog>() != nullptr; };
         }},
        {"DuckDB variable insert picker",
         [](EditorProject& project, Host& host) -> std::function<bool()> {
             auto* field = new QLineEdit;
             host.layout->addWidget(field);
             new DuckDbVariableF2Scope(field, project.worker.get(), project.path);
             field->setFocus();
             QTest::keyClick(field, Qt::Key_F2);
             // Looked up without waiting, as the picker opens during the key press itself; only
             // its rows depend on the worker, and a single row would mean a delivered read.
             QPointer<DuckDbVariableInsertPicker> picker = findVisible<DuckDbVariableInsertPicker>();
             EXPECT_NE(picker, nullptr);
             return [picker] { return !picker || picker->list()->count() > 0; };
         }},
    };
    // Each kind of read meets each kind of move with a project, worker and window of its own, so
    // one pair cannot affect the next. The trace names the pair that failed.
    for (const auto& read : reads) {
        for (const auto& move : kQueuedMoves) {
            SCOPED_TRACE(std::string(read.name) + " behind a " + move.name);
            EditorProject project;
            // The page still holds the first project when the read is posted.
            project.worker->setHeldProject([path = project.path] { return std::optional<std::string>(path); });
            Host host;
            // Created before the read starts, so that the move stands ahead of it in the worker's
            // queue. The path beside the first project serves as the other one for a switch.
            QueuedProjectMove queued(*project.worker, move, (project.dir / "other.qxj").string());
            const auto delivered = read.start(project, host);
            // The project's state is checked before the probe is asked, and it is the only
            // evidence for the formula suggestions, whose probe always returns false.
            queued.expectProjectAsMoved();
            EXPECT_FALSE(delivered());
        }
    }
}

}  // namespace
}  // namespace fernhollow::ui::testing
