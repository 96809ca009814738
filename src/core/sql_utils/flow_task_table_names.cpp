/*
 * Builds the row table name of a generated task inside a flow and recognises such names again.
 * flowTaskTableName writes the form, and flowTaskTablePattern is the one reader of it, used by
 * both isFlowTaskTableName and taskNameOfFlowTaskTable, so the writer and the pattern have to
 * change together.
 */
#include "core/sql_utils/flow_task_table_names.h"

#include <algorithm>
#include <cctype>

#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace flow_task_table_names_detail {

const ConfigRegex& generatedTaskNamePattern() {
    static const ConfigRegex pattern("Task\\d+");
    return pattern;
}

const ConfigRegex& flowTaskTablePattern() {
    // The tag holds a digit, so a table of the user's such as Task5_Final is not taken for one.
    static const ConfigRegex pattern("(Task\\d+)_F[A-Za-z0-9]*[0-9][A-Za-z0-9]*", true);
    return pattern;
}

}  // namespace flow_task_table_names_detail

std::string flowTaskTableName(const std::string& tableName, const std::optional<std::string>& flowId) {
    if (!flowId || !flow_task_table_names_detail::generatedTaskNamePattern().matchWhole(tableName)) return tableName;
    std::string tag;
    // The id 17-34a gives the tag 1734a; dropping the other bytes keeps the tag within the letters
    // and digits that the pattern accepts.
    for (char c : *flowId) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && std::isalnum(byte) != 0) tag += c;
    }
    // The pattern demands a digit in the tag, so a tag such as abc would give a name that
    // isFlowTaskTableName does not recognise; the plain name is returned instead.
    const bool hasDigit = std::any_of(tag.begin(), tag.end(), [](char c) { return c >= '0' && c <= '9'; });
    return hasDigit ? tableName + "_F" + tag : tableName;
}

bool isFlowTaskTableName(const std::string& name) {
    return flow_task_table_names_detail::flowTaskTablePattern().matchWhole(config_text::trim(name)).has_value();
}

bool isInternalTableName(const std::string& name) {
    return config_text::startsWith(config_text::toLower(config_text::trim(name)), "__qxj_");
}

std::string taskNameOfFlowTaskTable(const std::string& name) {
    const std::string trimmed = config_text::trim(name);
    if (const auto found = flow_task_table_names_detail::flowTaskTablePattern().matchWhole(trimmed)) return *found->group(1);
    return trimmed;
}

}  // namespace fernhollow
