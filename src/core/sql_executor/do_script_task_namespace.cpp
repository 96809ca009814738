/*
 * Rewrites the TaskNNN names in a piece of SQL so that they carry the calling task's name as
 * prefix. The rewrite is one pass over the plain text, copying everything else unchanged. SQL
 * comes back as it is when the caller's own name is not of the TaskNNN form.
 */
#include "core/sql_executor/do_script_task_namespace.h"

#include <cctype>

#include "core/sql_executor/sql_text.h"

namespace fernhollow {

bool isDoScriptTaskTempName(const std::string& name) {
    const std::string trimmed = sql_text::trim(name);
    if (trimmed.size() < 5 || trimmed.compare(0, 4, "Task") != 0) return false;
    for (std::size_t i = 4; i < trimmed.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(trimmed[i]))) return false;
    }
    return true;
}

std::string applyDoScriptTaskNamespace(const std::string& sql, const std::string& taskName) {
    const std::string task = sql_text::trim(taskName);
    if (task.empty() || !isDoScriptTaskTempName(task) || sql.find("Task") == std::string::npos) return sql;
    const std::string prefix = task + "_";
    std::string out;
    out.reserve(sql.size() + 64);
    std::size_t i = 0;
    while (i < sql.size()) {
        // A match of Task\d+ starts here?
        if (sql.compare(i, 4, "Task") == 0 && i + 4 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 4]))) {
            std::size_t end = i + 4;
            while (end < sql.size() && std::isdigit(static_cast<unsigned char>(sql[end]))) ++end;
            const std::string match = sql.substr(i, end - i);
            // Both halves of a name that already has the prefix are left alone, so a second pass
            // changes nothing. With caller Task007, in "Task007_Task001" the first half is
            // followed by "_Task" and the second is preceded by "Task007_".
            const bool alreadyPrefixed = i >= prefix.size() && sql.compare(i - prefix.size(), prefix.size(), prefix) == 0;
            const bool firstHalfOfNamespaced = match == task && sql.compare(end, 5, "_Task") == 0;
            if (!alreadyPrefixed && !firstHalfOfNamespaced) out += prefix;
            out += match;
            i = end;
            continue;
        }
        out += sql[i++];
    }
    return out;
}

}  // namespace fernhollow
