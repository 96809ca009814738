/*
 * Drives the CSV import wizard with mouse and keyboard on real files and checks the preview, the
 * questions asked and what ends up in the project. An import test writes a file, opens the wizard
 * on a WizardProject, changes the pickers, presses the primary button, waits for the result
 * callback and then queries the table and the command log. In task mode the screen is built
 * straight from CsvImportScreenInputs and its saved signal takes the callback's place. Loading and
 * importing go on after the click returns, so loads, message boxes and results are waited for
 * before they are read.
 */
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <optional>

#include <filesystem>
#include <functional>
#include <vector>

#include <QEnterEvent>
#include <QToolTip>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>

#include "core/importers/python_reading.h"
#include "import_wizard_test_support.h"
#include "ui/importers/csv_import_screen.h"
#include "ui/importers/import_local_file_missing_panel.h"
#include "ui/importers/import_preview_table.h"
#include "ui/importers/import_wizard_parts.h"
#include "ui/importers/import_wizard_openers.h"
#include "ui/shell/message_bar.h"
#include "support/open_list_choice.h"

namespace fernhollow::ui::testing {
namespace {

// Gives the text of a bar that can be seen; a dismissed bar counts as no message.
QString wizardMessage(QWidget* page) {
    auto* bar = MessageBar::current(page);
    return bar && bar->isVisible() ? bar->text() : QString();
}

// When the time runs out the macro records the failure and returns from this helper only; the
// caller carries on.
void waitLoaded(CsvImportScreen* screen) { QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 5000); }

// The wizard on the project with `csv` picked through its chooser and loaded; `result` receives
// the import. Null when the window did not show.
CsvImportScreen* openWizardOn(WizardProject& project, const std::string& csv, CsvImportResult& result) {
    // The callback keeps a reference to `result`, so the caller has to declare it where it
    // outlives the wizard.
    auto* screen = openCsvImportWizard(nullptr, *project.worker, project.path(),
                                       [&result](const CsvImportResult& r) { result = r; });
    if (!QTest::qWaitForWindowExposed(screen)) return nullptr;
    // Goes through the folder button and the chooser as a user would, instead of calling loadPath,
    // so that way in is covered by the tests built on this helper.
    QTest::mouseClick(child<QToolButton>(screen, "csvFileFolder"), Qt::LeftButton);
    pickInChooser("csvFileChooser", csv);
    waitLoaded(screen);
    return screen;
}

// The wizard on a file `name` in the project's folder holding `content`.
CsvImportScreen* openWizardOnFile(WizardProject& project, const std::string& name, const std::string& content,
                                  CsvImportResult& result) {
    // The file's name matters beyond the path: the wizard suggests the table name from it, and
    // tests that type no name wait for that one, "payments" for payments.csv.
    const std::string csv = (project.dir / name).string();
    writeFile(csv, content);
    return openWizardOn(project, csv, result);
}

// A ledger export with a title line, a blank header, a quoted thousands amount, day-first dates
// and a blank line in the middle, read through every pane and imported into the project.
TEST(CsvImportWizard, ImportsTheFileThroughEveryPane) {
    WizardProject project;
    const std::string csv = (project.dir / "Ledger 2024.csv").string();
    writeFile(csv,
              "Ledger export\n"
              "Id;Posted;Amount; ;Memo\n"
              "1;31/01/2024;\"1,234.50\";x;first\n"
              "2;01/02/2024;7;y;\"semi; colon\"\n"
              ";;;;\n"
              "3;15/02/2024;-2.25;z;third\n");
    CsvImportResult result;
    auto* screen = openCsvImportWizard(nullptr, *project.worker, project.path(),
                                       [&](const CsvImportResult& r) { result = r; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    EXPECT_EQ(child<QLabel>(screen, "csvTitle")->text(), "Import CSV");
    EXPECT_EQ(child<QLabel>(screen, "csvFileName")->text(), "No file selected");
    EXPECT_FALSE(child<QPushButton>(screen, "csvPrimary")->isEnabled());
    shoot(screen, "csv_empty");

    QTest::mouseClick(child<QToolButton>(screen, "csvFileFolder"), Qt::LeftButton);
    pickInChooser("csvFileChooser", csv);
    waitLoaded(screen);
    EXPECT_EQ(child<QLabel>(screen, "csvTitle")->text(), "Ledger 2024.csv");
    EXPECT_EQ(child<QLineEdit>(screen, "csvTableName")->text(), "Ledger_2024");  // suggested from the file
    // The raw pane shows the file as it is: all 6 lines, with the title and the blank line among
    // them.
    EXPECT_EQ(child<QTableView>(screen, "csvRawData")->model()->rowCount(), 6);
    // The separator and the title line above the header are proposed.
    EXPECT_EQ(child<QComboBox>(screen, "csvSeparator")->currentText(), "Semicolon (;)");
    EXPECT_EQ(child<QLineEdit>(screen, "csvIgnoreRows")->text(), "1");
    shoot(screen, "csv_loaded_proposed");

    QTest::mouseClick(child<QToolButton>(screen, "csvIgnoreMore"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(screen, "csvIgnoreRows")->text(), "2");
    QTest::mouseClick(child<QToolButton>(screen, "csvIgnoreFewer"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(screen, "csvIgnoreRows")->text(), "1");
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 5);
    // Six lines less the title and the header leave 4; the line of bare semicolons counts as a
    // row. The column with the blank header counts as well until it is ignored.
    EXPECT_EQ(child<QLabel>(screen, "csvPreviewCounts")->text(), "4 preview rows \u00b7 5 columns");
    EXPECT_EQ(preview->headerNote(0), "\u2192 Numeric");
    EXPECT_EQ(preview->headerNote(1), "\u2192 Date");
    // 31/01/2024 settles the order, as there is no month 31. The expected text is taken from the
    // format itself, so it follows a change in the wording of the label.
    EXPECT_EQ(preview->settingPicker(1)->currentText().toStdString(), TextDateFormat(TextDateFormat::euDmySlash).label());
    EXPECT_EQ(preview->cellText(0, 1), "2024-01-31");
    // The quoted "1,234.50" loses its thousands comma and keeps two decimals, which -2.25 in the
    // last row needs too.
    EXPECT_EQ(preview->cellText(0, 2), "1234.50");
    EXPECT_EQ(preview->settingPicker(2)->currentText(), "2 decimals");
    shoot(screen, "csv_semicolon_preview");

    choose(preview->typePicker(3), 5);  // Ignore the blank-headed column
    // For a numeric column the entry's index equals its number of decimals here: entry 3 is "3
    // decimals". The preview has to follow at once, from 1234.50 to 1234.500.
    choose(preview->settingPicker(2), 3);
    EXPECT_EQ(preview->settingPicker(2)->currentText(), "3 decimals");
    EXPECT_EQ(preview->cellText(0, 2), "1234.500");
    // Quotes inside the name check that it is escaped wherever it goes into SQL; the query below
    // has to double them for the same reason.
    retype(child<QLineEdit>(screen, "csvTableName"), "Ledger \"2024\"");
    shoot(screen, "csv_typed");

    QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);  // a second press starts nothing
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "Ledger \"2024\"", 10000);
    // The blank line is imported as a row of its own with every column NULL, so the count is 4 and
    // not 3.
    EXPECT_EQ(result.rowCount, 4);
    // The ignored column is missing from the table, and Amount carries the 3 decimals chosen
    // above, not the 2 proposed.
    EXPECT_EQ(project.columns("Ledger \"2024\""),
              "Id DECIMAL(18,0)\nPosted DATE\nAmount DECIMAL(18,3)\nMemo VARCHAR\n");
    // The row of the blank line has no Id to sort by; NULLS LAST gives it a fixed place at the
    // end.
    EXPECT_EQ(project.rows("SELECT * FROM \"Ledger \"\"2024\"\"\" ORDER BY Id NULLS LAST"),
              "1|2024-01-31|1234.500|first\n2|2024-02-01|7.000|semi; colon\n3|2024-02-15|-2.250|third\n"
              "NULL|NULL|NULL|NULL\n");
    // A single row in the log shows that the second press did not run another import.
    EXPECT_EQ(project.rows("SELECT source, status FROM qxj_meta.command_log"), "csv_import|success\n");
}

// Amounts partly no numbers chosen as Numeric (a pound sign and thousands read, a note and a
// decimal comma among decimal points do not): the import says which values did not convert and
// lets the user go back, change the type and import again over the same table.
TEST(CsvImportWizard, SaysWhichValuesDidNotConvertAndLetsTheUserChangeTheType) {
    WizardProject project;
    CsvImportResult result;
    auto* screen = openWizardOnFile(project, "payments.csv",
                                    "Doc,Amount,Payee\n3000340416,n/a,Acme\n3000340417,\"\u00a3" "2,512.50\",Beta\n"
                                    "3000340418,\"12,5\",Cole\n",
                                    result);
    ASSERT_NE(screen, nullptr);
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 3);
    // Set by hand because the numbers would otherwise be free to be read as amounts; as text they
    // keep every digit just as written.
    choose(preview->typePicker(0), 1);  // String: document numbers are identifiers
    choose(preview->typePicker(1), 2);  // Numeric
    QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);

