/*
 * Holds small, stateless text checks and quoting helpers used around SQL runs; each works on its
 * arguments alone, and blanks around names, project paths and selections are trimmed before they
 * are judged.
 */
#include "core/run_control/sql_text_runs.h"
#include "core/sql_generators/task_table_names.h"

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

using config_text::trim;

bool SqlTextRuns::isHiddenFlowTempTableName(const std::string& name) {
    static const ConfigRegex pattern("^Task\\d+(?:_Task\\d+)*$", true);
    return pattern.matches(trim(name)) || isFlowTaskTableName(name);
}

std::string SqlTextRuns::safeSqlName(const std::string& name) {
    bool plain = true;
    // Bytes of non-ASCII characters fall outside these ranges, so such a name gets quoted too.
    for (unsigned char c : name) {
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) plain = false;
    }
    if (plain) return name;
    std::string quoted = "\"";
    // A quote inside the name is doubled so that it doesn't end the identifier: a"b becomes
    // "a""b".
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string SqlTextRuns::sqlStringLiteral(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

bool SqlTextRuns::canScheduleFromSidebar(AppMode mode, const std::optional<std::string>& projectDatabasePath) {
    // A path of blanks counts as no project.
    return mode == AppMode::Fernhollow && projectDatabasePath && !trim(*projectDatabasePath).empty();
}

std::optional<std::string> SqlTextRuns::manualSelection(const std::string& selectedText) {
    std::string text = trim(selectedText);
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace fernhollow
