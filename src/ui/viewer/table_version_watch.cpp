/*
 * Finds out whether a table changed by comparing version readings: watch() and noteShown() store a
 * baseline in shown_, and check() compares a new reading with it and calls a handler. A reading
 * without a version means the table is gone. The readings run on the database worker and answer
 * later, so a generation number ties each answer to the watch() call it was made under.
 */
#include "ui/viewer/table_version_watch.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/table_viewer/table_version.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {

TableVersionWatch::TableVersionWatch(DatabaseWorker& worker, Handlers handlers, QObject* parent)
    : QObject(parent), worker_(worker), handlers_(std::move(handlers)) {
    connect(&worker_, &DatabaseWorker::tablesMayHaveChanged, this, &TableVersionWatch::check);
}

void TableVersionWatch::watch(const std::optional<std::string>& project, const std::optional<std::string>& table) {
    // Answers still on their way for the previous table are dropped by this step: a read posted
    // under generation 3 finds 4 on arrival.
    ++generation_;
    project_ = project;
    table_ = table;
    shown_.reset();
    // Tells "not read yet" from "read, and no such table", since shown_ is empty in both cases.
    noted_ = false;
    noteShown();
}

void TableVersionWatch::noteShown() {
    read([this](std::optional<std::string> version) {
        shown_ = std::move(version);
        noted_ = true;
    });
}

void TableVersionWatch::check() {
    read([this](std::optional<std::string> version) {
        // Until the first state is in, there is nothing to compare with.
        if (!noted_ || version == shown_) return;
        const bool gone = !version;
        // Stored before a handler runs, for two reasons: a table that stays gone then compares
        // equal next time, so dropped is not repeated, and a handler that calls watch() does not
        // have its reset overwritten.
        shown_ = std::move(version);
        if (gone) {
            if (handlers_.dropped) handlers_.dropped();
        } else if (handlers_.changed) {
            handlers_.changed();
        }
    });
}

void TableVersionWatch::read(std::function<void(std::optional<std::string>)> use) {
    if (!project_ || !table_) return;
    // Copies, because the read runs later, when the members may already name another table.
    const std::string project = *project_;
    const std::string table = *table_;
    const int generation = generation_;
    worker_.post<Reading>(
        [project, table](DuckDbManager& db) {
            Reading reading;
            // By the time the read runs, the worker may have another file open, where a table of
            // the same name would give a misleading version.
            reading.projectOpen = db.currentPath() && DuckDbManager::samePath(*db.currentPath(), project);
            if (reading.projectOpen) reading.version = tableVersion(db, table);
            return reading;
        },
        this,
        [this, generation, use = std::move(use)](Reading reading) {
            // A project closed or switched meanwhile says nothing about the table.
            if (!reading.projectOpen || generation != generation_) return;
            use(std::move(reading.version));
        },
        [](const DatabaseError&) {});
}

QString TableVersionWatch::goneMessage(const std::string& table) {
    return QStringLiteral("The table \"%1\" is no longer in the project.").arg(QString::fromStdString(table));
}

QString TableVersionWatch::droppedMessage(const std::string& table) {
    return QStringLiteral("The table \"%1\" is no longer in the project, so its view was closed.")
        .arg(QString::fromStdString(table));
}

}  // namespace fernhollow::ui
