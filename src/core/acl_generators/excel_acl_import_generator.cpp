/*
 * Builds the text of a worksheet import from the configuration, filling in the sheet name and the
 * start line where needed.
 */
#include "core/acl_generators/excel_acl_import_generator.h"

#include <algorithm>

#include "core/acl/acl_text.h"
#include "core/acl_generators/import_data_acl_helper.h"
#include "core/utils/config_text.h"

namespace fernhollow::acl {

std::string generateAclImportExcelScriptLines(const ExcelImportConfig& config) {
    const std::string table = sanitizeFieldName(config.tableName);
    std::string sheet = config_text::trim(config.sheetName);
    if (sheet.empty()) sheet = "Sheet1";
    // "Data" becomes "Data$", while "Data$" stays as it is.
    if (!config_text::endsWith(sheet, "$")) sheet += "$";

    std::string command = "IMPORT EXCEL TO " + table + " \"" + table + ".fil\" FROM " +
                          aclQuotedPath(config.filePath) + " TABLE " + aclQuotedToken(sheet);
    const int ignored = std::max(config.ignoreFirstRows, 0);
    const std::string startLine = " STARTLINE " + std::to_string(ignored + 1);
    // With a header row STARTLINE is written even when it is 1; without one it appears only if
    // rows are skipped, so 3 ignored rows give STARTLINE 4.
    if (config.useFirstRowAsHeader) {
        command += " KEEPTITLE" + startLine;
    } else if (ignored > 0) {
        command += startLine;
    }
    return "CLOSE SECONDARY\n" + command + " ALLFIELDS OPEN\n";
}

}  // namespace fernhollow::acl