    // The whole file is read before the table is made: the loss is told first, with the choice
    // that avoids it; imported anyway, the values lost are listed, their rows numbered alike.
    QMessageBox* before = nullptr;
    // The box is looked up again on each try, since it does not exist until the whole file has
    // been read. The assignment inside the condition leaves the pointer ready for the checks.
    QTRY_VERIFY_WITH_TIMEOUT((before = screen->findChild<QMessageBox*>("csvContradictions")) && before->isVisible(), 10000);
    // The message quotes the first value lost and counts the rest: "n/a" and "12,5" make 2. The
    // amount with the pound sign and the thousands comma reads as 2512.50 and is not among them.
    EXPECT_EQ(before->informativeText().toStdString(),
              "Amount, row 1: \"n/a\" would be lost (2 values). Keeps every value: String.");
    // The question comes before the import, so the table must not exist yet.
    EXPECT_EQ(project.rows("SELECT count(*) FROM information_schema.tables WHERE table_name = 'payments'"), "0\n");
    QTest::mouseClick(child<QPushButton>(before, "csvContradictionsAnyway"), Qt::LeftButton);
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = screen->findChild<QMessageBox*>("csvConversionCheck")) && box->isVisible(), 10000);
    // The decimals proposed are those of the amount that reads as a number: only the others are lost.
    EXPECT_EQ(box->informativeText().toStdString(),
              "2 values did not convert:\nAmount: 2 became empty (row 1 \"n/a\", row 3 \"12,5\")");
    // The result has already been handed over while this box is open: the import is done, and the
    // box only asks whether to keep it.
    EXPECT_EQ(result.tableName, "payments");
    shoot(box, "csv_conversion_check");
    QTest::mouseClick(child<QPushButton>(box, "csvConversionChange"), Qt::LeftButton);
    // Waits until the box is gone, not just hidden, so that a later search cannot find it again.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QMessageBox*>("csvConversionCheck"), 5000);
    ASSERT_TRUE(screen->isVisible());  // every choice is still there to change

    choose(preview->typePicker(1), 1);  // String keeps every amount as written
    // The first import left "payments" here. Without the reset the wait below would pass at once,
    // before the second import has run.
    result = {};
    QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);
    // The first import made the table: replacing it is asked first.
    QMessageBox* replace = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((replace = screen->findChild<QMessageBox*>("csvReplaceTable")) && replace->isVisible(), 10000);
    EXPECT_EQ(replace->text(), "A table named \"payments\" already exists in the project. Replace it with the imported data?");
    shoot(replace, "csv_replace_table");
    QTest::mouseClick(child<QPushButton>(replace, "csvReplaceTableYes"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "payments", 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isVisible(), 5000);
    // The replacement holds the amounts as text, exactly as the file has them, the pound sign and
    // the decimal comma included.
    EXPECT_EQ(project.rows("SELECT * FROM payments"),
              "3000340416|n/a|Acme\n3000340417|\u00a3" "2,512.50|Beta\n3000340418|12,5|Cole\n");
}

// Corpus files through the screen: rates whose 18 decimals round three values, one of them written
// with an exponent (row 1206), and two-digit years chosen as MM/DD/YYYY. The check names them
// before the table is made; its choice taken, the dates read as Python's datetime reads them.
TEST(CsvImportWizard, TheCheckNamesARoundedExponentAndTwoDigitYearsUnderAFourDigitLayout) {
    const std::filesystem::path corpus = fernhollow::testing::corpusFolder() / "csv";
    const std::string rates = (corpus / "readr_challenge_types_change_after_row_1000.csv").string();
    const std::string credits = (corpus / "csv2ofx_creditunion_cr_only_utf8.csv").string();
    std::error_code error;
    // The overloads with an error code report a missing folder as "no file" instead of throwing,
    // so a machine without the corpus skips the test.
    if (!std::filesystem::is_regular_file(rates, error) || !std::filesystem::is_regular_file(credits, error))
        GTEST_SKIP() << "no corpus at " << corpus;
    {
        // This wizard has a project of its own inside a block, so it is finished with before the
        // second project is set up.
        WizardProject project;
        CsvImportResult result;
        auto* screen = openWizardOn(project, rates, result);
        ASSERT_NE(screen, nullptr);
        QComboBox* decimals = child<ImportPreviewTable>(screen, "importPreviewTable")->settingPicker(0);
        ASSERT_NE(decimals, nullptr);
        // findText gives -1 when there is no such entry; the check keeps that from being passed on
        // as a choice.
        const int eighteen = decimals->findText("18 decimals");
        ASSERT_GE(eighteen, 0);
        choose(decimals, eighteen);
        QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = screen->findChild<QMessageBox*>("csvContradictions")) && box->isVisible(), 20000);
        const std::string told = box->informativeText().toStdString();
        // Only the part that carries the count is compared, and the whole message is printed if it
        // is not there.
        EXPECT_NE(told.find("would be rounded (3 values)"), std::string::npos) << told;
        shoot(box, "csv_whole_file_exponent");
        // Going back ends this half of the test: what matters here is that all three roundings
        // were noticed, the value with the exponent among them.
        QTest::mouseClick(child<QPushButton>(box, "csvContradictionsBack"), Qt::LeftButton);
        QTRY_VERIFY(screen->findChild<QMessageBox*>("csvContradictions") == nullptr);
    }
    WizardProject project;
    CsvImportResult result;
    auto* screen = openWizardOn(project, credits, result);
    ASSERT_NE(screen, nullptr);
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    QComboBox* layout = preview->settingPicker(1);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->currentText(), "MM/DD/YY");
    // A layout that does not fit the file, chosen on purpose: it wants four digits for the year
    // where the file has two.
    choose(layout, layout->findText("MM/DD/YYYY"));
    EXPECT_EQ(preview->cellText(0, 1), "");  // no year 15 shown
    QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = screen->findChild<QMessageBox*>("csvContradictions")) && box->isVisible(), 20000);
    // The box names a date format as the way out, not String: the column can stay a date and still
    // keep all 8 values.
    EXPECT_EQ(box->informativeText().toStdString(),
              "Date, row 1: \"2/8/15\" would be lost (8 values). Keeps every value: the date format MM/DD/YY.");
    shoot(box, "csv_whole_file_two_digit_year");
    QTest::mouseClick(child<QPushButton>(box, "csvContradictionsApply"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!result.tableName.empty(), 20000);
    // The expected dates come from Python reading the same file with %m/%d/%y, so the rule for
    // two-digit years is compared with an independent reader and not with dates typed in here.
    const std::string python = fernhollow::testing::pythonOutput(
        "import csv, sys, datetime\nfor r in csv.DictReader(open(sys.argv[1], newline='')):\n"
        "    print(datetime.datetime.strptime(r['Date'], '%m/%d/%y').date())",
        {credits});
    // #2 is DuckDB's way to name the second column by its position, and the order by rowid keeps
    // the rows as the file has them, which is how Python prints them.
    EXPECT_EQ(project.rows("SELECT CAST(#2 AS VARCHAR) FROM main.\"" + result.tableName + "\" ORDER BY rowid"), python);
}

// Rows shorter than the header: before anything is made the wizard says how many, naming the
// first line; going back makes nothing, going on reads their missing fields as empty.
TEST(CsvImportWizard, RowsShorterThanTheHeaderAreToldBeforeTheImport) {
    WizardProject project;
    CsvImportResult result;
    auto* screen = openWizardOnFile(project, "ragged.csv", "Id,Name,Amount\n1,Ann,5\n2,Bob\n3\n4,Dee,7\n", result);
    ASSERT_NE(screen, nullptr);
    // Presses Import and hands back the question. The waiting macro returns without a value, which
    // a lambda that returns a box cannot do, so it sits in an inner lambda of its own; callers
    // check the pointer for null.
    const auto askedBox = [&] {
        QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);
        QMessageBox* box = nullptr;
        [&] { QTRY_VERIFY_WITH_TIMEOUT((box = screen->findChild<QMessageBox*>("csvShortRecords")) && box->isVisible(), 10000); }();
        return box;
    };
    QMessageBox* box = askedBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(),
              "2 rows of the file have fewer fields than the header, the first on line 3 (\u201c2,Bob\u201d). Nothing "
              "was imported yet.");
    shoot(box, "csv_short_records");
    QTest::mouseClick(child<QPushButton>(box, "csvShortRecordsBack"), Qt::LeftButton);
    // The old box must be gone before Import is pressed again, or the next search could return it.
    QTRY_VERIFY(screen->findChild<QMessageBox*>("csvShortRecords") == nullptr);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(project.rows("SELECT count(*) FROM information_schema.tables WHERE table_name = 'ragged'"), "0\n");

    box = askedBox();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(child<QPushButton>(box, "csvShortRecordsImport"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "ragged", 10000);
    EXPECT_EQ(result.rowCount, 4);
    // Fields that are not there become NULL, in the text column as in the numeric one, and the
    // short rows keep their places.
    EXPECT_EQ(project.rows("SELECT * FROM ragged ORDER BY rowid"), "1|Ann|5\n2|Bob|NULL\n3|NULL|NULL\n4|Dee|7\n");
}

