#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/alteryx_import/alteryx_yxmd_parser.h"

namespace fernhollow {

struct AlteryxCollapseRule {
    std::string ruleId;
    std::string ruleLabel;
    static AlteryxCollapseRule restApiHttpJson() {
        return {"rest_api_http_json", "HTTP download + JSON parse \u2192 Import Data (REST API)"};
    }
};

// One web-download chain that becomes a single REST API import.
struct AlteryxCollapsedGroup {
    AlteryxCollapseRule rule;
    // Upstream tools farthest first, the Download tool, then the downstream tools in walk order.
    std::vector<std::string> toolIds;
    std::string anchorToolId;  // the Download tool
    // The request address, its key-like query values replaced by "<SECRET>".
    std::optional<std::string> suggestedUrl;
};

// Finds the chains Text Input / Formula -> Download -> JSON Parse / Select (/ Formula) that one
// REST API import does whole. Bounded walks, so cycles and odd workflows cost little; never throws.
class AlteryxPatternCollapser {
public:
    AlteryxPatternCollapser() = delete;

    static std::vector<AlteryxCollapsedGroup> find(const std::vector<AlteryxConnection>& connections,
                                                   const std::vector<AlteryxToolNode>& tools);

    static bool isDownload(const AlteryxToolNode& tool);
    static bool isJsonParse(const AlteryxToolNode& tool);
    static bool isSelect(const AlteryxToolNode& tool);
    static bool isFormula(const AlteryxToolNode& tool);
    static bool isTextInput(const AlteryxToolNode& tool);

    // "\"https://x/?k=\" + [key]": literals and field references joined; none for anything else.
    static std::optional<std::string> evaluateConcatenation(std::string_view expression,
                                                            const std::map<std::string, std::string>& values);
    // The value of every api_key, apikey, key, token or access_token query parameter becomes "<SECRET>".
    static std::string replaceSecrets(const std::string& url);
    // The table a group's import writes: the URL's host with "." as "_", then "_import".
    static std::string tableToken(const std::optional<std::string>& url);
    // The JSON text of the import a group's task holds.
    static std::string restApiImportJson(const AlteryxCollapsedGroup& group);
};

}  // namespace fernhollow
