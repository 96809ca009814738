/*
 * Plays a user going through the ODBC import wizard inside the whole application, against SQLite
 * files and a PostgreSQL server, and checks both what the wizard says and what the project holds
 * afterwards. A journey walks the steps in order: driver, connection with a test that has to
 * succeed, tables, column mapping, import. Work on the source runs on the application's database
 * worker, so a test clicks, waits for a widget or a text, and only then goes on. The fixture
 * builds a new project and application for each test, but the registered data sources and their
 * files last for the whole process, so a test that changes one has to put it back or rebuild it
 * first. Imported rows are mostly compared with the source's own reading of them.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include <QSpinBox>
#include <QProgressBar>
#include <QCheckBox>
#include <QRegularExpression>
#include <QSignalSpy>

#include <filesystem>
#include <fstream>
#include <future>

#include "core/importers/odbc/odbc_peers.h"
#include "core/importers/xlsx_test_writer.h"
#include "core/secrets/secrets_repository.h"
#include "core/utils/data_protection.h"
#include "ui/secrets/secret_aware_variable_f2_scope.h"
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
#include "ui/sidebar/sidebar_tile_list.h"
#include "ui/viewer/table_data_view.h"
#include "support/wait_for_event.h"

namespace fernhollow::ui {
namespace {

using fernhollow::testing::OdbcRegistry;
using fernhollow::testing::PostgresPeer;
using fernhollow::testing::SqlitePeer;

const QString kOdbcSuite = QStringLiteral("importers/odbc_wizard");

// The chip after a working test: the mark, "Connected" and the milliseconds the connection took.
bool showsConnected(QWidget* wizard) {
    // Built once, as this is called again and again by the waits. The pattern covers the label
    // from start to end, so "Connecting…" and an emptied label both count as not connected, while
    // "✔ Connected — 12 ms" matches whatever the number is.
    static const QRegularExpression chip(QStringLiteral("^\u2714 Connected \u2014 \\d+ ms$"));
    auto* result = wizard->findChild<QLabel*>(QStringLiteral("odbcTestResult"));
    return result && chip.match(result->text()).hasMatch();
}

// The wizard shows its steps once the driver manager is loaded and its drivers listed.
bool engineStarted(QWidget* wizard) {
    // Looks the list up at each try and asks for both conditions, since a list can exist while the
    // loading screen still covers it, or be shown before it has rows. Gives false after 10
    // seconds, so callers can assert on it.
    return fernhollow::testing::waitForEvent([&] {
        auto* list = wizard->findChild<QListWidget*>(QStringLiteral("odbcDriverList"));
        return list && list->isVisible() && list->count() > 0;
    }, 10000);
}

// The whole application over a fresh project, beside a SQLite file registered as a data source.
class OdbcWizardJourney : public ::testing::Test {
protected:
    void SetUp() override {
        // Made before the application is, because unixODBC reads its list of sources once for the
        // process.
        OdbcRegistry::shared();
        // The first journey to run registers the sources for all that follow. Their files are not
        // rebuilt between tests, so rows a test adds to a source stay there until something
        // deletes them.
        static bool registered = false;
        if (!registered) {
            // The counts and samples checked later come from here: orders has 3 rows and 3
            // columns, vendors 0 rows and 1 column. An apostrophe, an umlaut and NULLs are in the
            // rows so that quoting, encoding and missing values take part in each comparison with
            // the source.
            source().run("CREATE TABLE orders (id INTEGER, amount TEXT, note TEXT); INSERT INTO orders VALUES "
                         "(1, '12.50', 'O''Brien'), (2, '7', 'Müller'), (3, NULL, NULL); CREATE TABLE vendors (name TEXT);");
            // The driver waits this long for a file another connection holds.
            OdbcRegistry::shared().addDataSource("Ledger File", "Driver=FH SQLite3\nTimeout=100000\nDatabase=" +
                                                                    source().path());
            // A second source of the driver, listed after the first: a saved task names it.
            OdbcRegistry::shared().addDataSource("Zeta Ledger", "Driver=FH SQLite3\nTimeout=100000\nDatabase=" +
                                                                    source().path());
            // A file of its own for the run with a failed table and its retry.
            OdbcRegistry::shared().addDataSource("Retry Ledger", "Driver=FH SQLite3\nTimeout=100000\nDatabase=" +
                                                                     retrySource().path());
            // The walk through every fault: a file of its own, and a source named for Excel over an
            // empty file, so its tables are the sheets of the workbook picked.
            walkSource().run("CREATE TABLE amounts (id INTEGER, rate NUMERIC(12,3), note TEXT);"
                             "INSERT INTO amounts VALUES (1, 1.25, 'a'), (2, 7.125, NULL);"
                             "CREATE TABLE dated (id INTEGER, booked DATE);"
                             "INSERT INTO dated VALUES (1, '2024-02-29'), (2, '2024-02-30');"
                             "CREATE TABLE zlast (x INTEGER); INSERT INTO zlast VALUES (5);");
            OdbcRegistry::shared().addDataSource("Walk Ledger", "Driver=FH SQLite3\nTimeout=100000\nDatabase=" +
                                                                    walkSource().path());
            // Writes to the file's header without making a table, so there is a database file to
            // connect to and its catalog stays empty.
            emptySource().run("PRAGMA user_version = 7;");
            OdbcRegistry::shared().addDataSource("Sheets via Excel", "Driver=FH SQLite3\nDatabase=" + emptySource().path());
            registered = true;
        }
        path = (dir / "Audit.qxj").string();
        // The project file is created and given its schema here, then closed, so that the
        // application opens it by its path as it would an existing project.
        db.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(db);
        db.closeProject();
        // The application gets a fake crontab, so a journey leaves the schedules of the user who
        // runs it alone.
        app = std::make_unique<ApplicationAssembly>(
            ApplicationAssembly::Inputs{db, path, "/bin/false", std::make_shared<fernhollow::testing::FakeCrontab>()});
        app->window().resize(1280, 800);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        // The window is exposed before the project is open. Waiting for the path in the page state
        // keeps a test from opening the wizard on an application that is still starting.
        QTRY_VERIFY(app->window().pageState().projectDbPath().has_value());
    }
    // The application goes first, and its window and worker with it, so that nothing is still
    // using the manager when the project is closed. The manager is one for the process, and the
    // next SetUp opens another project in it.
    void TearDown() override {
        app.reset();
        db.closeProject();
    }
    // Finds a widget by name in whichever top-level window shows it, since wizards, questions and
    // menus are windows of their own. Returns null when the wait runs out, so callers assert on
    // the result before using it. In each window only the first child of that name is looked at.
    template <class Widget>
    Widget* waitFor(const QString& objectName) {
        Widget* found = nullptr;
        (void)fernhollow::testing::waitForEvent([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (!top->isVisible()) continue;
                if ((found = top->findChild<Widget*>(objectName)) != nullptr && found->isVisible()) return true;
            }
            // Without this a match that is still hidden would stay in found and be returned when
            // the wait runs out.
            found = nullptr;
            return false;
        });
        return found;
    }
    // The text has to match one entry exactly; none or several is a failure that ends this helper
    // but not the test. The click goes to the viewport, because the rectangles of the items are in
    // its coordinates.
    static void clickItem(QListWidget* list, const QString& text) {
        const auto items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
    }
    // A click on the box's square: the row it sits on is wider than what takes the click.
    static void tick(QCheckBox* box) {
        // A box 20 pixels high is clicked at (10, 10), the middle of a square as wide as the box
        // is high.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    }
    // A table's entry: its name, then a line of counts.
    static QListWidgetItem* tableItem(QListWidget* list, const char* name) {
        // The line break belongs to the search: "orders" must not match an entry such as
        // "orders_old". It also means that an entry without its line of counts is not found, so
        // tests poll this until the counts are in. Null stands for no match and for several.
        const auto items = list->findItems(QString::fromUtf8(name) + QStringLiteral("\n"), Qt::MatchStartsWith);
        return items.size() == 1 ? items.front() : nullptr;
    }
    // An empty result from saveScreenshot is a failure of the test, but it does not stop the steps
    // that follow.
    void shot(QWidget* widget, const char* name) {
        EXPECT_FALSE(fernhollow::testing::saveScreenshot(widget, kOdbcSuite, QString::fromLatin1(name)).isEmpty());
    }

    // One file for the process: the data source names it, and unixODBC reads its list once.
    static SqlitePeer& source() {
        // Created at the first call and kept until the process ends, so the path written into the
        // data source stays good for the journeys that come later. The three peers below work the
        // same way.
        static SqlitePeer peer;
        return peer;
    }
    static SqlitePeer& retrySource() {
        static SqlitePeer peer;
        return peer;
    }
    static SqlitePeer& walkSource() {
        static SqlitePeer peer;
        return peer;
    }
    static SqlitePeer& emptySource() {
        static SqlitePeer peer;
        return peer;
    }
    // The tables the sidebar lists.
    std::vector<std::string> sidebarTables() {
        std::vector<std::string> names;
        for (const auto& item : app->sidebar().view()->list(SidebarItemKind::table)->tileModel()->items()) {
            names.push_back(item.name);
        }
        return names;
    }
    // Connects the wizard, on its connection step, to the data source `dsn` of the SQLite driver.
    void connectTo(QWidget* wizard, const QString& dsn) {
        // Expects the connection step to be showing already. The waiting macro can only leave this
        // helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        auto* combo = wizard->findChild<QComboBox*>(QStringLiteral("odbcDsnCombo"));
        testing::choose(combo, combo->findText(dsn));
        QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcTest")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(showsConnected(wizard), 10000);
    }
    // The wizard of an Import Data task on its saved settings, once its drivers are listed; what
    // it saves goes to `saved`.
    OdbcImportScreen* openTaskWizard(const OdbcImportConfig& config, std::optional<OdbcTaskSaveResult>& saved) {
        // The caller's saved is written through a reference when the wizard emits, so it has to
        // live as long as the wizard can still save. It stays empty until then, which lets a test
        // tell a refused save from one that went through.
        auto* wizard = new OdbcImportScreen(app->window().databaseWorker(), path, &app->window(),
                                            OdbcImportScreenMode::visualFlowTaskOnly, config.toJsonString());
        wizard->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(wizard, &OdbcImportScreen::saved, wizard,
                         [&saved](const OdbcTaskSaveResult& result) { saved = result; });
        // open() shows the dialog and returns, where exec() would hold the test here until the
        // dialog was closed.
        wizard->open();
        // The drivers are waited for only once the window is up; if either fails the caller gets
        // null and the wizard is left to its parent window.
        return QTest::qWaitForWindowExposed(wizard) && engineStarted(wizard) ? wizard : nullptr;
    }
    // Space turns the current entry's tick around, so the result depends on the state before:
    // called twice it ends where it began, and a caller must know whether the table was ticked.
    // The name has to be in the list, with its counts.
    static void toggle(QListWidget* tables, const char* name) {
        tables->setFocus();
        tables->setCurrentItem(tableItem(tables, name));
        QTest::keyClick(tables->viewport(), Qt::Key_Space);
    }
    // The project's reading of `sql`, one line per row.
    std::string projectRows(const std::string& sql) {
        // The query is posted to the worker that the application itself uses for the project, and
        // the answer comes back as an event, which is why the wait has to keep the event loop
        // running. A separate flag marks the answer, since a query without rows may give an empty
        // text.
        std::string text;
        bool read = false;
        app->window().databaseWorker().post<std::string>(
            [sql](DuckDbManager& manager) { return fernhollow::testing::queryText(manager, sql); }, &app->window(),
            [&](std::string rows) {
                text = std::move(rows);
                read = true;
            });
        (void)fernhollow::testing::waitForEvent([&] { return read; }, 20000);
        return text;
    }
    // Declared first and so destroyed last: the folder with the project file is still there while
    // the other members go.
    fernhollow::testing::TempDir dir;
    std::string path;
    DuckDbManager& db = DuckDbManager::instance();
    std::unique_ptr<ApplicationAssembly> app;
};

// Close is pressed on the first step, before the test has changed anything, and the wizard still
// asks. Staying keeps it open with the question gone; the second Close asks anew, and only the
// other answer ends it.
TEST_F(OdbcWizardJourney, ClosingWithSettingsMadeAsksFirst) {
    QWidget* wizard = openOdbcImportWizard(&app->window(), app->window().databaseWorker(), path);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));
    ASSERT_TRUE(engineStarted(wizard));
    // Closing may delete the wizard as well as hide it. The guarded pointer turns null in that
    // case, where the plain one would be left pointing at freed memory; the check at the end
    // accepts both outcomes.
    QPointer<QWidget> alive(wizard);
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcClose")), Qt::LeftButton);
    auto* stay = waitFor<QPushButton>(QStringLiteral("odbcDiscardStay"));
    ASSERT_NE(stay, nullptr);
    shot(stay->window(), "00_discard");
    // Taken from the button while it exists, as answering can delete the question together with
    // its buttons.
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
    // accept() is not called anywhere: the system completes the connection from the listening
    // queue by itself, so the client believes it is connected, sends its greeting and waits for a
    // reply that does not come.
    SilentServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free one, so runs side by side do not collide; getsockname
        // below reads back which it was, and port() gives it to the test.
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { hangUp(); }
    int port() const { return port_; }
    // Can be called by the test and again by the destructor. Setting the descriptor to -1 keeps
    // the second call from closing a number that the process may have given to something else by
    // then.
    void hangUp() {
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
    }

private:
    int listener_ = -1;
    int port_ = 0;
};

// Holds a connection attempt open for as long as the test needs, looks at the wizard meanwhile,
// then ends the attempt from the server's side. The waiting has to happen on the worker: if it
// were on the window's thread, the click itself would not return.
TEST_F(OdbcWizardJourney, AServerThatDoesNotAnswerLeavesTheWindowWorking) {
    SilentServer server;
    QWidget* wizard = openOdbcImportWizard(&app->window(), app->window().databaseWorker(), path);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));
    ASSERT_TRUE(engineStarted(wizard));
    clickItem(wizard->findChild<QListWidget*>(QStringLiteral("odbcDriverList")), QStringLiteral("FH PostgreSQL Unicode"));
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcNext")), Qt::LeftButton);
    auto* manual = waitFor<QRadioButton>(QStringLiteral("odbcModeManual"));
    ASSERT_NE(manual, nullptr);
    QTest::mouseClick(manual, Qt::LeftButton);
    QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcHost")), QStringLiteral("127.0.0.1"));
    auto* port = wizard->findChild<QLineEdit*>(QStringLiteral("odbcPort"));
    // The port field starts out filled in, whichever driver is chosen, so it is retyped; plain
    // typing would add to the 1433.
    EXPECT_EQ(port->text(), QStringLiteral("1433"));
    testing::retype(port, QString::number(server.port()));
    QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcDatabase")), QStringLiteral("ledger"));
    QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcUid")), QStringLiteral("auditor"));
    auto* test = wizard->findChild<QPushButton*>(QStringLiteral("odbcTest"));
    auto* result = wizard->findChild<QLabel*>(QStringLiteral("odbcTestResult"));
    auto* error = wizard->findChild<QLabel*>(QStringLiteral("odbcTestError"));
    QTest::mouseClick(test, Qt::LeftButton);

    // The click came back while the driver waits: the window paints and takes input meanwhile.
    EXPECT_EQ(result->text(), QStringLiteral("Connecting\u2026"));
    // With both buttons disabled, a second attempt cannot be queued behind the first and the step
    // cannot be left before the outcome is known.
    EXPECT_FALSE(test->isEnabled());
    EXPECT_FALSE(wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"))->isEnabled());
    // Lets pending paint events run, so that the picture shows the state just checked.
    QTest::qWait(0);
    shot(wizard, "07_connecting");
    // The worker is still inside the driver's call, which shows that the attempt is under way and
    // the answers above did not come after it had failed.
    EXPECT_TRUE(app->window().databaseWorker().isBusy());

    // The server goes away: the driver's own failure is shown and the button works again.
    server.hangUp();
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 30000);
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Connection failed: "))) << error->text().toStdString();
    // Longer than the prefix alone, so the driver's reason is there; its wording differs between
    // drivers and is not compared.
    EXPECT_GT(error->text().size(), QStringLiteral("Connection failed: ").size());
    EXPECT_TRUE(result->text().isEmpty());
    EXPECT_TRUE(test->isEnabled());
    shot(wizard, "08_no_answer");
}

// Another connection inside a write to the file: the driver's reading of it waits until it ends.
class SqliteWriteLock {
public:
    // Takes the lock at once, or leaves held() false for the test to assert on. The constructor
    // does not throw, so a test that skipped the check would see the listing go through and blame
    // the wizard.
    explicit SqliteWriteLock(const std::string& path) {
        auto& sqlite = fernhollow::testing::SqliteLibrary::shared();
        sqlite.open(path.c_str(), &db_);
        // 0 is SQLite's result for success. EXCLUSIVE takes the lock at BEGIN, not at the first
        // write, so no row has to be changed to hold the file.
        held_ = sqlite.exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == 0;
    }
    ~SqliteWriteLock() { release(); }
    bool held() const { return held_; }
    void release() {
        // Called by the test at the moment it chooses and again by the destructor, which then
        // finds no connection and does nothing. A test that ends early gives the file back through
        // the destructor, so the journeys after it are not held up.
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
    // Returns null at the first step that does not work, so callers need one check. No source is
    // chosen here: the connection step already has the driver's first one, Ledger File, selected.
    QWidget* wizard = openOdbcImportWizard(parent, worker, path);
    if (!QTest::qWaitForWindowExposed(wizard) || !engineStarted(wizard)) return nullptr;
    auto* drivers = wizard->findChild<QListWidget*>(QStringLiteral("odbcDriverList"));
    const auto items = drivers->findItems(QStringLiteral("FH SQLite3"), Qt::MatchExactly);
    if (items.size() != 1) return nullptr;
    QTest::mouseClick(drivers->viewport(), Qt::LeftButton, {}, drivers->visualItemRect(items.front()).center());
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcNext")), Qt::LeftButton);
    // Typed before the test button is pressed, so the tested connection includes it. SQLite asks
    // for no password and connects all the same, which lets the password test run without a
    // server.
    if (!password.isEmpty()) QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcPassword")), password);
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcTest")), Qt::LeftButton);
    if (!fernhollow::testing::waitForEvent([&] { return showsConnected(wizard); }, 10000)) return nullptr;
    return wizard;
}

// Holds the source locked while the wizard lists its tables, and uses the window in the meantime.
// What is typed into the filter during the wait has to count when the tables arrive.
TEST_F(OdbcWizardJourney, TablesAreListedOnTheWorkerWhileTheWindowKeepsWorking) {
    QWidget* wizard = connectToLedgerFile(app->window().databaseWorker(), &app->window(), path);
    ASSERT_NE(wizard, nullptr);
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"));
    auto* back = wizard->findChild<QPushButton*>(QStringLiteral("odbcBack"));
    // Taken after the connection test has passed, so that the listing is the first thing to meet
    // it. The source's timeout of 100000 ms makes the driver wait for the lock where a short one
    // would report an error.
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
    // Time enough for a listing that was not held up to finish, so the checks after it show that
    // the lock is what keeps the status on the screen.
    QTest::qWait(300);
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(app->window().databaseWorker().isBusy());
    shot(wizard, "09_listing");
    // Close has to ask even while the worker is busy, and staying must not disturb the listing
    // that is waiting.
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcClose")), Qt::LeftButton);
    auto* stay = waitFor<QPushButton>(QStringLiteral("odbcDiscardStay"));
    ASSERT_NE(stay, nullptr);
    QTest::mouseClick(stay, Qt::LeftButton);

    // Released: the tables come in, filtered as typed, each with its counts.
    lock.release();
    auto* tables = wizard->findChild<QListWidget*>(QStringLiteral("odbcTableList"));
    QTRY_VERIFY_WITH_TIMEOUT(!status->isVisible(), 30000);
    EXPECT_TRUE(next->isEnabled());
    // "ord" is part of orders but not of vendors, so one of the two tables is left.
    QTRY_COMPARE(tables->count(), 1);
    // The first table listed is ticked, and says what it is imported as.
    QTRY_COMPARE(tables->item(0)->text(), QStringLiteral("orders\n3 rows \u00b7 3 cols\nImport as: orders"));
    EXPECT_EQ(tables->item(0)->checkState(), Qt::Checked);
    testing::retype(filter, QString());
    QTRY_COMPARE(tables->count(), 2);
    // Not ticked, so its entry has no "Import as" line, and an empty table says 0 rows instead of
    // leaving the count out.
    QTRY_VERIFY(tableItem(tables, "vendors") &&
                tableItem(tables, "vendors")->text() == QStringLiteral("vendors\n0 rows \u00b7 1 cols"));
    shot(wizard, "10_table_counts");

    // The mapping shows a sample of each column: its first value that is not empty.
    QTest::mouseClick(next, Qt::LeftButton);
    auto* mapping = waitFor<QTableWidget>(QStringLiteral("odbcMappingGrid"));
    ASSERT_NE(mapping, nullptr);
    QTRY_COMPARE(mapping->rowCount(), 3);
    // The grid's cells as the journeys read them, counted from 0: the source's name, its declared
    // type, the destination name, the type picker, the decimals and the sample. Each row is one
    // column of the source table.
    EXPECT_EQ(mapping->horizontalHeaderItem(5)->text(), QStringLiteral("Sample value"));
    EXPECT_EQ(mapping->item(0, 5)->text(), QStringLiteral("1"));
    // The first row of orders has a value in each column, so all three samples are taken from it;
    // the later NULLs play no part.
    EXPECT_EQ(mapping->item(1, 5)->text(), QStringLiteral("12.50"));
    EXPECT_EQ(mapping->item(2, 5)->text(), QStringLiteral("O'Brien"));
    shot(wizard, "11_mapping_samples");
}

// Follows a typed password through the wizard: hidden in the connection string shown, announced as
// used for this import only, and absent from the command log once the import is done.
TEST_F(OdbcWizardJourney, ATypedPasswordIsUsedOnceAndTheImportStepSaysSo) {
    // A text that would not turn up by chance, so finding it on the screen or in the log can only
    // mean that it was passed on.
    const QString typed = QStringLiteral("Typed-Only-Pass-5");
    QWidget* wizard = connectToLedgerFile(app->window().databaseWorker(), &app->window(), path, typed);
    ASSERT_NE(wizard, nullptr);
    const QString shown = wizard->findChild<QLabel*>(QStringLiteral("odbcConnectionString"))->text();
    // Eight stars for the 17 characters typed, so the mask does not give away the length.
    EXPECT_TRUE(shown.contains(QStringLiteral("PWD=********"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(typed));
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"));
    QTest::mouseClick(next, Qt::LeftButton);
    auto* tables = wizard->findChild<QListWidget*>(QStringLiteral("odbcTableList"));
    QTRY_VERIFY(tableItem(tables, "orders") != nullptr && tableItem(tables, "orders")->checkState() == Qt::Checked);
    QTest::mouseClick(next, Qt::LeftButton);
    // The table's card comes once its columns are read.
    QTRY_VERIFY(wizard->findChild<QTableWidget*>(QStringLiteral("odbcMappingGrid")) &&
                wizard->findChild<QTableWidget*>(QStringLiteral("odbcMappingGrid"))->rowCount() == 3);
    // Next opens up again when the columns have been read; a click on it before that would be
    // lost.
    QTRY_VERIFY(next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);

    auto* warning = waitFor<QLabel>(QStringLiteral("odbcPasswordWarning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->text().startsWith(
        QStringLiteral("The password you typed is used for this import only and is not saved.")));
    shot(wizard, "12_password_warning");
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcImport")), Qt::LeftButton);
    QTRY_COMPARE(wizard->findChild<QLabel*>(QStringLiteral("odbcCompleteSummary"))->text(),
                 QStringLiteral("1 table(s) imported, 3 total rows."));

    // The import's log row is there, and the password is in none of the log.
    std::string logged;
    // A copy for the lambda, which runs on the worker and not here.
    const std::string password = typed.toStdString();
    app->window().databaseWorker().post<std::string>(
        [password](DuckDbManager& manager) {
            // One query gives two counts: rows of the import's log, and rows that hold the
            // password. coalesce is needed because text joined to a NULL is NULL, and such a row
            // would drop out of the second count unseen. strpos looks for the password as plain
            // text, with no wildcards.
            return fernhollow::testing::queryText(
                manager, "SELECT count(*) FILTER (WHERE command_text LIKE '%IMPORT ODBC%'), count(*) FILTER (WHERE "
                         "strpos(coalesce(command_text, '') || coalesce(result_summary, ''), '" + password +
                             "') > 0) FROM qxj_meta.command_log");
        },
        &app->window(), [&](std::string text) { logged = std::move(text); });
    QTRY_VERIFY(!logged.empty());
    // One import logged, and no row with the password in it.
    EXPECT_EQ(logged, "1|0\n");
}

// Starts at the sidebar, as a user does, and ends in the table viewer, with one refusal on most
// steps: Next without a tested connection, Next without a table, and an import over a table that
// is already there. The row counts 3 and 4 tell which run filled the table.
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
    // The search ignores case: "sqlite" finds FH SQLite3 and leaves the other drivers out.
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
    QTRY_VERIFY(showsConnected(wizard));
    EXPECT_FALSE(testError->isVisible());
    // A chip beside the button, not a line across the window.
    auto* chip = wizard->findChild<QLabel*>(QStringLiteral("odbcTestResult"));
    // A label stretched by its layout would be much wider than its text asks for; 8 pixels are
    // allowed for rounding and margins.
    EXPECT_LT(chip->width(), chip->sizeHint().width() + 8);
    shot(wizard, "02_connection");
    QTest::mouseClick(next, Qt::LeftButton);

    // Tables: the first is ticked; none ticked is refused; one ticked with the keyboard.
    auto* tables = waitFor<QListWidget>(QStringLiteral("odbcTableList"));
    ASSERT_NE(tables, nullptr);
    QTRY_COMPARE(tables->count(), 2);
    QTRY_VERIFY(tableItem(tables, "orders") && tableItem(tables, "orders")->checkState() == Qt::Checked);
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcTablesCount"))->text(), QStringLiteral("1 table(s) selected"));
    // Starts the check for an empty selection: the table that was ticked for the user is unticked,
    // so Next has to refuse.
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcDeselectAll")), Qt::LeftButton);
    EXPECT_EQ(tableItem(tables, "orders")->checkState(), Qt::Unchecked);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcTablesError"))->text(), QStringLiteral("Select at least one table."));
    tables->setFocus();
    tables->setCurrentItem(tableItem(tables, "orders"));
    // The key goes to the viewport of the list that has the focus, on the current entry, so all
    // three calls are needed for the tick to land on orders.
    QTest::keyClick(tables->viewport(), Qt::Key_Space);
    QTRY_COMPARE(tableItem(tables, "orders")->checkState(), Qt::Checked);
    shot(wizard, "03_tables");
    QTest::mouseClick(next, Qt::LeftButton);

    // Mapping: the table's card, open; a new destination name and the amount typed as a decimal.
    auto* mapping = waitFor<QTableWidget>(QStringLiteral("odbcMappingGrid"));
    ASSERT_NE(mapping, nullptr);
    // The columns are read on the worker.
    QTRY_COMPARE(mapping->rowCount(), 3);
    EXPECT_EQ(mapping->item(1, 0)->text(), QStringLiteral("amount"));
    auto* card = wizard->findChild<QWidget*>(QStringLiteral("odbcMappingCard_0"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QToolButton*>(QStringLiteral("odbcCardToggle"))->text(), QStringLiteral("ORDERS"));
    testing::retype(card->findChild<QLineEdit*>(QStringLiteral("odbcDestinationName")), QStringLiteral("sqlite_orders"));
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("odbcMappedCount"))->text(),
              QStringLiteral("3 of 3 columns mapped \u00b7 import as sqlite_orders"));
    EXPECT_FALSE(card->findChild<QLabel*>(QStringLiteral("odbcCardSkipped"))->isVisible());
    auto* amountType = qobject_cast<QComboBox*>(mapping->cellWidget(1, 3));
    ASSERT_NE(amountType, nullptr);
    // Chosen by the key stored with the entry, so the label can be reworded without touching the
    // test.
    testing::choose(amountType, amountType->findData(QStringLiteral("decimal")));
    shot(wizard, "04_mapping");
    QTest::mouseClick(next, Qt::LeftButton);

    // Import: the summary names the destination; the rows come in; Done hands the table over.
    auto* summary = waitFor<QLabel>(QStringLiteral("odbcSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->text().contains(QStringLiteral("orders \u2192 sqlite_orders \u00b7 3 rows est.")));
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcImport")), Qt::LeftButton);
    auto* complete = wizard->findChild<QLabel*>(QStringLiteral("odbcCompleteSummary"));
    auto* done = wizard->findChild<QPushButton*>(QStringLiteral("odbcViewImported"));
    QTRY_VERIFY(done->isVisible());
    EXPECT_EQ(complete->text(), QStringLiteral("1 table(s) imported, 3 total rows."));
    shot(wizard, "05_import");

    // Back to the mapping and on again with the same settings: the table this wizard imported
    // shows as done, and is neither imported twice nor refused.
    source().run("INSERT INTO orders VALUES (4, '8.4', 'late');");
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcBack")), Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    auto* start = waitFor<QPushButton>(QStringLiteral("odbcImport"));
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(done->isVisible());
    auto* replaceBox = wizard->findChild<QCheckBox*>(QStringLiteral("odbcReplaceExisting"));
    EXPECT_FALSE(replaceBox->isChecked());
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY(done->isVisible());
    EXPECT_EQ(complete->text(), QStringLiteral("1 table(s) imported, 3 total rows."));
    EXPECT_EQ(projectRows("SELECT count(*) FROM sqlite_orders"), "3\n");

    // Other settings make a fresh run. Without "Replace existing data" the table in the project
    // is refused, by name, and kept; ticked, the table's Retry replaces it.
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcBack")), Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    start = waitFor<QPushButton>(QStringLiteral("odbcImport"));
    ASSERT_NE(start, nullptr);
    auto* batch = wizard->findChild<QSpinBox*>(QStringLiteral("odbcBatchSize"));
    ASSERT_NE(batch, nullptr);
    // One step up or down, whichever stays inside the box's range, since setValue would clamp a
    // value outside it and change nothing. The number itself does not matter, only that the
    // settings differ from those of the finished run.
    batch->setValue(batch->value() == batch->minimum() ? batch->value() + 1 : batch->value() - 1);
    QTest::mouseClick(start, Qt::LeftButton);
    QWidget* block = nullptr;
    // The blocks are made when a run starts, so the new one is looked up now and not kept from the
    // run before.
    QTRY_VERIFY((block = wizard->findChild<QWidget*>(QStringLiteral("odbcProgressBlock_0"))) != nullptr);
    auto* retry = block->findChild<QPushButton*>(QStringLiteral("odbcProgressRetry"));
    QTRY_VERIFY(retry->isVisible() && retry->isEnabled());
    EXPECT_EQ(block->findChild<QLabel*>(QStringLiteral("odbcProgressError"))->text(),
              QStringLiteral("Table \"sqlite_orders\" is in the project already; tick \"Replace existing data\" to "
                             "replace it, or import it under another name."));
    // The refusal comes before anything is written: the table still has the rows of the first
    // import.
    EXPECT_EQ(projectRows("SELECT count(*) FROM sqlite_orders"), "3\n");
    EXPECT_FALSE(done->isVisible());
    shot(wizard, "05b_table_exists");
    tick(replaceBox);
    ASSERT_TRUE(replaceBox->isChecked());
    // Retry uses the box as it is now, not as it was when the run began, which is why ticking it
    // after the refusal is enough.
    QTest::mouseClick(retry, Qt::LeftButton);
    QTRY_VERIFY(done->isVisible() && done->isEnabled());
    EXPECT_EQ(complete->text(), QStringLiteral("1 table(s) imported, 4 total rows."));
    QTest::mouseClick(done, Qt::LeftButton);
    QTRY_VERIFY(MessageBar::current(&app->window()) &&
                MessageBar::current(&app->window())->text() ==
                    QStringLiteral("Table \"sqlite_orders\" imported (4 rows)"));
    QTableView* grid = nullptr;
    // The grid is looked for again at each try, as the viewer may build it only when the table is
    // opened. The four rows include the one added to the source after the first import.
    QTRY_VERIFY((grid = app->dataView().findChild<QTableView*>(QStringLiteral("viewerGrid"))) != nullptr &&
                grid->isVisible() && grid->model()->rowCount() == 4);
    shot(&app->window(), "06_imported");

    // Value for value against SQLite's own reading of the file.
    std::string imported;
    app->window().databaseWorker().post<std::string>(
        [](DuckDbManager& manager) {
            return fernhollow::testing::queryText(manager, "SELECT id, amount, note FROM sqlite_orders ORDER BY id");
        },
        &app->window(), [&](std::string text) { imported = std::move(text); });
    QTRY_VERIFY(!imported.empty());
    // The project keeps the amounts with two decimals, so SQLite has to print them alike: '7' as
    // 7.00 and '8.4' as 8.40. The CASE keeps a NULL amount out of printf, which would turn it into
    // 0.00.
    EXPECT_EQ(imported, source().read("SELECT id, CASE WHEN amount IS NOT NULL THEN printf('%.2f', amount) END, note "
                                    "FROM orders ORDER BY id"));
    source().run("DELETE FROM orders WHERE id = 4;");  // the file is shared by the other journeys
}

// A task saved with a DSN that is not the driver's first, a column left out, one renamed, a row
// limit and a batch size: the wizard opened on it again shows every one of those choices, and
// saves them again.
TEST_F(OdbcWizardJourney, ASavedTaskReopensWithEveryChoice) {
    OdbcImportConfig config;
    config.connectionMode = "dsn";
    config.driverName = "FH SQLite3";
    config.dsnName = "Zeta Ledger";
    config.sourceTable = "orders";
    config.tableName = "orders_kept";
    config.sourceSql = "SELECT \"id\", \"amount\", \"note\" AS \"memo\" FROM \"orders\"";
    config.rowLimit = 2;
    config.batchSize = 250;
    // The three lists belong together by position: the second source column goes to the second
    // destination with the second type. The same index is erased from each below, so they stay
    // aligned and only id is missing.
    config.sourceColumns = {"id", "amount", "note"};
    config.destinationColumns = {"id", "amount", "memo"};
    config.columnTypes = {"BIGINT", "DECIMAL(20, 4)", "VARCHAR"};
    config.sourceColumns.erase(config.sourceColumns.begin());  // id left out
    config.destinationColumns.erase(config.destinationColumns.begin());
    config.columnTypes.erase(config.columnTypes.begin());
    std::optional<OdbcTaskSaveResult> saved;
    OdbcImportScreen* wizard = openTaskWizard(config, saved);
    ASSERT_NE(wizard, nullptr);
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"));
    // No driver is clicked: the one named in the settings has to be selected already for Next to
    // lead on.
    QTest::mouseClick(next, Qt::LeftButton);
    auto* dsn = waitFor<QComboBox>(QStringLiteral("odbcDsnCombo"));
    ASSERT_NE(dsn, nullptr);
    EXPECT_EQ(dsn->currentText(), QStringLiteral("Zeta Ledger"));
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcTest")), Qt::LeftButton);
    QTRY_VERIFY(showsConnected(wizard));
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
    // id is in the source but not in the saved lists, which is how a column left out is
    // recognised; it is shown as skipped instead of being taken in with a proposed type.
    EXPECT_EQ(typeOf(0), QStringLiteral("skipped"));
    EXPECT_EQ(typeOf(1), QStringLiteral("decimal"));
    // The 4 of DECIMAL(20, 4). The box can be used for a decimal only: it is disabled in row 2,
    // which is text.
    EXPECT_EQ(qobject_cast<QSpinBox*>(mapping->cellWidget(1, 4))->value(), 4);
    EXPECT_TRUE(mapping->cellWidget(1, 4)->isEnabled());
    EXPECT_FALSE(mapping->cellWidget(2, 4)->isEnabled());
    EXPECT_EQ(typeOf(2), QStringLiteral("varchar"));
    EXPECT_EQ(mapping->item(2, 2)->text(), QStringLiteral("memo"));
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcMappedCount"))->text(),
              QStringLiteral("2 of 3 columns mapped \u00b7 import as orders_kept"));
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcCardSkipped"))->text(),
              QStringLiteral("\u26a0 1 skipped column(s)"));
    shot(wizard, "19_task_reopened_mapping");
    QTest::mouseClick(next, Qt::LeftButton);
    auto* limit = waitFor<QLineEdit>(QStringLiteral("odbcRowLimit"));
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->text(), QStringLiteral("2"));
    // The task writes its own table on each run: no replace box; the batch size is the saved one,
    // and a new one typed is what the task keeps.
    EXPECT_FALSE(wizard->findChild<QCheckBox*>(QStringLiteral("odbcReplaceExisting"))->isVisible());
    auto* batch = wizard->findChild<QSpinBox*>(QStringLiteral("odbcBatchSize"));
    EXPECT_EQ(batch->value(), 250);
    batch->setFocus();
    // Selecting first makes the digits replace the 250; without it they would be put beside it.
    batch->selectAll();
    QTest::keyClicks(batch, QStringLiteral("500"));
    EXPECT_EQ(batch->value(), 500);
    shot(wizard, "20_task_reopened_import");
    // In task mode this button hands over the settings and imports nothing.
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcImport")), Qt::LeftButton);
    QTRY_VERIFY(saved.has_value());
    const OdbcImportConfig again = OdbcImportConfig::fromJsonString(saved->configJson);
    EXPECT_EQ(again.dsnName.value_or(""), "Zeta Ledger");
    EXPECT_EQ(again.tableName, "orders_kept");
    EXPECT_EQ(again.rowLimit, 2);
    // The one value that was changed on the way; the checks around it expect the rest to be as it
    // was.
    EXPECT_EQ(again.batchSize, 500);
    EXPECT_EQ(again.sourceColumns, config.sourceColumns);
    EXPECT_EQ(again.destinationColumns, config.destinationColumns);
    // The types have to come back whole. The decimals box shows the 4 only, so the precision of 20
    // must be carried along behind the grid.
    EXPECT_EQ(again.columnTypes, config.columnTypes);
}

// The whole wizard against the PostgreSQL server: a failed test with a typed password, then the
// saved secret and where it may go; tables of two schemas; the source's decimals and time zones
// in the grid, one decimals choice changed before the import; a count per table.
TEST_F(OdbcWizardJourney, APostgresImportOfTwoSchemasThroughEveryStep) {
    PostgresPeer& peer = PostgresPeer::shared();
    ASSERT_TRUE(peer.running()) << peer.failure();
    // Each object is dropped before it is made, because the server is shared and may still hold
    // them from an earlier run. The two instants are written with different offsets, so a reading
    // that lost the zone would give other times; rate uses all six of its decimals.
    peer.run("DROP SCHEMA IF EXISTS audit CASCADE; CREATE SCHEMA audit;"
             "CREATE TABLE audit.budget (line int8, rate numeric(12,6), booked timestamptz);"
             "INSERT INTO audit.budget VALUES (1, 0.912345, '2024-01-02 04:15:00-05'), "
             "(2, 99.999999, '2024-07-02 04:15:00-04');"
             "CREATE TABLE audit.notes (id int4, memo text); INSERT INTO audit.notes VALUES (1, 'n');"
             "DROP TABLE IF EXISTS public.vendors_pg; CREATE TABLE public.vendors_pg (id int4, name text);"
             "INSERT INTO public.vendors_pg VALUES (1, 'Ämter'), (2, 'B'), (3, NULL);");
    bool added = false;
    const std::string project = path;
    // The secret is stored by the worker, and the wait below makes sure of it before the wizard
    // opens and reads the list of secrets.
    app->window().databaseWorker().post(
        [project](DuckDbManager& manager) {
            auto held = manager.holdProject(project);
            SecretsRepository(DpapiSecretEncryption::instance())
                .addSecret(manager, "Ledger login", QxjSecretType::password, PostgresPeer::kPassword,
                           std::string(PostgresPeer::kUser), {});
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
    testing::retype(wizard->findChild<QLineEdit*>(QStringLiteral("odbcPort")), QString::number(peer.port()));
    QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcDatabase")), QString::fromLatin1(PostgresPeer::kDatabase));
    QTest::keyClicks(wizard->findChild<QLineEdit*>(QStringLiteral("odbcUid")), QString::fromLatin1(PostgresPeer::kUser));
    auto* password = wizard->findChild<QLineEdit*>(QStringLiteral("odbcPassword"));
    // Wrong on purpose: the server's refusal has to reach the page, and it leaves behind an error
    // and a filled field that choosing a secret must clear.
    QTest::keyClicks(password, QStringLiteral("not-the-password"));
    auto* test = wizard->findChild<QPushButton*>(QStringLiteral("odbcTest"));
    auto* error = wizard->findChild<QLabel*>(QStringLiteral("odbcTestError"));
    QTest::mouseClick(test, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 20000);
    EXPECT_TRUE(error->text().contains(QStringLiteral("password authentication failed"))) << error->text().toStdString();
    shot(wizard, "13_pg_failed_test");

    // The saved secret takes the password's place: no dots left, the caption, no old failure.
    auto* picker = wizard->findChild<SecretNamePicker*>(QStringLiteral("odbcSecretPicker"));
    // findText gives -1 when there is no such entry, and the secret is expected after the first
    // entry, so the index has to be above 0. The list is filled in the background, hence the wait
    // for the picker to finish loading.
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
    QTRY_VERIFY_WITH_TIMEOUT(showsConnected(wizard), 20000);
    // The wording has moved from "will be sent" to "is sent": a connection that worked has tied
    // the secret to this driver, host and port.
    QTRY_COMPARE(binding->text(), QStringLiteral("Secret \"Ledger login\" is sent only to %1.").arg(target));

    // Aimed at another port, the secret is refused there, and the wizard offers to allow it.
    auto* port = wizard->findChild<QLineEdit*>(QStringLiteral("odbcPort"));
    // Nothing has to listen on the next port, as no connection is tried there. Leaving the field
    // with Tab ends the edit, and the refusal is worked out from the new text alone.
    testing::retype(port, QString::number(peer.port() + 1));
    QTest::keyClick(port, Qt::Key_Tab);
    EXPECT_FALSE(showsConnected(wizard));  // the test no longer holds for what the fields say
    auto* allow = wizard->findChild<QPushButton*>(QStringLiteral("odbcSecretAllow"));
    QTRY_VERIFY(allow->isVisible());
    EXPECT_TRUE(binding->text().startsWith(QStringLiteral("Secret \"Ledger login\" was saved for %1; it is not sent to").arg(target)));
    shot(wizard, "15_pg_secret_elsewhere");
    // Allowed there as well: both places may have it, the first one is not taken away.
    QTest::mouseClick(allow, Qt::LeftButton);
    const QString elsewhere = QStringLiteral("FH PostgreSQL Unicode at 127.0.0.1:%1").arg(peer.port() + 1);
    const QString both = QStringLiteral("Secret \"Ledger login\" is sent only to %1 and %2.").arg(target, elsewhere);
    QTRY_COMPARE(binding->text(), both);
    EXPECT_FALSE(allow->isVisible());
    testing::retype(port, QString::number(peer.port()));
    QTest::keyClick(port, Qt::Key_Tab);
    // Back at the first port the text names both places still: allowing the second added to the
    // list and did not replace it.
    QTRY_COMPARE(binding->text(), both);
    EXPECT_FALSE(allow->isVisible());
    // A blank Username: the secret's own is sent, and shown in the field once the test worked.
    auto* uid = wizard->findChild<QLineEdit*>(QStringLiteral("odbcUid"));
    testing::retype(uid, QString());
    QTest::mouseClick(test, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(showsConnected(wizard), 20000);
    EXPECT_EQ(uid->text(), QString::fromLatin1(PostgresPeer::kUser));
    EXPECT_TRUE(wizard->findChild<QLabel*>(QStringLiteral("odbcConnectionString"))->text().contains(
        QStringLiteral("UID=%1").arg(QString::fromLatin1(PostgresPeer::kUser))));
    QTest::mouseClick(next, Qt::LeftButton);

    // Tables of both schemas, with their schema.
    auto* tables = waitFor<QListWidget>(QStringLiteral("odbcTableList"));
    ASSERT_NE(tables, nullptr);
    QTRY_VERIFY(tableItem(tables, "audit.budget") && tableItem(tables, "audit.notes") &&
                tableItem(tables, "public.vendors_pg"));
    // The entry carries the schema, the proposed table name does not: audit.budget becomes budget.
    QTRY_VERIFY(tableItem(tables, "audit.budget")->text() ==
                QStringLiteral("audit.budget\n2 rows \u00b7 3 cols\nImport as: budget"));
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcSelectAll")), Qt::LeftButton);
    auto* count = wizard->findChild<QLabel*>(QStringLiteral("odbcTablesCount"));
    EXPECT_EQ(count->text(), QStringLiteral("%1 table(s) selected").arg(tables->count()));
    // The arrays of cards and expected texts below have three places, so any other number has to
    // stop the test here.
    ASSERT_EQ(tables->count(), 3);
    QTest::mouseClick(next, Qt::LeftButton);

    // Three tables: a card each, closed, each saying what it maps; one opened by a click.
    QWidget* cards[3] = {};
    // The lambda is called inside the macro's condition, so it runs again at each try and leaves
    // the three cards filled in when it succeeds.
    QTRY_VERIFY([&] {
        for (int i = 0; i < 3; ++i) {
            cards[i] = wizard->findChild<QWidget*>(QStringLiteral("odbcMappingCard_%1").arg(i));
            if (!cards[i] || !cards[i]->isVisible()) return false;
        }
        return true;
    }());
    const std::pair<const char*, const char*> closed[] = {
        {"AUDIT.BUDGET", "3 of 3 columns mapped \u00b7 import as budget"},
        {"AUDIT.NOTES", "2 of 2 columns mapped \u00b7 import as notes"},
        {"PUBLIC.VENDORS_PG", "2 of 2 columns mapped \u00b7 import as vendors_pg"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cards[i]->findChild<QToolButton*>(QStringLiteral("odbcCardToggle"))->text(), QString::fromUtf8(closed[i].first));
        EXPECT_EQ(cards[i]->findChild<QLabel*>(QStringLiteral("odbcMappedCount"))->text(), QString::fromUtf8(closed[i].second));
        // A closed card has its grid already, only hidden, so being closed is a question of
        // visibility and not of the grid existing.
        EXPECT_FALSE(cards[i]->findChild<QTableWidget*>(QStringLiteral("odbcMappingGrid"))->isVisible()) << i;
    }
    QTest::mouseClick(cards[1]->findChild<QToolButton*>(QStringLiteral("odbcCardToggle")), Qt::LeftButton);
    QTRY_VERIFY(cards[1]->findChild<QTableWidget*>(QStringLiteral("odbcMappingGrid"))->isVisible());
    EXPECT_EQ(cards[1]->findChild<QTableWidget*>(QStringLiteral("odbcMappingGrid"))->item(1, 0)->text(), QStringLiteral("memo"));
    shot(wizard, "16a_pg_three_cards");

    // Back: none, then the two of them.
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcBack")), Qt::LeftButton);
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcDeselectAll")), Qt::LeftButton);
    EXPECT_EQ(count->text(), QStringLiteral("0 table(s) selected"));
    // Turns each tick around, so it relies on "Deselect all" having been pressed just before.
    const auto tickBudgetAndVendors = [&] {
        for (const char* name : {"audit.budget", "public.vendors_pg"}) {
            tables->setFocus();
            tables->setCurrentItem(tableItem(tables, name));
            QTest::keyClick(tables->viewport(), Qt::Key_Space);
        }
    };
    tickBudgetAndVendors();
    EXPECT_EQ(count->text(), QStringLiteral("2 table(s) selected"));
    shot(wizard, "16_pg_tables");
    QTest::mouseClick(next, Qt::LeftButton);

    // Two cards, open. The source's types: the decimal with its scale, the instant with its zone;
    // one more decimal asked for before anything is imported.
    const auto cardOf = [&](int index) { return wizard->findChild<QWidget*>(QStringLiteral("odbcMappingCard_%1").arg(index)); };
    QTRY_VERIFY(cardOf(0) && cardOf(1) && !cardOf(2));
    EXPECT_EQ(cardOf(0)->findChild<QToolButton*>(QStringLiteral("odbcCardToggle"))->text(), QStringLiteral("AUDIT.BUDGET"));
    EXPECT_EQ(cardOf(1)->findChild<QToolButton*>(QStringLiteral("odbcCardToggle"))->text(), QStringLiteral("PUBLIC.VENDORS_PG"));
    auto* mapping = cardOf(0)->findChild<QTableWidget*>(QStringLiteral("odbcMappingGrid"));
    QTRY_VERIFY(mapping->isVisible() && cardOf(1)->findChild<QTableWidget*>(QStringLiteral("odbcMappingGrid"))->isVisible());
    QTRY_COMPARE(mapping->rowCount(), 3);
    EXPECT_EQ(cardOf(0)->findChild<QLineEdit*>(QStringLiteral("odbcDestinationName"))->text(), QStringLiteral("budget"));
    const auto typeOf = [&](int row) { return qobject_cast<QComboBox*>(mapping->cellWidget(row, 3))->currentText(); };
    EXPECT_EQ(typeOf(0), QStringLiteral("Big integer"));
    EXPECT_EQ(typeOf(1), QStringLiteral("Decimal"));
    EXPECT_EQ(typeOf(2), QStringLiteral("Timestamp with time zone"));
    // Its choice shows whole: the box as wide as its longest label, the column as wide as the box.
    auto* zoned = qobject_cast<QComboBox*>(mapping->cellWidget(2, 3));
    EXPECT_GE(zoned->width(), zoned->sizeHint().width());
    EXPECT_GE(mapping->columnWidth(3), zoned->sizeHint().width());
    EXPECT_GT(zoned->sizeHint().width(), zoned->fontMetrics().horizontalAdvance(zoned->currentText()));
    auto* decimals = qobject_cast<QSpinBox*>(mapping->cellWidget(1, 4));
    ASSERT_NE(decimals, nullptr);
    EXPECT_EQ(decimals->value(), 6);
    decimals->setFocus();
    // Two steps up from the source's 6 decimals, done with the keyboard so that the box reports
    // the change as it would to a user.
    QTest::keyClick(decimals, Qt::Key_Up);
    QTest::keyClick(decimals, Qt::Key_Up);
    EXPECT_EQ(decimals->value(), 8);
    EXPECT_EQ(cardOf(0)->findChild<QLabel*>(QStringLiteral("odbcMappedCount"))->text(),
              QStringLiteral("3 of 3 columns mapped \u00b7 import as budget"));
    shot(wizard, "17_pg_mapping");
    QTest::mouseClick(next, Qt::LeftButton);

    // One row at a time from the source: the batch size the fetch uses and the import keeps.
    auto* summary = waitFor<QLabel>(QStringLiteral("odbcSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->text().contains(QStringLiteral("audit.budget \u2192 budget")));
    EXPECT_TRUE(summary->text().contains(QStringLiteral("public.vendors_pg \u2192 vendors_pg")));
    auto* batch = wizard->findChild<QSpinBox*>(QStringLiteral("odbcBatchSize"));
    EXPECT_EQ(batch->value(), 10000);
    batch->setFocus();
    // The box holds 10000; selecting it lets the typed 1 replace the whole number.
    batch->selectAll();
    QTest::keyClicks(batch, QStringLiteral("1"));
    EXPECT_EQ(batch->value(), 1);
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcImport")), Qt::LeftButton);
    auto* done = wizard->findChild<QPushButton*>(QStringLiteral("odbcViewImported"));
    QTRY_VERIFY_WITH_TIMEOUT(done->isVisible() && done->isEnabled(), 20000);
    // Two rows of budget and three of vendors_pg.
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcCompleteSummary"))->text(),
              QStringLiteral("2 table(s) imported, 5 total rows."));
    shot(wizard, "18_pg_import");
    // Two more decimals widen the whole type: numeric(12,6) has 6 digits before the point, and
    // DECIMAL(14,8) still has 14 - 8 = 6, so 99.999999 fits as before. The instants are compared
    // as microseconds since 1970, which leaves out how either side prints a zone: 04:15 at -05 is
    // 09:15 UTC on both.
    EXPECT_EQ(projectRows("SELECT line, rate, epoch_us(booked), typeof(rate) FROM budget ORDER BY line"),
              peer.psql("SELECT line, rate::numeric(14,8), (extract(epoch FROM booked) * 1000000)::bigint, "
                        "'DECIMAL(14,8)' FROM audit.budget ORDER BY line"));
    // The settings are kept as JSON with each table, and the comma after the 1 keeps 10000 from
    // matching. Both tables carry the batch size, hence 2.
    EXPECT_EQ(projectRows("SELECT count(*) FROM qxj_meta.table_metadata WHERE creation_sql LIKE '%\"batchSize\":1,%'"),
              "2\n");

    // Run twice: rows added to one table, a column gone from the other and one added. Listed
    // again, the tables are read as they are now; ticked, "Replace existing data" asks once.
    peer.run("INSERT INTO audit.budget VALUES (3, 0.000001, '2024-12-31 23:59:59.5+00'), (4, NULL, NULL);"
             "ALTER TABLE public.vendors_pg DROP COLUMN name; ALTER TABLE public.vendors_pg ADD COLUMN city varchar(20);"
             "INSERT INTO public.vendors_pg VALUES (4, 'Köln'), (5, NULL);");
    // From the import step over mapping and tables to the connection step.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcBack")), Qt::LeftButton);
    // Nothing changed on the connection step: its test still holds, and Next lists again.
    EXPECT_TRUE(showsConnected(wizard));
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcTestError"))->isVisible(), false);
    // A new listing: only its first table is ticked again.
    QTRY_VERIFY(tableItem(tables, "public.vendors_pg") && tableItem(tables, "audit.budget")->checkState() == Qt::Checked);
    EXPECT_EQ(tableItem(tables, "public.vendors_pg")->checkState(), Qt::Unchecked);
    EXPECT_EQ(count->text(), QStringLiteral("1 table(s) selected"));
    tables->setFocus();
    tables->setCurrentItem(tableItem(tables, "public.vendors_pg"));
    QTest::keyClick(tables->viewport(), Qt::Key_Space);
    EXPECT_EQ(count->text(), QStringLiteral("2 table(s) selected"));
    QTest::mouseClick(next, Qt::LeftButton);
    QTableWidget* vendors = nullptr;
    // The row count alone would pass too early: the old mapping had two rows as well, id and name.
    // The name city in the second row shows that the columns were read again. On a timeout the
    // page's own error goes into the failure message.
    const bool reread = fernhollow::testing::waitForEvent([&] {
        return cardOf(1) && (vendors = cardOf(1)->findChild<QTableWidget*>(QStringLiteral("odbcMappingGrid"))) &&
               vendors->rowCount() == 2 && vendors->item(1, 0)->text() == QStringLiteral("city");
    }, 30000);
    ASSERT_TRUE(reread) << wizard->findChild<QLabel*>(QStringLiteral("odbcMappingError"))->text().toStdString();
    QTest::mouseClick(next, Qt::LeftButton);
    auto* start = waitFor<QPushButton>(QStringLiteral("odbcImport"));
    ASSERT_NE(start, nullptr);
    auto* replaceBox = wizard->findChild<QCheckBox*>(QStringLiteral("odbcReplaceExisting"));
    tick(replaceBox);
    ASSERT_TRUE(replaceBox->isChecked());
    QTest::mouseClick(start, Qt::LeftButton);
    auto* cancel = waitFor<QPushButton>(QStringLiteral("odbcReplaceCancel"));
    ASSERT_NE(cancel, nullptr);
    auto* question = qobject_cast<QMessageBox*>(cancel->window());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), QStringLiteral("Replace existing data?"));
    EXPECT_EQ(question->text(), QStringLiteral("Imported tables will overwrite any existing tables with the same names "
                                               "in your project. This cannot be undone."));
    shot(question, "18a_pg_replace_question");
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY(start->isVisible() && start->isEnabled());
    // Cancelled, so the table still holds the two rows of the first run, and the wizard is ready
    // for another try.
    EXPECT_EQ(projectRows("SELECT count(*) FROM budget"), "2\n");
    QTest::mouseClick(start, Qt::LeftButton);
    auto* replace = waitFor<QPushButton>(QStringLiteral("odbcReplaceYes"));
    ASSERT_NE(replace, nullptr);
    QTest::mouseClick(replace, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(done->isVisible() && done->isEnabled(), 20000);
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcCompleteSummary"))->text(),
              QStringLiteral("2 table(s) imported, 9 total rows."));
    shot(wizard, "18c_pg_imported_again");
    // The decimals are the source's again: the mapping was read afresh.
    EXPECT_EQ(projectRows("SELECT line, rate, epoch_us(booked), typeof(rate) FROM budget ORDER BY line"),
              peer.psql("SELECT line, rate, (extract(epoch FROM booked) * 1000000)::bigint, 'DECIMAL(12,6)' "
                        "FROM audit.budget ORDER BY line"));
    EXPECT_EQ(projectRows("SELECT id, city FROM vendors_pg ORDER BY id"),
              peer.psql("SELECT id, city FROM public.vendors_pg ORDER BY id"));
    // Replacing makes the table anew instead of filling the old one, so name is gone and city has
    // come, in the source's order.
    EXPECT_EQ(projectRows("SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM information_schema.columns "
                          "WHERE table_name = 'vendors_pg'"),
              "id,city\n");

    QTest::mouseClick(done, Qt::LeftButton);
    QTRY_VERIFY(MessageBar::current(&app->window()) &&
                MessageBar::current(&app->window())->text() ==
                    QStringLiteral("Tables imported: \"budget\" (4 rows), \"vendors_pg\" (5 rows)"));
    shot(&app->window(), "18b_pg_imported");
}


// The driver manager is loaded on the worker: while it works the wizard says so; a library that is
// not there is named, and Retry with it in place opens the steps.
TEST_F(OdbcWizardJourney, TheEngineLoadsWithItsStatesAndRetry) {
    fernhollow::testing::TempDir libraryDir;
    // A path inside an empty folder, given to the wizard in place of the system's library. It
    // fails to load now and works once something is put there, with no change to the wizard.
    const std::string library = (libraryDir / "libodbc.so.2").string();
    // The worker busy with another request first: the loading screen stays until it is done.
    std::promise<void> go;
    // A shared future can be copied into the posted function, where a plain one could only be
    // moved.
    std::shared_future<void> held = go.get_future().share();
    // The worker takes one request after the other, so this one holds up the loading of the
    // library until go is set. Without it the loading screen could be gone before it is looked at.
    app->window().databaseWorker().post([held](DuckDbManager&) { held.wait(); }, &app->window());
    auto* wizard = new OdbcImportScreen(app->window().databaseWorker(), path, &app->window(),
                                        OdbcImportScreenMode::addTable, {}, library);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<OdbcImportScreen> alive(wizard);
    wizard->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));
    auto* loading = wizard->findChild<QLabel*>(QStringLiteral("odbcLoadingText"));
    EXPECT_TRUE(loading->isVisible());
    EXPECT_EQ(loading->text(), QStringLiteral("Loading ODBC engine\u2026"));
    EXPECT_FALSE(wizard->findChild<QListWidget*>(QStringLiteral("odbcDriverList"))->isVisible());
    shot(wizard, "21_loading_engine");
    // Has to come before any wait for the load, since the worker is blocked until then.
    go.set_value();

    auto* failure = wizard->findChild<QLabel*>(QStringLiteral("odbcLoadFailure"));
    QTRY_VERIFY_WITH_TIMEOUT(failure->isVisible(), 10000);
    EXPECT_TRUE(wizard->findChild<QLabel*>(QStringLiteral("odbcLoadFailedTitle"))->text().contains(
        QStringLiteral("Could not load ODBC")));
    // The message is made by the library class from the same path, so the text shown names the
    // file that was looked for.
    EXPECT_EQ(failure->text().toStdString(), OdbcLibrary::missingMessage(library));
    shot(wizard, "22_could_not_load");

    // A link to the installed driver manager now sits at the path that failed. Retry tries that
    // same path again, so success means the earlier failure was not remembered.
    std::filesystem::create_symlink("/usr/lib/x86_64-linux-gnu/libodbc.so.2", library);
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcLoadRetry")), Qt::LeftButton);
    ASSERT_TRUE(engineStarted(wizard));
    EXPECT_FALSE(failure->isVisible());
    auto* drivers = wizard->findChild<QListWidget*>(QStringLiteral("odbcDriverList"));
    EXPECT_FALSE(drivers->findItems(QStringLiteral("FH SQLite3"), Qt::MatchExactly).isEmpty());
    shot(wizard, "23_engine_loaded");
    // Ends the dialog without going through its Close button. Being marked for deletion on close
    // it then goes away, which the guarded pointer shows.
    wizard->done(QDialog::Rejected);
    QTRY_VERIFY(alive.isNull());
}

// Auto-map after the user left a column out; progress per table; a table gone from the source
// fails alone, and its Retry, once it is back with other rows, completes the import.
TEST_F(OdbcWizardJourney, AutoMapProgressAndARetryOfTheTableThatFailed) {
    // Dropped and made anew, as the test itself takes entries away and brings it back. "Net
    // Amount" has a space in it, so its destination name has to be changed, and memo is there to
    // be left out.
    retrySource().run("DROP TABLE IF EXISTS accounts; DROP TABLE IF EXISTS entries;"
                      "CREATE TABLE accounts (id INTEGER, \"Net Amount\" TEXT, memo TEXT);"
                      "INSERT INTO accounts VALUES (1, '10.5', 'a'), (2, '-3', 'b'), (3, NULL, 'Zoë');"
                      "CREATE TABLE entries (id INTEGER, posted TEXT);"
                      "INSERT INTO entries VALUES (1, '2024-01-02'), (2, '2024-02-03');");
    // Filled only when the wizard hands its tables over at the end, after the failed table has
    // been retried.
    std::optional<OdbcImportResult> handed;
    QWidget* wizard = openOdbcImportWizard(&app->window(), app->window().databaseWorker(), path,
                                           [&](const OdbcImportResult& result) { handed = result; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));
    ASSERT_TRUE(engineStarted(wizard));
    QPointer<QWidget> alive(wizard);
    clickItem(wizard->findChild<QListWidget*>(QStringLiteral("odbcDriverList")), QStringLiteral("FH SQLite3"));
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"));
    QTest::mouseClick(next, Qt::LeftButton);
    auto* dsn = waitFor<QComboBox>(QStringLiteral("odbcDsnCombo"));
    ASSERT_NE(dsn, nullptr);
    testing::choose(dsn, dsn->findText(QStringLiteral("Retry Ledger")));
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcTest")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(showsConnected(wizard), 10000);
    QTest::mouseClick(next, Qt::LeftButton);
    auto* tables = waitFor<QListWidget>(QStringLiteral("odbcTableList"));
    ASSERT_NE(tables, nullptr);
    QTRY_VERIFY(tableItem(tables, "accounts") &&
                tableItem(tables, "accounts")->text() == QStringLiteral("accounts\n3 rows \u00b7 3 cols\nImport as: accounts"));
    QTRY_VERIFY(tableItem(tables, "entries") &&
                tableItem(tables, "entries")->text() == QStringLiteral("entries\n2 rows \u00b7 2 cols"));
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcSelectAll")), Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);

    auto* mapping = waitFor<QTableWidget>(QStringLiteral("odbcMappingGrid"));
    ASSERT_NE(mapping, nullptr);
    QTRY_COMPARE(mapping->rowCount(), 3);
    auto* mapped = wizard->findChild<QLabel*>(QStringLiteral("odbcMappedCount"));
    const auto typeOf = [&](int row) { return qobject_cast<QComboBox*>(mapping->cellWidget(row, 3)); };
    testing::choose(typeOf(2), typeOf(2)->findData(QStringLiteral("skipped")));
    EXPECT_EQ(mapped->text(), QStringLiteral("2 of 3 columns mapped \u00b7 import as accounts"));
    auto* cardWarning = wizard->findChild<QLabel*>(QStringLiteral("odbcCardSkipped"));
    EXPECT_TRUE(cardWarning->isVisible());
    EXPECT_EQ(cardWarning->text(), QStringLiteral("\u26a0 1 skipped column(s)"));
    // A skipped column is struck through in the grid, and its neighbour is not.
    EXPECT_TRUE(mapping->item(2, 0)->font().strikeOut());
    EXPECT_FALSE(mapping->item(1, 0)->font().strikeOut());
    shot(wizard, "24_mapping_column_left_out");
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcAutoMap")), Qt::LeftButton);
    // The space becomes an underscore. Auto-map goes over all the rows, so it also brings back the
    // column that was skipped by hand, under the type proposed for it.
    EXPECT_EQ(mapping->item(1, 2)->text(), QStringLiteral("Net_Amount"));
    EXPECT_EQ(typeOf(2)->currentData().toString(), QStringLiteral("varchar"));
    EXPECT_EQ(mapped->text(), QStringLiteral("3 of 3 columns mapped \u00b7 import as accounts"));
    EXPECT_FALSE(cardWarning->isVisible());
    EXPECT_FALSE(mapping->item(2, 0)->font().strikeOut());
    shot(wizard, "25_auto_mapped");
    // memo left out again: the import step warns of it.
    testing::choose(typeOf(2), typeOf(2)->findData(QStringLiteral("skipped")));
    QTest::mouseClick(next, Qt::LeftButton);

    auto* summary = waitFor<QLabel>(QStringLiteral("odbcSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->text().contains(QStringLiteral("accounts \u2192 accounts \u00b7 3 rows est.")));
    EXPECT_TRUE(summary->text().contains(QStringLiteral("entries \u2192 entries \u00b7 2 rows est.")));
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcSkippedWarning"))->text(),
              QStringLiteral("\u26a0 accounts: 1 skipped column(s)"));

    // The source changes under the wizard: entries is gone when the import reaches it.
    retrySource().run("DROP TABLE entries;");
    auto* start = wizard->findChild<QPushButton*>(QStringLiteral("odbcImport"));
    QTest::mouseClick(start, Qt::LeftButton);
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    QTRY_VERIFY((first = wizard->findChild<QWidget*>(QStringLiteral("odbcProgressBlock_0"))) != nullptr &&
                (second = wizard->findChild<QWidget*>(QStringLiteral("odbcProgressBlock_1"))) != nullptr);
    auto* retry = second->findChild<QPushButton*>(QStringLiteral("odbcProgressRetry"));
    QTRY_VERIFY_WITH_TIMEOUT(retry->isVisible() && retry->isEnabled(), 20000);
    // Only the count is compared; what follows the dot is left open.
    EXPECT_TRUE(first->findChild<QLabel*>(QStringLiteral("odbcProgressStatus"))->text().startsWith(
        QStringLiteral("3 / 3 rows \u00b7 ")));
    auto* firstBar = first->findChild<QProgressBar*>(QStringLiteral("odbcProgressBar"));
    EXPECT_EQ(firstBar->value(), firstBar->maximum());
    EXPECT_FALSE(first->findChild<QPushButton*>(QStringLiteral("odbcProgressRetry"))->isVisible());
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("odbcProgressTitle"))->text(),
              QStringLiteral("accounts \u2192 accounts"));
    const QString failure = second->findChild<QLabel*>(QStringLiteral("odbcProgressError"))->text();
    EXPECT_TRUE(failure.contains(QStringLiteral("entries"))) << failure.toStdString();
    // One failed table keeps the import from counting as complete. The start button is gone, so
    // the way on is the Retry of the failed block.
    EXPECT_FALSE(start->isVisible());
    EXPECT_FALSE(wizard->findChild<QWidget*>(QStringLiteral("odbcCompleteView"))->isVisible());
    shot(wizard, "26_table_failed");

    // Back in the source with other rows: Retry imports it alone, and the import is complete.
    retrySource().run("CREATE TABLE entries (id INTEGER, posted TEXT);"
                      "INSERT INTO entries VALUES (3, '2024-03-04'), (4, '2024-04-05'), (5, NULL);");
    QTest::mouseClick(retry, Qt::LeftButton);
    auto* view = wizard->findChild<QPushButton*>(QStringLiteral("odbcViewImported"));
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 20000);
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcCompleteSummary"))->text(),
              QStringLiteral("2 table(s) imported, 6 total rows."));
    shot(wizard, "27_import_complete");

    // Net Amount is declared TEXT, so '10.5' and '-3' come over as they are written and both sides
    // can be compared without formatting.
    EXPECT_EQ(projectRows("SELECT id, Net_Amount FROM accounts ORDER BY id"),
              retrySource().read("SELECT id, \"Net Amount\" FROM accounts ORDER BY id"));
    // Two of the three source columns: memo was left out again before the import, and it has no
    // column in the project, not even an empty one.
    EXPECT_EQ(projectRows("SELECT count(*) FROM information_schema.columns WHERE table_name = 'accounts'"), "2\n");
    EXPECT_EQ(projectRows("SELECT id, posted FROM entries ORDER BY id"),
              retrySource().read("SELECT id, posted FROM entries ORDER BY id"));

    QTest::mouseClick(view, Qt::LeftButton);
    QTRY_VERIFY(handed.has_value());
    // Both tables are handed over in the order of the run, though the second one was finished by
    // its own Retry.
    ASSERT_EQ(handed->tables.size(), 2u);
    EXPECT_EQ(handed->tables[0].tableName, "accounts");
    EXPECT_EQ(handed->tables[1].tableName, "entries");
    EXPECT_EQ(handed->tables[1].rowCount, 3);
    // Handing over ends the wizard. Whether it is deleted or only hidden is left open.
    QTRY_VERIFY(alive.isNull() || !alive->isVisible());
}

// A driver that reads a file shows the file row and asks for the file; a server driver asks for
// its host and database instead; F2 in a connection field offers the variables and secrets.
TEST_F(OdbcWizardJourney, FileDriversPickAFileAndMissingFieldsAreNamed) {
    fernhollow::testing::TempDir files;
    const std::string book = (files / "books.accdb").string();
    // An empty file is enough, since the test only picks it and does not connect to it.
    std::ofstream(book) << "";
    QWidget* wizard = openOdbcImportWizard(&app->window(), app->window().databaseWorker(), path);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));
    ASSERT_TRUE(engineStarted(wizard));
    auto* drivers = wizard->findChild<QListWidget*>(QStringLiteral("odbcDriverList"));
    for (int row = 0; row < drivers->count(); ++row) EXPECT_FALSE(drivers->item(row)->icon().isNull());
    clickItem(drivers, QStringLiteral("FH Access Files"));
    shot(wizard, "28_driver_kinds");
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"));
    QTest::mouseClick(next, Qt::LeftButton);

    auto* pick = waitFor<QPushButton>(QStringLiteral("odbcDbqPick"));
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->text(), QStringLiteral("Access file"));
    auto* file = wizard->findChild<QLabel*>(QStringLiteral("odbcDbqPath"));
    EXPECT_EQ(file->text(), QStringLiteral("No file selected"));
    auto* test = wizard->findChild<QPushButton*>(QStringLiteral("odbcTest"));
    auto* fileError = wizard->findChild<QLabel*>(QStringLiteral("odbcDbqError"));
    auto* dsnError = wizard->findChild<QLabel*>(QStringLiteral("odbcDsnError"));
    // With nothing chosen both missing things are named at once, and the empty result label shows
    // that no connection was tried.
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_TRUE(fileError->isVisible());
    EXPECT_EQ(fileError->text(), QStringLiteral("Choose an Access database file."));
    EXPECT_TRUE(dsnError->isVisible());
    EXPECT_EQ(dsnError->text(), QStringLiteral("Select a DSN."));
    EXPECT_TRUE(wizard->findChild<QLabel*>(QStringLiteral("odbcTestResult"))->text().isEmpty());
    shot(wizard, "29_file_driver_checks");

    // Manual: a file driver needs no host or database, only its file.
    QTest::mouseClick(wizard->findChild<QRadioButton*>(QStringLiteral("odbcModeManual")), Qt::LeftButton);
    EXPECT_FALSE(wizard->findChild<QComboBox*>(QStringLiteral("odbcDsnCombo"))->isVisible());
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_TRUE(fileError->isVisible());
    EXPECT_FALSE(wizard->findChild<QLabel*>(QStringLiteral("odbcHostError"))->isVisible());
    QTest::mouseClick(pick, Qt::LeftButton);
    testing::pickInChooser("odbcDatabaseFileChooser", book);
    QTRY_COMPARE(file->text().toStdString(), book);
    // Choosing the file clears its error at once, without another press on Test.
    EXPECT_FALSE(fileError->isVisible());
    auto* shown = wizard->findChild<QLabel*>(QStringLiteral("odbcConnectionString"));
    EXPECT_TRUE(shown->text().contains(QString::fromStdString("DBQ=" + book))) << shown->text().toStdString();
    shot(wizard, "30_file_chosen");

    // A server driver: no file row, and Host and Database are asked for.
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcBack")), Qt::LeftButton);
    clickItem(drivers, QStringLiteral("FH PostgreSQL Unicode"));
    QTest::mouseClick(next, Qt::LeftButton);
    QTRY_VERIFY(test->isVisible());
    EXPECT_FALSE(pick->isVisible());
    // The file chosen for the other driver is left out of the connection string, although it was
    // picked in this same wizard.
    EXPECT_FALSE(shown->text().contains(QStringLiteral("DBQ="))) << shown->text().toStdString();
    QTest::mouseClick(test, Qt::LeftButton);
    auto* hostError = wizard->findChild<QLabel*>(QStringLiteral("odbcHostError"));
    auto* databaseError = wizard->findChild<QLabel*>(QStringLiteral("odbcDatabaseError"));
    EXPECT_TRUE(hostError->isVisible());
    EXPECT_EQ(hostError->text(), QStringLiteral("Host is required."));
    EXPECT_TRUE(databaseError->isVisible());
    EXPECT_EQ(databaseError->text(), QStringLiteral("Database name is required."));
    shot(wizard, "31_server_checks");

    // F2 in Host: the picker of variables and saved secrets; cancelled, the field is as it was.
    auto* host = wizard->findChild<QLineEdit*>(QStringLiteral("odbcHost"));
    EXPECT_TRUE(host->parentWidget()->findChild<QLabel*>(QStringLiteral("odbcF2Caption"))->isVisible());
    // The F2 handling is an object that sits under the field itself, which is how the test gets
    // hold of it.
    auto* scope = host->findChild<SecretAwareVariableF2Scope*>();
    ASSERT_NE(scope, nullptr);
    // Set up before the key is pressed, as a spy counts only the signals that come after it was
    // made.
    QSignalSpy opened(scope, &SecretAwareVariableF2Scope::pickerOpened);
    host->setFocus();
    QTest::keyClick(host, Qt::Key_F2);
    QTRY_COMPARE(opened.count(), 1);
    QWidget* picker = nullptr;
    // The wizard may be the active modal window itself, so the picker has to be a different one.
    QTRY_VERIFY((picker = QApplication::activeModalWidget()) != nullptr && picker != wizard);
    shot(picker, "32_f2_picker");
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY(QApplication::activeModalWidget() != picker);
    EXPECT_TRUE(host->text().isEmpty());
}


// A walk through the wizard from the sidebar over one SQLite file: the driver's version; the
// first table ticked; "Deselect all" over the tables the filter hides; a table ticked again under
// its own name; the type rules of the grid; a table with every column skipped failing in its own
// block while the others come in; a date SQLite holds that is no date, said on the page and in the
// command log; and closing the wizard after that, which shows the tables in the sidebar.
TEST_F(OdbcWizardJourney, AWalkThroughEveryStepWithItsFaultsMended) {
    QTest::mouseClick(app->sidebar().view()->findChild<QToolButton*>(QStringLiteral("sidebarAdd_Tables")), Qt::LeftButton);
    auto* tile = waitFor<QToolButton>(QStringLiteral("addTableChoice_odbc"));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    auto* drivers = waitFor<QListWidget>(QStringLiteral("odbcDriverList"));
    ASSERT_NE(drivers, nullptr);
    QWidget* wizard = drivers->window();
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"));
    auto* back = wizard->findChild<QPushButton*>(QStringLiteral("odbcBack"));
    clickItem(drivers, QStringLiteral("FH PostgreSQL Unicode"));
    // The driver manager gives no version for this driver, and the page says so instead of showing
    // an empty value; the SQLite driver below has one.
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcDriverVersion"))->text(),
              QStringLiteral("Driver version: Not reported by driver manager"));
    clickItem(drivers, QStringLiteral("FH SQLite3"));
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcDriverVersion"))->text(), QStringLiteral("Driver version: 03.00"));
    shot(wizard, "40_walk_driver_version");
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_NE(waitFor<QComboBox>(QStringLiteral("odbcDsnCombo")), nullptr);
    // connectTo can only end itself when its wait fails, so the macro turns that into the end of
    // this test too.
    ASSERT_NO_FATAL_FAILURE(connectTo(wizard, QStringLiteral("Walk Ledger")));
    QTest::mouseClick(next, Qt::LeftButton);

    // The first table is ticked. The filter shows one; "Select all" ticks it, "Deselect all"
    // unticks the hidden one too.
    auto* tables = waitFor<QListWidget>(QStringLiteral("odbcTableList"));
    ASSERT_NE(tables, nullptr);
    auto* count = wizard->findChild<QLabel*>(QStringLiteral("odbcTablesCount"));
    // Counts arrive after the names. zlast is waited for with its counts before the other entries
    // are read.
    QTRY_VERIFY(tableItem(tables, "zlast") && tableItem(tables, "zlast")->text() == QStringLiteral("zlast\n1 rows \u00b7 1 cols"));
    EXPECT_EQ(tableItem(tables, "amounts")->text().toStdString(), "amounts\n2 rows \u00b7 3 cols\nImport as: amounts");
    EXPECT_EQ(count->text(), QStringLiteral("1 table(s) selected"));
    auto* filter = wizard->findChild<QLineEdit*>(QStringLiteral("odbcTableSearch"));
    QTest::keyClicks(filter, QStringLiteral("dat"));
    QTRY_COMPARE(tables->count(), 1);
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcSelectAll")), Qt::LeftButton);
    // amounts, hidden by the filter, is still ticked from the start, and "Select all" adds dated,
    // the one table shown: 1 + 1.
    EXPECT_EQ(count->text(), QStringLiteral("2 table(s) selected"));
    shot(wizard, "41_walk_filtered_selection");
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcDeselectAll")), Qt::LeftButton);
    EXPECT_EQ(count->text(), QStringLiteral("0 table(s) selected"));
    testing::retype(filter, QString());
    QTRY_COMPARE(tables->count(), 3);
    // The filter is gone and the tick with it, so "Deselect all" reached beyond the list as it was
    // shown.
    EXPECT_EQ(tableItem(tables, "amounts")->checkState(), Qt::Unchecked);
    // Ticked in the order the cards and the run take.
    for (const char* name : {"zlast", "amounts", "dated"}) toggle(tables, name);
    EXPECT_EQ(count->text(), QStringLiteral("3 table(s) selected"));
    QTest::mouseClick(next, Qt::LeftButton);

    // A name typed for a table goes when it is unticked: ticked again, it is the source's.
    QWidget* card = nullptr;
    // Index 1 because amounts was the second table to be ticked, though it is the first in the
    // list.
    QTRY_VERIFY((card = wizard->findChild<QWidget*>(QStringLiteral("odbcMappingCard_1"))) != nullptr && card->isVisible());
    EXPECT_EQ(card->findChild<QToolButton*>(QStringLiteral("odbcCardToggle"))->text(), QStringLiteral("AMOUNTS"));
    testing::retype(card->findChild<QLineEdit*>(QStringLiteral("odbcDestinationName")), QStringLiteral("amounts_typed"));
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(tableItem(tables, "amounts")->text(), QStringLiteral("amounts\n2 rows \u00b7 3 cols\nImport as: amounts_typed"));
    toggle(tables, "amounts");
    // Off and on again. This drops the typed name and also moves amounts to the end of the order:
    // zlast, amounts, dated becomes zlast, dated, amounts.
    toggle(tables, "amounts");
    EXPECT_EQ(tableItem(tables, "amounts")->text(), QStringLiteral("amounts\n2 rows \u00b7 3 cols\nImport as: amounts"));
    shot(wizard, "42_walk_ticked_again");
    QTest::mouseClick(next, Qt::LeftButton);

    // Three cards, closed, in the order ticked: zlast, dated, amounts.
    const auto cardOf = [&](int index) { return wizard->findChild<QWidget*>(QStringLiteral("odbcMappingCard_%1").arg(index)); };
    QTRY_VERIFY(cardOf(0) && cardOf(1) && cardOf(2) && cardOf(2)->isVisible());
    const char* order[] = {"ZLAST", "DATED", "AMOUNTS"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cardOf(i)->findChild<QToolButton*>(QStringLiteral("odbcCardToggle"))->text(), QString::fromLatin1(order[i]));
        // With several tables the cards start closed; each is opened here so that its grid can be
        // used below.
        QTest::mouseClick(cardOf(i)->findChild<QToolButton*>(QStringLiteral("odbcCardToggle")), Qt::LeftButton);
    }
    auto* amounts = cardOf(2)->findChild<QTableWidget*>(QStringLiteral("odbcMappingGrid"));
    QTRY_VERIFY(amounts->isVisible() && amounts->rowCount() == 3);
    const auto typeIn = [](QTableWidget* grid, int row) { return qobject_cast<QComboBox*>(grid->cellWidget(row, 3)); };
    // A decimal made an integer and a decimal again takes the scale its source declares.
    auto* rateDecimals = qobject_cast<QSpinBox*>(amounts->cellWidget(1, 4));
    EXPECT_EQ(amounts->item(1, 1)->text(), QStringLiteral("NUMERIC(12,3)"));
    // Moved away from 3 first, so that the 3 found afterwards must have come from the declared
    // type and is not a value left standing.
    rateDecimals->setValue(6);
    testing::choose(typeIn(amounts, 1), typeIn(amounts, 1)->findData(QStringLiteral("integer")));
    EXPECT_FALSE(rateDecimals->isEnabled());
    testing::choose(typeIn(amounts, 1), typeIn(amounts, 1)->findData(QStringLiteral("decimal")));
    EXPECT_EQ(rateDecimals->value(), 3);
    // A skipped column named "ignore", brought back, is named after its source again.
    testing::choose(typeIn(amounts, 2), typeIn(amounts, 2)->findData(QStringLiteral("skipped")));
    amounts->item(2, 2)->setText(QStringLiteral("Ignore"));
    testing::choose(typeIn(amounts, 2), typeIn(amounts, 2)->findData(QStringLiteral("varchar")));
    EXPECT_EQ(amounts->item(2, 2)->text(), QStringLiteral("note"));
    // Every column of zlast skipped.
    auto* zlast = cardOf(0)->findChild<QTableWidget*>(QStringLiteral("odbcMappingGrid"));
    QTRY_VERIFY(zlast->isVisible() && zlast->rowCount() == 1);
    // The table's only column is skipped, which leaves nothing to import. The mapping step lets it
    // pass; the failure belongs to the run, in this table's own block.
    testing::choose(typeIn(zlast, 0), typeIn(zlast, 0)->findData(QStringLiteral("skipped")));
    EXPECT_EQ(cardOf(0)->findChild<QLabel*>(QStringLiteral("odbcMappedCount"))->text(),
              QStringLiteral("0 of 1 columns mapped \u00b7 import as zlast"));
    shot(wizard, "43_walk_mapping_rules");
    QTest::mouseClick(next, Qt::LeftButton);

    // The import: zlast fails in its block, the others come in; the date that is no date is said.
    auto* start = waitFor<QPushButton>(QStringLiteral("odbcImport"));
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(start, Qt::LeftButton);
    QWidget* blocks[3] = {};
    // The blocks are numbered in the order of the run, so 0 is zlast, 1 dated and 2 amounts.
    QTRY_VERIFY([&] {
        for (int i = 0; i < 3; ++i) {
            if (!(blocks[i] = wizard->findChild<QWidget*>(QStringLiteral("odbcProgressBlock_%1").arg(i)))) return false;
        }
        return true;
    }());
    auto* retry = blocks[0]->findChild<QPushButton*>(QStringLiteral("odbcProgressRetry"));
    // amounts is the last in the run, so its full bar means that dated is finished as well, and
    // Retry being enabled means that the run is over.
    QTRY_VERIFY_WITH_TIMEOUT(retry->isVisible() && retry->isEnabled() &&
                                 blocks[2]->findChild<QProgressBar*>(QStringLiteral("odbcProgressBar"))->value() ==
                                     blocks[2]->findChild<QProgressBar*>(QStringLiteral("odbcProgressBar"))->maximum(),
                             20000);
    EXPECT_EQ(blocks[0]->findChild<QLabel*>(QStringLiteral("odbcProgressError"))->text(),
              QStringLiteral("No columns to import for table \"zlast\" (all set to Ignore)."));
    const QString datedStatus = blocks[1]->findChild<QLabel*>(QStringLiteral("odbcProgressStatus"))->text();
    EXPECT_TRUE(datedStatus.contains(QStringLiteral("2024-02-30"))) << datedStatus.toStdString();
    EXPECT_FALSE(wizard->findChild<QWidget*>(QStringLiteral("odbcCompleteView"))->isVisible());
    shot(wizard, "44_walk_nothing_mapped_fails_alone");
    // The day that does not exist becomes NULL and its row is kept. The next line reads the source
    // again to show that the text is still there and was not changed by the import.
    EXPECT_EQ(projectRows("SELECT id, booked FROM dated ORDER BY id"), "1|2024-02-29\n2|NULL\n");
    EXPECT_EQ(walkSource().read("SELECT id, booked FROM dated ORDER BY id"), "1|2024-02-29\n2|2024-02-30\n");
    // printf gives SQLite's numbers the three decimals of the project's column, so 1.25 is
    // compared as 1.250.
    EXPECT_EQ(projectRows("SELECT id, rate, note, typeof(rate) FROM amounts ORDER BY id"),
              walkSource().read("SELECT id, printf('%.3f', rate), note, 'DECIMAL(12,3)' FROM amounts ORDER BY id"));
    EXPECT_EQ(projectRows("SELECT count(*) FROM qxj_meta.command_log WHERE strpos(result_summary, 'dated') > 0 AND "
                          "strpos(result_summary, '2024-02-30') > 0"),
              "1\n");

    // Closed without "View imported data": the sidebar lists both tables, and says so.
    EXPECT_TRUE(sidebarTables().empty());
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcClose")), Qt::LeftButton);
    QTRY_VERIFY(MessageBar::current(&app->window()) &&
                MessageBar::current(&app->window())->text() ==
                    QStringLiteral("Tables imported: \"dated\" (2 rows), \"amounts\" (2 rows)"));
    // The message names the tables in the order of the run, the sidebar sorts them by name.
    QTRY_COMPARE(sidebarTables(), (std::vector<std::string>{"amounts", "dated"}));
    shot(&app->window(), "45_walk_sidebar_after_close");
}

// A saved task whose table is gone: the first table listed is ticked, a table whose every column
// is skipped is refused with its reason and the wizard stays, and another table can be saved.
TEST_F(OdbcWizardJourney, ASavedTaskWhoseTableIsGoneSavesAnotherOne) {
    OdbcImportConfig config;
    config.connectionMode = "dsn";
    config.driverName = "FH SQLite3";
    config.dsnName = "Walk Ledger";
    // No table of this name is in the source, so the saved choice has nothing to attach to when
    // the list comes in.
    config.sourceTable = "dropped_since";
    config.tableName = "dropped_since";
    config.sourceSql = "SELECT \"a\" FROM \"dropped_since\"";
    config.sourceColumns = {"a"};
    config.destinationColumns = {"a"};
    config.columnTypes = {"VARCHAR"};
    std::optional<OdbcTaskSaveResult> saved;
    OdbcImportScreen* wizard = openTaskWizard(config, saved);
    ASSERT_NE(wizard, nullptr);
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"));
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcTest")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(showsConnected(wizard), 10000);
    QTest::mouseClick(next, Qt::LeftButton);
    auto* tables = waitFor<QListWidget>(QStringLiteral("odbcTableList"));
    ASSERT_NE(tables, nullptr);
    // With the saved table missing the wizard falls back to what it does for a new import and
    // ticks the first entry.
    QTRY_VERIFY(tableItem(tables, "amounts") && tableItem(tables, "amounts")->checkState() == Qt::Checked);
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcTablesCount"))->text(), QStringLiteral("1 table(s) selected"));
    // Moves the tick from amounts to dated. The order does not matter here, but amounts must be
    // off, as the saved settings hold a single table.
    toggle(tables, "amounts");
    toggle(tables, "dated");
    shot(wizard, "46_task_table_gone");
    QTest::mouseClick(next, Qt::LeftButton);
    auto* grid = waitFor<QTableWidget>(QStringLiteral("odbcMappingGrid"));
    ASSERT_NE(grid, nullptr);
    QTRY_COMPARE(grid->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        auto* type = qobject_cast<QComboBox*>(grid->cellWidget(row, 3));
        testing::choose(type, type->findData(QStringLiteral("skipped")));
    }
    QTest::mouseClick(next, Qt::LeftButton);
    auto* save = waitFor<QPushButton>(QStringLiteral("odbcImport"));
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    // The message is shown on the wizard, not on the main window, because the wizard stays open
    // for the user to change the mapping.
    QTRY_VERIFY(MessageBar::current(wizard) && MessageBar::current(wizard)->text() ==
                                                   QStringLiteral("No columns to import for table \"dated\" (all set to Ignore)."));
    EXPECT_FALSE(saved.has_value());
    EXPECT_TRUE(wizard->isVisible());
    shot(wizard, "47_task_nothing_mapped");
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcBack")), Qt::LeftButton);
    // Brings both skipped columns back in one go, after which the same button saves.
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcAutoMap")), Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(saved.has_value());
    const OdbcImportConfig again = OdbcImportConfig::fromJsonString(saved->configJson);
    // The saved task now names the new table as source and destination; nothing of dropped_since
    // is left in these fields.
    EXPECT_EQ(again.sourceTable, "dated");
    EXPECT_EQ(again.tableName, "dated");
    EXPECT_EQ(again.sourceColumns, (std::vector<std::string>{"id", "booked"}));
}

// A data source named for Excel lists the sheets of the workbook picked, where its catalog has
// none; the table ticked on another source before is not carried over.
TEST_F(OdbcWizardJourney, AnExcelSourceListsTheSheetsOfItsWorkbook) {
    fernhollow::testing::TempDir books;
    const std::string book = (books / "ledger.xlsx").string();
    // A workbook with two sheets, written with the test's own writer. One name has a space in it
    // to show how a destination name is made from it.
    fernhollow::testing::XlsxTestWriter().sheet({"Q1 Sales"}).sheet({"Vendors"}).write(book);
    QWidget* wizard = openOdbcImportWizard(&app->window(), app->window().databaseWorker(), path);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));
    ASSERT_TRUE(engineStarted(wizard));
    clickItem(wizard->findChild<QListWidget*>(QStringLiteral("odbcDriverList")), QStringLiteral("FH SQLite3"));
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("odbcNext"));
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_NE(waitFor<QComboBox>(QStringLiteral("odbcDsnCombo")), nullptr);
    ASSERT_NO_FATAL_FAILURE(connectTo(wizard, QStringLiteral("Walk Ledger")));
    QTest::mouseClick(next, Qt::LeftButton);
    auto* tables = waitFor<QListWidget>(QStringLiteral("odbcTableList"));
    ASSERT_NE(tables, nullptr);
    // Makes sure that a table is ticked on the first source, as the check at the end is about this
    // tick not surviving the change of source.
    QTRY_VERIFY(tableItem(tables, "amounts") && tableItem(tables, "amounts")->checkState() == Qt::Checked);

    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcBack")), Qt::LeftButton);
    auto* combo = wizard->findChild<QComboBox*>(QStringLiteral("odbcDsnCombo"));
    testing::choose(combo, combo->findText(QStringLiteral("Sheets via Excel")));
    auto* pick = wizard->findChild<QPushButton*>(QStringLiteral("odbcDbqPick"));
    // The row for picking a file appears because of the source's name, since the driver is the
    // same SQLite one that showed tables a moment ago.
    QTRY_VERIFY(pick->isVisible());
    EXPECT_EQ(pick->text(), QStringLiteral("Excel file"));
    QTest::mouseClick(pick, Qt::LeftButton);
    testing::pickInChooser("odbcDatabaseFileChooser", book);
    QTRY_COMPARE(wizard->findChild<QLabel*>(QStringLiteral("odbcDbqPath"))->text().toStdString(), book);
    QTest::mouseClick(wizard->findChild<QPushButton*>(QStringLiteral("odbcTest")), Qt::LeftButton);
    // The chip from the first source would match as well, so this leans on the change of source
    // having cleared it.
    QTRY_VERIFY_WITH_TIMEOUT(showsConnected(wizard), 10000);
    QTest::mouseClick(next, Qt::LeftButton);
    auto* note = wizard->findChild<QLabel*>(QStringLiteral("odbcTablesStatus"));
    // Says where the names come from: the connection's own catalog is empty, so the sheets are
    // read from the workbook.
    QTRY_VERIFY(note->isVisible() && note->text() == QStringLiteral("(worksheets from workbook file)"));
    QTRY_COMPARE(tables->count(), 2);
    // The dollar sign marks a whole sheet as a table in Excel's ODBC naming. It is dropped from
    // the destination name, where the space also becomes an underscore: "Q1 Sales$" is imported as
    // Q1_Sales.
    EXPECT_NE(tableItem(tables, "Q1 Sales$"), nullptr);
    EXPECT_NE(tableItem(tables, "Vendors$"), nullptr);
    EXPECT_EQ(tableItem(tables, "Q1 Sales$")->checkState(), Qt::Checked);
    EXPECT_TRUE(tableItem(tables, "Q1 Sales$")->text().endsWith(QStringLiteral("Import as: Q1_Sales")));
    // The first sheet only; a tick carried over from amounts would make it 2.
    EXPECT_EQ(wizard->findChild<QLabel*>(QStringLiteral("odbcTablesCount"))->text(), QStringLiteral("1 table(s) selected"));
    shot(wizard, "48_excel_sheets");
}

}  // namespace
}  // namespace fernhollow::ui
