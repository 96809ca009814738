#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace fernhollow {

class DuckDbManager;

// The JSON object after the EXPORT TO PNG line (comment and blank lines skipped); throws
// QxjCommandFormatException for a text without the command line or its object.
nlohmann::json parseExportToPngPayload(const std::string& commandText);

// The payload's target path as configured, trimmed ("" when missing).
std::string exportToPngPath(const nlohmann::json& payload);

// Runs EXPORT TO PNG with its placeholders resolved: makes the target's folder, then draws on the
// running flow's window.
void executeExportToPngCommand(const std::string& commandText, DuckDbManager& manager);

}  // namespace fernhollow
