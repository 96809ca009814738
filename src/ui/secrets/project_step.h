#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/duckdb/duckdb_manager.h"
#include "ui/shell/database_worker.h"

namespace fernhollow::ui {

// One step of a secrets screen on the project at `path`, run on the database worker: the project
// is opened when it is not the open one, and then closed again (with its checkpoint) after the
// work, also when the work fails. On the project that is already open, it stays open.
template <class R>
void postOnProject(DatabaseWorker& worker, std::string path, QObject* context, std::function<R(DuckDbManager&)> work,
                   std::function<void(R)> done, std::function<void(const DatabaseError&)> failed = {}) {
    worker.post<R>(
        [path = std::move(path), work = std::move(work)](DuckDbManager& manager) -> R {
            const bool opened = manager.ensureOpen(path);
            try {
                R result = work(manager);
                if (opened) manager.closeProject();
                return result;
            } catch (...) {
                if (opened) manager.closeProject();
                throw;
            }
        },
        context, std::move(done), std::move(failed));
}

}  // namespace fernhollow::ui
