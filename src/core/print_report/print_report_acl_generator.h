#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/acl_generators/print_report_acl_code.h"
#include "core/print_report/report_reader_controller.h"

namespace fernhollow {

// The one-line ACL IMPORT PRINT command of the reader's definition: the head, then the Detail,
// Header and Footer records that have fields, each with its test and its FIELD clauses. Heading
// (footer) fields marked on lines of different tests write one record per test, Header1,
// Header2, ..., each with its own fields; otherwise a kind is one record with its first test.
// Where a record reads its fields from fewer lines than the reader (a kind's further tests, that
// its fields take as well), a COMMENT line before the command names the fields and the tests
// left out. Names, test literals and the report path are quoted with inner quotes doubled and
// line breaks removed, and a table name with other characters than letters, digits and "_" is
// made safe, so no text of the definition can add a command to the script.
std::string generatePrintReportAclCode(const ReportReaderController& controller);

// Where the first FIELD clause of field `name` stands in `code`, as the offset and length of the
// clause without its trailing blank; none when the code holds no clause of that name.
struct AclFieldClause {
    std::size_t offset = 0;
    std::size_t length = 0;
};
std::optional<AclFieldClause> findPrintReportAclFieldClause(const std::string& code, const std::string& name);

// The ACL script's source of print-report commands: a fresh reader per definition.
class PrintReportAclCodeGenerator : public acl::PrintReportAclCodeSource {
public:
    std::string aclImportCode(const std::string& reportJson, const acl::ReportFileReader& readFile) const override;
};

}  // namespace fernhollow
