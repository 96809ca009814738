#include "core/acl_generators/acl_table_name_utils.h"
#include "core/acl_generators/acl_task_generators.h"
#include "core/acl_generators/acl_task_text.h"
#include "core/acl_generators/export_file_name.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

namespace {

// The worksheet: the input table's name without its last extension, every character other
// than an ASCII letter or digit made "_".
std::string _getTableNameForTask(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input) {
    std::string name = getTableNameForTask(task, input);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    std::string worksheet;
    for (const char c : name) {
        // One "_" per character: the continuation bytes of a UTF-8 character add none.
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        worksheet += letterOrDigit ? c : '_';
    }
    return worksheet;
}

}  // namespace

std::string generateExportToExcelCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                      const std::string& path, const std::string& level) {
    AclTaskText text(level);
    text.headComment(task);
    text.inputTableLines(task, input);

    // file | fields | "datetime" | sheet choice | layout options, which ACL does not use
    const std::vector<std::string> parts = config_text::split(task.inputData, '|');
    writeExportFileNameLines(text, task.inputData, parts, ".xlsx");
    const std::string worksheet =
        parts.size() >= 4 && parts[3] == "sheet1" ? std::string("Sheet1") : _getTableNameForTask(task, input);
    text.line("EXPORT FIELDS " + exportFieldClause(parts) + " XLSX TO \"%v_FileName%\" WORKSHEET " + worksheet);
    text.statusEcho(task, path);
    return text.take();
}

}  // namespace fernhollow::acl
