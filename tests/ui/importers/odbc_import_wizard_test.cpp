#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <QSpinBox>

#include "core/importers/odbc/odbc_peers.h"
#include "core/secrets/secrets_repository.h"
#include "core/utils/data_protection.h"
#include "ui/secrets/secret_name_picker.h"
#include "import_wizard_test_support.h"
#include "support/fake_crontab.h"
#include "ui/importers/odbc/odbc_import_screen.h"
#include "ui/assembly/application_assembly.h"
#include "core/shell/main_page_state.h"
#include "ui/shell/main_window.h"
#include "ui/shell/message_bar.h"
#include "ui/sidebar/project_sidebar_view.h"
#include "ui/sidebar/sidebar_controller.h"
#include "ui/viewer/table_data_view.h"

namespace fernhollow::ui {
namespace {

using fernhollow::testing::OdbcRegistry;
using fernhollow::testing::PostgresPeer;
using fernhollow::testing::SqlitePeer;

const QString kOdbcSuite = QStringLiteral("odbc_wizard");

// The whole application over a fresh project, beside a SQLite file registered as a data source.
class OdbcWizardJourney : public ::testing::Test {
protected:
    void SetUp() override {
        OdbcRegistry::shared();
        static bool registered = false;
        if (!registered) {
            source().run("CREATE TABLE orders (id INTEGER, amount TEXT, note TEXT); INSERT INTO orders VALUES "
                         "(1, '12.50', 'O''Brien'), (2, '7', 'Müller'), (3, NULL, NULL); CREATE TABLE vendors (name TEXT);");
            // The driver waits this long for a file another connection holds.
            OdbcRegistry::shared().addDataSource("Ledger File", "Driver=FH SQLite3\nTimeout=100000\nDatabase=" +
                                                                    source().path());
            // A second source of the driver, listed after the first: a saved task names it.
            OdbcRegistry::shared().addDataSource("Zeta Ledger", "Driver=FH SQLite3\nTimeout=100000\nDatabase=" +
                                                                    source().path());
            registered = true;
        }
        path = (dir / "Audit.qxj").string();
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.closeProject();
        app = std::make_unique<ApplicationAssembly>(
            ApplicationAssembly::Inputs{db, path, "/bin/false", std::make_shared<fernhollow::testing::FakeCrontab>()});
        app->window().resize(1280, 800);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        QTRY_VERIFY(app->window().pageState().projectDbPath().has_value());
    }
    void TearDown() override {
        app.reset();
        db.closeProject();
    }
    template <class Widget>
    Widget* waitFor(const QString& objectName) {
        Widget* found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (!top->isVisible()) continue;
                if ((found = top->findChild<Widget*>(objectName)) != nullptr && found->isVisible()) return true;
            }
            found = nullptr;
            return false;
        });
        return found;
    }
    static void clickItem(QListWidget* list, const QString& text) {
        const auto items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
    }
    // A table's entry: its name, then a line of counts.
    static QListWidgetItem* tableItem(QListWidget* list, const char* name) {
        const auto items = list->findItems(QString::fromUtf8(name) + QStringLiteral("\n"), Qt::MatchStartsWith);
        return items.size() == 1 ? items.front() : nullptr;
    }
    void shot(QWidget* widget, const char* name) {
        EXPECT_FALSE(fernhollow::testing::saveScreenshot(widget, kOdbcSuite, QString::fromLatin1(name)).isEmpty());
    }

    // One file for the process: the data source names it, and unixODBC reads its list once.
    static SqlitePeer& source() {
        static SqlitePeer peer;
        return peer;
    }
    fernhollow::testing::TempDir dir;
    std::string path;
    DuckDbManager& db = DuckDbManager::instance();
    std::unique_ptr<ApplicationAssembly> app;
};

TEST_F(OdbcWizardJourney, ClosingWithSettingsMadeAsksFirst) {
    QWidget* wizard = openOdbcImportWizard(&app->window(), app->window().databaseWorker(), path);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));
    QPointer<QWidget> alive(wizard);
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcClose")), Qt::LeftButton);
    auto* stay = waitFor<QPushButton>(QStringLiteral("odbcDiscardStay"));
    ASSERT_NE(stay, nullptr);
    shot(stay->window(), "00_discard");
    QPointer<QWidget> question(stay->window());
    QTest::mouseClick(stay, Qt::LeftButton);
    QTRY_VERIFY(question.isNull() || !question->isVisible());
    EXPECT_TRUE(wizard->isVisible());
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcClose")), Qt::LeftButton);
    auto* discard = waitFor<QPushButton>(QStringLiteral("odbcDiscardYes"));
    ASSERT_NE(discard, nullptr);
    QTest::mouseClick(discard, Qt::LeftButton);
    QTRY_VERIFY(alive.isNull() || !alive->isVisible());
}

