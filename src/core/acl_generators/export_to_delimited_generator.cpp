/*
 * Writes the export of the input table to a delimited text file. The lines that set v_FileName
 * come before the EXPORT command, which takes its file name from that variable.
 */
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/acl_generators/export_file_name.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

std::string generateExportToDelimitedCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                          const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);
    text.inputTableLines(task, input);

    // file | fields | "datetime" | separator | text qualifier
    const std::vector<std::string> parts = config_text::split(task.inputData, '|');
    writeExportFileNameLines(text, task.inputData, parts, ".del");
    const std::string separator = configPart(parts, 3, ",");
    const std::string qualifier = configPart(parts, 4, "\"");
    // A double-quote qualifier cannot stand inside double quotes: that form is single-quoted.
    const char* quote = qualifier == "\"" ? "'" : "\"";
    // One quote character serves the file name, the separator and the qualifier. With the defaults
    // the command has SEPARATOR  ',' QUALIFIER  '"'; with a semicolon and a single-quote qualifier
    // it has SEPARATOR  ";" QUALIFIER  "'".
    text.line("EXPORT FIELDS " + exportFieldClause(parts) + " DELIMITED TO " + quote + "%v_FileName%" + quote +
              " KEEPTITLE SEPARATOR  " + quote + separator + quote + " QUALIFIER  " + quote + qualifier + quote);
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
