#include "core/alteryx_import/alteryx_text_input_table.h"

namespace fernhollow {

std::vector<AlteryxTextInputCreateStatement> textInputCreateStatements(const nlohmann::ordered_json&) {
    return {};
}

void applyFlowScopedTextInputTableNames(nlohmann::ordered_json&, const std::string&) {}

}  // namespace fernhollow
