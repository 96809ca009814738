/*
 * Reads, reconciles and writes the text in which an Append task keeps its input order and its
 * source table option. Resolving parses the stored text and fits it to the live connections;
 * syncing formats that result back into text.
 */
#include "core/sql_generators/append_inputs.h"

#include <algorithm>

#include "core/sql_utils/generator_text.h"

namespace fernhollow {

AppendInputResolution parseAppendInputData(const std::string& inputData) {
    AppendInputResolution result;
    if (inputData.empty()) return result;
    const std::vector<std::string> parts = gentext::split(inputData, '|');
    // Without a "|" the text counts as unset: "a,b" yields no ids and leaves the option off.
    if (parts.size() < 2) return result;
    if (!parts[0].empty()) {
        for (const std::string& id : gentext::split(parts[0], ',')) {
            const std::string trimmed = gentext::trim(id);
            if (!trimmed.empty()) result.orderedInputTaskIds.push_back(trimmed);
        }
    }
    result.includeSourceTable = gentext::trim(parts[1]) == "SOURCETABLE";
    return result;
}

AppendInputResolution resolveAppendInputs(const std::string& inputData, const std::vector<std::string>& connectedIds) {
    const AppendInputResolution stored = parseAppendInputData(inputData);
    AppendInputResolution result;
    result.includeSourceTable = stored.includeSourceTable;
    // Drops empty ids and keeps the first position of a repeated one.
    const auto add = [&](const std::string& id) {
        auto& ids = result.orderedInputTaskIds;
        if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    };
    // Stored "3,1,9" with connected 1, 2, 3 gives 3, 1, 2: 9 is no longer connected, and 2 joins
    // at the end.
    for (const std::string& id : stored.orderedInputTaskIds) {
        if (std::find(connectedIds.begin(), connectedIds.end(), id) != connectedIds.end()) add(id);
    }
    for (const std::string& id : connectedIds) add(id);
    return result;
}

std::string formatAppendInputData(const AppendInputResolution& resolution) {
    std::string text;
    for (std::size_t i = 0; i < resolution.orderedInputTaskIds.size(); ++i) {
        if (i > 0) text += ',';
        text += resolution.orderedInputTaskIds[i];
    }
    // Written even with no ids or option, because the parser needs it to see two parts.
    text += '|';
    if (resolution.includeSourceTable) text += "SOURCETABLE";
    return text;
}

std::string syncedAppendInputData(const std::string& inputData, const std::vector<std::string>& connectedIds) {
    return formatAppendInputData(resolveAppendInputs(inputData, connectedIds));
}

}  // namespace fernhollow
