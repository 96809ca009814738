/*
 * Drives the pieces of UI through which a form takes up a secret: the picker dialog, the line edit
 * scope that opens it, the combo box of secret names and the link to the secrets manager. SetUp
 * stores two secrets and two variables, and the tests then act through mouse and key events as a
 * user would. Lists are loaded through the database worker, so a test waits for the load before it
 * reads rows. Choices come back through callbacks or as text in the field, and both are checked
 * along with cancelling and a blank project path.
 */
#include <QListWidget>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QVBoxLayout>

#include "secrets_ui_fixture.h"
#include "ui/secrets/import_secrets_manager_link.h"
#include "ui/secrets/secret_aware_variable_f2_scope.h"
#include "ui/secrets/secret_name_picker.h"
#include "ui/secrets/secret_variable_picker_dialog.h"
#include "ui/secrets/secrets_manager_dialog.h"

namespace fernhollow::ui {
namespace {

using fernhollow::testing::saveScreenshot;

const QString kSecretPickersSuite = QStringLiteral("secret_pickers");

class SecretPickersTest : public SecretsUiTest {
protected:
    void SetUp() override {
        SecretsUiTest::SetUp();
        // The dotted name needs its quotes to be one identifier. The first test expects only
        // vCount in the list, so the picker has to leave the dotted one out.
        db.execute("SET VARIABLE vCount = 42; SET VARIABLE \"vCount.Task003\" = 1");
        // SQL_Prod has a user name and Stripe has none, which gives two rows for the first and one
        // for the second. Both secret values contain the word Hidden, so one search of the screen
        // covers them.
        addSecret("SQL_Prod", QxjSecretType::password, "pw-Hidden-1", std::string("auditor"));
        addSecret("Stripe", QxjSecretType::apiToken, "sk_live_Hidden", std::nullopt, std::string("Payments"));
    }