// A port that takes the connection and never answers: the driver waits on it until it is closed.
class SilentServer {
public:
    SilentServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { hangUp(); }
    int port() const { return port_; }
    void hangUp() {
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
    }

private:
    int listener_ = -1;
    int port_ = 0;
};

TEST_F(OdbcWizardJourney, AServerThatDoesNotAnswerLeavesTheWindowWorking) {
    SilentServer server;
    QWidget* wizard = openOdbcImportWizard(&app->window(), app->window().databaseWorker(), path);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));
    clickItem(wizard->findChild<QListWidget*>(QStringLiteral("odbcDriverList")), QStringLiteral("FH PostgreSQL Unicode"));
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcNext")), Qt::LeftButton);
    auto* manual = waitFor<QRadioButton>(QStringLiteral("odbcModeManual"));
    ASSERT_NE(manual, nullptr);
    QTest::mouseClick(manual, Qt::LeftButton);
    QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcHost")), QStringLiteral("127.0.0.1"));
    QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcPort")), QString::number(server.port()));
    QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcDatabase")), QStringLiteral("ledger"));
    QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcUid")), QStringLiteral("auditor"));
    auto* test = wizard->findChild<QPushButton*>(QStringLiteral("odbcTest"));
    auto* result = wizard->findChild<QLabel*>(QStringLiteral("odbcTestResult"));
    auto* error = wizard->findChild<QLabel*>(QStringLiteral("odbcTestError"));
    QTest::mouseClick(test, Qt::LeftButton);

    // The click came back while the driver waits: the window paints and takes input meanwhile.
    EXPECT_EQ(result->text(), QStringLiteral("Connecting\u2026"));
    EXPECT_FALSE(test->isEnabled());
    EXPECT_FALSE(wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"))->isEnabled());
    QTest::qWait(0);
    shot(wizard, "07_connecting");
    EXPECT_TRUE(app->window().databaseWorker().isBusy());

    // The server goes away: the driver's own failure is shown and the button works again.
    server.hangUp();
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 30000);
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Connection failed: "))) << error->text().toStdString();
    EXPECT_GT(error->text().size(), QStringLiteral("Connection failed: ").size());
    EXPECT_TRUE(result->text().isEmpty());
    EXPECT_TRUE(test->isEnabled());
    shot(wizard, "08_no_answer");
}

// Another connection inside a write to the file: the driver's reading of it waits until it ends.
class SqliteWriteLock {
public:
    explicit SqliteWriteLock(const std::string& path) {
        auto& sqlite = fernhollow::testing::SqliteLibrary::shared();
        sqlite.open(path.c_str(), &db_);
        held_ = sqlite.exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == 0;
    }
    ~SqliteWriteLock() { release(); }
    bool held() const { return held_; }
    void release() {
        if (!db_) return;
        auto& sqlite = fernhollow::testing::SqliteLibrary::shared();
        sqlite.exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite.close(db_);
        db_ = nullptr;
    }

private:
    void* db_ = nullptr;
    bool held_ = false;
};

// Connects to the SQLite data source through the first two steps, with `password` typed.
QWidget* connectToLedgerFile(DatabaseWorker& worker, QWidget* parent, const std::string& path,
                             const QString& password = {}) {
    QWidget* wizard = openOdbcImportWizard(parent, worker, path);
    if (!QTest::qWaitForWindowExposed(wizard)) return nullptr;
    auto* drivers = wizard->findChild<QListWidget*>(QStringLiteral("odbcDriverList"));
    const auto items = drivers->findItems(QStringLiteral("FH SQLite3"), Qt::MatchExactly);
    if (items.size() != 1) return nullptr;
    QTest::mouseClick(drivers->viewport(), Qt::LeftButton, {}, drivers->visualItemRect(items.front()).center());
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcNext")), Qt::LeftButton);
    if (!password.isEmpty()) QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcPassword")), password);
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcTest")), Qt::LeftButton);
    auto* result = wizard->findChild<QLabel*>(QStringLiteral("odbcTestResult"));
    if (!QTest::qWaitFor([&] { return result->text() == QStringLiteral("\u2714 Connected"); }, 10000)) return nullptr;
    return wizard;
}