// Amounts with a decimal comma: the wizard proposes the choice from the preview, and the table
// holds each amount's exact value.
TEST(CsvImportWizard, ProposesADecimalCommaAndImportsWithIt) {
    WizardProject project;
    const std::string csv = (project.dir / "konten.csv").string();
    writeFile(csv, "Konto;Betrag\nA;177,02\nB;4.000,00\nC;-0,01\n");
    CsvImportResult result;
    auto* screen = openWizardOn(project, csv, result);
    ASSERT_NE(screen, nullptr);
    // Entry 1 is the semicolon. The amounts contain commas themselves, so the fields have to be
    // split at the semicolon for a decimal comma to make sense.
    choose(child<QComboBox>(screen, "csvSeparator"), 1);  // Semicolon (;)
    auto* comma = child<QCheckBox>(screen, "csvDecimalComma");
    EXPECT_TRUE(comma->isChecked());
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 2);
    choose(preview->typePicker(1), 2);  // Numeric
    choose(preview->settingPicker(1), 2);
    // The preview shows what the table will hold.
    EXPECT_EQ(preview->cellText(0, 1), "177.02");
    // With a decimal comma the point separates thousands, so 4.000,00 is four thousand and not
    // four.
    EXPECT_EQ(preview->cellText(1, 1), "4000.00");
    shoot(screen, "csv_decimal_comma");
    QTest::mouseClick(comma, Qt::LeftButton, {}, QPoint(8, comma->height() / 2));  // off: "177,02" is no number with a decimal point
    EXPECT_FALSE(comma->isChecked());
    EXPECT_EQ(preview->cellText(0, 1), "");
    // Switched on again before the import; the table is to be read with the comma, and the step in
    // between only showed that the preview follows the box.
    QTest::mouseClick(comma, Qt::LeftButton, {}, QPoint(8, comma->height() / 2));
    QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "konten", 10000);
    // Cast to text so the decimals are compared digit by digit; -0,01 checks that the sign
    // survives when the whole part is zero.
    EXPECT_EQ(project.rows("SELECT Konto, CAST(Betrag AS VARCHAR) FROM konten"), "A|177.02\nB|4000.00\nC|-0.01\n");
}

// A Windows-1252 ledger without a header, semicolons and line ends of two kinds: the wizard says
// how it read the text, proposes the separator, keeps the first record when asked, and the table
// holds every cell as the file wrote it.
TEST(CsvImportWizard, ReadsAWindows1252FileWithoutAHeaderAsWritten) {
    WizardProject project;
    const std::string csv = (project.dir / "payments.csv").string();
    // The first line ends in CR LF and the second in LF alone. A hex escape swallows every hex
    // digit after it, so the literal is split after \xA3 to keep "23" out of the escape.
    writeFile(csv, "3000340416;Caf\xE9 \x93noir\x94;\xA3" "23,705\r\n0012;M\xFCller \x96 Sohn;\x80 4,50\n");
    CsvImportResult result;
    auto* screen = openWizardOn(project, csv, result);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(child<QComboBox>(screen, "csvEncoding")->currentText(), "Windows-1252 (detected)");
    EXPECT_EQ(child<QComboBox>(screen, "csvSeparator")->currentText(), "Semicolon (;)");
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 3);
    // The first record holds an amount where the second has one: it is data, proposed so.
    auto* firstLineIsData = child<QCheckBox>(screen, "csvFirstLineIsData");
    EXPECT_TRUE(firstLineIsData->isChecked());
    EXPECT_EQ(child<QLabel>(screen, "csvPreviewCounts")->text(), "2 preview rows \u00b7 3 columns");
    // Off, the first record turns into the header and one row is left; on again, it is back among
    // the data. The second click matters for the import below, which must hold both records.
    QTest::mouseClick(firstLineIsData, Qt::LeftButton, {}, QPoint(8, firstLineIsData->height() / 2));
    EXPECT_FALSE(firstLineIsData->isChecked());
    EXPECT_EQ(child<QLabel>(screen, "csvPreviewCounts")->text(), "1 preview rows \u00b7 3 columns");
    QTest::mouseClick(firstLineIsData, Qt::LeftButton, {}, QPoint(8, firstLineIsData->height() / 2));
    EXPECT_TRUE(firstLineIsData->isChecked());
    EXPECT_EQ(preview->cellText(0, 1), "Caf\u00e9 \u201cnoir\u201d");
    // As text the columns keep what a number would lose: the zeros of 0012, and the currency sign
    // and spacing of the amounts.
    for (int i = 0; i < 3; ++i) choose(preview->typePicker(i), 1);  // String: identifiers and amounts as written
    EXPECT_EQ(preview->cellText(1, 0), "0012");
    shoot(screen, "csv_windows_1252_no_header");

    QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "payments", 10000);
    EXPECT_EQ(project.rows("SELECT * FROM payments ORDER BY rowid"),
              "3000340416|Caf\u00e9 \u201cnoir\u201d|\u00a3" "23,705\n0012|M\u00fcller \u2013 Sohn|\u20ac 4,50\n");
    // Without a header the columns are called Column 1 to Column 3, with a space.
    EXPECT_EQ(project.columns("payments"), "Column 1 VARCHAR\nColumn 2 VARCHAR\nColumn 3 VARCHAR\n");
}

// A headerless latin1 file of one sign or letter per line whose first is "!": as a header it
// would name nothing and its value would be lost. The first line is proposed as data, the wizard
// says why, and the table holds every line.
TEST(CsvImportWizard, AFirstLineWithoutALetterOrDigitIsProposedAsData) {
    WizardProject project;
    CsvImportResult result;
    auto* screen = openWizardOnFile(project, "signs.csv", "!\n\xE9\n?\n\xA3\n", result);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(child<QCheckBox>(screen, "csvFirstLineIsData")->isChecked());
    auto* note = child<QLabel>(screen, "csvFirstLineNote");
    // The proposal is explained, not made silently: the note quotes the value and says what would
    // be lost if the line were used as names.
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "First line read as data: \"!\" (column 1) has no letter or digit to name a column: as a "
                            "header its value would be lost.");
    shoot(screen, "csv_first_line_of_signs");
    QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "signs", 10000);
    // Four lines in the file and four rows in the table. Had "!" become the header there would be
    // three.
    EXPECT_EQ(project.rows("SELECT * FROM signs ORDER BY rowid"), "!\n\u00e9\n?\n\u00a3\n");
}

// What the wizard guesses from a file on its own, one file per guess: the preview shows it, the
// import keeps every value (compared with the file read by hand), and the logged import replayed
// on the changed file reads it the same way.
struct CsvGuessCase {
    // Shown as the trace of a failing case, since all cases run inside one test.
    const char* what;
    // The file's name without .csv and, as no other name is typed, the name of the table as well;
    // the query has to use the same one.
    const char* file;
    std::string content;
    // Written over the same file after the import, before the logged statement is run again.
    std::string changed;
    std::function<void(CsvImportScreen*, ImportPreviewTable*)> proposed;  // what the wizard shows
    std::string query;                                                  // over main."<table>"
    std::string expected;
    // What the query gives after the replay. It holds the changed file's rows alone, so the replay
    // has to replace the table's rows and not add to them.
    std::string expectedChanged;
};