    static SecretAwareVariablePickerDialog* activePicker() {
        SecretAwareVariablePickerDialog* picker = nullptr;
        // QTRY_VERIFY leaves the enclosing function with a bare return when it fails, so it sits
        // in a lambda without a result. The picker may then be null, or still loading, with the
        // failure already recorded.
        [&] {
            QTRY_VERIFY((picker = qobject_cast<SecretAwareVariablePickerDialog*>(QApplication::activeModalWidget())));
            QTRY_VERIFY(!picker->isLoading());
        }();
        return picker;
    }
    // Reads every item, headings included and hidden or not, so a filter has to take rows out of
    // the list to pass.
    static QStringList shownRows(QListWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
        return texts;
    }
    static void clickRow(QListWidget* list, const QString& text) {
        const auto items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        // A row outside the viewport cannot be hit by a click, so it is scrolled in before its
        // rectangle is taken.
        list->scrollToItem(items.front());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
    }
};

TEST_F(SecretPickersTest, PickerListsVariablesAndSecretFieldsUnderHeadingsAndFilters) {
    // The outer optional is empty until the callback runs; the inner one is empty when the user
    // cancelled.
    std::optional<std::optional<QString>> result;
    // The blanks around the path must not stop the project from being recognised.
    showSecretAwareVariablePickerDialog(nullptr, worker, QString::fromStdString("  " + path + " "),
                                        [&](std::optional<QString> text) { result = text; });
    auto* picker = activePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Insert variable or secret"));
    EXPECT_TRUE(picker->searchField()->hasFocus());
    EXPECT_EQ(shownRows(picker->list()),
              (QStringList{"Variables", "{{vCount}}", "Secrets", "{{SECRET.SQL_Prod.Password}}",
                           "{{SECRET.SQL_Prod.Username}}", "{{SECRET.Stripe.API}}"}));
    expectNowhereOnScreen(picker, QStringLiteral("Hidden"));
    saveScreenshot(picker, kSecretPickersSuite, QStringLiteral("picker"));

    // Matching ignores case, and a heading with no rows left under it disappears too.
    QTest::keyClicks(picker->searchField(), QStringLiteral("api"));
    EXPECT_EQ(shownRows(picker->list()), (QStringList{"Secrets", "{{SECRET.Stripe.API}}"}));
    // The keys add to what is there, so the filter is now apizzz.
    QTest::keyClicks(picker->searchField(), QStringLiteral("zzz"));
    auto* none = picker->findChild<QLabel*>(QStringLiteral("pickerNoRows"));
    EXPECT_TRUE(none->isVisible());
    EXPECT_EQ(none->text(), QStringLiteral("No matches."));
    saveScreenshot(picker, kSecretPickersSuite, QStringLiteral("picker_no_matches"));
    // Without this the row clicked next would still be filtered out.
    picker->searchField()->clear();
    clickRow(picker->list(), QStringLiteral("{{SECRET.SQL_Prod.Username}}"));
    QTRY_VERIFY(result.has_value());
    EXPECT_EQ(result->value_or(QString()), QStringLiteral("{{SECRET.SQL_Prod.Username}}"));
    // The project was open before the picker came up and has to stay open after it.
    EXPECT_TRUE(db.isOpen());
}

TEST_F(SecretPickersTest, PickerShowsWhyTheListCouldNotBeLoaded) {
    // The project's secrets are in a shape the list cannot be read from.
    db.execute("DROP TABLE qxj_meta.secrets; CREATE VIEW qxj_meta.secrets AS SELECT 1 AS nothing");
    std::optional<std::optional<QString>> result;
    showSecretAwareVariablePickerDialog(nullptr, worker, QString::fromStdString(path),
                                        [&](std::optional<QString> text) { result = text; });
    auto* picker = activePicker();
    ASSERT_NE(picker, nullptr);
    auto* error = picker->findChild<QLabel*>(QStringLiteral("pickerLoadError"));
    EXPECT_TRUE(error->isVisible());
    // Only the fixed beginning is compared; the reason after the line break is left open.
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Could not load list:\n"))) << error->text().toStdString();
    saveScreenshot(picker, kSecretPickersSuite, QStringLiteral("picker_error"));
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    // Cancelling after a failed load still calls back, with an empty inner value.
    QTRY_VERIFY(result.has_value());
    EXPECT_FALSE(result->has_value());
}

TEST_F(SecretPickersTest, TypingTwoBracesOpensThePickerAndThePickLandsAtTheCursor) {
    QWidget screen;
    auto* column = new QVBoxLayout(&screen);
    auto* field = new QLineEdit(&screen);
    column->addWidget(field);
    screen.show();
    auto* scope = new SecretAwareVariableF2Scope(field, worker, QString::fromStdString(path));
    QSignalSpy opened(scope, &SecretAwareVariableF2Scope::pickerOpened);
    // setText leaves the cursor at the end, so the braces and later the pick land after PWD=.
    field->setText(QStringLiteral("DSN=Ledger;PWD="));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("{{"));
    EXPECT_EQ(opened.count(), 1);
    // The typed braces are gone before anything is picked. The pick brings its own pair, so
    // leaving them would give PWD={{{{SECRET.
    EXPECT_EQ(field->text(), QStringLiteral("DSN=Ledger;PWD="));
    auto* picker = activePicker();
    ASSERT_NE(picker, nullptr);
    clickRow(picker->list(), QStringLiteral("{{SECRET.SQL_Prod.Password}}"));
    QTRY_COMPARE(field->text(), QStringLiteral("DSN=Ledger;PWD={{SECRET.SQL_Prod.Password}}"));
    saveScreenshot(&screen, kSecretPickersSuite, QStringLiteral("field_after_pick"));

