/*
 * Turns an Export to Excel task into a command for the application instead of a database
 * statement: the input table and the task's stored settings become ExportExcelOptions, which
 * buildExportExcelCommand writes out as text, after comment lines at high detail.
 */
#include "core/sql_generators/export_to_excel_generator.h"

#include "core/qxj/export_excel_options.h"
#include "core/qxj/export_excel_qxj_command.h"
#include "core/sql_generators/sql_comment.h"

namespace fernhollow {

std::string ExportToExcelGenerator::generate(const GenerationContext& context) const {
    std::string out;
    if (context.isHighDetail()) {
        out += sqlCommentLine("Task: " + context.task.name + " - Export to Excel");
        out += "-- QXJ application command (not database). Interpreter routes EXPORT TO EXCEL to ExcelExportService.\n";
    }
    const ExportExcelOptions options =
        ExportExcelOptions::fromExportExcelTask(context.inputTable(), context.task.inputData);
    return out + buildExportExcelCommand(options) + "\n";
}

}  // namespace fernhollow
