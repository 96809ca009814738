#include <unordered_set>

#include "core/field_propagation/output_field_rules.h"
#include "core/utils/config_text.h"

namespace fernhollow {

using namespace output_rule_support;

namespace {

// The fields of the last "fields:" segment: the generated SQL lets a later segment replace an
// earlier one, so the prediction does too.
std::vector<std::string> totalledFields(const std::string& inputData) {
    std::vector<std::string> fields;
    for (const auto& segment : config_text::split(inputData, ';')) {
        if (config_text::startsWith(segment, "fields:")) fields = config_text::nonEmptyParts(segment.substr(7));
    }
    return fields;
}

}  // namespace

// All input fields, then RunningTotal_<field> per totalled field in configuration order. Like the
// generator, a field that the input does not hand on is dropped (when the input has fields); with
// no field left the input is copied. Repeated names are left to the column naming.
FieldList calculateRunningTotalsOutputFields(const AnalyticsTask& task, const FieldList& input) {
    if (task.inputData.empty()) return {};
    std::unordered_set<std::string> inputNames;
    for (const auto& field : input) inputNames.insert(field.name);

    FieldList output = input;
    for (const auto& name : totalledFields(task.inputData)) {
        if (!input.empty() && inputNames.count(name) == 0) continue;
        const AclField* source = findField(input, name);
        output.push_back(source != nullptr ? renamedCopy(*source, "RunningTotal_" + name)
                                           : madeField("RunningTotal_" + name, "Numeric", 12, 2));
    }
    return output;
}

}  // namespace fernhollow