// The cases are built on the first call and kept, so the reference handed out stays valid.
const std::vector<CsvGuessCase>& csvGuessCases() {
    static const std::vector<CsvGuessCase> cases = {
        {"a one-column file keeps a line that is only a semicolon",
         "codes", "Code\nA-1\n;\nB;2\nC,3\nD|4\n", "Code\nZ;9\n;\n",
         [](CsvImportScreen* screen, ImportPreviewTable* preview) {
             // Semicolon, comma and bar each occur in one value or more. None of them may be taken
             // as the separator: the file has one column, and a Tab, which it does not contain,
             // leaves every line whole.
             EXPECT_EQ(preview->columnCount(), 1);
             EXPECT_EQ(child<QComboBox>(screen, "csvSeparator")->currentText(), "Tab (\\t)");
             EXPECT_EQ(preview->cellText(1, 0), ";");
             EXPECT_FALSE(child<QCheckBox>(screen, "csvFirstLineIsData")->isChecked());
         },
         "SELECT Code FROM main.codes ORDER BY rowid", "A-1\n;\nB;2\nC,3\nD|4\n", "Z;9\n;\n"},
        {"a first record of numbers and names is data",
         "accounts", "1001,Alice,250.25\n1002,Bob,13.5\n1003,Cy,7\n", "1004,Dee,1.5\n1001,Alice,250.25\n",
         [](CsvImportScreen* screen, ImportPreviewTable* preview) {
             // 1001, Alice and 250.25 look like the records below them, so the first line is data
             // and all 3 lines are counted. The third column gets two decimals from 250.25, which
             // is why 7 is expected as 7.00.
             EXPECT_TRUE(child<QCheckBox>(screen, "csvFirstLineIsData")->isChecked());
             EXPECT_EQ(child<QLabel>(screen, "csvPreviewCounts")->text(), "3 preview rows \u00b7 3 columns");
             EXPECT_EQ(preview->cellText(0, 0), "1001");
         },
         "SELECT \"Column 1\", \"Column 2\", CAST(\"Column 3\" AS VARCHAR) FROM main.accounts ORDER BY rowid",
         "1001|Alice|250.25\n1002|Bob|13.50\n1003|Cy|7.00\n", "1004|Dee|1.50\n1001|Alice|250.25\n"},
        {"a title line above the header is ignored",
         "sales", "Sales report 2024\nId,Amount\n1,5.25\n2,6.5\n", "Sales report 2025\nId,Amount\n3,1\n1,5.25\n",
         [](CsvImportScreen* screen, ImportPreviewTable* preview) {
             // The title has no comma while the lines after it have one, and it is left out by
             // count. The changed file has another title in the same place, so the replay must
             // skip the line whatever it says.
             EXPECT_EQ(child<QLineEdit>(screen, "csvIgnoreRows")->text(), "1");
             EXPECT_EQ(preview->columnCount(), 2);
             EXPECT_EQ(preview->headerNote(1), "\u2192 Numeric");
         },
         "SELECT Id, CAST(Amount AS VARCHAR) FROM main.sales ORDER BY rowid", "1|5.25\n2|6.50\n", "3|1.00\n1|5.25\n"},
        {"a decimal comma in one column and a point in another",
         "konten", "Konto;Betrag;Rate\nA;1.234,56;0.5\nB;12,00;1.25\nC;-0,01;3\n",
         "Konto;Betrag;Rate\nD;7,5;0.25\nA;1.234,56;0.5\n",
         [](CsvImportScreen* screen, ImportPreviewTable* preview) {
             // The box for the whole file stays off because only Betrag uses a comma; each column
             // has its own picker for the mark instead.
             EXPECT_FALSE(child<QCheckBox>(screen, "csvDecimalComma")->isChecked());  // not every column
             // A failed ASSERT leaves this lambda only. The test that called it goes on to the
             // import with the failure recorded.
             ASSERT_NE(preview->markPicker(1), nullptr);
             EXPECT_EQ(preview->markPicker(1)->currentText(), "Comma (,)");
             EXPECT_EQ(preview->markPicker(2)->currentText(), "Point (.)");
             EXPECT_EQ(preview->settingPicker(1)->currentText(), "2 decimals");
             EXPECT_EQ(preview->cellText(0, 1), "1234.56");
             EXPECT_EQ(preview->cellText(0, 2), "0.50");
             // The rate read with a comma is no number, and its decimals are read again.
             choose(preview->markPicker(2), 1);
             // Under a comma 0.5 and 1.25 are not numbers, so just the 3 is left to count decimals
             // from. It needs none, and therefore shows as "3" and not "3.00".
             EXPECT_EQ(preview->cellText(0, 2), "");
             EXPECT_EQ(preview->lostText(0, 2), "0.5");
             EXPECT_EQ(preview->cellText(2, 2), "3");
             // The choice is put back, because the import that follows uses the screen as this
             // lambda leaves it.
             choose(preview->markPicker(2), 0);
             EXPECT_EQ(preview->cellText(0, 2), "0.50");
         },
         "SELECT Konto, CAST(Betrag AS VARCHAR), CAST(Rate AS VARCHAR) FROM main.konten ORDER BY rowid",
         "A|1234.56|0.50\nB|12.00|1.25\nC|-0.01|3.00\n", "D|7.50|0.25\nA|1234.56|0.50\n"},
        {"codes with leading zeros stay text and say why; two-digit years read MM/DD/YY",
         "states", "State,Code,Since\nAlabama,01,2/20/19\nAlaska,02,2/8/15\nIowa,19,12/31/99\n",
         "State,Code,Since\nWyoming,56,1/5/19\n",
         [](CsvImportScreen*, ImportPreviewTable* preview) {
             // One code with a leading zero is enough to keep the column as text, although 19
             // alone would read as a number. The header says so and quotes the value.
             EXPECT_EQ(preview->headerNote(1), "\u2192 String: leading zero in \u201c01\u201d");
             EXPECT_EQ(preview->cellText(0, 1), "01");
             // The year's two digits are placed in a century: 19 becomes 2019 and 99 becomes 1999,
             // as the expected rows show.
             EXPECT_EQ(preview->settingPicker(2)->currentText(), "MM/DD/YY");
             EXPECT_EQ(preview->cellText(0, 2), "2019-02-20");
         },
         "SELECT State, Code, CAST(Since AS VARCHAR) FROM main.states ORDER BY rowid",
         "Alabama|01|2019-02-20\nAlaska|02|2015-02-08\nIowa|19|1999-12-31\n", "Wyoming|56|2019-01-05\n"},
        {"amounts with a pound sign and thousands are numbers",
         "prices", "Item;Price\nTea;\u00a3" "23,705\nCake;\u00a3" "1.25\nJam;\u00a3" "0.5\n",
         "Item;Price\nJam;\u00a3" "2\nTea;\u00a3" "23,705\n",
         [](CsvImportScreen*, ImportPreviewTable* preview) {
             // The comma in 23,705 separates thousands, so the price is 23705 and not 23.705. The
             // two decimals come from 1.25.
             EXPECT_EQ(preview->headerNote(1), "\u2192 Numeric");
             EXPECT_EQ(preview->settingPicker(1)->currentText(), "2 decimals");
             EXPECT_EQ(preview->cellText(0, 1), "23705.00");
         },
         "SELECT Item, CAST(Price AS VARCHAR) FROM main.prices ORDER BY rowid",
         "Tea|23705.00\nCake|1.25\nJam|0.50\n", "Jam|2.00\nTea|23705.00\n"},
        {"D-Mon-YY dates and DD-MM-YYYY HH:mm date-times",
         "bookings", "Id,Booked,At\n1,3-Nov-23,31-01-2024 10:15\n2,15-feb-24,01-02-2024 08:05\n3,28-Dec-99,29-02-2024 23:59\n",
         "Id,Booked,At\n4,1-Jan-70,05-03-2024 00:00\n1,3-Nov-23,31-01-2024 10:15\n",
         [](CsvImportScreen*, ImportPreviewTable* preview) {
             // Month names are read in either case, as in 15-feb-24. In the changed file 1-Jan-70
             // has to come out as 1970, so the replay places the years by the same rule.
             EXPECT_EQ(preview->headerNote(1), "\u2192 Date");
             EXPECT_EQ(preview->settingPicker(1)->currentText(), "D-Mon-YY");
             EXPECT_EQ(preview->headerNote(2), "\u2192 DateTime");
             EXPECT_EQ(preview->settingPicker(2)->currentText(), "DD-MM-YYYY HH:mm");
             EXPECT_EQ(preview->cellText(0, 1), "2023-11-03");
         },
         "SELECT Id, CAST(Booked AS VARCHAR), CAST(\"At\" AS VARCHAR) FROM main.bookings ORDER BY rowid",
         "1|2023-11-03|2024-01-31 10:15:00\n2|2024-02-15|2024-02-01 08:05:00\n3|1999-12-28|2024-02-29 23:59:00\n",
         "4|1970-01-01|2024-03-05 00:00:00\n1|2023-11-03|2024-01-31 10:15:00\n"},
    };
    return cases;
}

