#pragma once

// A background read of the user's project may find, queued before it on the database worker, the
// project closed or another project opened in its place. These helpers queue either move behind a
// gate, so that the read is posted while the page still holds the first project, then let both run.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <QTest>
#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "ui/worker/database_worker.h"
#include "support/wait_for_event.h"

namespace fernhollow::testing {

struct QueuedMove {
    const char* name;
    bool switches;  // false: the project is closed; true: `other` is opened in its place
};
inline constexpr QueuedMove kQueuedMoves[] = {{"close", false}, {"switch", true}};

// The project switched to holds a table and a session variable of its own, both named "moved": a
// read that ran against it would show them.
class QueuedProjectMove {
public:
    QueuedProjectMove(ui::DatabaseWorker& worker, const QueuedMove& move, std::string other)
        : worker_(worker), move_(move), other_(std::move(other)) {
        auto gate = gate_;
        worker_.post([gate](DuckDbManager&) {
            while (!gate->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }, nullptr);
        worker_.post([switches = move_.switches, other = other_](DuckDbManager& db) {
            db.closeProject();
            if (!switches) return;
            db.openProject(other);
            db.execute("CREATE TABLE IF NOT EXISTS moved AS SELECT 1 AS moved");
            db.execute("SET VARIABLE moved = 1");
        }, nullptr);
    }
    // Lets the move and everything posted behind it run, and waits until the worker is idle.
    ~QueuedProjectMove() { release(); }
    void release() {
        if (released_) return;
        released_ = true;
        gate_->store(true);
        EXPECT_TRUE(fernhollow::testing::waitForEvent([this] { return !worker_.isBusy(); }, 20000)) << move_.name;
    }
    // The read neither opened the closed project again nor closed the one switched to.
    void expectProjectAsMoved() {
        release();
        DuckDbManager& db = worker_.manager();
        if (!move_.switches) {
            EXPECT_FALSE(db.isOpen()) << move_.name;
            return;
        }
        ASSERT_TRUE(db.isOpen()) << move_.name;
        EXPECT_TRUE(DuckDbManager::samePath(*db.currentPath(), other_)) << move_.name;
    }
    // The first project open again, for the next case.
    static void reopen(DuckDbManager& db, const std::string& path) {
        if (db.isOpen()) db.closeProject();
        db.openProject(path);
    }

private:
    ui::DatabaseWorker& worker_;
    QueuedMove move_;
    std::string other_;
    std::shared_ptr<std::atomic<bool>> gate_ = std::make_shared<std::atomic<bool>>(false);
    bool released_ = false;
};

}  // namespace fernhollow::testing
