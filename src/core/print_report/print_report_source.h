#pragma once

#include <optional>
#include <string>

namespace fernhollow {

// True when the lower-cased path ends with ".pdf".
bool isPdfReportPath(const std::string& path);

// The report's text: UTF-8, or Latin-1 when the bytes are not UTF-8; the first `maxLines` lines
// when a cap above 0 is given. A PDF report gives the text laid out from its words.
std::string readPrintReportSourceFile(const std::string& path, std::optional<int> maxLines = std::nullopt);

}  // namespace fernhollow
