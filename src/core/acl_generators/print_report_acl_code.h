#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/acl_generators/acl_generator.h"
#include "core/models/analytics_task.h"

namespace fernhollow::acl {

// Reads a report file as text for the print-report reader.
using ReportFileReader = std::function<std::string(const std::string& path)>;

// What the print-report reader offers the ACL script: the IMPORT PRINT command of a report
// definition. The reader's subsystem implements it; the caller of the generation passes it in.
class PrintReportAclCodeSource {
public:
    virtual ~PrintReportAclCodeSource() = default;
    // Loads the definition into a fresh reader, reading its report through readFile, and returns
    // the reader's ACL import command. Throws when the definition or the file cannot be used.
    virtual std::string aclImportCode(const std::string& reportJson, const ReportFileReader& readFile) const = 0;
};

// The report file's text: UTF-8, or Latin-1 when the bytes are not UTF-8. Throws
// AclGenerationException "Report file not found: <path>" when there is no such file.
std::string readReportFileText(const std::string& path);

// The print-report import text of every Import Data task with a report definition, by task id,
// the tasks tried one after another. A task whose report cannot be loaded is left out (with a
// printed line), so its generator writes the "not generated" comment.
PrintReportCodeMap buildPrintReportAclCodeByTaskId(const std::vector<AnalyticsTask>& tasks,
                                                   const PrintReportAclCodeSource& source);

}  // namespace fernhollow::acl
