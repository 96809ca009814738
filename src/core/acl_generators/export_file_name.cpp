/*
 * Supplies the file name lines and the field list that the export commands share. The name goes
 * into the ACL variable v_FileName, which must be set before the command that reads it.
 */
#include "core/acl_generators/export_file_name.h"

#include "core/utils/config_text.h"

namespace fernhollow::acl {

void writeExportFileNameLines(AclTaskText& text, const std::string& configuration,
                              const std::vector<std::string>& parts, const std::string& extension) {
    if (configuration.empty()) return;
    const std::string file = configPart(parts, 0, "export");
    if (configPart(parts, 2) == "datetime") {
        // INCLUDE keeps just the digits, so a time such as 14:30:05 becomes 143005 and brings no
        // colons into the file name.
        text.line("v_time = include(TIME(),\"1234567890\")");
        text.line("v_date = include(DATE(),\"1234567890\")");
        text.line("v_FileName = \"" + file + " on %v_date% at %v_time%" + extension + "\"");
    } else {
        text.line("v_FileName = \"" + file + extension + "\"");
    }
}

std::string exportFieldClause(const std::vector<std::string>& parts) {
    const std::string fields = configPart(parts, 1);
    return fields.empty() ? "ALL" : config_text::replaceAll(fields, ",", " ");
}

}  // namespace fernhollow::acl
