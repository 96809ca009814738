/*
 * Reads a flow file from disk into a LoadedFlow. The bytes are decoded to JSON and put through the
 * import check, and tasks, connectors and counter are then built from the cleaned copy the check
 * returns, while the version and the ACL project path come from the raw document. Failures while
 * reading, decoding or building, and the errors of the check, leave as one exception that names
 * the path, so the caller gets a whole flow or none.
 */
#include "core/page/flow_file_loader.h"

#include <fstream>
#include <sstream>

#include "core/duckdb/flow_document.h"
#include "core/page/workflow_import_validator.h"
#include "core/utils/console_log.h"
#include "core/utils/json_reading.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

// A text value of the document; any other kind counts as absent (the check has the final say).
std::optional<std::string> textAt(const Json& document, const char* key) {
    // On a value that is no object, find gives end(), so this can run before the check has looked
    // at the document's shape.
    auto it = document.find(key);
    if (it == document.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string lastPathPart(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string FlowFileLoader::flowNameFromPath(const std::string& path) {
    std::string name = lastPathPart(path);
    // The loop removes each ".qxj" wherever it stands, so "sales.qxj.qxj" gives "sales".
    for (auto at = name.find(".qxj"); at != std::string::npos; at = name.find(".qxj")) name.erase(at, 4);
    return name;
}

std::string FlowFileLoader::aclProjectNameFromPath(const std::string& path) {
    const std::string part = lastPathPart(path);
    // The last dot decides: "sales.v2.acl" gives "sales.v2".
    const auto dot = part.rfind('.');
    return dot == std::string::npos ? part : part.substr(0, dot);
}

LoadedFlow FlowFileLoader::loadFile(const std::string& path) {
    const auto failure = [&path](const std::string& error) {
        return FernhollowException("Error loading workflow from " + path + ": " + error);
    };
    Json document;
    try {
        std::ifstream in(path, std::ios::binary);
        // The catch below wraps this one too, so the final message holds the path twice.
        if (!in) throw FernhollowException("Workflow file does not exist: " + path);
        std::ostringstream text;
        text << in.rdbuf();
        document = FlowDocument::decode(text.str());
    } catch (const std::exception& error) {
        throw failure(error.what());
    }
    LoadedFlow flow;
    flow.version = textAt(document, "version");
    logTrace(logText("Loading QXJ file - File version: ", flow.version.value_or("null"), ", Current version: ", FlowDocument::kVersion));
    if (flow.version && *flow.version != FlowDocument::kVersion) {
        logTrace("Version mismatch detected but continuing with command line load");
    }
    const WorkflowImportValidationResult checked =
        WorkflowImportValidator::validateAndSanitize(document, ImportSource::flowFile);
    if (!checked.isValid()) {
        std::string errors;
        for (const auto& error : checked.errors) errors += (errors.empty() ? "" : " ") + error;
        // Thrown outside both try blocks, so the path prefix is added once.
        throw failure(errors);
    }
    const Json& cleaned = checked.document;
    try {
        // A null name in the raw document falls back to the file's name, whatever the cleaned copy
        // holds.
        flow.flowName = cleaned.contains("workflowName") && !document.at("workflowName").is_null()
                            ? cleaned["workflowName"].get<std::string>()
                            : flowNameFromPath(path);
        flow.tasks = FlowDocumentLoader::readTasks(cleaned);
        // On a const document, [] does not throw for a missing key, so the catch below cannot
        // cover one: the check has to leave "connections" and both ends of each entry in place.
        for (const auto& entry : cleaned["connections"]) {
            flow.connectors.emplace_back(entry["sourceTaskId"].get<std::string>(), entry["targetTaskId"].get<std::string>(),
                                         kFileConnectorColor);
        }
        flow.taskCounter = json_reading::optionalInt(cleaned, "taskCounter").value_or(1);
        if (auto acl = textAt(document, "aclProjectPath"); acl && !acl->empty()) {
            flow.aclProjectPath = acl;
        }
        FlowDocumentLoader::linkConnections(flow.tasks, flow.connectors);
    } catch (const std::exception& error) {
        // A value the check let through but the loader cannot read (a field length beyond range).
        throw failure(error.what());
    }
    flow.reviewItems = checked.reviewItems;
    flow.warnings = checked.warnings;
    for (const auto& warning : flow.warnings) logTrace(logText("Flow file check: ", warning));
    return flow;
}

}  // namespace fernhollow