TEST_F(OdbcWizardJourney, TablesAreListedOnTheWorkerWhileTheWindowKeepsWorking) {
    QWidget* wizard = connectToLedgerFile(app->window().databaseWorker(), &app->window(), path);
    ASSERT_NE(wizard, nullptr);
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"));
    auto* back = wizard->findChild<QPushButton*>(QStringLiteral("odbcBack"));
    SqliteWriteLock lock(source().path());
    ASSERT_TRUE(lock.held());
    QTest::mouseClick(next, Qt::LeftButton);

    // The source holds the listing; the window paints, takes typing and asks before closing.
    auto* status = waitFor<QLabel>(QStringLiteral("odbcTablesStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Listing tables\u2026"));
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(back->isEnabled());
    auto* filter = wizard->findChild<QLineEdit*>(QStringLiteral("odbcTableSearch"));
    QTest::keyClicks(filter, QStringLiteral("ord"));
    EXPECT_EQ(filter->text(), QStringLiteral("ord"));
    QTest::qWait(300);
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(app->window().databaseWorker().isBusy());
    shot(wizard, "09_listing");
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcClose")), Qt::LeftButton);
    auto* stay = waitFor<QPushButton>(QStringLiteral("odbcDiscardStay"));
    ASSERT_NE(stay, nullptr);
    QTest::mouseClick(stay, Qt::LeftButton);

    // Released: the tables come in, filtered as typed, each with its counts.
    lock.release();
    auto* tables = wizard->findChild<QListWidget*>(QStringLiteral("odbcTableList"));
    QTRY_VERIFY_WITH_TIMEOUT(!status->isVisible(), 30000);
    EXPECT_TRUE(next->isEnabled());
    QTRY_COMPARE(tables->count(), 1);
    QTRY_COMPARE(tables->item(0)->text(), QStringLiteral("orders\n3 rows \u00b7 3 cols"));
    testing::retype(filter, QString());
    QTRY_COMPARE(tables->count(), 2);
    QTRY_VERIFY(tableItem(tables, "vendors") &&
                tableItem(tables, "vendors")->text() == QStringLiteral("vendors\n0 rows \u00b7 1 cols"));
    shot(wizard, "10_table_counts");

    // The mapping shows a sample of each column: its first value that is not empty.
    tables->setFocus();
    tables->setCurrentItem(tableItem(tables, "orders"));
    QTest::keyClick(tables->viewport(), Qt::Key_Space);
    QTest::mouseClick(next, Qt::LeftButton);
    auto* mapping = waitFor<QTableWidget>(QStringLiteral("odbcMappingGrid"));
    ASSERT_NE(mapping, nullptr);
    QTRY_COMPARE(mapping->rowCount(), 3);
    EXPECT_EQ(mapping->horizontalHeaderItem(5)->text(), QStringLiteral("Sample value"));
    EXPECT_EQ(mapping->item(0, 5)->text(), QStringLiteral("1"));
    EXPECT_EQ(mapping->item(1, 5)->text(), QStringLiteral("12.50"));
    EXPECT_EQ(mapping->item(2, 5)->text(), QStringLiteral("O'Brien"));
    shot(wizard, "11_mapping_samples");
}

TEST_F(OdbcWizardJourney, ATypedPasswordIsUsedOnceAndTheImportStepSaysSo) {
    const QString typed = QStringLiteral("Typed-Only-Pass-5");
    QWidget* wizard = connectToLedgerFile(app->window().databaseWorker(), &app->window(), path, typed);
    ASSERT_NE(wizard, nullptr);
    const QString shown = wizard->findChild<QLabel*>(QStringLiteral("odbcConnectionString"))->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("PWD=********"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(typed));
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"));
    QTest::mouseClick(next, Qt::LeftButton);
    auto* tables = wizard->findChild<QListWidget*>(QStringLiteral("odbcTableList"));
    QTRY_VERIFY(tableItem(tables, "orders") != nullptr);
    tables->setFocus();
    tables->setCurrentItem(tableItem(tables, "orders"));
    QTest::keyClick(tables->viewport(), Qt::Key_Space);
    QTest::mouseClick(next, Qt::LeftButton);
    QTRY_COMPARE(wizard->findChild<QTableWidget*>(QStringLiteral("odbcMappingGrid"))->rowCount(), 3);
    QTRY_VERIFY(next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);

    auto* warning = waitFor<QLabel>(QStringLiteral("odbcPasswordWarning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->text().startsWith(
        QStringLiteral("The password you typed is used for this import only and is not saved.")));
    shot(wizard, "12_password_warning");
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcImport")), Qt::LeftButton);
    QTRY_VERIFY(wizard->findChild<QLabel*>(QStringLiteral("odbcProgress"))
                    ->text()
                    .contains(QStringLiteral("3 rows imported into \"orders\"")));

    // The import's log row is there, and the password is in none of the log.
    std::string logged;
    const std::string password = typed.toStdString();
    app->window().databaseWorker().post<std::string>(
        [password](DuckDbManager& manager) {
            return fernhollow::testing::queryText(
                manager, "SELECT count(*) FILTER (WHERE command_text LIKE '%IMPORT ODBC%'), count(*) FILTER (WHERE "
                         "strpos(coalesce(command_text, '') || coalesce(result_summary, ''), '" + password +
                             "') > 0) FROM qxj_meta.command_log");
        },
        &app->window(), [&](std::string text) { logged = std::move(text); });
    QTRY_VERIFY(!logged.empty());
    EXPECT_EQ(logged, "1|0\n");
}

