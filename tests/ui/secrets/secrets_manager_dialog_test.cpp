/*
 * Drives the secrets manager dialog with simulated clicks and keystrokes, then checks the outcome
 * both on screen and in the project database. Buttons are found by object name, and the dialog's
 * reloaded signal marks the moment its list has been read again through the worker. The tests
 * share one DuckDbManager with that worker, so their reads go through scalar, which waits for the
 * worker to go idle first. A dialog opened without a parent is held in a unique_ptr inside the
 * test body, so it is destroyed before the fixture's TearDown settles the worker and closes the
 * project.
 */
#include "ui/secrets/secrets_manager_dialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

#include "core/shell/main_page_state.h"
#include "secrets_ui_fixture.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/secrets/secret_form_dialog.h"
#include "ui/secrets/secrets_manager_command.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/shell/shell_actions.h"

namespace fernhollow::ui {
namespace {

using fernhollow::testing::saveScreenshot;

const QString kSecretsManagerDialogSuite = QStringLiteral("secrets_manager");

class SecretsManagerTest : public SecretsUiTest {
protected:
    // The spy can be attached only after show has returned, so this counts on the first load
    // finishing later, while wait runs the event loop. A load that fails must emit reloaded as
    // well, because the failed-load test comes through here too. With no parent to own the dialog,
    // the caller has to delete it.
    SecretsManagerDialog* openManager(const std::string& projectPath) {
        auto* dialog = SecretsManagerDialog::show(nullptr, worker, QString::fromStdString(projectPath));
        QSignalSpy loaded(dialog, &SecretsManagerDialog::reloaded);
        EXPECT_TRUE(loaded.wait(10000));
        return dialog;
    }
    // The stack's current page stands for the state the dialog is in; the tests compare its object
    // name, such as secretsEmptyText or secretsLoadError.
    static QWidget* page(SecretsManagerDialog* dialog) {
        return dialog->findChild<QStackedWidget*>(QStringLiteral("secretsPages"))->currentWidget();
    }
    // Looking for QAbstractButton finds push buttons and tool buttons alike. ASSERT_NE returns
    // from this helper only, so after a missing button the calling test goes on with the failure
    // recorded.
    static void click(QWidget* root, const QString& name) {
        auto* button = root->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Saves the form on view and waits for the list to be read again.
    static void saveForm(SecretsManagerDialog* dialog) {
        // The spy has to exist before the click, or a reload that finishes quickly would be missed
        // and the wait would run into its timeout.
        QSignalSpy loaded(dialog, &SecretsManagerDialog::reloaded);
        click(dialog->form(), QStringLiteral("saveButton"));
        ASSERT_TRUE(loaded.wait(10000));
    }
    // Reads the stored text and decrypts it with the same DpapiSecretEncryption instance the
    // fixture's repository uses. The name is placed in the SQL as it is, so it must not contain a
    // single quote.
    std::string decrypted(const std::string& name) {
        return DpapiSecretEncryption::instance().decryptSecret(
            scalar("SELECT encrypted_secret FROM qxj_meta.secrets WHERE secret_name = '" + name + "'"));
    }
};

TEST_F(SecretsManagerTest, AddsEditsAndDeletesASecretWithoutEverShowingItsValue) {
    const QString plain = QStringLiteral("Ledger-Pa55;word");
    std::unique_ptr<SecretsManagerDialog> dialog(openManager(path));
    EXPECT_EQ(page(dialog.get())->objectName(), QStringLiteral("secretsEmptyText"));
    saveScreenshot(dialog.get(), kSecretsManagerDialogSuite, QStringLiteral("empty"));

    click(dialog.get(), QStringLiteral("addSecretButton"));
    auto* form = dialog->form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Add Secret"));
    // The blanks around the name are there to be trimmed: the row read back after the save holds
    // "SQL_Prod".
    type(form->nameField(), QStringLiteral("  SQL_Prod "));
    type(form->usernameField(), QStringLiteral("auditor"));
    type(form->descriptionField(), QStringLiteral("Production ledger server"));
    type(form->valueField(), plain);
    EXPECT_EQ(form->valueField()->echoMode(), QLineEdit::Password);
    const QString shown = form->valueField()->displayText();
    // The mask character depends on the widget style, so it is taken from the shown text itself:
    // 16 typed characters must give 16 copies of the first one shown.
    EXPECT_EQ(shown, QString(plain.size(), shown.front())) << "one mask character per typed character";
    expectNowhereOnScreen(form, plain);
    saveScreenshot(form, kSecretsManagerDialogSuite, QStringLiteral("add_form"));
    saveForm(dialog.get());

    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.secrets"), "1");
    EXPECT_EQ(scalar("SELECT secret_name || '|' || secret_type || '|' || username || '|' || description "
                     "FROM qxj_meta.secrets"),
              "SQL_Prod|Password|auditor|Production ledger server");
    // Searching for the first part of the value is enough to catch it stored as plain text, and
    // the decryption below shows that the column still leads back to the whole value.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.secrets WHERE encrypted_secret LIKE '%Ledger-Pa55%'"), "0");
    EXPECT_EQ(decrypted("SQL_Prod"), plain.toStdString());
    // The scalar queries above name qxj_meta.secrets and run through db, so a count of 0 covers
    // them as well as the statements behind the save.
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.command_log WHERE command_text ILIKE '%secrets%'"), "0");

    auto* table = dialog->table();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("SQL_Prod"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Password"));
    // Eight asterisks stand for a value of 16 characters, so the column does not give its length
    // away.
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("********"));
    saveScreenshot(dialog.get(), kSecretsManagerDialogSuite, QStringLiteral("list"));

    // Edit: a new type, the username cleared, a new value.
    click(dialog.get(), QStringLiteral("editSecret:SQL_Prod"));
    // The form is asked for again because the earlier pointer was taken for the add step.
    form = dialog->form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit Secret"));
    EXPECT_FALSE(form->nameField()->isEnabled());
    EXPECT_EQ(form->usernameField()->text(), QStringLiteral("auditor"));
    // The stored value is not loaded back into the form. An empty field must therefore be
    // acceptable when editing, which the description-only test relies on.
    EXPECT_TRUE(form->valueField()->text().isEmpty());
    form->typeField()->setCurrentIndex(form->typeField()->findText(QStringLiteral("API Token")));
    type(form->usernameField(), QString());
    type(form->valueField(), QStringLiteral("tok-9"));
    saveScreenshot(form, kSecretsManagerDialogSuite, QStringLiteral("edit_form"));
    saveForm(dialog.get());
    // Concatenating a NULL gives NULL, so the query asks whether username is NULL instead of
    // joining it in. The cleared field has to be stored as NULL, not as an empty string.
    EXPECT_EQ(scalar("SELECT secret_type || '|' || (username IS NULL) FROM qxj_meta.secrets"), "API Token|true");
    EXPECT_EQ(decrypted("SQL_Prod"), "tok-9");
    // The table pointer from before the edit is still good, since a reload refills the same
    // widget. A missing username is shown as a dash.
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("\u2014"));

