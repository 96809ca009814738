#pragma once

#include <memory>

#include "core/models/task_type.h"
#include "core/sql_generators/task_sql_generator.h"

namespace fernhollow {

// Which table a kind's generator creates.
enum class WrittenTableRule {
    none,                         // creates no table of its own
    taskName,                     // the task name
    outputNameOrTaskName,         // outputTableName when non-empty (untrimmed), else the task name
    trimmedOutputNameOrTaskName,  // outputTableName trimmed when non-empty, else the task name
    importTable,                  // getImportDataOutputTableName
};

// Which table a downstream reader of the kind finds the rows in.
enum class HandedOnTableRule {
    writtenTable,  // the table the kind writes
    inputTable,    // pass-through: the table the kind itself reads (it creates none, alters it in place,
                   // or writes only a side table of variables)
    openedTable,   // Open Table: the existing table named by inputData
    ownName,       // outputTableName when non-empty, else the task name (kinds that run user scripts)
};

// One row per task kind: its generator and its table roles.
struct TaskSqlGeneratorDescriptor {
    TaskType type;
    std::unique_ptr<TaskSqlGenerator> (*create)();
    WrittenTableRule writes;
    HandedOnTableRule handsOn;
};

// The row of a kind; every TaskType has one.
const TaskSqlGeneratorDescriptor& sqlGeneratorDescriptor(TaskType type);
// The kind's generator, created once.
const TaskSqlGenerator& sqlGeneratorFor(TaskType type);

}  // namespace fernhollow
