/*
 * Turns raw ODBC error text into a message for the user. Three checks look for fixed fragments in
 * the text after changing its case, and formatOdbcFailure walks them as a table and appends the
 * hint of the first one that matches.
 */
#include "core/importers/odbc/odbc_failure.h"

#include <utility>

#include "core/utils/config_text.h"

namespace fernhollow {

bool isOfficeOdbcCatalogBlockedError(const std::string& error) {
    const std::string text = config_text::toLower(error);
    return config_text::contains(text, "-1001") ||
           config_text::contains(text, "operation is not supported for this type of object");
}

// The schema name alone is enough, while -1811 counts only together with the driver's name,
// because the bare number does not identify the driver.
bool isAccessInformationSchemaCatalogError(const std::string& error) {
    const std::string text = config_text::toUpper(error);
    return config_text::contains(text, "INFORMATION_SCHEMA") ||
           (config_text::contains(text, "-1811") && config_text::contains(text, "ACCESS DRIVER"));
}

bool isAccessMSysObjectsPermissionError(const std::string& error) {
    const std::string text = config_text::toUpper(error);
    return config_text::contains(text, "MSYSOBJECTS") &&
           (config_text::contains(text, "-1907") || config_text::contains(text, "NO READ PERMISSION"));
}

OdbcFailure formatOdbcFailure(const std::string& error, const std::string& label) {
    // The first hint that applies, in this order.
    static const std::pair<bool (*)(const std::string&), const char*> kHints[] = {
        {isOfficeOdbcCatalogBlockedError, "Microsoft Office may be blocking ODBC catalog calls."},
        {isAccessInformationSchemaCatalogError, "The Access ODBC driver misinterpreted INFORMATION_SCHEMA."},
        {isAccessMSysObjectsPermissionError, "Access denied read permission on MSysObjects."}};
    std::string message = label + " failed: " + error;
    for (const auto& [applies, hint] : kHints) {
        // At most one hint is added: a text with both -1001 and INFORMATION_SCHEMA gets only the
        // Office one.
        if (applies(error)) {
            message += std::string("\n\n") + hint;
            break;
        }
    }
    return OdbcFailure(message);
}

}  // namespace fernhollow