TEST_F(OdbcWizardJourney, ATableIsImportedThroughEveryStep) {
    QTest::mouseClick(app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Tables")), Qt::LeftButton);
    auto* tile = waitFor<QToolButton>(QStringLiteral("addTableChoice_odbc"));
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(tile->isEnabled());
    QTest::mouseClick(tile, Qt::LeftButton);
    auto* drivers = waitFor<QListWidget>(QStringLiteral("odbcDriverList"));
    ASSERT_NE(drivers, nullptr);
    QWidget* wizard = drivers->window();
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"));

    // Driver: found by searching, chosen by a click.
    QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcDriverSearch")), QStringLiteral("sqlite"));
    QTRY_COMPARE(drivers->count(), 1);
    clickItem(drivers, QStringLiteral("FH SQLite3"));
    shot(wizard, "01_driver");
    QTest::mouseClick(next, Qt::LeftButton);

    // Connection: the data source of that driver; Next waits for a tested connection.
    auto* dsn = waitFor<QComboBox>(QStringLiteral("odbcDsnCombo"));
    ASSERT_NE(dsn, nullptr);
    EXPECT_EQ(dsn->currentText(), QStringLiteral("Ledger File"));
    QTest::mouseClick(next, Qt::LeftButton);
    auto* testError = wizard->findChild<QLabel*>(QStringLiteral("odbcTestError"));
    EXPECT_TRUE(testError->isVisible());
    EXPECT_EQ(testError->text(), QStringLiteral("Test the connection before continuing."));
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcTest")), Qt::LeftButton);
    QTRY_COMPARE(wizard->findChild<QLabel*>(QStringLiteral("odbcTestResult"))->text(), QStringLiteral("\u2714 Connected"));
    EXPECT_FALSE(testError->isVisible());
    shot(wizard, "02_connection");
    QTest::mouseClick(next, Qt::LeftButton);

    // Tables: none ticked is refused; one ticked with the keyboard.
    auto* tables = waitFor<QListWidget>(QStringLiteral("odbcTableList"));
    ASSERT_NE(tables, nullptr);
    QTRY_COMPARE(tables->count(), 2);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcTablesError"))->text(), QStringLiteral("Select at least one table."));
    tables->setFocus();
    tables->setCurrentItem(tableItem(tables, "orders"));
    QTest::keyClick(tables->viewport(), Qt::Key_Space);
    QTRY_COMPARE(tableItem(tables, "orders")->checkState(), Qt::Checked);
    shot(wizard, "03_tables");
    QTest::mouseClick(next, Qt::LeftButton);

    // Mapping: a new destination name and the amount typed as a decimal.
    auto* mapping = waitFor<QTableWidget>(QStringLiteral("odbcMappingGrid"));
    ASSERT_NE(mapping, nullptr);
    // The columns are read on the worker.
    QTRY_COMPARE(mapping->rowCount(), 3);
    EXPECT_EQ(mapping->item(1, 0)->text(), QStringLiteral("amount"));
    testing::retype(wizard->findChild<QLineEdit*>(QStringLiteral("odbcDestinationName")), QStringLiteral("sqlite_orders"));
    auto* amountType = qobject_cast<QComboBox*>(mapping->cellWidget(1, 3));
    ASSERT_NE(amountType, nullptr);
    testing::choose(amountType, amountType->findData(QStringLiteral("decimal")));
    shot(wizard, "04_mapping");
    QTest::mouseClick(next, Qt::LeftButton);

    // Import: the summary names the destination; the rows come in; Done hands the table over.
    auto* summary = waitFor<QLabel>(QStringLiteral("odbcSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->text().contains(QStringLiteral("orders \u2192 sqlite_orders")));
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcImport")), Qt::LeftButton);
    auto* progress = wizard->findChild<QLabel*>(QStringLiteral("odbcProgress"));
    QTRY_VERIFY(progress->text().contains(QStringLiteral("3 rows imported into \"sqlite_orders\"")));
    auto* done = wizard->findChild<QPushButton*>(QStringLiteral("odbcDone"));
    QTRY_VERIFY(done->isVisible());
    shot(wizard, "05_import");

    // Importing again over the table asks first; Replace loads it anew.
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcImport")), Qt::LeftButton);
    auto* replace = waitFor<QPushButton>(QStringLiteral("odbcReplaceYes"));
    ASSERT_NE(replace, nullptr);
    shot(replace->window(), "05b_replace");
    progress->clear();
    QTest::mouseClick(replace, Qt::LeftButton);
    QTRY_VERIFY(progress->text().contains(QStringLiteral("3 rows imported into \"sqlite_orders\"")));
    QTRY_VERIFY(done->isVisible() && done->isEnabled());
    QTest::mouseClick(done, Qt::LeftButton);
    QTRY_VERIFY(MessageBar::current(&app->window()) &&
                MessageBar::current(&app->window())->text() ==
                    QStringLiteral("Table \"sqlite_orders\" imported (3 rows)"));
    QTableView* grid = nullptr;
    QTRY_VERIFY((grid = app->dataView().findChild<QTableView*>(QStringLiteral("viewerGrid"))) != nullptr &&
                grid->isVisible() && grid->model()->rowCount() == 3);
    shot(&app->window(), "06_imported");

    // Value for value against SQLite's own reading of the file.
    std::string imported;
    app->window().databaseWorker().post<std::string>(
        [](DuckDbManager& manager) {
            return fernhollow::testing::queryText(manager, "SELECT id, amount, note FROM sqlite_orders ORDER BY id");
        },
        &app->window(), [&](std::string text) { imported = std::move(text); });
    QTRY_VERIFY(!imported.empty());
    EXPECT_EQ(imported, source().read("SELECT id, CASE WHEN amount IS NOT NULL THEN printf('%.2f', amount) END, note "
                                    "FROM orders ORDER BY id"));
}

// A task saved with a DSN that is not the driver's first, a column left out, one renamed and a row
// limit: the wizard opened on it again shows every one of those choices, and saves them again.
TEST_F(OdbcWizardJourney, ASavedTaskReopensWithEveryChoice) {
    OdbcImportConfig config;
    config.connectionMode = "dsn";
    config.driverName = "FH SQLite3";
    config.dsnName = "Zeta Ledger";
    config.sourceTable = "orders";
    config.tableName = "orders_kept";
    config.sourceSql = "SELECT \"id\", \"amount\", \"note\" AS \"memo\" FROM \"orders\"";
    config.rowLimit = 2;
    config.sourceColumns = {"id", "amount", "note"};
    config.destinationColumns = {"id", "amount", "memo"};
    config.columnTypes = {"BIGINT", "DECIMAL(20, 4)", "VARCHAR"};
    config.sourceColumns.erase(config.sourceColumns.begin());  // id left out
    config.destinationColumns.erase(config.destinationColumns.begin());
    config.columnTypes.erase(config.columnTypes.begin());
    auto* wizard = new OdbcImportScreen(app->window().databaseWorker(), path, &app->window(),
                                        OdbcImportScreenMode::visualFlowTaskOnly, config.toJsonString());
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    std::optional<OdbcTaskSaveResult> saved;
    QObject::connect(wizard, &OdbcImportScreen::saved, wizard, [&](const OdbcTaskSaveResult& result) { saved = result; });
    wizard->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"));
    QTest::mouseClick(next, Qt::LeftButton);
    auto* dsn = waitFor<QComboBox>(QStringLiteral("odbcDsnCombo"));
    ASSERT_NE(dsn, nullptr);
    EXPECT_EQ(dsn->currentText(), QStringLiteral("Zeta Ledger"));
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcTest")), Qt::LeftButton);
    QTRY_COMPARE(wizard->findChild<QLabel*>(QStringLiteral("odbcTestResult"))->text(), QStringLiteral("\u2714 Connected"));
    QTest::mouseClick(next, Qt::LeftButton);
    auto* tables = waitFor<QListWidget>(QStringLiteral("odbcTableList"));
    ASSERT_NE(tables, nullptr);
    QTRY_VERIFY(tableItem(tables, "orders") != nullptr);
    EXPECT_EQ(tableItem(tables, "orders")->checkState(), Qt::Checked);
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcTablesCount"))->text(), QStringLiteral("1 table(s) selected"));
    QTest::mouseClick(next, Qt::LeftButton);
    auto* mapping = waitFor<QTableWidget>(QStringLiteral("odbcMappingGrid"));
    ASSERT_NE(mapping, nullptr);
    QTRY_COMPARE(mapping->rowCount(), 3);
    EXPECT_EQ(wizard->findChild<QLineEdit*>(QStringLiteral("odbcDestinationName"))->text(), QStringLiteral("orders_kept"));
    const auto typeOf = [&](int row) { return qobject_cast<QComboBox*>(mapping->cellWidget(row, 3))->currentData().toString(); };
    EXPECT_EQ(typeOf(0), QStringLiteral("skipped"));
    EXPECT_EQ(typeOf(1), QStringLiteral("decimal"));
    EXPECT_EQ(qobject_cast<QSpinBox*>(mapping->cellWidget(1, 4))->value(), 4);
    EXPECT_TRUE(mapping->cellWidget(1, 4)->isEnabled());
    EXPECT_FALSE(mapping->cellWidget(2, 4)->isEnabled());
    EXPECT_EQ(typeOf(2), QStringLiteral("varchar"));
    EXPECT_EQ(mapping->item(2, 2)->text(), QStringLiteral("memo"));
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcMappedCount"))->text(), QStringLiteral("2 of 3 columns mapped"));
    shot(wizard, "19_task_reopened_mapping");
    QTest::mouseClick(next, Qt::LeftButton);
    auto* limit = waitFor<QLineEdit>(QStringLiteral("odbcRowLimit"));
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->text(), QStringLiteral("2"));
    shot(wizard, "20_task_reopened_import");
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcImport")), Qt::LeftButton);
    QTRY_VERIFY(saved.has_value());
    const OdbcImportConfig again = OdbcImportConfig::fromJsonString(saved->configJson);
    EXPECT_EQ(again.dsnName.value_or(""), "Zeta Ledger");
    EXPECT_EQ(again.tableName, "orders_kept");
    EXPECT_EQ(again.rowLimit, 2);
    EXPECT_EQ(again.sourceColumns, config.sourceColumns);
    EXPECT_EQ(again.destinationColumns, config.destinationColumns);
    EXPECT_EQ(again.columnTypes, config.columnTypes);
}

// The whole wizard against the PostgreSQL server: a failed test with a typed password, then the
// saved secret and where it may go; tables of two schemas; the source's decimals and time zones
// in the grid, one decimals choice changed before the import; a count per table.
TEST_F(OdbcWizardJourney, APostgresImportOfTwoSchemasThroughEveryStep) {
    PostgresPeer& peer = PostgresPeer::shared();
    ASSERT_TRUE(peer.running()) << peer.failure();
    peer.run("DROP SCHEMA IF EXISTS audit CASCADE; CREATE SCHEMA audit;"
             "CREATE TABLE audit.budget (line int8, rate numeric(12,6), booked timestamptz);"
             "INSERT INTO audit.budget VALUES (1, 0.912345, '2024-01-02 04:15:00-05'), "
             "(2, 99.999999, '2024-07-02 04:15:00-04');"
             "DROP TABLE IF EXISTS public.vendors_pg; CREATE TABLE public.vendors_pg (id int4, name text);"
             "INSERT INTO public.vendors_pg VALUES (1, 'Ämter'), (2, 'B'), (3, NULL);");
    bool added = false;
    const std::string project = path;
    app->window().databaseWorker().post(
        [project](DuckDbManager& manager) {
            auto held = manager.holdProject(project);
            SecretsRepository(DpapiSecretEncryption::instance())
                .addSecret(manager, "Ledger login", QxjSecretType::password, PostgresPeer::kPassword, std::nullopt, {});
        },
        &app->window(), [&] { added = true; });
    QTRY_VERIFY(added);

    // From the sidebar, as a user goes, so the window confirms what came in.
    QTest::mouseClick(app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Tables")), Qt::LeftButton);
    auto* tile = waitFor<QToolButton>(QStringLiteral("addTableChoice_odbc"));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    auto* drivers = waitFor<QListWidget>(QStringLiteral("odbcDriverList"));
    ASSERT_NE(drivers, nullptr);
    QWidget* wizard = drivers->window();
    QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcDriverSearch")), QStringLiteral("postgres"));
    clickItem(wizard->findChild<QListWidget*>(QStringLiteral("odbcDriverList")), QStringLiteral("FH PostgreSQL Unicode"));
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"));
    QTest::mouseClick(next, Qt::LeftButton);
    auto* manual = waitFor<QRadioButton>(QStringLiteral("odbcModeManual"));
    ASSERT_NE(manual, nullptr);
    QTest::mouseClick(manual, Qt::LeftButton);
    QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcHost")), QStringLiteral("127.0.0.1"));
    QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcPort")), QString::number(peer.port()));
    QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcDatabase")), QString::fromLatin1(PostgresPeer::kDatabase));
    QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcUid")), QString::fromLatin1(PostgresPeer::kUser));
    auto* password = wizard->findChild<QLineEdit*>(QStringLiteral("odbcPassword"));
    QTest::keyClicks(password, QStringLiteral("not-the-password"));
    auto* test = wizard->findChild<QPushButton*>(QStringLiteral("odbcTest"));
    auto* error = wizard->findChild<QLabel*>(QStringLiteral("odbcTestError"));
    QTest::mouseClick(test, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 20000);
    EXPECT_TRUE(error->text().contains(QStringLiteral("password authentication failed"))) << error->text().toStdString();
    shot(wizard, "13_pg_failed_test");

    // The saved secret takes the password's place: no dots left, the caption, no old failure.
    auto* picker = wizard->findChild<SecretNamePicker*>(QStringLiteral("odbcSecretPicker"));
    QTRY_VERIFY_WITH_TIMEOUT(!picker->isLoading() && picker->comboBox()->findText(QStringLiteral("Ledger login")) > 0, 10000);
    testing::choose(picker->comboBox(), picker->comboBox()->findText(QStringLiteral("Ledger login")));
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_FALSE(password->isEnabled());
    EXPECT_TRUE(wizard->findChild<QLabel*>(QStringLiteral("odbcPasswordCaption"))->isVisible());
    EXPECT_FALSE(error->isVisible());
    auto* binding = wizard->findChild<QLabel*>(QStringLiteral("odbcSecretBinding"));
    const QString target = QStringLiteral("FH PostgreSQL Unicode at 127.0.0.1:%1").arg(peer.port());
    QTRY_COMPARE(binding->text(), QStringLiteral("Secret \"Ledger login\" will be sent only to %1 once a connection with it works.").arg(target));
    shot(wizard, "14_pg_saved_secret");
    QTest::mouseClick(test, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(wizard->findChild<QLabel*>(QStringLiteral("odbcTestResult"))->text(), QStringLiteral("\u2714 Connected"), 20000);
    QTRY_COMPARE(binding->text(), QStringLiteral("Secret \"Ledger login\" is sent only to %1.").arg(target));

    // Aimed at another port, the secret is refused there, and the wizard offers to allow it.
    auto* port = wizard->findChild<QLineEdit*>(QStringLiteral("odbcPort"));
    testing::retype(port, QString::number(peer.port() + 1));
    QTest::keyClick(port, Qt::Key_Tab);
    auto* allow = wizard->findChild<QPushButton*>(QStringLiteral("odbcSecretAllow"));
    QTRY_VERIFY(allow->isVisible());
    EXPECT_TRUE(binding->text().startsWith(QStringLiteral("Secret \"Ledger login\" was saved for %1; it is not sent to").arg(target)));
    shot(wizard, "15_pg_secret_elsewhere");
    // Allowed there, it is the first place that is refused from then on, until allowed again.
    QTest::mouseClick(allow, Qt::LeftButton);
    const QString elsewhere = QStringLiteral("FH PostgreSQL Unicode at 127.0.0.1:%1").arg(peer.port() + 1);
    QTRY_COMPARE(binding->text(), QStringLiteral("Secret \"Ledger login\" is sent only to %1.").arg(elsewhere));
    EXPECT_FALSE(allow->isVisible());
    testing::retype(port, QString::number(peer.port()));
    QTest::keyClick(port, Qt::Key_Tab);
    QTRY_VERIFY(allow->isVisible());
    QTest::mouseClick(test, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 20000);
    EXPECT_TRUE(error->text().contains(QStringLiteral("it is not sent to %1").arg(target))) << error->text().toStdString();
    QTest::mouseClick(allow, Qt::LeftButton);
    QTRY_VERIFY(!allow->isVisible() && binding->text().startsWith(QStringLiteral("Secret \"Ledger login\" is sent only")));
    QTest::mouseClick(test, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(wizard->findChild<QLabel*>(QStringLiteral("odbcTestResult"))->text(), QStringLiteral("\u2714 Connected"), 20000);
    QTest::mouseClick(next, Qt::LeftButton);

    // Tables of both schemas, with their schema; all and none at once, then the two of them.
    auto* tables = waitFor<QListWidget>(QStringLiteral("odbcTableList"));
    ASSERT_NE(tables, nullptr);
    QTRY_VERIFY(tableItem(tables, "audit.budget") && tableItem(tables, "public.vendors_pg"));
    QTRY_VERIFY(tableItem(tables, "audit.budget")->text() == QStringLiteral("audit.budget\n2 rows \u00b7 3 cols"));
    auto* count = wizard->findChild<QLabel*>(QStringLiteral("odbcTablesCount"));
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcSelectAll")), Qt::LeftButton);
    EXPECT_EQ(count->text(), QStringLiteral("%1 table(s) selected").arg(tables->count()));
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcDeselectAll")), Qt::LeftButton);
    EXPECT_EQ(count->text(), QStringLiteral("0 table(s) selected"));
    for (const char* name : {"audit.budget", "public.vendors_pg"}) {
        tables->setFocus();
        tables->setCurrentItem(tableItem(tables, name));
        QTest::keyClick(tables->viewport(), Qt::Key_Space);
    }
    EXPECT_EQ(count->text(), QStringLiteral("2 table(s) selected"));
    shot(wizard, "16_pg_tables");
    QTest::mouseClick(next, Qt::LeftButton);

    // The source's types: the decimal with its scale, the instant with its zone; one more
    // decimal asked for before anything is imported.
    auto* mapping = waitFor<QTableWidget>(QStringLiteral("odbcMappingGrid"));
    ASSERT_NE(mapping, nullptr);
    QTRY_COMPARE(mapping->rowCount(), 3);
    EXPECT_EQ(wizard->findChild<QComboBox*>(QStringLiteral("odbcMappingTable"))->currentText(), QStringLiteral("audit.budget"));
    EXPECT_EQ(wizard->findChild<QLineEdit*>(QStringLiteral("odbcDestinationName"))->text(), QStringLiteral("budget"));
    const auto typeOf = [&](int row) { return qobject_cast<QComboBox*>(mapping->cellWidget(row, 3))->currentText(); };
    EXPECT_EQ(typeOf(0), QStringLiteral("Big integer"));
    EXPECT_EQ(typeOf(1), QStringLiteral("Decimal"));
    EXPECT_EQ(typeOf(2), QStringLiteral("Timestamp with time zone"));
    auto* decimals = qobject_cast<QSpinBox*>(mapping->cellWidget(1, 4));
    ASSERT_NE(decimals, nullptr);
    EXPECT_EQ(decimals->value(), 6);
    decimals->setFocus();
    QTest::keyClick(decimals, Qt::Key_Up);
    QTest::keyClick(decimals, Qt::Key_Up);
    EXPECT_EQ(decimals->value(), 8);
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcMappedCount"))->text(), QStringLiteral("3 of 3 columns mapped"));
    shot(wizard, "17_pg_mapping");
    QTest::mouseClick(next, Qt::LeftButton);

    auto* summary = waitFor<QLabel>(QStringLiteral("odbcSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->text().contains(QStringLiteral("audit.budget \u2192 budget")));
    EXPECT_TRUE(summary->text().contains(QStringLiteral("public.vendors_pg \u2192 vendors_pg")));
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcImport")), Qt::LeftButton);
    auto* progress = wizard->findChild<QLabel*>(QStringLiteral("odbcProgress"));
    QTRY_VERIFY_WITH_TIMEOUT(progress->text().contains(QStringLiteral("3 rows imported into \"vendors_pg\"")), 20000);
    EXPECT_TRUE(progress->text().contains(QStringLiteral("2 rows imported into \"budget\""))) << progress->text().toStdString();
    auto* done = wizard->findChild<QPushButton*>(QStringLiteral("odbcDone"));
    QTRY_VERIFY(done->isVisible() && done->isEnabled());
    shot(wizard, "18_pg_import");
    QTest::mouseClick(done, Qt::LeftButton);
    QTRY_VERIFY(MessageBar::current(&app->window()) &&
                MessageBar::current(&app->window())->text() ==
                    QStringLiteral("Tables imported: \"budget\" (2 rows), \"vendors_pg\" (3 rows)"));
    shot(&app->window(), "18b_pg_imported");

    std::string imported;
    app->window().databaseWorker().post<std::string>(
        [](DuckDbManager& manager) {
            return fernhollow::testing::queryText(manager,
                                                  "SELECT line, rate, epoch_us(booked), typeof(rate) FROM budget ORDER BY line");
        },
        &app->window(), [&](std::string text) { imported = std::move(text); });
    QTRY_VERIFY(!imported.empty());
    EXPECT_EQ(imported, peer.psql("SELECT line, rate::numeric(14,8), (extract(epoch FROM booked) * 1000000)::bigint, "
                                  "'DECIMAL(14,8)' FROM audit.budget ORDER BY line"));
}

}  // namespace
}  // namespace fernhollow::ui
