/*
 * Collects the import code of print-report tasks in a map keyed by task id. Each stored definition
 * goes to the source together with readReportFileText, so the source decides when the report is
 * read. An exception from either one is caught inside the loop, and the remaining tasks still get
 * their code.
 */
#include "core/acl_generators/print_report_acl_code.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/acl_generators/acl_task_text.h"
#include "core/duckdb/console_print.h"
#include "core/utils/config_text.h"
#include "core/utils/utf8_text.h"

namespace fernhollow::acl {

std::string readReportFileText(const std::string& path) {
    std::error_code ignored;
    // The error_code overload turns a file system error into false, so that case also ends in the
    // "not found" exception.
    if (!std::filesystem::is_regular_file(path, ignored)) throw AclGenerationException("Report file not found: " + path);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file sets the fail bit on bytes, not on in, so it gives empty text and no
    // exception.
    if (!in && !in.eof()) throw AclGenerationException("Report file could not be read: " + path);
    const std::string text = bytes.str();
    return isValidUtf8(text) ? text : latin1ToUtf8(text);
}

PrintReportCodeMap buildPrintReportAclCodeByTaskId(const std::vector<AnalyticsTask>& tasks,
                                                   const PrintReportAclCodeSource& source) {
    PrintReportCodeMap codes;
    for (const AnalyticsTask& task : tasks) {
        if (task.type != "Import Data" || !task.printReportJson || config_text::isBlank(*task.printReportJson)) continue;
        try {
            codes[task.id] = source.aclImportCode(*task.printReportJson, readReportFileText);
        } catch (const std::exception& error) {
            consolePrint("Failed to generate ACL for print report task " + task.name + ": " + error.what());
        }
    }
    return codes;
}

}  // namespace fernhollow::acl