    // Delete: the question names the flow that mentions the secret.
    settle();
    // This insert runs on the test's own thread over the manager the worker also uses, which is
    // why the worker is settled first. The placeholder inside flow_json is what ties the flow to
    // the secret.
    db.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES "
               "('1', 'Vendors', '{\"c\":\"{{SECRET.SQL_Prod.Password}}\"}')");
    click(dialog.get(), QStringLiteral("deleteSecret:SQL_Prod"));
    ChoiceDialog* question = nullptr;
    // QTRY_VERIFY evaluates its condition repeatedly while events run, so the assignment inside it
    // leaves question set as soon as the dialog exists.
    QTRY_VERIFY((question = dialog->findChild<ChoiceDialog*>(QStringLiteral("deleteSecretDialog"))) != nullptr);
    EXPECT_EQ(question->windowTitle(), QStringLiteral("Delete Secret"));
    EXPECT_TRUE(question->findChild<QLabel*>(QStringLiteral("dialogText"))->text().contains(
        QStringLiteral("\u2022 Flow: Vendors")));
    saveScreenshot(question, kSecretsManagerDialogSuite, QStringLiteral("delete_question"));
    QSignalSpy loaded(dialog.get(), &SecretsManagerDialog::reloaded);
    click(question, QStringLiteral("confirmDeleteButton"));
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.secrets"), "0");
    EXPECT_EQ(page(dialog.get())->objectName(), QStringLiteral("secretsEmptyText"));
    EXPECT_TRUE(db.isOpen()) << "the open project stays open";
}

TEST_F(SecretsManagerTest, DescriptionOnlyEditKeepsReentryAndANewValueClearsIt) {
    addSecret("Odbc", QxjSecretType::connectionString, "DSN=x", std::string("sa"), std::string("old"));
    // The flag is set before the manager opens, so its first load already sees it. No WHERE is
    // needed, as the project holds just this one secret.
    db.execute("UPDATE qxj_meta.secrets SET requires_reentry = TRUE");
    std::unique_ptr<SecretsManagerDialog> dialog(openManager(path));
    click(dialog.get(), QStringLiteral("editSecret:Odbc"));
    type(dialog->form()->descriptionField(), QStringLiteral("new"));
    saveForm(dialog.get());
    // Fields the user left alone keep their content: username is still "sa", and the flag stays
    // true because no new value was typed.
    EXPECT_EQ(scalar("SELECT description || '|' || username || '|' || requires_reentry FROM qxj_meta.secrets"),
              "new|sa|true");
    click(dialog.get(), QStringLiteral("editSecret:Odbc"));
    type(dialog->form()->valueField(), QStringLiteral("DSN=y"));
    saveForm(dialog.get());
    EXPECT_EQ(scalar("SELECT requires_reentry FROM qxj_meta.secrets"), "false");
    EXPECT_EQ(decrypted("Odbc"), "DSN=y");
}

TEST_F(SecretsManagerTest, FormSavesNothingWithoutANameOrANewValue) {
    std::unique_ptr<SecretsManagerDialog> dialog(openManager(path));
    click(dialog.get(), QStringLiteral("addSecretButton"));
    auto* form = dialog->form();
    type(form->nameField(), QStringLiteral("   "));
    type(form->valueField(), QStringLiteral("x"));
    click(form, QStringLiteral("saveButton"));
    // The form staying open is the sign that the save was refused. The count at the end of the
    // test settles the worker first, so a save posted by mistake would show up there.
    EXPECT_TRUE(form->isVisible());
    type(form->nameField(), QStringLiteral("Named"));
    type(form->valueField(), QString());
    click(form, QStringLiteral("saveButton"));
    EXPECT_TRUE(form->isVisible());
    click(form, QStringLiteral("cancelButton"));
    // form() goes back to null once the cancelled form has gone, which may take a turn of the
    // event loop.
    QTRY_VERIFY(dialog->form() == nullptr);
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.secrets"), "0");
}

TEST_F(SecretsManagerTest, ADuplicateNameShowsTheErrorAndStoresNothing) {
    addSecret("SQL_Prod", QxjSecretType::password, "first");
    std::unique_ptr<SecretsManagerDialog> dialog(openManager(path));
    click(dialog.get(), QStringLiteral("addSecretButton"));
    type(dialog->form()->nameField(), QStringLiteral("SQL_Prod"));
    type(dialog->form()->valueField(), QStringLiteral("second-Value-77"));
    click(dialog->form(), QStringLiteral("saveButton"));
    // There may be no current bar until the save has failed on the worker, so the null check has
    // to come before isVisible on every retry.
    QTRY_VERIFY(MessageBar::current(dialog.get()) && MessageBar::current(dialog.get())->isVisible());
    const QString message = MessageBar::current(dialog.get())->text();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Error saving secret: "))) << message.toStdString();
    // The message may carry the reason for the failure but must not quote the value the user
    // typed.
    EXPECT_FALSE(message.contains(QStringLiteral("second-Value-77")));
    saveScreenshot(dialog.get(), kSecretsManagerDialogSuite, QStringLiteral("save_error"));
    EXPECT_EQ(scalar("SELECT count(*) FROM qxj_meta.secrets"), "1");
    EXPECT_EQ(decrypted("SQL_Prod"), "first");
}

// The manager works on the project the user holds: asked for one that is not open, it neither opens
// nor reads it.
TEST_F(SecretsManagerTest, AProjectThatIsNotOpenIsNeitherOpenedNorRead) {
    // A second manager builds this project and closes it again before the dialog is shown, so the
    // file is complete but nobody holds it.
    const std::string other = (dir / "Other.qxj").string();
    {
        DuckDbManager setup;
        setup.openProject(other);
        FernhollowSchemaInitializer::initializeFernhollowSchema(setup);
        setup.execute("INSERT INTO qxj_meta.secrets (secret_id, secret_name, secret_type, encrypted_secret) "
                      "VALUES ('1', 'Kept', 'password', 'x')");
        setup.closeProject();
    }
    db.closeProject();
    // show is called directly because openManager would insist on a reloaded signal.
    std::unique_ptr<SecretsManagerDialog> dialog(
        SecretsManagerDialog::show(nullptr, worker, QString::fromStdString(other)));
    settle();
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(dialog->table()->rowCount(), 0);
    // Opening the file only now, after the checks, shows that its single row is still in place.
    db.openProject(other);
    EXPECT_EQ(scalar("SELECT string_agg(secret_name) FROM qxj_meta.secrets"), "Kept");
}

TEST_F(SecretsManagerTest, AFailedLoadShowsTheErrorAndAddAndCloseStayEnabled) {
    // The project's secrets are in a shape the list cannot be read from.
    db.execute("DROP TABLE qxj_meta.secrets; CREATE VIEW qxj_meta.secrets AS SELECT 1 AS nothing");
    std::unique_ptr<SecretsManagerDialog> dialog(openManager(path));
    EXPECT_EQ(page(dialog.get())->objectName(), QStringLiteral("secretsLoadError"));
    // value_or turns a missing error into an empty string, so this one check rejects both no error
    // and a blank one.
    EXPECT_FALSE(dialog->state().error.value_or("").empty());
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("addSecretButton"))->isEnabled());
    saveScreenshot(dialog.get(), kSecretsManagerDialogSuite, QStringLiteral("load_error"));
    click(dialog.get(), QStringLiteral("closeButton"));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(SecretsManagerTest, ToolsMenuOpensTheManagerOnTheOpenProject) {
    MainWindow window(db);
    window.resize(1280, 800);
    auto* action = window.actions().action(ShellCommand::secretsManager);
    // The command stays disabled until installSecretsManagerCommand has run for this window.
    EXPECT_FALSE(action->isEnabled());
    installSecretsManagerCommand(window);
    EXPECT_TRUE(action->isEnabled());
    // The page state gets the same path that db has held open since SetUp, so the manager is asked
    // for a project the user really holds.
    window.pageState().setProject(path);
    addSecret("SQL_Prod", QxjSecretType::password, "pw", std::string("audit"), std::string("Ledger"));
    action->trigger();
    SecretsManagerDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = window.findChild<SecretsManagerDialog*>()) != nullptr);
    QTRY_COMPARE(dialog->table()->rowCount(), 1);
    EXPECT_EQ(dialog->findChild<QStackedWidget*>(QStringLiteral("secretsPages"))->width(), 1177);
    saveScreenshot(dialog, kSecretsManagerDialogSuite, QStringLiteral("from_tools_menu"));
    dialog->close();
    // Closing must also delete the dialog, not just hide it, or findChild would keep finding it
    // under the window.
    QTRY_VERIFY(window.findChild<SecretsManagerDialog*>() == nullptr);
    settle();
    EXPECT_TRUE(db.isOpen());
}

}  // namespace
}  // namespace fernhollow::ui
