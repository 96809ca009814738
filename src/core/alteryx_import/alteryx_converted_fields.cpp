/*
 * Builds one flow document from the converted tasks and connections, loads it, lets field
 * propagation work out the fields, and collects the output field names by task id. Any standard
 * exception on the way discards partial results and gives an empty map.
 */
#include "core/alteryx_import/alteryx_converted_fields.h"

#include <exception>

#include "core/field_propagation/field_propagation_manager.h"
#include "core/stored_flow/flow_document_loader.h"

namespace fernhollow {

std::map<std::string, std::vector<std::string>> AlteryxConvertedFields::of(
    const std::vector<nlohmann::ordered_json>& tasks, const nlohmann::ordered_json& connections) {
    std::map<std::string, std::vector<std::string>> fields;
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["tasks"] = tasks;
    document["connections"] = connections;
    try {
        LoadedFlow loaded = FlowDocumentLoader::loadDocument(document);
        // Must run before the loop, which reads the output fields from these same task objects.
        FieldPropagationManager::refreshAllTaskFields(loaded.tasks, loaded.connectors);
        for (const AnalyticsTask& task : loaded.tasks) {
            if (!task.hasOutputFields()) continue;
            // Creates the entry on first use; tasks sharing an id would append to one list.
            std::vector<std::string>& names = fields[task.id];
            for (const AclField& field : task.getOutputFields()) names.push_back(field.name);
        }
    } catch (const std::exception&) {
        // A flow the rules cannot read tells nothing of its fields.
        return {};
    }
    return fields;
}

}  // namespace fernhollow
