#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/duckdb/duckdb_manager.h"
#include "ui/worker/database_worker.h"

namespace fernhollow::ui {

// One step of a secrets screen on the user's project at `path`, run on the database worker. When
// that project was closed or switched meanwhile, the step ends without a result.
template <class R>
void postOnProject(DatabaseWorker& worker, std::string path, QObject* context, std::function<R(DuckDbManager&)> work,
                   std::function<void(R)> done, std::function<void(const DatabaseError&)> failed = {}) {
    worker.post<R>(
        [path = std::move(path), work = std::move(work)](DuckDbManager& manager) -> R {
            const auto held = manager.holdProject(path);
            return work(manager);
        },
        context, std::move(done), std::move(failed));
}

}  // namespace fernhollow::ui
