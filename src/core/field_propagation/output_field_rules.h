#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/analytics_task.h"

namespace fernhollow {

// The output rules that field propagation computes itself, one file per kind
// (<kind>_rule.cpp). Each takes the task and its primary input fields (the multi-input kinds
// read the task's own input lists) and returns the fields that the kind's generated SQL creates,
// in the order DESCRIBE reports them. None fails for lack of configuration.
FieldList calculateExtractDataOutputFields(const AnalyticsTask& task, const FieldList& input);
FieldList calculatePassThroughOutputFields(const AnalyticsTask& task, const FieldList& input);
FieldList calculateJoinTableOutputFields(const AnalyticsTask& task, const FieldList& input);
FieldList calculateAppendOutputFields(const AnalyticsTask& task, const FieldList& input);
FieldList calculateDuplicatesOutputFields(const AnalyticsTask& task, const FieldList& input);
FieldList calculateSummarizeOutputFields(const AnalyticsTask& task, const FieldList& input);
FieldList calculateCrossTabOutputFields(const AnalyticsTask& task, const FieldList& input);
FieldList calculateUnpivotOutputFields(const AnalyticsTask& task, const FieldList& input);
FieldList calculateUniqueOutputFields(const AnalyticsTask& task, const FieldList& input);
FieldList calculateTextToColumnsOutputFields(const AnalyticsTask& task, const FieldList& input);
FieldList calculateSequenceOutputFields(const AnalyticsTask& task, const FieldList& input);
FieldList calculateFlattenFileOutputFields(const AnalyticsTask& task, const FieldList& input);
FieldList calculateRunningTotalsOutputFields(const AnalyticsTask& task, const FieldList& input);
FieldList calculateFindReplaceOutputFields(const AnalyticsTask& task, const FieldList& input);

namespace output_rule_support {

// A list of texts under the key of a configuration map; absent or not a list gives none.
std::vector<std::string> listValue(const nlohmann::ordered_json& configuration, const char* key);
std::string textValue(const nlohmann::ordered_json& configuration, const char* key);
// The first field of that name, or null.
const AclField* findField(const FieldList& fields, const std::string& name);
// The first field of that name, else a placeholder of that name with the given layout (the
// empty category and length 0 unless a rule says otherwise).
AclField fieldOrPlaceholder(const FieldList& fields, const std::string& name, const std::string& category = "",
                            int length = 0, std::optional<int> decimals = std::nullopt);
// A field made by a rule: start position 0, no ACL type, no formula.
AclField madeField(const std::string& name, const std::string& category, int length, std::optional<int> decimals);
// A new record with another name and the source's category, start, length and decimals.
AclField renamedCopy(const AclField& source, const std::string& name);

}  // namespace output_rule_support

}  // namespace fernhollow
