#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace fernhollow {

class DuckDbManager;

// The JSON object after the EXPORT TO PNG line (comment and blank lines skipped); throws
// QxjCommandFormatException for a text without the command line or its object.
nlohmann::json parseExportToPngPayload(const std::string& commandText);

// Runs EXPORT TO PNG with its placeholders resolved: makes the target's folder, then draws on the
// running flow's window. `writtenText` is the command before its placeholders were replaced: a
// variable's value in the path may not hold a folder separator or "..".
void executeExportToPngCommand(const std::string& commandText, DuckDbManager& manager,
                               const std::string& writtenText = {});

}  // namespace fernhollow
