#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow {

struct WorkflowImportValidationResult {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();  // the cleaned document
    std::vector<std::string> errors;    // the import stops when any
    std::vector<std::string> warnings;  // the import goes on
    // What a flow from outside carries that acts beyond the project (export paths, web
    // addresses, secrets, another ACL project): the user reviews these before the first run.
    std::vector<std::string> reviewItems;

    bool isValid() const { return errors.empty(); }
    bool hasWarnings() const { return !warnings.empty(); }
    bool needsReview() const { return !reviewItems.empty(); }
};

// Where a flow from outside comes from. A flow file is a flow this application saved elsewhere:
// it keeps what a saved flow holds beyond the imported form (disabled tasks, the fields' import
// marks), where a proposed or converted flow starts with every task enabled.
enum class ImportSource { assistant, flowFile };

// Checks a flow document that did not come from this project (the assistant, a converted
// workflow, a flow file) and cleans it into one the document loader reads without failing.
// Beyond the loose shape it refuses what would break the canvas: repeated connectors and
// connectors that would close a cycle are dropped, and a task counter that would hand out names
// already in use is raised.
class WorkflowImportValidator {
public:
    WorkflowImportValidator() = delete;

    static WorkflowImportValidationResult validateAndSanitize(const nlohmann::ordered_json& document,
                                                              ImportSource source = ImportSource::assistant);
    // The first `shown` warnings joined by blanks, then " (+<n> more)" for the rest.
    static std::string summarizeWarnings(const std::vector<std::string>& warnings, std::size_t shown = 3);

    // 1 + the largest N of the first "Task<N>" (any letter case) in the names; 1 when none.
    static long long suggestTaskCounter(const std::vector<std::string>& taskNames);
    // The 32 type names an imported task may carry ("Cross Tab" beside "Crosstab").
    static bool isKnownTypeName(const std::string& type);
    // Default layout of the i-th task without a position: rows of five.
    static std::pair<double, double> defaultPosition(std::size_t index);
};

}  // namespace fernhollow
