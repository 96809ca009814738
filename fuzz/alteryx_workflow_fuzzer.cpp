// Alteryx workflow files: outside input through the parser and the whole conversion. A file may be
// refused with AlteryxWorkflowError; anything else thrown, or a crash, is a finding. The flow it
// gives must go through the page's import checks and the Text Input statements.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/alteryx_import/alteryx_text_input_table.h"
#include "core/alteryx_import/alteryx_to_qxj_converter.h"
#include "core/alteryx_import/alteryx_workflow_error.h"
#include "core/page/workflow_import_validator.h"
#include "fuzz_support.h"

using namespace fernhollow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    AlteryxToQxjResult result;
    try {
        result = AlteryxToQxjWorkflowConverter::convertXml(text, "Fuzz");
    } catch (const AlteryxWorkflowError&) {
        return 0;
    }
    // Every placed task is counted once: as a mapped task or as a Comment stub.
    if (result.flow["tasks"].size() != static_cast<std::size_t>(result.taskCount + result.commentCount)) {
        fuzz::fail("task counts", text, result.flow.dump());
    }
    applyFlowScopedTextInputTableNames(result.flow, "Fuzz flow");
    const auto validation = WorkflowImportValidator::validateAndSanitize(result.flow);
    for (const auto& statement : textInputCreateStatements(validation.document)) {
        if (statement.sql.rfind("CREATE OR REPLACE TABLE ", 0) != 0) fuzz::fail("statement", text, statement.sql);
    }
    return 0;
}
