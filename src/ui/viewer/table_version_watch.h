#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

namespace fernhollow::ui {

class DatabaseWorker;

// Keeps a view on one table of the open project in step with it. Each time the worker announces
// that tables may have changed (a run, an import, a replay), the table's state (see tableVersion) is
// read again: a table replaced, reloaded or grown calls `changed`, a table no longer there calls
// `dropped` once. A table that comes back after a drop counts as changed.
//
//   watch_ = new TableVersionWatch(worker, {[this] { viewer_->reload(); }, [this] { close(); }}, this);
//   watch_->watch(project, table);
class TableVersionWatch : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void()> changed;
        std::function<void()> dropped;
    };
    TableVersionWatch(DatabaseWorker& worker, Handlers handlers, QObject* parent);

    // Starts following `table` of `project` from its state now; none stops following.
    void watch(const std::optional<std::string>& project, const std::optional<std::string>& table);
    // The owner showed the table afresh itself: what it shows now is the state to compare with.
    void noteShown();
    // Reads the table's state and calls a handler when it differs from the one shown.
    void check();

    const std::optional<std::string>& table() const { return table_; }

    // What a view says when its table is gone: staying open, or closing.
    static QString goneMessage(const std::string& table);
    static QString droppedMessage(const std::string& table);

private:
    struct Reading {
        bool projectOpen = false;
        std::optional<std::string> version;
    };
    // Reads the state on the worker, then hands it over if the watch still follows the same table.
    void read(std::function<void(std::optional<std::string>)> use);

    DatabaseWorker& worker_;
    Handlers handlers_;
    std::optional<std::string> project_;
    std::optional<std::string> table_;
    std::optional<std::string> shown_;
    bool noted_ = false;
    int generation_ = 0;
};

}  // namespace fernhollow::ui
