#pragma once

#include <string>
#include <vector>

namespace fernhollow {

// The REST API wizard's table name: the address's host ("." as "_"), then the records path's keys.
std::string suggestRestApiImportTableName(const std::vector<std::string>& recordsPath, const std::string& url);

}  // namespace fernhollow