// Takes the newest successful import from the log, as the statement to run again. The query helper
// ends each row with a line break, which is cut off so that the bare statement is left. Empty when
// nothing was logged.
std::string lastLoggedImport(const WizardProject& project) {
    std::string text = project.rows(
        "SELECT command_text FROM qxj_meta.command_log WHERE source = 'csv_import' AND status = 'success' "
        "ORDER BY log_id DESC LIMIT 1");
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

TEST(CsvImportWizard, GuessesFromTheFileKeepEveryValueAndReplayOnTheChangedFile) {
    for (const CsvGuessCase& c : csvGuessCases()) {
        SCOPED_TRACE(c.what);
        WizardProject project;
        // The same path openWizardOnFile writes to, so that the changed content below lands in the
        // file the logged statement reads.
        const std::string csv = (project.dir / (std::string(c.file) + ".csv")).string();
        CsvImportResult result;
        auto* screen = openWizardOnFile(project, std::string(c.file) + ".csv", c.content, result);
        ASSERT_NE(screen, nullptr);
        auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
        // Checks the proposals before anything is chosen. Nothing else is set after this, so the
        // import runs on the guesses alone.
        c.proposed(screen, preview);
        shoot(screen, (std::string("csv_guess_") + c.file).c_str());
        QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(result.tableName == c.file, 10000);
        EXPECT_EQ(project.rows(c.query), c.expected);
        EXPECT_EQ(project.rows("SELECT status FROM qxj_meta.command_log WHERE source = 'csv_import' ORDER BY log_id DESC "
                               "LIMIT 1"),
                  "success\n");

        // Fetched before the file is changed. The statement carries the choices made in the
        // wizard, so running it needs no wizard.
        const std::string logged = lastLoggedImport(project);
        writeFile(csv, c.changed);
        // Runs straight on the database, without the screen: the guesses are not made again, and
        // the changed file is read with those of the first one.
        DuckDbManager::instance().execute(logged);
        EXPECT_EQ(project.rows(c.query), c.expectedChanged);
    }
}

// "<n>,<n * 7>" for the rows given, in that order, but for the rows that have their own amount.
std::string wholeLedgerRows(const std::vector<int>& rows, const std::map<int, std::string>& odd) {
    std::string out = "Id,Amount\n";
    // Row 3 gives "3,21"; a row found in `odd` takes its text instead, so {2500, "12.5"} gives
    // "2500,12.5".
    for (int r : rows) {
        const auto found = odd.find(r);
        out += std::to_string(r) + "," + (found != odd.end() ? found->second : std::to_string(r * 7)) + "\n";
    }
    return out;
}

// The table's rows as the file reads them: each amount with the given decimals (or as written).
std::string wholeLedgerTable(const std::vector<int>& rows, const std::map<int, std::string>& odd, int decimals) {
    std::string out;
    for (int r : rows) {
        const auto found = odd.find(r);
        std::string amount = found != odd.end() ? found->second : std::to_string(r * 7);
        // Pads the amount to the table's scale: for one decimal, 21 becomes 21.0 and 12.5 stays as
        // it is. An amount must not have more decimals than asked for, because the difference is
        // used as an unsigned count. With 0 the text is left as written.
        if (decimals > 0) {
            const std::size_t point = amount.find('.');
            const int has = point == std::string::npos ? 0 : static_cast<int>(amount.size() - point - 1);
            if (point == std::string::npos) amount += '.';
            amount.append(static_cast<std::size_t>(decimals - has), '0');
        }
        out += std::to_string(r) + "|" + amount + "\n";
    }
    return out;
}

// A ledger whose first thousands of rows hold whole amounts and a later row, past every row the
// guesses read, "12.5" or "n/a": the whole file is read before the table is made, the wizard names
// the line and offers the choice that keeps every value, and the table then holds every value of
// the file; replayed on the file reordered and grown, it holds every value again.
TEST(CsvImportWizard, TheWholeFileIsCheckedBeforeTheTableIsMadeAndTheLossIsAvoided) {
    // One case where the late value needs another scale and one where it is no number at all, so
    // that both kinds of advice, decimals and String, are taken.
    struct Case {
        const char* file;
        std::string odd;
        std::string told;
        int decimals;       // of the table's amounts once the choice is taken; -1: text
        std::string query;  // the table's rows
    };
    const std::vector<Case> cases = {
        {"rounded", "12.5", "Amount, row 2500: \"12.5\" would be rounded. Keeps every value: 1 decimal.", 1,
         "SELECT Id, CAST(Amount AS VARCHAR) FROM rounded ORDER BY rowid"},
        {"noted", "n/a", "Amount, row 2500: \"n/a\" would be lost. Keeps every value: String.", -1,
         "SELECT Id, Amount FROM noted ORDER BY rowid"},
    };
    // Far more rows than the guesses read, so the count and the comparison below also show that no
    // row goes missing in a large file.
    constexpr int kRows = 150000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WizardProject project;
        std::vector<int> rows(kRows);
        std::iota(rows.begin(), rows.end(), 1);
        // A single odd value in row 2500, where row n otherwise holds n times 7.
        const std::map<int, std::string> odd = {{2500, c.odd}};
        CsvImportResult result;
        auto* screen = openWizardOnFile(project, std::string(c.file) + ".csv", wholeLedgerRows(rows, odd), result);
        ASSERT_NE(screen, nullptr);
        auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
        // The rows the guesses read show whole numbers only.
        EXPECT_EQ(preview->headerNote(1), "\u2192 Numeric");
        // Shows that the guess did not see row 2500; the test would prove nothing if it had.
        EXPECT_EQ(preview->settingPicker(1)->currentText(), "0 decimals");
        QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = screen->findChild<QMessageBox*>("csvContradictions")) && box->isVisible(), 20000);
        EXPECT_EQ(box->informativeText().toStdString(), c.told);
        // While the question is open there is neither a table nor a line in the log.
        EXPECT_EQ(project.rows("SELECT count(*) FROM information_schema.tables WHERE table_name = '" +
                               std::string(c.file) + "'"),
                  "0\n");
        EXPECT_EQ(project.rows("SELECT count(*) FROM qxj_meta.command_log WHERE source = 'csv_import'"), "0\n");
        shoot(box, (std::string("csv_whole_file_") + c.file).c_str());

        QTest::mouseClick(child<QPushButton>(box, "csvContradictionsApply"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(result.tableName == c.file, 20000);
        EXPECT_EQ(result.rowCount, kRows);
        // Text columns have -1 as their decimals; the 0 passed in its place leaves the amounts
        // unpadded, as the file wrote them.
        EXPECT_EQ(project.rows(c.query), wholeLedgerTable(rows, odd, std::max(c.decimals, 0)));
        // One row in the command log, with the rows the file holds.
        EXPECT_EQ(project.rows("SELECT status, rows_affected FROM qxj_meta.command_log WHERE source = 'csv_import'"),
                  "success|" + std::to_string(kRows) + "\n");

        // The file reordered and grown, the odd value moved: the replay reads every value again.
        std::vector<int> changed(rows.rbegin(), rows.rend());
        for (int r = kRows + 1; r <= kRows + 40; ++r) changed.push_back(r);
        // The odd value moves to one of the new rows, 150007, and row 2500 gets its ordinary 17500
        // back. The stored choice must therefore hold for the column and not for one place in the
        // file.
        const std::map<int, std::string> moved = {{kRows + 7, c.odd}};
        writeFile((project.dir / (std::string(c.file) + ".csv")).string(), wholeLedgerRows(changed, moved));
        DuckDbManager::instance().execute(lastLoggedImport(project));
        EXPECT_EQ(project.rows(c.query), wholeLedgerTable(changed, moved, std::max(c.decimals, 0)));
    }
}

// A task's Save reads the whole file as Import does: a ledger whose only odd amount sits past the
// rows the guesses read is asked about before the settings are stored. The choice offered stores
// the type that keeps every value; Go back stores nothing; Save anyway keeps the type chosen.
TEST(CsvImportWizard, ATaskSaveChecksTheWholeFileAndStoresTheTypeThatKeepsEveryValue) {
    // The third case repeats the second one's file with the other answer, to show that the answer
    // alone decides what is stored.
    struct Case {
        const char* odd;
        const char* told;
        const char* answer;  // the button clicked after Go back
        const char* type;    // stored for Amount
        std::optional<int> decimals;
    };
    const std::vector<Case> cases = {
        {"12.5", "Amount, row 2100: \"12.5\" would be rounded. Keeps every value: 1 decimal.", "csvContradictionsApply",
         "Numeric", 1},
        {"n/a", "Amount, row 2100: \"n/a\" would be lost. Keeps every value: String.", "csvContradictionsApply",
         "Character", std::nullopt},
        {"n/a", "Amount, row 2100: \"n/a\" would be lost. Keeps every value: String.", "csvContradictionsAnyway",
         "Numeric", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.odd) + " " + c.answer);
        WizardProject project;
        // The odd amount in row 2100 lies near the end of 2200 rows, beyond those the guess is
        // made from; the check for "0 decimals" below confirms it.
        std::vector<int> rows(2200);
        std::iota(rows.begin(), rows.end(), 1);
        const std::string csv = (project.dir / "ledger.csv").string();
        writeFile(csv, wholeLedgerRows(rows, {{2100, c.odd}}));
        CsvImportScreenInputs inputs;
        inputs.mode = CsvImportScreenMode::visualFlowTaskOnly;
        // A task's wizard only stores settings, so it is built without a database worker.
        CsvImportScreen task(inputs, nullptr);
        task.resize(1100, 700);
        task.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&task));
        task.loadPath(csv);
        waitLoaded(&task);
        EXPECT_EQ(child<ImportPreviewTable>(&task, "importPreviewTable")->settingPicker(1)->currentText(), "0 decimals");
        // The signal is counted as well as kept, so that Go back can be shown to emit nothing and
        // the later answer to emit once.
        int saves = 0;
        CsvImportWizardSaveResult saved;
        QObject::connect(&task, &CsvImportScreen::saved, [&](const CsvImportWizardSaveResult& r) {
            saved = r;
            ++saves;
        });
        auto* primary = child<QPushButton>(&task, "csvPrimary");

        QTest::mouseClick(primary, Qt::LeftButton);
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = task.findChild<QMessageBox*>("csvContradictions")) && box->isVisible(), 20000);
        EXPECT_EQ(box->informativeText().toStdString(), c.told);
        // The buttons speak of saving here, since a task imports nothing at this point.
        EXPECT_EQ(child<QPushButton>(box, "csvContradictionsApply")->text(), "Use these choices and save");
        EXPECT_EQ(child<QPushButton>(box, "csvContradictionsAnyway")->text(), "Save anyway");
        if (c.type == std::string("Character")) shoot(box, "csv_task_save_whole_file");
        QTest::mouseClick(child<QPushButton>(box, "csvContradictionsBack"), Qt::LeftButton);
        // Has to be waited for: the box is looked up by the same name after the next press, and
        // the old one must not be found in its place.
        QTRY_VERIFY(task.findChild<QMessageBox*>("csvContradictions") == nullptr);
        EXPECT_EQ(saves, 0);
        EXPECT_TRUE(task.isVisible());
        EXPECT_TRUE(primary->isEnabled());

        // Pressed a second time, Save reads the file again and asks again; going back has not
        // counted as an answer.
        QTest::mouseClick(primary, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT((box = task.findChild<QMessageBox*>("csvContradictions")) && box->isVisible(), 20000);
        QTest::mouseClick(child<QPushButton>(box, c.answer), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(saves == 1, 20000);
        ASSERT_EQ(saved.outputFields.size(), 2u);
        EXPECT_EQ(saved.outputFields[1].type, c.type);
        // Decimals go with the type: a Character field has none at all, which differs from the 0
        // that a Numeric field keeps.
        EXPECT_EQ(saved.outputFields[1].decimals, c.decimals);
        EXPECT_FALSE(task.isVisible());
        EXPECT_EQ(project.rows("SELECT count(*) FROM qxj_meta.command_log"), "0\n");
    }
}

