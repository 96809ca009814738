/*
 * Holds the text rules that the IMPORT commands share and the builder and parser for the FROM
 * CONFIG kinds. Building doubles the inner quotes and puts a comment line ahead of the command.
 * Parsing first strips comment lines and closing semicolons, then matches a pattern made from the
 * kind's keywords, and last undoes the quoting of the two captured parts.
 */
#include "core/qxj/qxj_command_grammar.h"

#include <cctype>
#include <sstream>

#include "core/qxj/qxj_regex.h"

namespace fernhollow {
namespace qxj_grammar {
namespace {

// The cast is needed because std::isspace is undefined for negative values, which the bytes of
// non-ASCII UTF-8 text have where char is signed.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Keeps the first quote of each pair and skips the second, so a""b becomes a"b. A lone quote
// stays, and three in a row become two.
std::string undouble(const std::string& text, char quote) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == quote && i + 1 < text.size() && text[i + 1] == quote) ++i;
    }
    return out;
}

std::string doubled(const std::string& text, char quote) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == quote) out += c;
    }
    return out;
}

}  // namespace

std::string parseIdentifier(const std::string& captured) {
    const std::string name = trim(captured);
    if (name.empty()) throw QxjCommandFormatException("Missing identifier");
    if (name.front() != '"') return name;
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one. A name that opens with a quote but does not close it falls through and is
    // returned as written.
    if (name.size() >= 2 && name.back() == '"') return undouble(name.substr(1, name.size() - 2), '"');
    return name;
}

std::string parseSingleQuoted(const std::string& captured, const std::string& errorPrefix) {
    const std::string text = trim(captured);
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        return undouble(text.substr(1, text.size() - 2), '\'');
    }
    throw QxjCommandFormatException(errorPrefix + captured);
}

std::string stripTrailingSemicolons(const std::string& text) {
    std::string out = trim(text);
    // White space is dropped after each semicolon, so "x ; ;" ends as "x".
    while (!out.empty() && out.back() == ';') {
        out.pop_back();
        while (!out.empty() && isSpace(out.back())) out.pop_back();
    }
    return out;
}

std::string withoutLeadingCommentLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        // Every carriage return before the line feed is line end, so a second reading changes nothing.
        while (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    size_t first = 0;
    while (first < lines.size()) {
        const std::string t = trim(lines[first]);
        // Blank lines count as leading too. The loop stops at the first line of real text, so
        // comment lines further down stay in the command.
        if (!t.empty() && t.rfind("--", 0) != 0) break;
        ++first;
    }
    std::string joined;
    for (size_t i = first; i < lines.size(); ++i) {
        if (i > first) joined += '\n';
        joined += lines[i];
    }
    return trim(joined);
}

std::string stripLeadingCommentLines(const std::string& text) {
    return withoutLeadingCommentLines(stripTrailingSemicolons(text));
}

std::string collapseWhitespace(const std::string& text) {
    std::string out = trim(text);
    // Only one semicolon goes here, unlike in stripTrailingSemicolons: "x;;" keeps its first one.
    if (!out.empty() && out.back() == ';') {
        out.pop_back();
        out = trim(out);
    }
    std::string collapsed;
    bool inSpace = false;
    for (char c : out) {
        if (isSpace(c)) {
            if (!inSpace) collapsed += ' ';
            inSpace = true;
        } else {
            collapsed += c;
            inSpace = false;
        }
    }
    return collapsed;
}

std::string quoteIdentifier(const std::string& name) { return "\"" + doubled(name, '"') + "\""; }
std::string quoteText(const std::string& text) { return "'" + doubled(text, '\'') + "'"; }

std::string pathWithSlashes(const std::string& path) {
    std::string out = path;
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

}  // namespace qxj_grammar

namespace config_import_kinds {
// The comment line of a kind must start with two hyphens, or the parser will not skip it. The
// keywords go into a regular expression with only their blanks replaced, so they must hold no
// pattern characters.
const ConfigImportKind excel{"-- Import Data (Excel) - app-interpreted command", "EXCEL"};
const ConfigImportKind json{"-- Import Data (JSON) - app-interpreted command", "JSON"};
const ConfigImportKind restApi{"-- Import Data (REST API) - app-interpreted command", "REST API"};
const ConfigImportKind googleSheets{"-- Import Data (Google Sheets) - app-interpreted command", "GOOGLE SHEETS"};
const ConfigImportKind odbc{"-- ODBC Import Wizard - app-interpreted command", "ODBC"};
const ConfigImportKind printReport{"-- Import Data (Print Report) - app-interpreted command", "PRINT REPORT"};
}  // namespace config_import_kinds

// A table named My "T" with the payload {"a":"it's"} gives INTO "My ""T""" FROM CONFIG
// '{"a":"it''s"}'; after the comment line.
std::string buildConfigImportCommand(const ConfigImportKind& kind, const std::string& tableName,
                                     const std::string& payloadJson) {
    return std::string(kind.commentLine) + "\nIMPORT " + kind.keywords + " INTO " +
           qxj_grammar::quoteIdentifier(tableName) + " FROM CONFIG " + qxj_grammar::quoteText(payloadJson) + ";";
}

std::optional<ConfigImportCommand> tryParseConfigImportCommand(const ConfigImportKind& kind, const std::string& text) {
    const std::string normalized = qxj_grammar::stripLeadingCommentLines(text);
    std::string keywords;
    // Each blank in the keywords accepts any run of white space, so REST API is matched as
    // REST\s+API, even across a line break.
    for (char c : std::string(kind.keywords)) keywords += c == ' ' ? std::string("\\s+") : std::string(1, c);
    // The name group is lazy but grows until a quoted payload that reaches the end of the text
    // follows FROM CONFIG. A table called "x FROM CONFIG y" is therefore still read whole.
    const qxj_grammar::QxjRegex pattern(
        "^IMPORT\\s+" + keywords + "\\s+INTO\\s+(.+?)\\s+FROM\\s+CONFIG\\s+('(?:[^']|'')*')\\s*$", true);
    const auto match = pattern.search(normalized);
    if (!match) return std::nullopt;
    ConfigImportCommand parts;
    // Both groups take part in every match, so the dereferences hold. The name can still be blank,
    // as with three blanks between INTO and FROM, and then parseIdentifier throws.
    parts.tableName = qxj_grammar::parseIdentifier(*(*match)[1]);
    parts.payloadJson = qxj_grammar::parseSingleQuoted(*(*match)[2], "Expected single-quoted value: ");
    return parts;
}

}  // namespace fernhollow
