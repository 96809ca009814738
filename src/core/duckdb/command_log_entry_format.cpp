/*
 * Reads rows of the command log and turns them into display text, error tooltips and new SQL
 * scripts. The row readers go through entryValue, which finds a column by its position in
 * kColumns, so the formatting code works with numbers rather than names. For saving,
 * scriptBodyFromSelectedEntries joins the ticked commands into a body, and promptSaveNewSqlScript
 * stores a body in the project database. Lengths are counted in UTF-8 characters, not bytes.
 */
#include "core/duckdb/command_log_entry_format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/sql_script_names.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"
#include "core/utils/config_regex.h"

namespace fernhollow {
namespace {

using config_text::toLower;
using config_text::trim;

// The index in this list is the position passed to entryValue: 0 is log_id, 5 command_text, 7
// status, 11 error_message. Moving or inserting a name shifts the numbers used throughout the
// functions below.
constexpr const char* kColumns[] = {"log_id",   "ts_utc",       "user_name",     "flow_id",      "step_id",
                                    "command_text", "source",   "status",        "rows_affected", "duration_ms",
                                    "result_summary", "error_message", "hash_of_result"};

std::string rtrim(const std::string& text) {
    const auto end = text.find_last_not_of(" \t\r\n\f\v");
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. `from` must not be empty, as an empty text is found at every position and
// the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string repeat(const char* piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Counts the bytes that are not continuation bytes (binary 10xxxxxx), so a two-byte "é" counts
// once.
size_t utf8Length(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

// Cuts just before the first byte of the character after the last one wanted, so no character is
// split. For "aé€" and 2 the cut falls at byte 3 and gives "aé".
std::string utf8Prefix(const std::string& text, size_t characters) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == characters) return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

void show(const UserMessageSink& messages, UserMessageKind kind, const std::string& text) {
    if (messages) messages(kind, text);
}

}  // namespace

// The first key present in the row wins, even if its value is null; later keys stand in for a
// missing column, not for a missing value.
DbValue CommandLogViewer::getEntryValue(const DbRow& row, const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
        if (const DbValue* value = row.findIgnoringCase(key)) return *value;
    }
    return DbValue{};
}

// The second key serves rows whose columns carry numbers instead of names: position 5 is looked up
// as "command_text", then as "column_5".
DbValue CommandLogViewer::entryValue(const DbRow& row, int position) {
    return getEntryValue(row, {kColumns[position], "column_" + std::to_string(position)});
}

std::string CommandLogViewer::logIdOf(const DbRow& row) { return dbValueText(entryValue(row, 0)); }
std::string CommandLogViewer::commandTextOf(const DbRow& row) { return dbValueText(entryValue(row, 5)); }
// rfind with start 0 can match only at the front, so this tests a prefix without searching the
// rest of the command.
bool CommandLogViewer::isCommentEntry(const DbRow& row) { return trim(commandTextOf(row)).rfind("--", 0) == 0; }

bool CommandLogViewer::isErrorEntry(const DbRow& row) {
    const DbValue status = entryValue(row, 7);
    return toLower(isNull(status) ? std::string("unknown") : dbValueText(status)) == "error";
}

std::string CommandLogViewer::formatTimestamp(const DbValue& value) {
    if (isNull(value)) return "Unknown time";
    std::string text;
    if (auto ts = std::get_if<DbTimestamp>(&value)) {
        text = formatDbTimestamp(*ts);
    } else if (auto s = std::get_if<std::string>(&value)) {
        // Seconds are required; the fraction and the zone are optional and are dropped without
        // converting the time. "2024-05-01T14:03:09.5+02:00" gives "2024-05-01 14:03:09". A text
        // that does not match as a whole is shown unchanged.
        static const ConfigRegex iso(
            "(\\d{4,})-(\\d{2})-(\\d{2})[T ](\\d{2}):(\\d{2}):(\\d{2})(?:[.,]\\d+)?(?:Z|[+-]\\d{2}(?::?\\d{2})?)?");
        const auto m = iso.matchWhole(*s);
        if (!m) return *s;
        // The year without its leading zeros, as text: a year of any length stays readable.
        std::string year = *m->group(1);
        // The min keeps at least one digit: "0099" becomes "99", and "0000", where the search
        // gives npos, becomes "0".
        year.erase(0, std::min(year.find_first_not_of('0'), year.size() - 1));
        return year + "-" + *m->group(2) + "-" + *m->group(3) + " " + *m->group(4) + ":" + *m->group(5) + ":" +
               *m->group(6);
    } else {
        return dbValueText(value);
    }
    // Only the DbTimestamp case gets here; the others have returned. Whatever follows the first
    // dot is cut off.
    const auto dot = text.find('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

std::string CommandLogViewer::formatDuration(const DbValue& value) {
    std::optional<int64_t> ms;
    if (auto i = std::get_if<int64_t>(&value)) {
        ms = *i;
    } else if (auto s = std::get_if<std::string>(&value)) {
        ms = dbValueInteger(*s);
    } else if (auto d = std::get_if<double>(&value)) {
        if (std::isfinite(*d)) ms = static_cast<int64_t>(std::trunc(*d));
    }
    // No usable number and zero both show as "-". A double is truncated first, so 0.9 ms also
    // gives "-", while 1234 ms gives "1.2s" and 40 ms gives "0.0s".
    if (!ms || *ms == 0) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1fs", static_cast<double>(*ms) / 1000.0);
    return buffer;
}

std::string CommandLogViewer::replaceEngineName(const std::string& text) {
    // The engine is shown under its product name in either spelling.
    return replaceAll(text, "duckdb", "DuckDB");
}

std::string CommandLogViewer::buildErrorTooltip(const DbRow& row) {
    // Gives an empty text for null, so that the optional lines below (flow, step, duration, result
    // summary) are left out for null and empty values alike. Source and error message have their
    // own words for null instead.
    auto text = [&row](int position) {
        const DbValue value = entryValue(row, position);
        return isNull(value) ? std::string() : dbValueText(value);
    };
    std::string tip = "ERROR DETAILS\n" + repeat("\u2550", 59) + "\n";
    tip += "Time: " + formatTimestamp(entryValue(row, 1)) + "\n";
    const DbValue source = entryValue(row, 6);
    tip += "Source: " + (isNull(source) ? std::string("unknown") : replaceEngineName(dbValueText(source))) + "\n";
    if (!text(3).empty()) tip += "Flow ID: " + text(3) + "\n";
    if (!text(4).empty()) tip += "Step ID: " + text(4) + "\n";
    if (!text(9).empty()) tip += "Duration: " + text(9) + "ms\n";
    if (!text(10).empty()) tip += "Result Summary: " + text(10) + "\n";
    tip += "\nError Message:\n" + repeat("\u2500", 59) + "\n";
    const DbValue error = entryValue(row, 11);
    tip += (isNull(error) ? std::string("Unknown error") : replaceEngineName(dbValueText(error))) + "\n";
    tip += "\nSQL Command:\n" + repeat("\u2500", 59) + "\n";
    const std::string command = replaceEngineName(commandTextOf(row));
    const size_t length = utf8Length(command);
    // Exactly 8000 characters are still shown in full. The count given in the note is that of the
    // whole command, not of the part shown.
    if (length > 8000) {
        tip += utf8Prefix(command, 8000) + "...\n";
        tip += "(Tooltip truncated \u2014 " + std::to_string(length) + " characters total; see grid for full text)\n";
    } else {
        tip += command + "\n";
    }
    return tip;
}

bool CommandLogViewer::isExpandable(const std::string& commandText) {
    size_t lines = 0;
    if (!commandText.empty()) {
        lines = 1;
        // Lines are line breaks plus one, so a closing line break counts: "a\nb\nc\n" has 4 lines
        // and is expandable, "a\nb\nc" has 3 and is not, unless it is longer than 180 characters.
        for (char c : commandText) lines += c == '\n';
    }
    return lines > 3 || utf8Length(commandText) > 180;
}

std::string CommandLogViewer::scriptBodyFromSelectedEntries(const std::vector<DbRow>& entries,
                                                            const std::set<std::string>& ticked) {
    std::vector<std::string> pieces;
    // Walking the entries, not the ticked set, keeps the commands in the order of the list. An
    // entry without an id cannot be picked.
    for (const DbRow& row : entries) {
        const std::string id = logIdOf(row);
        if (id.empty() || !ticked.count(id)) continue;
        const std::string command = commandTextOf(row);
        if (trim(command).empty()) continue;
        std::string piece = rtrim(command);
        // back() needs a piece that is not empty, which the blank test above is there to ensure.
        // "SELECT 1" and "SELECT 2;" end up as "SELECT 1;", an empty line and "SELECT 2;", each
        // command closed by one semicolon.
        if (piece.back() != ';') piece += ';';
        pieces.push_back(piece);
    }
    std::string body;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) body += '\n';
        body += pieces[i] + '\n';
    }
    return body;
}

std::string CommandLogViewer::insertScriptSql(const std::string& scriptId, const std::string& name,
                                              const std::string& description, const std::string& body) {
    // The values follow the order of the column list, so both must change together. The caller's
    // texts pass through duckDbSqlStringLiteral; an empty description is stored as NULL, not as an
    // empty text.
    return "INSERT INTO qxj_meta.sql_scripts (script_id, name, description, engine, body, created_at, updated_at, "
           "is_favorite, tags) VALUES (" +
           duckDbSqlStringLiteral(scriptId) + ", " + duckDbSqlStringLiteral(name) + ", " +
           (description.empty() ? std::string("NULL") : duckDbSqlStringLiteral(description)) + ", 'duckdb', " +
           duckDbSqlStringLiteral(body) + ", now(), now(), FALSE, NULL)";
}

bool CommandLogViewer::promptSaveNewSqlScript(const std::string& body, const std::optional<std::string>& name,
                                              const std::optional<std::string>& description,
                                              const std::string& projectPath,
                                              const std::function<void()>& metadataReload,
                                              const UserMessageSink& messages) {
    const std::string trimmedBody = trim(body);
    if (trimmedBody.empty()) {
        show(messages, UserMessageKind::warning, "Nothing to save");
        return false;
    }
    // A missing or blank name ends the call without a message, unlike an empty body, which gives a
    // warning.
    if (!name || trim(*name).empty()) return false;
    std::string scriptName = trim(*name);
    try {
        auto& gateway = DuckDbManager::instance();
        gateway.ensureOpen(projectPath);
        // The project has to be open before the name is checked through the gateway. The name that
        // comes back replaces the typed one, both in the row and in the success message.
        scriptName = SqlScriptNames::checkedNewName(gateway, scriptName);
        gateway.execute(insertScriptSql(std::to_string(nextEpochMillisId()), scriptName,
                                        trim(description.value_or("")), trimmedBody));
        if (metadataReload) metadataReload();
        show(messages, UserMessageKind::success, "SQL script \"" + scriptName + "\" saved successfully");
        return true;
    } catch (const std::exception& error) {
        // An exception from opening, checking, inserting or reloading arrives here and becomes an
        // error message and false, so the caller need not catch standard exceptions from these
        // steps.
        show(messages, UserMessageKind::error, std::string("Error saving script: ") + error.what());
        return false;
    }
}

}  // namespace fernhollow