// A value that will not convert shows blank in the preview, marked, as the table will hold it.
TEST(CsvImportWizard, ThePreviewShowsBlankAndMarksWhatWillNotConvert) {
    WizardProject project;
    CsvImportResult result;
    // Each typed column has one value in row 2 that does not fit: soon, later and n/a. The other
    // three rows are enough for the types to be proposed all the same.
    auto* screen = openWizardOnFile(project, "mixed.csv",
                                    "Id,Booked,At,Amount\n1,3-Nov-23,31-01-2024 10:15,5\n2,soon,later,n/a\n"
                                    "3,15-Feb-24,01-02-2024 08:05,7.5\n4,1-Mar-24,02-02-2024 09:00,8\n",
                                    result);
    ASSERT_NE(screen, nullptr);
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 4);
    EXPECT_EQ(preview->headerNote(1), "\u2192 Date");
    EXPECT_EQ(preview->headerNote(2), "\u2192 DateTime");
    EXPECT_EQ(preview->headerNote(3), "\u2192 Numeric");
    // Column 0 is left out, as its values all convert. For the others the second row is blank,
    // while the first shows its value and has nothing marked as lost.
    for (int column = 1; column <= 3; ++column) {
        EXPECT_EQ(preview->cellText(1, column), "") << column;
        EXPECT_EQ(preview->cellText(0, column).isEmpty(), false) << column;
        EXPECT_EQ(preview->lostText(0, column), "") << column;
    }
    // The blank cell still knows the text it stands for, which is what the mark can show the user.
    EXPECT_EQ(preview->lostText(1, 1), "soon");
    EXPECT_EQ(preview->lostText(1, 2), "later");
    EXPECT_EQ(preview->lostText(1, 3), "n/a");
    shoot(screen, "csv_preview_blank_where_lost");

    // Imported anyway, the table holds what the preview showed: the same cells are empty.
    QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);
    QMessageBox* before = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((before = screen->findChild<QMessageBox*>("csvContradictions")) && before->isVisible(), 10000);
    QTest::mouseClick(child<QPushButton>(before, "csvContradictionsAnyway"), Qt::LeftButton);
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = screen->findChild<QMessageBox*>("csvConversionCheck")) && box->isVisible(), 10000);
    // Keeps the import as it is. The box comes after the table was made, while the one before it
    // came ahead of it, so both have to be answered.
    QTest::mouseClick(child<QPushButton>(box, "csvConversionKeep"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "mixed", 10000);
    // NULL in the three cells that were blank, and nowhere else. Amount has one decimal because of
    // 7.5, so 5 reads 5.0.
    EXPECT_EQ(project.rows("SELECT Id, CAST(Booked AS VARCHAR), CAST(\"At\" AS VARCHAR), CAST(Amount AS VARCHAR) "
                           "FROM main.mixed ORDER BY rowid"),
              "1|2023-11-03|2024-01-31 10:15:00|5.0\n2|NULL|NULL|NULL\n3|2024-02-15|2024-02-01 08:05:00|7.5\n"
              "4|2024-03-01|2024-02-02 09:00:00|8.0\n");
}

// Picks entry `index` of a combo box with the mouse: a click opens its list, a click on the entry
// chooses it.
void clickChoice(QComboBox* combo, int index) {
    // Unlike a call that sets the index, this goes through the open list, so the signals a real
    // choice sends are the ones the wizard reacts to. The list has to be visible before a row in
    // it can be clicked.
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), 5000);
    EXPECT_TRUE(fernhollow::testing::clickOpenListRow(list, index)) << combo->objectName().toStdString();
    // Confirms that the click reached the entry meant, so a later failure is not blamed on the
    // reading of the file.
    EXPECT_EQ(combo->currentIndex(), index) << combo->objectName().toStdString();
}

// A Windows-1252 file whose fields are in single quotes: the wizard proposes the detected
// encoding, the preview follows the quote and encoding the user clicks, and the table holds every
// cell as the file wrote it; a task keeps the choice and gives it back.
TEST(CsvImportWizard, TheQuoteAndEncodingChosenAreHowTheFileIsRead) {
    WizardProject project;
    const std::string csv = (project.dir / "quoted.csv").string();
    // A quote doubled inside a quoted field stands for one quote, so 'it''s' reads as it's. The
    // literal is split after \x80 because the 5 that follows would otherwise belong to the escape.
    writeFile(csv, "Id;Memo\r\n1;'Caf\xE9; noir'\r\n2;'it''s \x80" "5'\r\n");
    CsvImportResult result;
    auto* screen = openWizardOn(project, csv, result);
    ASSERT_NE(screen, nullptr);
    auto* encoding = child<QComboBox>(screen, "csvEncoding");
    auto* quote = child<QComboBox>(screen, "csvQuote");
    EXPECT_EQ(encoding->currentText(), "Windows-1252 (detected)");
    EXPECT_EQ(quote->currentText(), "Double quote (\")");
    choose(child<QComboBox>(screen, "csvSeparator"), 1);  // Semicolon (;)
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    EXPECT_EQ(preview->cellText(0, 1), "'Caf\u00e9");  // the semicolon inside single quotes splits the record

    clickChoice(quote, 1);  // Single quote (')
    // A change of quote or encoding reads the file again, so the preview is looked at only after
    // the load has ended.
    waitLoaded(screen);
    ASSERT_EQ(preview->columnCount(), 2);
    EXPECT_EQ(preview->cellText(0, 1), "Caf\u00e9; noir");
    EXPECT_EQ(child<QComboBox>(screen, "csvSeparator")->currentText(), "Semicolon (;)");  // the separator stays
    clickChoice(encoding, 3);  // Latin-1: 0x80 is a control character there
    waitLoaded(screen);
    EXPECT_EQ(preview->cellText(1, 1), "it's \u0080" "5");
    // One byte tells the two encodings apart: 0x80 is the euro sign in Windows-1252 and a control
    // character in Latin-1. The wizard must end on the former, as the table is expected to hold
    // the euro.
    clickChoice(encoding, 2);  // Windows-1252 again
    waitLoaded(screen);
    EXPECT_EQ(preview->cellText(1, 1), "it's \u20ac" "5");
    choose(preview->typePicker(1), 1);  // String
    shoot(screen, "csv_quote_and_encoding");

    QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "quoted", 10000);
    EXPECT_EQ(project.rows("SELECT CAST(Id AS VARCHAR), Memo FROM quoted ORDER BY rowid"),
              "1|Caf\u00e9; noir\n2|it's \u20ac" "5\n");

    // The second half reopens the same file as a task with stored settings. Latin-1 and the single
    // quote both differ from what the wizard proposed above, so they can only come from
    // initialShape.
    CsvImportScreenInputs inputs;
    inputs.mode = CsvImportScreenMode::visualFlowTaskOnly;
    inputs.initialPath = csv;
    inputs.initialDelimiter = ";";
    inputs.initialShape = {TextEncoding::latin1, '\''};
    CsvImportScreen task(inputs, nullptr);
    task.resize(1100, 700);
    task.show();
    waitLoaded(&task);
    EXPECT_EQ(child<QComboBox>(&task, "csvEncoding")->currentText(), "Latin-1");
    EXPECT_EQ(child<QComboBox>(&task, "csvQuote")->currentText(), "Single quote (')");
    EXPECT_EQ(child<ImportPreviewTable>(&task, "importPreviewTable")->cellText(1, 1), "it's \u0080" "5");
    CsvImportWizardSaveResult saved;
    QObject::connect(&task, &CsvImportScreen::saved, [&](const CsvImportWizardSaveResult& r) { saved = r; });
    choose(child<QComboBox>(&task, "csvQuote"), 2);  // None
    waitLoaded(&task);
    int saves = 0;
    // Connected after the slot that keeps the result. Qt calls slots in the order they were
    // connected, so `saved` is filled by the time the count reaches 1.
    QObject::connect(&task, &CsvImportScreen::saved, [&] { ++saves; });
    QTest::mouseClick(child<QPushButton>(&task, "csvPrimary"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(saves == 1, 10000);
    // No quote is stored as the character '\0', and the encoding stays as it was given.
    EXPECT_EQ(saved.shape, (CsvTextShape{TextEncoding::latin1, '\0'}));
}

// A task's Save refuses a header its chosen UTF-8 reads with U+FFFD, as an Import does and as the
// task's run would; the file's own encoding chosen, it saves the names as written.
TEST(CsvImportWizard, ATaskSaveRefusesAHeaderItsChosenUtfEightCannotRead) {
    WizardProject project;
    const std::string csv = (project.dir / "payees.csv").string();
    writeFile(csv, "Empf\xE4nger;Betrag\nAnn;5\n");
    // The same file twice: under UTF-8 the header's byte E4 cannot be read, under Windows-1252 it
    // is an a with two dots.
    for (const TextEncoding encoding : {TextEncoding::utf8, TextEncoding::windows1252}) {
        SCOPED_TRACE(textEncodingName(encoding));
        CsvImportScreenInputs inputs;
        inputs.mode = CsvImportScreenMode::visualFlowTaskOnly;
        inputs.initialPath = csv;
        inputs.initialDelimiter.assign(1, ';');
        inputs.initialShape = {encoding, '"'};
        CsvImportScreen task(inputs, nullptr);
        task.resize(1100, 700);
        task.show();
        waitLoaded(&task);
        // Optional, so that "nothing was saved" can be told from a save with empty fields.
        std::optional<CsvImportWizardSaveResult> saved;
        QObject::connect(&task, &CsvImportScreen::saved, [&](const CsvImportWizardSaveResult& r) { saved = r; });
        QTest::mouseClick(child<QPushButton>(&task, "csvPrimary"), Qt::LeftButton);
        if (encoding == TextEncoding::utf8) {
            // The message is waited for, since the refusal comes only after Save has looked at the
            // file. It shows the name with the replacement character, so the user can see which
            // column is meant.
            QTRY_COMPARE_WITH_TIMEOUT(wizardMessage(&task).toStdString(),
                                      std::string("Save failed: 1 column name holds bytes that are not UTF-8, shown as "
                                                  "\uFFFD (\"Empf\uFFFDnger\"): nothing was imported. Choose the "
                                                  "file's encoding."),
                                      10000);
            EXPECT_FALSE(saved.has_value());
            EXPECT_TRUE(task.isVisible());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(saved.has_value(), 10000);
            EXPECT_EQ(saved->outputFields.front().name, "Empf\u00e4nger");
        }
    }
}

// UTF-16 without a byte-order mark reads as binary to detection: the failure is said beside the
// options, which stay usable, and the encoding clicked reads the file again into a table that
// holds every value the file wrote.
TEST(CsvImportWizard, AFileDetectionCannotReadKeepsItsOptionsToTryAgain) {
    WizardProject project;
    const std::string csv = (project.dir / "unmarked.csv").string();
    const std::u16string text = u"Id,Name,Amount\r\n1,Zo\u00eb,12.50\r\n2,\u0141ukasz \u20ac,-3\r\n";
    std::string bytes;
    for (const char16_t unit : text) {
        // Low byte first, without a mark in front: "I" becomes 49 00 and U+0141 becomes 41 01. The
        // zero bytes are what makes the file look like no text.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    writeFile(csv, bytes);
    CsvImportResult result;
    auto* screen = openWizardOn(project, csv, result);
    ASSERT_NE(screen, nullptr);
    // Two kinds of failure are kept apart: errorMessage is for a file that cannot be found and
    // brings up the replacement panel, readFailure is for one that is there but cannot be read
    // this way and leaves the options in place.
    EXPECT_TRUE(screen->errorMessage().isEmpty());
    EXPECT_TRUE(screen->readFailure().startsWith("The file is not text")) << screen->readFailure().toStdString();
    EXPECT_EQ(screen->findChild<ImportLocalFileMissingPanel*>(), nullptr);
    auto* failure = child<QLabel>(screen, "csvReadFailure");
    EXPECT_TRUE(failure->isVisible());
    EXPECT_TRUE(failure->text().endsWith("Try another encoding, quote or separator, or choose another file."));
    auto* encoding = child<QComboBox>(screen, "csvEncoding");
    EXPECT_TRUE(encoding->isVisible() && encoding->isEnabled());
    EXPECT_TRUE(child<QComboBox>(screen, "csvQuote")->isEnabled());
    // Nothing has been read, so there is nothing to import yet.
    EXPECT_FALSE(child<QPushButton>(screen, "csvPrimary")->isEnabled());
    shoot(screen, "csv_detection_failed_options_kept");

    // A separator tried reads the file again and fails again, still in words.
    choose(child<QComboBox>(screen, "csvSeparator"), 1);
    waitLoaded(screen);
    EXPECT_TRUE(screen->readFailure().startsWith("The file is not text"));

    clickChoice(encoding, 1);  // UTF-16
    waitLoaded(screen);
    EXPECT_TRUE(screen->readFailure().isEmpty());
    EXPECT_FALSE(failure->isVisible());
    // The semicolon tried above is still chosen, so the comma has to be picked for the file to
    // split into its 3 columns.
    choose(child<QComboBox>(screen, "csvSeparator"), 0);  // Comma (,)
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 3);
    EXPECT_EQ(preview->cellText(1, 1), "\u0141ukasz \u20ac");
    choose(preview->typePicker(0), 1);  // String
    shoot(screen, "csv_detection_failed_read_as_utf16");

    QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "unmarked", 10000);
    EXPECT_EQ(result.rowCount, 2);
    // Letters from outside Latin-1 and the euro sign survive, and the amounts come back with one
    // decimal: 12.50 as 12.5 and -3 as -3.0.
    EXPECT_EQ(project.rows("SELECT Id, Name, Amount FROM unmarked ORDER BY rowid"),
              "1|Zo\u00eb|12.5\n2|\u0141ukasz \u20ac|-3.0\n");
}

