#pragma once

#include <string>

#include "core/importers/excel_import_config.h"

namespace fernhollow::acl {

// "CLOSE SECONDARY" and the IMPORT EXCEL command of the configured worksheet into the table (made
// ACL-safe) and its data file "<table>.fil"; both lines end with a line feed. The worksheet is
// named as ACL names it, with a final "$" ("Sheet1$" when the configuration names none).
std::string generateAclImportExcelScriptLines(const ExcelImportConfig& config);

}  // namespace fernhollow::acl
