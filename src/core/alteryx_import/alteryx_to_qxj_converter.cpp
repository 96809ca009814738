#include "core/alteryx_import/alteryx_to_qxj_converter.h"

#include "core/alteryx_import/alteryx_workflow_error.h"

namespace fernhollow {

AlteryxToQxjResult AlteryxToQxjWorkflowConverter::convertFile(const std::filesystem::path& file) {
    throw AlteryxWorkflowError("the Alteryx import is not built yet: " + file.string());
}

AlteryxToQxjResult AlteryxToQxjWorkflowConverter::convertXml(const std::string&, const std::string&) {
    throw AlteryxWorkflowError("the Alteryx import is not built yet");
}

}  // namespace fernhollow