// Dates with no day past 12 read both ways: Import asks which order the file means, and the table
// holds the dates the answer gives.
TEST(CsvImportWizard, AsksWhetherDatesAreDayOrMonthFirst) {
    WizardProject project;
    const std::string csv = (project.dir / "posted.csv").string();
    // Of the three dates 12/12/2024 is the same day in either order; the other two change with the
    // answer.
    writeFile(csv, "Id,Posted\n1,04/05/2024\n2,11/02/2024\n3,12/12/2024\n");
    CsvImportResult result;
    auto* screen = openWizardOn(project, csv, result);
    ASSERT_NE(screen, nullptr);
    auto* preview = child<ImportPreviewTable>(screen, "importPreviewTable");
    ASSERT_EQ(preview->columnCount(), 2);
    EXPECT_EQ(preview->headerNote(1), "\u2192 Date");
    QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);
    QMessageBox* box = nullptr;
    // Import stops at this question even though the layout already has a proposal, because the
    // file itself cannot settle the order.
    QTRY_VERIFY_WITH_TIMEOUT((box = screen->findChild<QMessageBox*>("csvDateOrder")) && box->isVisible(), 5000);
    EXPECT_EQ(box->text(), "The dates in \"Posted\" read both day first and month first: no day in them is past 12, "
                           "so 04/05/2024 may be 4 May or 5 April. Which do they mean?");
    shoot(box, "csv_date_order_question");
    EXPECT_EQ(project.rows("SELECT count(*) FROM qxj_meta.command_log"), "0\n");  // nothing imported yet
    auto* dayFirst = child<QPushButton>(box, "csvDateOrderDayFirst");
    EXPECT_EQ(dayFirst->text(), "Day first (DD/MM/YYYY)");
    // The answer also carries on with the import, so Import is not pressed again. Day first turns
    // 04/05/2024 into 4 May and 11/02/2024 into 11 February.
    QTest::mouseClick(dayFirst, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(result.tableName == "posted", 10000);
    EXPECT_EQ(project.rows("SELECT CAST(Id AS VARCHAR), CAST(Posted AS VARCHAR) FROM posted ORDER BY rowid"),
              "1|2024-05-04\n2|2024-02-11\n3|2024-12-12\n");
}

// Escape on a wizard holding a file asks before the choices go; the message bar can be dismissed
// so that it no longer lies over the controls.
TEST(CsvImportWizard, EscapeAsksBeforeDiscardingAndMessagesCanBeDismissed) {
    WizardProject project;
    const std::string csv = (project.dir / "a.csv").string();
    writeFile(csv, "a,b\n1,2\n");
    CsvImportResult result;
    auto* screen = openWizardOn(project, csv, result);
    ASSERT_NE(screen, nullptr);
    // An empty name makes the press end in a message instead of an import, which is a simple way
    // to get the bar on screen.
    retype(child<QLineEdit>(screen, "csvTableName"), "");
    QTest::mouseClick(child<QPushButton>(screen, "csvPrimary"), Qt::LeftButton);
    auto* bar = MessageBar::current(screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    auto* dismiss = child<QToolButton>(bar, "messageBarClose");
    EXPECT_EQ(dismiss->toolTip(), "Dismiss");
    shoot(screen, "csv_message_bar");
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_FALSE(bar->isVisible());
    retype(child<QLineEdit>(screen, "csvTableName"), "T");

    // The page deletes itself once it is closed, so after the second answer it may be reached only
    // through this guarded pointer.
    const QPointer<CsvImportScreen> guard(screen);
    // The order matters: No has to leave the page open for the second round, and Yes then closes
    // it.
    for (const char* answer : {"csvDiscardChoicesNo", "csvDiscardChoicesYes"}) {
        QTest::keyClick(screen, Qt::Key_Escape);
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = screen->findChild<QMessageBox*>("csvDiscardChoices")) && box->isVisible(), 5000);
        EXPECT_EQ(box->text(), "Close the wizard and lose the file and column choices made here?");
        if (std::string(answer) == "csvDiscardChoicesNo") shoot(box, "csv_discard_question");
        QTest::mouseClick(child<QPushButton>(box, answer), Qt::LeftButton);
        if (std::string(answer) == "csvDiscardChoicesNo") {
            // The first box must be gone before Escape is pressed again, so that the next round
            // answers its own box.
            QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QMessageBox*>("csvDiscardChoices"), 5000);
            EXPECT_TRUE(screen->isVisible());
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible(), 5000);  // the page deletes itself on close
    EXPECT_TRUE(result.tableName.empty());
}

