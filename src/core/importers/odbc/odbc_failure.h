#pragma once

#include <string>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// A failure of the ODBC wizard whose message is written for the user: it is shown as it stands,
// without a prefix naming the step that failed.
class OdbcFailure : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// Texts of errors that the Office and Access drivers are known to give.
bool isOfficeOdbcCatalogBlockedError(const std::string& error);
bool isAccessInformationSchemaCatalogError(const std::string& error);
bool isAccessMSysObjectsPermissionError(const std::string& error);

// "<label> failed: <error>", with a paragraph on what a known driver error means.
OdbcFailure formatOdbcFailure(const std::string& error, const std::string& label);

}  // namespace fernhollow
