#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "core/records/acl_field.h"

namespace fernhollow {

// The output-field form of flow documents: "name", "type", "startPosition", "length",
// "decimals" only when the field has decimals and "aclFieldType" only when it is set (the Parquet
// wizard's marks must survive a save). computedFormula does not travel.
nlohmann::ordered_json serializeOutputFieldList(const std::vector<AclField>& fields);

// One element of a flow document's "outputFieldList": "name" and "type" (normalised) required
// texts, "startPosition" and "length" required integers, "decimals" integer or null,
// "aclFieldType" text or null.
// Throws JsonTypeError on a missing or ill-typed value.
AclField outputFieldsFromWorkflowJson(const nlohmann::ordered_json& object);

}  // namespace fernhollow
