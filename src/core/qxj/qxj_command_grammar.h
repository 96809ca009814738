#pragma once

#include <optional>
#include <string>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// A malformed app-interpreted command; the message says what is wrong.
class QxjCommandFormatException : public FernhollowException {
public:
    explicit QxjCommandFormatException(const std::string& message) : FernhollowException(message) {}
};

// The shared rules of the IMPORT command grammar.
namespace qxj_grammar {

// Trimmed name; "..." unquoted with "" -> "; other text as written. Throws "Missing identifier".
std::string parseIdentifier(const std::string& captured);
// '...' with '' -> '; otherwise throws "<prefix><captured>".
std::string parseSingleQuoted(const std::string& captured, const std::string& errorPrefix);

// Trim, then drop trailing semicolons (with white space before them).
std::string stripTrailingSemicolons(const std::string& text);
// The text without its leading blank and "--" comment lines (such as the comment line every
// builder writes before its command), trimmed.
std::string withoutLeadingCommentLines(const std::string& text);
// stripTrailingSemicolons, then withoutLeadingCommentLines.
std::string stripLeadingCommentLines(const std::string& text);
// Trim, one trailing semicolon off, line breaks and runs of white space made one blank.
std::string collapseWhitespace(const std::string& text);

std::string quoteIdentifier(const std::string& name);   // "name" with inner quotes doubled
std::string quoteText(const std::string& text);         // 'text' with inner quotes doubled
std::string pathWithSlashes(const std::string& path);

}  // namespace qxj_grammar

// The parts of an IMPORT <kind> INTO "<table>" FROM CONFIG '<payload>' command.
struct ConfigImportCommand {
    std::string tableName;
    std::string payloadJson;
};

// The descriptor of one FROM CONFIG kind: its comment line and keywords.
struct ConfigImportKind {
    const char* commentLine;
    const char* keywords;  // "EXCEL", "REST API", ...
};

namespace config_import_kinds {
extern const ConfigImportKind excel;
extern const ConfigImportKind json;
extern const ConfigImportKind restApi;
extern const ConfigImportKind googleSheets;
extern const ConfigImportKind odbc;
extern const ConfigImportKind printReport;
}  // namespace config_import_kinds

std::string buildConfigImportCommand(const ConfigImportKind& kind, const std::string& tableName,
                                     const std::string& payloadJson);
// None when the text is not a command of the kind; throws for a bad identifier or quoted payload.
std::optional<ConfigImportCommand> tryParseConfigImportCommand(const ConfigImportKind& kind, const std::string& text);

// Decodes a payload into a configuration with the INTO name winning (Config::fromJsonString + copyWith).
template <class Config>
Config configWithTableName(const ConfigImportCommand& parts) {
    Config config = Config::fromJsonString(parts.payloadJson);
    if (config.tableName == parts.tableName) return config;
    return config.copyWith(parts.tableName);
}

}  // namespace fernhollow