    // Cancelled: the braces are gone and nothing is inserted. F2 held down opens one picker.
    field->setText(QStringLiteral("x"));
    QTest::keyClicks(field, QStringLiteral("{{"));
    picker = activePicker();
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    // The old dialog must be gone first, or the next activePicker could return it.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    EXPECT_EQ(field->text(), QStringLiteral("x"));
    field->setFocus();
    QTest::keyPress(field, Qt::Key_F2);
    // The last argument marks the event as an auto-repeat, which is what a held key sends.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(field, &repeat);
    // One opening for the first pick, one for the cancelled braces and one for F2 make three; the
    // repeat adds none.
    EXPECT_EQ(opened.count(), 3);
    picker = activePicker();
    clickRow(picker->list(), QStringLiteral("{{vCount}}"));
    QTRY_COMPARE(field->text(), QStringLiteral("x{{vCount}}"));
}

TEST_F(SecretPickersTest, WithoutAProjectTheFieldKeepsF2AndBraces) {
    QLineEdit field;
    // A path of blanks counts as no project, so the braces stay in the text as typed.
    auto* scope = new SecretAwareVariableF2Scope(&field, worker, QStringLiteral("  "));
    QSignalSpy opened(scope, &SecretAwareVariableF2Scope::pickerOpened);
    QTest::keyClicks(&field, QStringLiteral("{{"));
    QTest::keyClick(&field, Qt::Key_F2);
    EXPECT_EQ(field.text(), QStringLiteral("{{"));
    EXPECT_EQ(opened.count(), 0);
}

TEST_F(SecretPickersTest, NamePickerListsSecretsReportsPicksAndReloadsOnItsToken) {
    db.execute("UPDATE qxj_meta.secrets SET requires_reentry = TRUE WHERE secret_name = 'Stripe'");
    QWidget screen;
    auto* column = new QVBoxLayout(&screen);
    auto* picker = new SecretNamePicker(worker, QStringLiteral("Saved secret (optional)"), &screen);
    column->addWidget(picker);
    screen.resize(420, 90);
    screen.show();
    EXPECT_FALSE(picker->isVisible()) << "no project path: nothing shown";
    std::vector<std::optional<QString>> picks;
    picker->setOnChanged([&](std::optional<QString> name) { picks.push_back(name); });
    QSignalSpy loaded(picker, &SecretNamePicker::loadFinished);
    // This name is not among the stored secrets and is set before any load, so the list has to
    // keep it.
    picker->setSelectedName(QStringLiteral("Retired"));
    picker->setProjectPath(QString::fromStdString(path));
    ASSERT_TRUE(loaded.wait(10000));
    auto* combo = picker->comboBox();
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    // The empty choice comes first, then the stored secrets, then the selected name that matched
    // none of them.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("None \u2014 enter password manually"), "SQL_Prod",
                                  "Stripe (requires re-entry)", "Retired"}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Retired"));
    EXPECT_TRUE(picks.empty()) << "a stale choice is not cleared by the picker";
    saveScreenshot(&screen, kSecretPickersSuite, QStringLiteral("name_picker"));

    combo->setFocus();
    // Home moves from Retired to the first row and reports an empty pick; Down then moves to
    // SQL_Prod and reports that name.
    QTest::keyClick(combo, Qt::Key_Home);
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_FALSE(picks[0].has_value());
    EXPECT_EQ(picks[1].value_or(QString()), QStringLiteral("SQL_Prod"));

    addSecret("Another", QxjSecretType::other, "v");
    picker->setProjectPath(QString::fromStdString(path));
    EXPECT_FALSE(picker->isLoading()) << "the same path does not reload";
    picker->setReloadToken(1);
    ASSERT_TRUE(loaded.wait(10000));
    // SQL_Prod, Stripe and Another. Retired is only a row in the combo box and does not count as a
    // secret.
    EXPECT_EQ(picker->secrets().size(), 3u);
}

TEST_F(SecretPickersTest, UpdateSecretsLinkOpensTheManagerAndCallsBackWhenItCloses) {
    QWidget screen;
    auto* column = new QVBoxLayout(&screen);
    int closed = 0;
    // With a blank path the link stays hidden, even though its parent is shown.
    auto* hidden = new ImportSecretsManagerLink(worker, QStringLiteral(" "), [] {}, false, &screen);
    auto* link = new ImportSecretsManagerLink(worker, QString::fromStdString(path), [&] { ++closed; }, false, &screen);
    column->addWidget(hidden);
    column->addWidget(link, 0, Qt::AlignRight);
    screen.resize(400, 60);
    screen.show();
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(link->text(), QStringLiteral("Update secrets"));
    saveScreenshot(&screen, kSecretPickersSuite, QStringLiteral("update_secrets_link"));
    QTest::mouseClick(link, Qt::LeftButton);
    SecretsManagerDialog* manager = nullptr;
    QTRY_VERIFY((manager = screen.findChild<SecretsManagerDialog*>()) != nullptr);
    // The two secrets from SetUp. The rows may arrive after the dialog does, hence the wait.
    QTRY_COMPARE(manager->table()->rowCount(), 2);
    QTest::mouseClick(manager->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    QTRY_COMPARE(closed, 1);
}

}  // namespace
}  // namespace fernhollow::ui
