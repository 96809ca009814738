/*
 * Assembles the JSON envelope under which a flow is stored, and turns it into text and back. The
 * build overload for tasks and connections encodes each of them and hands the arrays to the other
 * overload, so the keys and their order are set in one place. ordered_json keeps insertion order,
 * so serialize writes the keys as build added them. decode checks only that the text is a JSON
 * object; looking into its members is left to the caller.
 */
#include "core/duckdb/flow_document.h"

#include <chrono>
#include <ctime>

#include "core/models/analytics_task.h"
#include "core/models/flow_task_entry.h"
#include "core/utils/fernhollow_exception.h"
#include "core/utils/local_time.h"

namespace fernhollow {

std::string FlowDocument::nowCreatedDate() { return localIsoTimestampMicros(std::chrono::system_clock::now()); }

nlohmann::ordered_json FlowDocument::build(nlohmann::ordered_json taskEntries,
                                           nlohmann::ordered_json connectionEntries, int taskCounter,
                                           const std::optional<nlohmann::ordered_json>& liveDataView,
                                           const std::string& createdDate) {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["version"] = kVersion;
    document["createdDate"] = createdDate;
    // Anything but an array, null included, is replaced by an empty array, so a reader finds an
    // array under both "tasks" and "connections".
    document["tasks"] = taskEntries.is_array() ? std::move(taskEntries) : nlohmann::ordered_json::array();
    document["connections"] =
        connectionEntries.is_array() ? std::move(connectionEntries) : nlohmann::ordered_json::array();
    document["taskCounter"] = taskCounter;
    // Without a view the key is left out, not written as null.
    if (liveDataView) document["liveDataView"] = *liveDataView;
    return document;
}

nlohmann::ordered_json FlowDocument::build(const std::vector<AnalyticsTask>& tasks,
                                           const std::vector<TaskConnection>& connections, int taskCounter,
                                           const std::optional<nlohmann::ordered_json>& liveDataView,
                                           const std::string& createdDate) {
    nlohmann::ordered_json taskEntries = nlohmann::ordered_json::array();
    for (const auto& task : tasks) taskEntries.push_back(FlowTaskEntry::toJson(task));
    nlohmann::ordered_json connectionEntries = nlohmann::ordered_json::array();
    for (const auto& connection : connections) connectionEntries.push_back(FlowConnectorEntry::toJson(connection));
    return build(std::move(taskEntries), std::move(connectionEntries), taskCounter, liveDataView, createdDate);
}

nlohmann::ordered_json FlowDocument::emptyFlow(const std::string& createdDate) {
    return build(nlohmann::ordered_json::array(), nlohmann::ordered_json::array(), 1, std::nullopt, createdDate);
}

nlohmann::ordered_json FlowDocument::connectionEntry(const std::string& sourceTaskId, const std::string& targetTaskId) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["sourceTaskId"] = sourceTaskId;
    entry["targetTaskId"] = targetTaskId;
    return entry;
}

std::string FlowDocument::serialize(const nlohmann::ordered_json& document) { return document.dump(); }

std::string FlowDocument::settingsText(const std::vector<AnalyticsTask>& tasks,
                                       const std::vector<TaskConnection>& connections) {
    // The counter, view and date are fixed here so that only tasks and connections shape the text.
    // Leaving the date to its default would make two calls for the same flow differ.
    return serialize(build(tasks, connections, 0, std::nullopt, ""));
}

nlohmann::ordered_json FlowDocument::decode(const std::string& text) {
    nlohmann::ordered_json document;
    try {
        document = nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        // Parser errors become the same exception type as the shape check below, so a caller
        // handles one kind.
        throw FernhollowException(std::string("Invalid flow document: ") + error.what());
    }
    // Text such as [] or 3 is valid JSON and gets past the parser, but has no keys to look up.
    if (!document.is_object()) throw FernhollowException("Invalid flow document: not a JSON object");
    return document;
}

}  // namespace fernhollow
