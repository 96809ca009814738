/*
 * Checks how DatabaseWorker runs queued requests on its own thread and hands their results back to
 * the thread that posted them. Requests share one DuckDbManager and run in the order they were
 * posted; a result or an error comes back through the event loop, as long as the context object is
 * still alive. Reads posted with postRead are also tied to the project the user holds when they
 * are posted. The tests wait with QTRY macros, because nothing is delivered until events run.
 */
#include "ui/worker/database_worker.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "core/duckdb/duckdb_manager.h"
#include "support/test_support.h"
#include "support/gtest_qtry.h"

namespace fernhollow::ui {
namespace {

// The worker is a local of each test, not a member, so it is destroyed before TearDown closes the
// project under it.
class DatabaseWorkerTest : public ::testing::Test {
protected:
    void SetUp() override { db.openProject((dir / "worker.qxj").string()); }
    void TearDown() override { db.closeProject(true); }
    testing::TempDir dir;
    DuckDbManager db;
};

TEST_F(DatabaseWorkerTest, RunsRequestsInOrderOffTheUiThreadAndDeliversOnIt) {
    DatabaseWorker worker(db);
    QObject context;
    const auto uiThread = QThread::currentThread();
    std::vector<int64_t> results;
    bool ranOnWorker = false;
    // The inserts below need this table and nothing waits for it here: posting it first is enough,
    // because the queue keeps its order.
    worker.post([](DuckDbManager& m) { m.execute("CREATE TABLE t(x INTEGER)"); }, &context);
    for (int i = 1; i <= 3; ++i) {
        worker.post<int64_t>(
            [i, &ranOnWorker, uiThread](DuckDbManager& m) {
                // Written on the worker thread and read by the test only after the third result
                // has arrived, which is after the last write.
                ranOnWorker = QThread::currentThread() != uiThread;
                m.execute("INSERT INTO t VALUES (" + std::to_string(i) + ")");
                // Each request counts the rows right after its own insert, so the results 1, 2, 3
                // show that the requests ran one after another and in order.
                return *dbValueInteger(m.query("SELECT count(*) FROM t").at(0).value(0));
            },
            &context, [&results, uiThread](int64_t n) {
                EXPECT_EQ(QThread::currentThread(), uiThread);
                results.push_back(n);
            });
    }
    QTRY_COMPARE(results.size(), size_t{3});
    EXPECT_EQ(results, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_TRUE(ranOnWorker);
    QTRY_VERIFY(!worker.isBusy());
}

TEST_F(DatabaseWorkerTest, FailuresComeBackWithTheDatabaseMessage) {
    DatabaseWorker worker(db);
    QObject context;
    std::optional<DatabaseError> error;
    // The statement throws before return 0 is reached, so the result callback must stay silent and
    // the error callback gets the database's message, with the table's name in it.
    worker.post<int>([](DuckDbManager& m) { m.execute("SELECT * FROM missing_table"); return 0; }, &context,
                     [](int) { FAIL() << "should fail"; }, [&](const DatabaseError& e) { error = e; });
    QTRY_VERIFY(error.has_value());
    EXPECT_NE(error->message.find("missing_table"), std::string::npos) << error->message;
    EXPECT_TRUE(error->exception);
}

TEST_F(DatabaseWorkerTest, StopInterruptsALongStatementAndTheQueueGoesOn) {
    DatabaseWorker worker(db);
    QObject context;
    QSignalSpy busy(&worker, &DatabaseWorker::busyChanged);
    std::optional<DatabaseError> error;
    bool started = false;
    worker.post<int>(
        [&started](DuckDbManager& m) {
            started = true;
            // The join has 100000000000 times 1000 rows, and a sum of two numbers from zero
            // upwards is never -1, so no row matches and the statement is still running when stop
            // is called.
            m.query("SELECT count(*) FROM range(100000000000) a, range(1000) b WHERE a.range + b.range = -1");
            return 0;
        },
        &context, [](int) {}, [&](const DatabaseError& e) { error = e; });
    bool after = false;
    worker.post([](DuckDbManager& m) { m.query("SELECT 1"); }, &context, [&] { after = true; });
    // Two requests are queued but busyChanged has fired once: it reports the change from idle to
    // busy, not each post. The second signal, carrying false, comes when the queue has run empty.
    ASSERT_EQ(busy.count(), 1);
    QTRY_VERIFY(started);
    QTest::qWait(50);  // let the statement get going inside DuckDB
    QElapsedTimer clock;
    clock.start();
    worker.stop();
    QTRY_VERIFY_WITH_TIMEOUT(error.has_value(), 10000);
    // The wait above allows 10 seconds, so a slow interruption still ends and fails here on the
    // measured time.
    EXPECT_LT(clock.elapsed(), 5000);
    QTRY_VERIFY(after);
    QTRY_COMPARE(busy.count(), 2);
    EXPECT_FALSE(busy.at(1).at(0).toBool());
}

TEST_F(DatabaseWorkerTest, ResultsForADestroyedContextAreDropped) {
    DatabaseWorker worker(db);
    auto* context = new QObject;
    bool delivered = false;
    worker.post<int>([](DuckDbManager& m) { m.query("SELECT 1"); return 1; }, context, [&](int) { delivered = true; });
    // Results are delivered on this thread through the event loop, and no events run between the
    // post and the delete, so the callback cannot have been called before its context is gone.
    delete context;
    QTRY_VERIFY(!worker.isBusy());
    EXPECT_FALSE(delivered);
}

// A read of a project the user no longer holds ends quietly: no result and no error to show, and
// the requests behind it still run.
TEST_F(DatabaseWorkerTest, AReadOfAProjectNoLongerHeldDeliversNothingAndTheQueueGoesOn) {
    DatabaseWorker worker(db);
    QObject context;
    const std::string held = *db.currentPath();
    const std::string other = (dir / "other.qxj").string();
    bool delivered = false;
    bool failed = false;
    worker.post<int>(
        [other](DuckDbManager& m) {
            // Asks for a project other than the open one, so the request ends at this line and
            // neither of its callbacks is called.
            const auto lock = m.holdProject(other);
            return 1;
        },
        &context, [&](int) { delivered = true; }, [&](const DatabaseError&) { failed = true; });
    std::optional<std::string> after;
    worker.post<std::string>([](DuckDbManager& m) { return m.currentPath().value_or(""); }, &context,
                             [&](std::string path) { after = path; });
    QTRY_VERIFY(after.has_value());
    // The same path as before shows that the attempt did not close or replace the project the user
    // holds.
    EXPECT_EQ(*after, held);
    QTRY_VERIFY(!worker.isBusy());
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(failed);
}

// A read posted from the window runs against the project the user holds as it is posted: a close
// or a switch queued before it leaves it nothing to do, and the project the user now holds is
// neither closed nor read.
TEST_F(DatabaseWorkerTest, AReadQueuedBehindACloseOrASwitchFindsNothingToDo) {
    const std::string first = *db.currentPath();
    const std::string other = (dir / "switched.qxj").string();
    // Stands for the project the window believes is open. The worker asks for it through the
    // callback below, so the test moves the user on by assigning to it.
    std::optional<std::string> userHolds = first;
    DatabaseWorker worker(db);
    worker.setHeldProject([&] { return userHolds; });
    QObject context;
    const auto readTables = [](DuckDbManager& m) { return static_cast<int>(m.query("SHOW TABLES").size()); };

    std::optional<int> seen;
    // A first read with nothing queued before it has to succeed; without it, the silent reads
    // further down would prove little.
    worker.postRead<int>(readTables, &context, [&](int n) { seen = n; });
    QTRY_VERIFY(seen.has_value());

    struct Move {
        const char* name;
        std::function<void(DuckDbManager&)> queued;
        std::optional<std::string> heldAfter;
    };
    const Move moves[] = {
        {"close", [](DuckDbManager& m) { m.closeProject(); }, std::nullopt},
        {"switch",
         [other](DuckDbManager& m) {
             m.closeProject();
             m.openProject(other);
             m.execute("CREATE TABLE kept AS SELECT 7 AS k");
         },
         other},
    };
    for (const auto& move : moves) {
        // Brings the first project back for each round. After the close nothing is open, so it is
        // just opened; after the switch the other project has to be closed first.
        if (!db.isOpen()) db.openProject(first);
        else if (!DuckDbManager::samePath(*db.currentPath(), first)) {
            db.closeProject();
            db.openProject(first);
        }
        userHolds = first;
        // The read is posted while the user still holds the first project, behind the queued move.
        worker.post(move.queued, &context);
        // Atomic because the worker thread would set it while the test reads it here.
        std::atomic<bool> ran{false};
        bool answered = false;
        worker.postRead<int>(
            [&ran](DuckDbManager& m) {
                ran = true;
                return static_cast<int>(m.query("SHOW TABLES").size());
            },
            &context, [&](int) { answered = true; }, [&](const DatabaseError&) { answered = true; });
        // Changes after the read was posted, as it would when the user closes or switches, so the
        // read was accepted for the first project but finds it gone when its turn comes.
        userHolds = move.heldAfter;
        QTRY_VERIFY(!worker.isBusy());
        EXPECT_FALSE(ran) << move.name;
        EXPECT_FALSE(answered) << move.name;
        ASSERT_EQ(db.isOpen(), move.heldAfter.has_value()) << move.name;
        if (move.heldAfter) {
            EXPECT_TRUE(DuckDbManager::samePath(*db.currentPath(), *move.heldAfter)) << move.name;
        }
    }
    // The switch was the last round, so its project is still open, and its one row shows that the
    // queued move ran in full.
    ASSERT_EQ(db.query("SELECT k FROM kept").size(), 1u);

    // Holding nothing, a read is not even queued.
    db.closeProject();
    userHolds.reset();
    std::atomic<bool> ran{false};
    worker.postRead<int>(
        [&ran](DuckDbManager&) {
            ran = true;
            return 1;
        },
        &context, [](int) {});
    // Checked without waiting: a request that had been queued would already make the worker busy.
    EXPECT_FALSE(worker.isBusy());
    EXPECT_FALSE(ran);
    EXPECT_FALSE(db.isOpen());
    // TearDown closes the project without asking whether one is open, so the first one is opened
    // again.
    db.openProject(first);
}

}  // namespace
}  // namespace fernhollow::ui
