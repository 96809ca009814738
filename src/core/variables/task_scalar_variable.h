#pragma once

#include <string>

namespace fernhollow {

// A single value that a task publishes for later tasks. A plain record: the naming,
// ordering and propagation rules live beside it in variables/.
struct TaskScalarVariable {
    std::string baseVariableName;  // vCount, vTotal2, COUNT1, a Set Variable name
    std::string qualifiedName;     // vCount.Task003 (flow mode), COUNT1_Task003 (ACL mode)
    std::string sourceTaskId;      // task key of the producing task
    std::string sourceTableName;   // table that holds the value
    std::string sourceColumnName;  // column that holds the value
    std::string dataType;          // Text, Integer, Decimal, Logical, Date or DateTime
};

}  // namespace fernhollow
