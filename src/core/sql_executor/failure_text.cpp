#include "core/sql_executor/failure_text.h"

#include "core/duckdb/duckdb_exception.h"
#include "core/qxj/export_excel_options.h"
#include "core/qxj/qxj_command_grammar.h"
#include "core/variables/task_variable_resolution_exception.h"

namespace fernhollow {

std::string failureText(const std::exception& error) {
    if (auto* database = dynamic_cast<const DuckDbException*>(&error)) return database->toString();
    if (auto* validation = dynamic_cast<const ExportExcelValidationException*>(&error)) return validation->toString();
    if (dynamic_cast<const QxjCommandFormatException*>(&error)) return "FormatException: " + std::string(error.what());
    if (auto* placeholder = dynamic_cast<const TaskVariableResolutionException*>(&error)) return placeholder->toString();
    return "Exception: " + std::string(error.what());
}

}  // namespace fernhollow