TEST(CsvImportWizard, TaskModeShowsTheMissingFileAndReappliesSavedTypes) {
    WizardProject project;
    CsvImportScreenInputs inputs;
    inputs.mode = CsvImportScreenMode::visualFlowTaskOnly;
    // The folder "moved" is not created, so the path leads nowhere.
    inputs.initialPath = (project.dir / "moved" / "sales.csv").string();
    // The stored delimiter is written out as a backslash and a t. The panel shows it as a Tab, and
    // the save below gives back the real tab character.
    inputs.initialDelimiter = "\\t";
    inputs.initialTableName = "Sales";
    inputs.initialOutputFields = {AclField("Id", "Numeric", 1, 24, 0), AclField("Region", "Ignore", 2, 0),
                                  AclField("Note", "Character", 3, 255)};
    CsvImportScreen screen(inputs, nullptr);
    screen.resize(1100, 700);
    screen.show();
    waitLoaded(&screen);
    EXPECT_EQ(screen.errorMessage(), "File not found.");
    auto* panel = screen.findChild<ImportLocalFileMissingPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(child<QLabel>(panel, "importFileMissingTitle")->text(), "File not found.");
    const QStringList details = missingPanelDetails(panel);
    // The task's own settings, the output table and the delimiter, follow the parts of the path,
    // so the user can recognise the file that is wanted.
    EXPECT_EQ(details, (QStringList{"File name=sales.csv", "Full path=" + QString::fromStdString(inputs.initialPath),
                                    "Folder=" + QString::fromStdString((project.dir / "moved").string()),
                                    "Output table=Sales", "Delimiter=Tab (\\t)"}));
    EXPECT_EQ(child<QLabel>(panel, "importFileMissingFieldCount")->text(), "Expected fields (3)");
    EXPECT_EQ(child<QLabel>(panel, "importFileMissingHint")->text(),
              "Choose a replacement CSV. Matching column names will reuse the saved field types.");
    shoot(&screen, "csv_missing_file");

    const std::string replacement = (project.dir / "sales 2.tsv").string();
    // The saved columns stand in another order here and a new one, Extra, is added. The types must
    // therefore be matched by name; matched by position, Note would get the type of Id.
    writeFile(replacement, "Note\tId\tRegion\tExtra\nhello\t7\tNorth\t2024-01-05\nbye\t8\tSouth\t2024-01-06\n");
    QTest::mouseClick(child<QPushButton>(panel, "importFileMissingChoose"), Qt::LeftButton);
    pickInChooser("csvFileChooser", replacement);
    waitLoaded(&screen);
    EXPECT_TRUE(screen.errorMessage().isEmpty());
    EXPECT_EQ(child<QLineEdit>(&screen, "csvTableName")->text(), "Sales");  // a chosen name stays
    const auto& model = screen.model();
    // Note, Id and Region take their saved types wherever they now stand. Extra has none saved, so
    // it gets the guess made from its values, a date.
    EXPECT_EQ(model.resolvedColumnType(0), CsvPreviewColumnType::stringType);
    EXPECT_EQ(model.resolvedColumnType(1), CsvPreviewColumnType::numeric);
    EXPECT_EQ(model.resolvedColumnType(2), CsvPreviewColumnType::ignore);
    EXPECT_EQ(model.resolvedColumnType(3), CsvPreviewColumnType::date);
    EXPECT_EQ(child<QPushButton>(&screen, "csvPrimary")->text(), "Save");
    shoot(&screen, "csv_task_mode");

    int saves = 0;
    CsvImportWizardSaveResult result;
    QObject::connect(&screen, &CsvImportScreen::saved, [&](const CsvImportWizardSaveResult& r) {
        result = r;
        ++saves;
    });
    QTest::mouseClick(child<QPushButton>(&screen, "csvPrimary"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(saves == 1, 10000);
    EXPECT_EQ(result.path, replacement);
    EXPECT_EQ(result.delimiter, "\t");
    EXPECT_EQ(result.tableName, "Sales");
    // Ignored columns are saved too, with the type Ignore and length 0, so the choice is still
    // known when the task is opened again.
    ASSERT_EQ(result.outputFields.size(), 4u);
    EXPECT_EQ(result.outputFields[1].type, "Numeric");
    EXPECT_EQ(result.outputFields[1].decimals, 0);
    EXPECT_EQ(result.outputFields[2].type, "Ignore");
    EXPECT_EQ(result.outputFields[2].length, 0);
    EXPECT_EQ(result.outputFields[3].type, "Date");
    // Saving a task writes settings only; no import is run or logged.
    EXPECT_EQ(project.rows("SELECT count(*) FROM qxj_meta.command_log"), "0\n");
}

TEST(CsvImportWizard, PrimaryActionRefusesWhatCannotBeImported) {
    WizardProject project;
    const std::string csv = (project.dir / "a.csv").string();
    writeFile(csv, "a,b\n1,2\n");
    // Built directly with a worker, without the opener, and the file is loaded by path: the test
    // is about the button, not about the way in.
    CsvImportScreen screen(CsvImportScreenInputs{}, project.worker.get());
    screen.show();
    screen.loadPath(csv);
    waitLoaded(&screen);
    auto* primary = child<QPushButton>(&screen, "csvPrimary");
    auto* preview = child<ImportPreviewTable>(&screen, "importPreviewTable");

    // Blanks alone count as no name.
    retype(child<QLineEdit>(&screen, "csvTableName"), "  ");
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(wizardMessage(&screen), "Please enter a table name.");
    retype(child<QLineEdit>(&screen, "csvTableName"), "T");

    choose(child<QComboBox>(&screen, "csvSeparator"), 4);  // Other…, nothing typed yet
    EXPECT_EQ(preview->columnCount(), 2);                   // still split by ","
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(wizardMessage(&screen), "Enter a custom separator (up to 8 characters).");
    shoot(&screen, "csv_custom_separator");
    // Back to the comma before the next refusal, so that the separator's message cannot stand in
    // the way of the one for ignored columns.
    choose(child<QComboBox>(&screen, "csvSeparator"), 0);

    choose(preview->typePicker(0), 5);
    choose(preview->typePicker(1), 5);
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(wizardMessage(&screen), "All columns are set to Ignore. Select at least one column to import.");
    shoot(&screen, "csv_all_ignored");
    // Checked after all three refusals: none of them got as far as making a table.
    EXPECT_EQ(project.rows("SELECT count(*) FROM information_schema.tables WHERE table_name = 'T'"), "0\n");

    // A statement DuckDB refuses leaves the page open with a red bar: the file is gone.
    choose(preview->typePicker(0), 0);
    // Removed after it was loaded: the preview is still there, and the failure shows up only when
    // the import reads the file.
    std::filesystem::remove(csv);
    QTest::mouseClick(primary, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(wizardMessage(&screen).startsWith("Import failed: "), 10000);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_TRUE(primary->isEnabled());
    // The failed attempt is logged as an error and is the only entry, so the refused presses above
    // left no trace.
    EXPECT_EQ(project.rows("SELECT source, status FROM qxj_meta.command_log"), "csv_import|error\n");
}

TEST(CsvImportWizard, NarrowPagesShareTheWidthWithoutADivider) {
    WizardProject project;
    CsvImportScreen screen(CsvImportScreenInputs{}, project.worker.get());
    screen.resize(1000, 600);
    screen.show();
    auto* panes = screen.findChild<ImportSplitPanes*>();
    ASSERT_NE(panes, nullptr);
    // The panes have to be laid out before it is known whether there is room for the divider.
    QTRY_VERIFY_WITH_TIMEOUT(panes->divider()->isVisible(), 2000);
    auto* divider = panes->divider();
    EXPECT_EQ(divider->width(), 8);
    // The grip is centred both ways: 2 pixels in a width of 8 leave 3 on either side, and its
    // height of 40 sits in the middle of the divider.
    EXPECT_EQ(divider->gripRect(), QRect(3, (divider->height() - 40) / 2, 2, 40));
    EXPECT_EQ(divider->cursor().shape(), Qt::SplitHCursor);
    EXPECT_TRUE(divider->toolTip().isEmpty()) << "the tooltip keeps its own delay, not the style's";
    // The enter event is sent by hand, so the test does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(4, 10), QPointF(4, 10), divider->mapToGlobal(QPointF(4, 10)));
    QApplication::sendEvent(divider, &enter);
    // The tooltip is not shown at once but waits for its own delay; until then it is pending, and
    // leaving the divider clears that state.
    EXPECT_TRUE(divider->tooltipPending());
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible() && QToolTip::text() == "Drag to resize panes", 2000);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(divider, &leave);
    EXPECT_FALSE(divider->tooltipPending());
    panes->dragBy(-1000, 600);
    // A drag far beyond the left edge stops at 200 of the 600 pixels, a third of the width, so the
    // left pane cannot be dragged away.
    EXPECT_DOUBLE_EQ(panes->splitFraction(), 200.0 / 600);
    panes->resize(400, 300);
    // At a width of 400 the divider is hidden and the two panes share the space without it.
    EXPECT_FALSE(panes->divider()->isVisible());
}

// Checks the panel on its own: first the rows it makes from a path and the wizard's details, then
// the widgets it builds from them.
TEST(ImportLocalFileMissingPanel, ShowsOnlyTheRowsThatHaveValues) {
    struct Case {
        std::string path;
        std::vector<std::pair<std::string, std::string>> details;
        std::vector<std::pair<std::string, std::string>> rows;
    };
    const std::vector<Case> cases = {
        {"C:\\data\\sales.csv", {}, {{"File name", "sales.csv"}, {"Full path", "C:\\data\\sales.csv"}, {"Folder", "C:\\data"}}},
        {"", {{"Output table", "T"}, {"Delimiter", ""}, {"Sheet", "S"}}, {{"Output table", "T"}, {"Sheet", "S"}}},
        {"sales.csv", {}, {{"File name", "sales.csv"}, {"Full path", "sales.csv"}}},
    };
    for (const auto& c : cases) {
        ImportLocalFileMissingPanel::Contents contents;
        contents.expectedPath = c.path;
        contents.details = c.details;
        EXPECT_EQ(ImportLocalFileMissingPanel::detailRows(contents), c.rows) << c.path;
    }
    ImportLocalFileMissingPanel::Contents contents;
    contents.title = "File not found.";
    contents.chooseButtonLabel = "Choose another file";
    // A type of nothing but a blank is shown as "string".
    contents.expectedFields = {{"Id", "numeric"}, {"Note", " "}, {"When", "date"}};
    contents.hint = "A hint";
    int chosen = 0;
    ImportLocalFileMissingPanel panel(contents, [&] { ++chosen; });
    panel.show();
    EXPECT_EQ(child<QLabel>(&panel, "importFileMissingFieldCount")->text(), "Expected fields (3)");
    EXPECT_EQ(panel.findChildren<QLabel*>("importFileMissingFieldType")[1]->text(), "string");
    QTest::mouseClick(child<QPushButton>(&panel, "importFileMissingChoose"), Qt::LeftButton);
    EXPECT_EQ(chosen, 1);
    // Choosing only calls back; closing or replacing the panel is left to the owner.
    EXPECT_TRUE(panel.isVisible());
    contents.expectedFields.clear();
    // Without expected fields and without a callback the panel makes neither the count nor the
    // hint, although the hint's text is still set in the contents.
    ImportLocalFileMissingPanel bare(contents, {});
    EXPECT_EQ(bare.findChild<QLabel*>("importFileMissingHint"), nullptr);
    EXPECT_EQ(bare.findChild<QLabel*>("importFileMissingFieldCount"), nullptr);
}

}  // namespace
}  // namespace fernhollow::ui::testing
